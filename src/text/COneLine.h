#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/CDisplayObject.h"
#include "text/COneBlock.h"
#include "text/TextProperty.h"

namespace selvane {

// One line of a text layer: blocks side by side on a common bottom line.
class COneLine : public CDisplayObject {
public:
    float width = 0;   // sum of the blocks' widths
    float height = 0;  // the tallest block
    std::int32_t charCount = 0;
    std::vector<std::unique_ptr<COneBlock>> blocks;

    void addBlock(std::unique_ptr<COneBlock> block);
    std::unique_ptr<COneBlock> removeLastBlock();
    void clear();
    // Empty, or holding only an indent spacer: nothing has been written yet.
    bool isBlank() const;
    // Aligns the blocks across the layer width, gives an empty line the
    // property's line pitch and stands the blocks on the bottom line.
    void finish(const CTextProperty& property);
    // Places the line `offset` below the layer's top; the line turns about
    // the layer's top-left, the blocks about the whole layer's anchor.
    void positionBlocks(const CTextProperty& property, float offset, float anchorX, float anchorY);

    std::uint32_t getDirtyFlags() const override;
    void clearDirtyFlags() override;

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t) override;
};

}  // namespace selvane
