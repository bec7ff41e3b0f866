/*
 * Builds and places one line of blocks. addBlock and removeLastBlock keep the line's width,
 * tallest height and body character count current as blocks come and go. finish then sets each
 * block's x from the alignment and its y on the common bottom. positionBlocks hands every block
 * its anchor expressed in the block's own coordinates.
 */
#include "text/COneLine.h"

#include <algorithm>

#include "text/DirtyChildren.h"

namespace selvane {

void COneLine::addBlock(std::unique_ptr<COneBlock> block) {
    width += block->width;
    height = std::max(height, block->height);
    // Only body characters are counted; ruby characters do not count toward the indent range.
    charCount += static_cast<std::int32_t>(block->body.size());
    blocks.push_back(std::move(block));
}

std::unique_ptr<COneBlock> COneLine::removeLastBlock() {
    // The line must hold a block. Height is rescanned because the removed block may have been the
    // tallest.
    std::unique_ptr<COneBlock> block = std::move(blocks.back());
    blocks.pop_back();
    width -= block->width;
    charCount -= static_cast<std::int32_t>(block->body.size());
    height = 0;
    for (const auto& b : blocks) height = std::max(height, b->height);
    return block;
}

void COneLine::clear() {
    blocks.clear();
    width = height = 0;
    charCount = 0;
}

bool COneLine::isBlank() const {
    return blocks.empty() || (blocks.size() == 1 && blocks[0]->body.empty() && blocks[0]->ruby.empty());
}

void COneLine::finish(const CTextProperty& property) {
    // Example: layer width 400 and line width 300 give x = 50 when centred and 100 when
    // right-aligned. Equalised with 5 blocks, the gap is 100 / 4 = 25.
    const float room = property.width - width;
    float x = 0, gap = 0;
    switch (property.align) {
    case TextAlignCenter: x = room * 0.5f; break;
    case TextAlignRight: x = room; break;
    case TextAlignEqualize:
        // A hanging mark can make the line wider than the layer: spreading
        // with a negative gap would pile the blocks onto each other, so such
        // a line stays left-aligned.
        if (blocks.size() >= 2 && room > 0) gap = room / static_cast<float>(blocks.size() - 1);
        break;
    default: break;
    }
    for (auto& block : blocks) {
        block->x = x;
        x += block->width + gap;
    }
    // A line with no height, such as an explicit empty line, still advances by the property's line
    // pitch.
    if (height == 0) height = property.lineHeight();
    for (auto& block : blocks) block->y = height - block->height;
    setRotate(property.vertical ? 90.0f : 0.0f);
}

void COneLine::positionBlocks(const CTextProperty& property, float offset, float anchorX, float anchorY) {
    setLeft(property.left);
    setTop(property.top + offset);
    setAnchorX(0);
    setAnchorY(-offset);
    // The layer-wide anchor is shifted by the block's position inside the line, so every block
    // turns about the same point.
    for (auto& block : blocks) block->applyLayout(anchorX - block->x, anchorY - offset - block->y);
}

std::uint32_t COneLine::getDirtyFlags() const { return CDisplayObject::getDirtyFlags() | dirtyOf(blocks); }

void COneLine::clearDirtyFlags() {
    CDisplayObject::clearDirtyFlags();
    clearDirtyOf(blocks);
}

void COneLine::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    for (auto& b : blocks) b->update(world, alpha);
}

void COneLine::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    for (auto& b : blocks) b->draw(world, alpha);
}

}  // namespace selvane
