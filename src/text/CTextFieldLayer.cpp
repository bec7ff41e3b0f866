/*
 * Draws a single-line text field from three parts: a bordered box surface, a one-pixel caret
 * surface and an inner CTextLayer. setBox builds the two surfaces and derives the text property
 * from the box. setBox must therefore come before setLine, which rebuilds the whole line on every
 * call and moves the caret to the end of the composition. The box and caret are drawn with the
 * text between them, so the caret stays on top.
 */
#include "text/CTextFieldLayer.h"

#include <algorithm>
#include <cmath>

#include "display/ILayer.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

namespace {

constexpr std::uint32_t kBoxColour = 0xFFFFFFFF;
constexpr std::uint32_t kBorderColour = 0xFF808080;
constexpr std::uint32_t kTextColour = 0x000000;
constexpr float kPadding = 3;

// Returns null when the renderer gives no surface or when create returns non-zero. Each side is at
// least one pixel.
std::shared_ptr<ISurface> solidSurface(IGraphicsRenderer& renderer, int width, int height, std::uint32_t colour) {
    auto surface = renderer.createSurface();
    if (!surface || surface->create(std::max(width, 1), std::max(height, 1), SurfaceFormatOpaque, 0)) return nullptr;
    surface->fill(colour);
    return surface;
}

}  // namespace

CTextFieldLayer::CTextFieldLayer(std::shared_ptr<IGlyphSource> glyphs, std::shared_ptr<IGraphicsRenderer> renderer)
    : m_glyphs(std::move(glyphs)), m_renderer(std::move(renderer)), m_box(m_renderer->createLayer()),
      m_caret(m_renderer->createLayer()), m_text(std::make_shared<CTextLayer>(m_glyphs, m_renderer)) {}

std::shared_ptr<IDisplayObject> CTextFieldLayer::clone(bool copyState) const {
    if (!copyState) return std::make_shared<CTextFieldLayer>(m_glyphs, m_renderer);
    return std::make_shared<CTextFieldLayer>(*this);
}

bool CTextFieldLayer::setBox(float left, float top, float width, float height) {
    m_left = left;
    m_top = top;
    // At least 2 pixels each way, so a border can exist on both sides.
    m_width = std::max(width, 2.0f);
    m_height = std::max(height, 2.0f);
    const int w = static_cast<int>(m_width), h = static_cast<int>(m_height);
    auto box = solidSurface(*m_renderer, w, h, kBorderColour);
    // The caret is 4 pixels shorter than the box and sits 2 pixels below its top, leaving 2 pixels
    // of box above and below.
    auto caret = solidSurface(*m_renderer, 1, std::max(h - 4, 1), 0xFF000000);
    if (!box || !caret) return false;
    // The inside of the border.
    box->lock();
    // Fills rows 1 to h-2 and columns 1 to w-2. Example: a 10-by-6 box gets white in columns 1 to
    // 8 and rows 1 to 4, leaving the one-pixel grey frame.
    for (int y = 1; y + 1 < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(box->getLine(y));
        if (row) std::fill(row + 1, row + w - 1, kBoxColour);
    }
    box->padEdges();
    m_box->setSurface(box);
    m_box->setLeft(left);
    m_box->setTop(top);
    m_caret->setSurface(caret);
    m_caret->setTop(top + 2);
    CFontProperty property = m_text->property();
    property.left = left + kPadding;
    property.top = top;
    // The text area is inset by the padding on both sides but never narrower than one pixel.
    property.width = std::max(m_width - 2 * kPadding, 1.0f);
    property.height = m_height;
    property.rubySize = 0;
    property.spaceTop = property.spaceMiddle = property.spaceBottom = 0;
    // A fixed-pitch face nearly as tall as the box, as the Windows field had.
    property.size = static_cast<std::uint8_t>(std::clamp(std::floor(m_height * 0.8f), 1.0f, 255.0f));
    // Example: a box 30 high gives size floor(24) = 24 and spaceTop floor(6 / 2) = 3, centring the
    // glyphs vertically.
    property.spaceTop = std::floor((m_height - static_cast<float>(property.size)) / 2);
    property.color = kTextColour;
    // Hanging lets a closing mark stick out instead of forcing a line break inside the one-line
    // box.
    property.hung = true;
    m_text->setProperty(property);
    addDirtyFlags(DirtyAppearance);
    return true;
}

void CTextFieldLayer::setLine(std::string_view before, std::string_view composition, std::string_view after) {
    // Each call starts from an empty layer, so the three parts always stand together.
    m_text->clearText();
    m_text->addText(before);
    CFontProperty plain = m_text->property();
    float y = 0;
    if (!composition.empty()) {
        CFontProperty underlined = plain;
        underlined.style |= TextStyleUnderline;
        m_text->setProperty(underlined);
        m_text->addText(composition);
        // The plain property is put back so the text after the caret is not underlined.
        m_text->setProperty(plain);
    }
    // The point is read after the composition and before the text that follows, so the caret lands
    // at the end of the composition; y is ignored.
    m_text->glyphPoint(0, m_caretX, y);
    m_text->addText(after);
    m_text->startReveal({}, false);
    // Held 2 pixels short of the box's right edge so the caret never covers the border.
    m_caret->setLeft(std::min(m_caretX, m_left + m_width - 2));
    addDirtyFlags(DirtyAppearance);
}

std::uint32_t CTextFieldLayer::getDirtyFlags() const {
    return CDisplayObject::getDirtyFlags() | m_box->getDirtyFlags() | m_caret->getDirtyFlags() | m_text->getDirtyFlags();
}

void CTextFieldLayer::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    // Only the text layer takes events; the box and caret are static surfaces.
    m_text->update(world, alpha);
}

void CTextFieldLayer::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    for (const std::shared_ptr<IDisplayObject>& part :
         {std::static_pointer_cast<IDisplayObject>(m_box), std::static_pointer_cast<IDisplayObject>(m_text),
          std::static_pointer_cast<IDisplayObject>(m_caret)}) {
        part->draw(world, alpha);
        // This class merges its parts' flags in getDirtyFlags but does not override
        // clearDirtyFlags, so each part's flags are cleared here once it is drawn.
        part->clearDirtyFlags();
    }
}

}  // namespace selvane
