#pragma once

#include <cstdint>
#include <memory>

#include "display/CDisplayObject.h"

namespace selvane {

class ILayer;

// One character of a text layer: its own display object, so that reveal
// tweens can fade, move and scale characters one by one. Shows its glyph
// through an image layer clipped to the glyph's rectangle of an atlas page;
// a character whose glyph is empty has no image and no advance.
class COneChar : public CDisplayObject {
public:
    std::int32_t index = 0;  // the layer's character count at creation
    std::uint16_t code = 0;  // as the glyph cache knows it
    float x = 0, y = 0;      // inside the block
    float glyphAnchorX = 0, glyphAnchorY = 0;
    float advance = 0;
    // The per-character transform of the property at creation.
    float charAlpha = 1.0f, charXScale = 1.0f, charYScale = 1.0f, charRotate = 0;
    std::shared_ptr<ILayer> image;
    // The glyph's width, height; kept even without an image layer to draw it.
    int glyphWidth = 0, glyphHeight = 0;
    bool hasGlyph = false;

    // Position and per-character transform from the fields above.
    void applyLayout();

    std::uint32_t getDirtyFlags() const override;
    void clearDirtyFlags() override;

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t) override;
};

}  // namespace selvane
