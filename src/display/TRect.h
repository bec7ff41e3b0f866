/*
 * Rectangles and points for display code. TRect holds the size and the inclusive edges side by
 * side; set, setWidth and setHeight derive right and bottom, while the edge setters either slide
 * the rectangle or resize it.
 */
#pragma once

namespace selvane {

// A rectangle with inclusive right and bottom: right = left + width − 1. Both
// forms are stored; every setter keeps them consistent.
template <class T>
class TRect {
public:
    TRect() = default;
    TRect(T left, T top, T width, T height) { set(left, top, width, height); }
    virtual ~TRect() = default;

    T left() const { return m_left; }
    T top() const { return m_top; }
    T width() const { return m_width; }
    T height() const { return m_height; }
    T right() const { return m_right; }
    T bottom() const { return m_bottom; }
    T area() const { return m_width * m_height; }

    // The origin is stored before the sizes because setWidth and setHeight derive the far edges
    // from it: set(10, 5, 4, 3) gives right 13 and bottom 7.
    void set(T left, T top, T width, T height) {
        m_left = left;
        m_top = top;
        setWidth(width);
        setHeight(height);
    }
    // keepWidth moves the rectangle; otherwise the opposite edge stays and the
    // size follows.
    void setLeft(T v, bool keepWidth) {
        // With right 13 and width 4, setLeft(11) gives width 3, while setLeft(11, true) moves
        // right to 14; nothing clamps a left past the right, so width can reach zero or below.
        m_left = v;
        if (keepWidth) m_right = m_left + m_width - 1;
        else m_width = m_right - m_left + 1;
    }
    void setLeft(T v) { setLeft(v, false); }
    void setTop(T v, bool keepHeight) {
        m_top = v;
        if (keepHeight) m_bottom = m_top + m_height - 1;
        else m_height = m_bottom - m_top + 1;
    }
    void setTop(T v) { setTop(v, false); }
    void setRight(T v, bool keepWidth) {
        m_right = v;
        if (keepWidth) m_left = m_right - m_width + 1;
        else m_width = m_right - m_left + 1;
    }
    void setRight(T v) { setRight(v, false); }
    void setBottom(T v, bool keepHeight) {
        m_bottom = v;
        if (keepHeight) m_top = m_bottom - m_height + 1;
        else m_height = m_bottom - m_top + 1;
    }
    void setBottom(T v) { setBottom(v, false); }
    void setWidth(T v) {
        m_width = v;
        m_right = m_left + m_width - 1;
    }
    void setHeight(T v) {
        m_height = v;
        m_bottom = m_top + m_height - 1;
    }

    // Right and bottom are left out because the setters derive them from the compared fields.
    bool operator==(const TRect& o) const {
        return m_left == o.m_left && m_top == o.m_top && m_width == o.m_width && m_height == o.m_height;
    }

private:
    T m_left{}, m_top{}, m_width{}, m_height{}, m_right{}, m_bottom{};
};

// A plain coordinate pair, both zero by default.
template <class T>
class TPoint {
public:
    TPoint() = default;
    TPoint(T x, T y) : m_x(x), m_y(y) {}
    virtual ~TPoint() = default;
    T x() const { return m_x; }
    T y() const { return m_y; }
    void setX(T v) { m_x = v; }
    void setY(T v) { m_y = v; }
    bool operator==(const TPoint& o) const { return m_x == o.m_x && m_y == o.m_y; }

private:
    T m_x{}, m_y{};
};

}  // namespace selvane
