/*
 * Holds the state that every drawn object shares: position, anchor, scale, rotation, mirroring,
 * clip, alpha, layer mode, colour effects and visibility. Each setter records a change as dirty
 * bits only when the value really differs. traverse serves both the update and the draw pass: it
 * recomputes the world matrix when the parent matrix or the object's own transform changed, then
 * calls processEvents or render and marks bits as handled. clearDirtyFlags removes exactly the
 * handled bits, so bits nothing dealt with stay set for a later frame.
 */
#pragma once

#include "display/IDisplayObject.h"

namespace selvane {

// The common state of everything drawn: transform, alpha, modes, colour
// effects, visibility, and the dirty/handled words that tell the renderer
// what changed.
class CDisplayObject : public virtual IDisplayObject {
public:
    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    // Both passes share traverse; a scale of zero or less, or a hidden object, stops it before the
    // subclass hook runs.
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override { traverse(parentMatrix, parentAlpha, false); }
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override { traverse(parentMatrix, parentAlpha, true); }

    float getLeft() const override { return m_left; }
    float getTop() const override { return m_top; }
    // The base has no size, so addBoundingBox and addOutline add nothing unless a subclass reports
    // a width and height.
    float getRight() const override { return 0; }
    float getBottom() const override { return 0; }
    float getWidth() const override { return 0; }
    float getHeight() const override { return 0; }
    float getAlpha() const override { return m_alpha; }
    float getAnchorX() const override { return m_anchorX; }
    float getAnchorY() const override { return m_anchorY; }
    float getXScale() const override { return m_xscale; }
    float getYScale() const override { return m_yscale; }
    float getRotate() const override { return m_rotate; }
    bool getReverseX() const override { return m_reverseX; }
    bool getReverseY() const override { return m_reverseY; }
    TRect<float> getClip() const override { return m_clip; }
    int getLayerMode() const override { return m_layerMode; }
    bool getNegative() const override { return m_negative; }
    bool getGrayscale() const override { return m_grayscale; }
    std::uint32_t getColorMultiply() const override { return m_colorMultiply; }
    bool getVisible() const override { return m_visible; }
    std::uint32_t getDirtyFlags() const override;

    void setLeft(float v) override { change(m_left, v, DirtyMatrix); }
    void setTop(float v) override { change(m_top, v, DirtyMatrix); }
    void setAlpha(float v) override { change(m_alpha, v, DirtyAlpha); }
    void setAnchorX(float v) override { change(m_anchorX, v, DirtyMatrix); }
    void setAnchorY(float v) override { change(m_anchorY, v, DirtyMatrix); }
    void setXScale(float v) override { change(m_xscale, v, DirtyMatrix | DirtyAppearance); }
    void setYScale(float v) override { change(m_yscale, v, DirtyMatrix | DirtyAppearance); }
    void setRotate(float v) override;
    void setReverseX(bool v) override { change(m_reverseX, v, DirtyMatrix | DirtyAppearance); }
    void setReverseY(bool v) override { change(m_reverseY, v, DirtyMatrix | DirtyAppearance); }
    void setClip(const TRect<float>& v) override { change(m_clip, v, DirtyAppearance); }
    void setLayerMode(int v) override;
    void setNegative(bool v) override { change(m_negative, v, DirtyAppearance); }
    void setGrayscale(bool v) override { change(m_grayscale, v, DirtyAppearance); }
    void setColorMultiply(std::uint32_t v) override { change(m_colorMultiply, v, DirtyAppearance); }
    void setVisible(bool v) override { change(m_visible, v, DirtyVisible); }
    // Adds bits directly, even for a value that did not change; the display uses this to force the
    // transition layer to redraw.
    void addDirtyFlags(std::uint32_t bits) override { m_dirty |= bits; }
    void addBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix, bool matrixIsWorld) const override;
    void addOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool matrixIsWorld) const override;
    void clearDirtyFlags() override;

    // Right-multiplies the object's own transform onto matrix.
    void composeLocalMatrix(CMatrix2D& matrix) const;
    const CMatrix2D& getWorldMatrix() const { return m_world; }
    // The bits the last pass dealt with; clearDirtyFlags removes them from the dirty word.
    std::uint32_t getHandledFlags() const { return m_handled; }

    // Copies the shared state; a derived copy that keeps its own state calls it.
    CDisplayObject& operator=(const CDisplayObject&) = default;

protected:
    CDisplayObject() = default;
    CDisplayObject(const CDisplayObject&) = default;

    void traverse(const CMatrix2D& parentMatrix, float parentAlpha, bool drawPass);
    virtual void updateMatrix();
    // The hooks receive the world matrix, the combined alpha and the dirty word; render runs only
    // when the alpha reaches CMatrix2D::kEpsilon.
    virtual void processEvents(const CMatrix2D&, float, std::uint32_t) {}
    virtual void render(const CMatrix2D&, float, std::uint32_t) {}
    // Lets a subclass claim bits its hook dealt with, so that the next clearDirtyFlags drops them.
    void markHandled(std::uint32_t bits) { m_handled |= bits; }
    const CMatrix2D& getParentMatrix() const { return m_parentMatrix; }

    // An equal value sets no bits. For example, setLeft(10) on an object already at 10 causes no
    // redraw, which keeps power-saving frames skippable.
    template <class T>
    void change(T& field, const T& value, std::uint32_t bits) {
        if (field == value) return;
        field = value;
        m_dirty |= bits;
    }

    // The parent matrix composed with the local transform, rebuilt by updateMatrix whenever
    // DirtyMatrix is set.
    CMatrix2D m_world;

private:
    float m_left = 0, m_top = 0;
    float m_alpha = 1.0f;
    float m_anchorX = 0, m_anchorY = 0;
    float m_xscale = 1.0f, m_yscale = 1.0f;
    float m_rotate = 0;
    bool m_reverseX = false, m_reverseY = false;
    TRect<float> m_clip;
    int m_layerMode = LayerModeNormal;
    bool m_negative = false, m_grayscale = false;
    std::uint32_t m_colorMultiply = 0;
    bool m_visible = true;
    // A new object starts dirty, so its first traverse builds the world matrix and draws it.
    std::uint32_t m_dirty = DirtyMatrix | DirtyAppearance;
    std::uint32_t m_handled = 0;
    // The last parent matrix seen; traverse compares against it to find a parent move.
    CMatrix2D m_parentMatrix;

    friend class CDisplayObjectAccess;
};

// A plain display object: only carries the common state (tests, and the
// property holder of container nodes).
class CPlainDisplayObject : public CDisplayObject {
public:
    CPlainDisplayObject() = default;
    // Without copyState, the clone is a fresh object with the default state.
    std::shared_ptr<IDisplayObject> clone(bool copyState) const override {
        return copyState ? std::make_shared<CPlainDisplayObject>(*this) : std::make_shared<CPlainDisplayObject>();
    }
};

}  // namespace selvane
