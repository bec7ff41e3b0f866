/*
 * Places one block and passes update, draw and dirty-flag handling to its characters, body list
 * first and then ruby list. A change on any character therefore marks the block dirty. Clearing
 * the block's flags clears its characters' flags too.
 */
#include "text/COneBlock.h"

#include "text/DirtyChildren.h"

namespace selvane {

void COneBlock::applyLayout(float anchorX, float anchorY) {
    setLeft(x);
    setTop(y);
    setAnchorX(anchorX);
    setAnchorY(anchorY);
    setAlpha(entireAlpha);
    setXScale(entireXScale);
    setYScale(entireYScale);
    setRotate(entireRotate);
    for (auto& c : body) c->applyLayout();
    for (auto& c : ruby) c->applyLayout();
}

std::int32_t COneBlock::firstCharIndex() const {
    if (!body.empty()) return body.front()->index;
    return ruby.empty() ? 0 : ruby.front()->index;
}

std::int32_t COneBlock::lastCharIndex() const {
    // Ruby characters are created after the body characters, so they carry the higher indices and
    // the last ruby index is the block's last.
    if (!ruby.empty()) return ruby.back()->index;
    return body.empty() ? 0 : body.back()->index;
}

std::uint32_t COneBlock::getDirtyFlags() const {
    return CDisplayObject::getDirtyFlags() | dirtyOf(body) | dirtyOf(ruby);
}

void COneBlock::clearDirtyFlags() {
    CDisplayObject::clearDirtyFlags();
    clearDirtyOf(body);
    clearDirtyOf(ruby);
}

void COneBlock::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    for (auto& c : body) c->update(world, alpha);
    for (auto& c : ruby) c->update(world, alpha);
}

void COneBlock::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    for (auto& c : body) c->draw(world, alpha);
    for (auto& c : ruby) c->draw(world, alpha);
}

}  // namespace selvane
