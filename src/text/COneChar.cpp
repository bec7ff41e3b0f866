/*
 * Sets one character's position, anchor and transform from its fields. It passes update, draw and
 * dirty flags to its glyph image layer. A character with no image layer draws nothing and
 * contributes only its own flags.
 */
#include "text/COneChar.h"

#include "display/ILayer.h"

namespace selvane {

void COneChar::applyLayout() {
    setLeft(x);
    setTop(y);
    setAnchorX(glyphAnchorX);
    setAnchorY(glyphAnchorY);
    setAlpha(charAlpha);
    setXScale(charXScale);
    setYScale(charYScale);
    setRotate(charRotate);
}

std::uint32_t COneChar::getDirtyFlags() const {
    return CDisplayObject::getDirtyFlags() | (image ? image->getDirtyFlags() : 0);
}

void COneChar::clearDirtyFlags() {
    CDisplayObject::clearDirtyFlags();
    if (image) image->clearDirtyFlags();
}

void COneChar::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    if (image) image->update(world, alpha);
}

void COneChar::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    if (image) image->draw(world, alpha);
}

}  // namespace selvane
