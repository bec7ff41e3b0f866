#pragma once

#include <memory>
#include <string_view>

#include "display/CDisplayObject.h"
#include "text/CTextLayer.h"

namespace selvane {

class IGraphicsRenderer;
class ILayer;

// How a text field looks: a white box with a grey border at a rectangle of
// game pixels, the line in a fixed-pitch font of nearly the box's height,
// the composition underlined at the caret, and a one-pixel caret. It is
// drawn over the display tree from the display manager's elements, not part
// of the tree: captures of the tree and saves never hold it.
class CTextFieldLayer final : public CDisplayObject {
public:
    CTextFieldLayer(std::shared_ptr<IGlyphSource> glyphs, std::shared_ptr<IGraphicsRenderer> renderer);

    // The box in game pixels; false when the renderer has no surface for it.
    bool setBox(float left, float top, float width, float height);
    // The line around the caret, in the engine's encoding.
    void setLine(std::string_view before, std::string_view composition, std::string_view after);
    // The caret's top-left and height (game pixels).
    float caretX() const { return m_caretX; }
    float caretY() const { return m_top; }
    float boxHeight() const { return m_height; }

    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    std::uint32_t getDirtyFlags() const override;
    const CTextLayer& text() const { return *m_text; }

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;

private:
    std::shared_ptr<IGlyphSource> m_glyphs;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<ILayer> m_box;
    std::shared_ptr<ILayer> m_caret;
    std::shared_ptr<CTextLayer> m_text;
    float m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    float m_caretX = 0;
};

}  // namespace selvane
