/*
 * Draws a CDialog into a freshly created surface with a few software helpers: fill and outline
 * write solid rectangles clipped to the surface, blend mixes a glyph's coverage onto an opaque
 * pixel, and drawText renders a UTF-8 line glyph by glyph through a CSystemFont inside a clip box.
 * paint draws in frame coordinates, moving every client-relative rectangle down by the title bar's
 * height. When a face is loaded, measure adds up the same glyph advances drawText steps by, so the
 * caret, the composition underline and the centred labels line up with the drawn text.
 */
#include "desktop/CDialogPainter.h"

#include <algorithm>
#include <string>

#include "desktop/CDialog.h"
#include "files/CharacterSet.h"
#include "font/CSystemFont.h"
#include "render/ISurface.h"

namespace selvane {

namespace {

// The font of the dialog's controls: a 20-pixel character cell.
constexpr int kFontSize = 16;
// Tried in this order by the constructor; the first face that loads is kept.
constexpr const char* kFaceNames[] = {"MS UI Gothic", "Tahoma"};
// Width of a character when no face can be had.
constexpr int kFallbackAdvance = 8;

constexpr std::uint32_t kTitleBar = 0xFF2B579A;
constexpr std::uint32_t kTitleText = 0xFFFFFFFF;
constexpr std::uint32_t kFace = 0xFFF0F0F0;
constexpr std::uint32_t kFrameLine = 0xFF6D6D6D;
constexpr std::uint32_t kBoxBackground = 0xFFFFFFFF;
constexpr std::uint32_t kBoxLine = 0xFF7A7A7A;
constexpr std::uint32_t kText = 0xFF000000;
constexpr std::uint32_t kButton = 0xFFE1E1E1;
constexpr std::uint32_t kButtonPressed = 0xFFCCE4F7;
constexpr std::uint32_t kButtonLine = 0xFFADADAD;
constexpr std::uint32_t kFocusLine = 0xFF0078D7;
constexpr std::uint32_t kScrollBar = 0xFFCDCDCD;

// A rectangle in surface coordinates, unlike CDialog::Rect, which is relative to the client area.
struct Box {
    int x, y, width, height;
};

// Clips the box to the surface, so boxes partly or wholly outside it are allowed; the max(left,
// right) keeps the fill range from running backwards when the box lies off the left edge.
void fill(ISurface& surface, Box box, std::uint32_t colour) {
    const int left = std::max(0, box.x), top = std::max(0, box.y);
    const int right = std::min(surface.getWidth(), box.x + box.width);
    const int bottom = std::min(surface.getHeight(), box.y + box.height);
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(surface.getLine(y));
        std::fill(row + left, row + std::max(left, right), colour);
    }
}

// Four one-pixel fills along the box's inner edges, so an outline never draws outside its box.
void outline(ISurface& surface, Box box, std::uint32_t colour) {
    fill(surface, {box.x, box.y, box.width, 1}, colour);
    fill(surface, {box.x, box.y + box.height - 1, box.width, 1}, colour);
    fill(surface, {box.x, box.y, 1, box.height}, colour);
    fill(surface, {box.x + box.width - 1, box.y, 1, box.height}, colour);
}

// Straight-alpha "over" onto an opaque pixel with a coverage of 0-255.
std::uint32_t blend(std::uint32_t under, std::uint32_t colour, unsigned coverage) {
    // The result is always opaque; each of the three colour channels is mixed separately and
    // rounded to nearest. Example: under 0, colour 255, coverage 128 gives (0 + 32640 + 127) / 255
    // = 128.
    std::uint32_t out = 0xFF000000;
    for (int shift : {0, 8, 16}) {
        const unsigned a = (under >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
        out |= ((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// The encoding is set before any face, since every string the painter draws arrives as UTF-8.
CDialogPainter::CDialogPainter() : m_font(std::make_unique<CSystemFont>()) {
    m_font->setEncoding(TextEncoding::Utf8);
    for (const char* face : kFaceNames) {
        // setFont returns false on success, so the loop stops at the first face that loads.
        if (!m_font->setFont(face, kShiftJisCharset, kFontSize, false, false)) {
            m_hasFont = true;
            break;
        }
    }
}

CDialogPainter::~CDialogPainter() = default;

// Counts UTF-16 units: without a face, "OK" measures 2 × 8 = 16 pixels.
int CDialogPainter::measure(std::string_view line) {
    int width = 0;
    GlyphImage glyph;
    for (const char16_t unit : utf8ToUtf16(line)) {
        // getGlyph returns false on success; a unit without a glyph still takes the fallback
        // width.
        if (m_hasFont && !m_font->getGlyph(std::uint16_t(unit), glyph)) width += glyph.advance;
        else width += kFallbackAdvance;
    }
    return width;
}

void CDialogPainter::drawText(ISurface& surface, int x, int y, std::string_view line, std::uint32_t colour,
                              int clipLeft, int clipTop, int clipRight, int clipBottom) {
    // Without a face nothing is drawn, while measure still gives widths for layout.
    if (!m_hasFont) return;
    // Only the right and bottom clip edges are clamped to the surface; callers pass left and top
    // edges inside it.
    clipRight = std::min(clipRight, surface.getWidth());
    clipBottom = std::min(clipBottom, surface.getHeight());
    GlyphImage glyph;
    for (const char16_t unit : utf8ToUtf16(line)) {
        // A unit whose glyph fails is skipped without advancing x, so the next glyph takes its
        // place.
        if (m_font->getGlyph(std::uint16_t(unit), glyph)) continue;
        for (int row = 0; glyph.bitmap && row < glyph.height; ++row) {
            const int py = y + glyph.offsetY + row;
            if (py < clipTop || py >= clipBottom) continue;
            auto* target = reinterpret_cast<std::uint32_t*>(surface.getLine(py));
            const std::uint8_t* source = glyph.bitmap + std::ptrdiff_t(row) * glyph.pitch;
            for (int column = 0; column < glyph.width; ++column) {
                const int px = x + glyph.offsetX + column;
                if (px < clipLeft || px >= clipRight) continue;
                // Colour glyphs (emoji) carry their own colour in BGRA.
                if (glyph.bytesPerPixel == 4) {
                    const std::uint8_t* pixel = source + column * 4;
                    // Rebuilds the BGRA pixel as a colour word and uses its alpha byte as the
                    // coverage.
                    const std::uint32_t own = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
                    target[px] = blend(target[px], own, pixel[3]);
                } else {
                    target[px] = blend(target[px], colour, source[column]);
                }
            }
        }
        x += glyph.advance;
        // Glyphs only move right, so once the pen passes the right clip edge no later one can
        // show.
        if (x >= clipRight) break;
    }
}

bool CDialogPainter::paint(const CDialog& dialog, ISurface& surface) {
    const CDialog::Rect& frame = dialog.frame();
    // create reports failure with true, which paint passes on before drawing anything.
    if (surface.create(frame.width, frame.height, 2, 0)) return true;
    surface.lock();
    // Client-relative rectangles from CDialog are moved down by this amount.
    const int top = CDialog::kTitleHeight;  // the client area's top in the surface
    fill(surface, {0, 0, frame.width, top}, kTitleBar);
    // Centres a 20-pixel text line in the 24-pixel bar: y = (24 − 20) / 2 = 2.
    drawText(surface, 8, (top - 20) / 2, dialog.title(), kTitleText, 8, 0, frame.width - 8, top);
    fill(surface, {0, top, frame.width, frame.height - top}, kFace);
    outline(surface, {0, 0, frame.width, frame.height}, kFrameLine);

    const CDialog::Rect& box = dialog.textBox();
    const Box textBox{box.x, top + box.y, box.width, box.height};
    fill(surface, textBox, kBoxBackground);
    outline(surface, textBox, dialog.focus() == CDialog::Control::Edit ? kFocusLine : kBoxLine);
    // Keeps a two-pixel margin inside the outline and leaves 12 pixels for a scroll bar when there
    // is one.
    const int clipRight = textBox.x + textBox.width - 2 - (dialog.scrollsVertically() ? 12 : 0);
    const int clipBottom = textBox.y + textBox.height - 2 - (dialog.scrollsHorizontally() ? 12 : 0);
    if (dialog.isTextField()) {
        // The input method's composition stands at the caret, underlined,
        // with the caret after it until it is committed.
        const std::string_view text = dialog.text();
        // The caret is a byte offset into the UTF-8 text.
        const std::string_view before = text.substr(0, dialog.caret());
        std::string shown(before);
        shown += dialog.composition();
        const int compositionX = measure(before);
        // compositionX and caretX bracket the composition; they are equal when there is none.
        const int caretX = measure(shown);
        shown += text.substr(dialog.caret());
        const int textY = textBox.y + std::max(0, (textBox.height - 20) / 2);
        // The caret stays in view: the text slides left when it would pass
        // the right edge.
        const int shift = std::max(0, caretX - (textBox.width - 8));
        // Example: a 220-pixel box with caretX 250 gives shift = 250 − 212 = 38, so the text
        // starts 38 pixels left of the box's inner edge.
        const int left = textBox.x + 3 - shift;
        drawText(surface, left, textY, shown, kText, textBox.x + 2, textBox.y + 1, clipRight, clipBottom);
        // Only drawn while a composition is shown; its start is clipped to the box's left margin.
        if (caretX > compositionX) {
            const int from = std::max(left + compositionX, textBox.x + 2);
            fill(surface, {from, textY + 18, std::min(left + caretX, clipRight) - from, 1}, kText);
        }
        // A 1 × 18 bar after the composition, drawn only while the text field has the focus.
        if (dialog.focus() == CDialog::Control::Edit) fill(surface, {left + caretX, textY + 1, 1, 18}, kText);
    } else {
        // Message lines are drawn from the top without scrolling; lines past clipBottom are
        // clipped away, and the scroll bars drawn below are plain bars.
        int y = textBox.y + 2;
        for (const std::string& line : dialog.lines()) {
            drawText(surface, textBox.x + 3, y, line, kText, textBox.x + 2, textBox.y + 1, clipRight, clipBottom);
            y += CDialog::kLineHeight;
        }
        if (dialog.scrollsVertically())
            fill(surface, {clipRight, textBox.y + 1, 12, textBox.height - 2}, kScrollBar);
        if (dialog.scrollsHorizontally())
            fill(surface, {textBox.x + 1, clipBottom, textBox.width - 2, 12}, kScrollBar);
    }

    auto button = [&](const CDialog::Rect& rect, CDialog::Control control, std::string_view label) {
        const Box shape{rect.x, top + rect.y, rect.width, rect.height};
        fill(surface, shape, dialog.pressed() == control ? kButtonPressed : kButton);
        outline(surface, shape, dialog.focus() == control ? kFocusLine : kButtonLine);
        // Centres the label: "OK" measuring 20 pixels in a 100-pixel button starts 40 pixels in.
        const int labelX = shape.x + (shape.width - measure(label)) / 2;
        drawText(surface, labelX, shape.y + (shape.height - 20) / 2, label, kText, shape.x + 1, shape.y + 1,
                 shape.x + shape.width - 1, shape.y + shape.height - 1);
    };
    button(dialog.okButton(), CDialog::Control::Ok, "OK");
    // Without a Cancel button only OK is drawn.
    if (dialog.hasCancel()) button(dialog.cancelButton(), CDialog::Control::Cancel, "Cancel");
    return false;
}

}  // namespace selvane
