#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/CDisplayObject.h"
#include "text/COneChar.h"

namespace selvane {

enum BlockFlags : std::uint32_t {
    BlockHeadProhibited = 0x01,  // may not begin a line
    BlockFootProhibited = 0x02,  // may not end a line
    BlockIndentOpener = 0x04,
    BlockIndentCloser = 0x08,
};

// One unbreakable unit of text (a character, a word, or a word with its
// ruby): body characters with optional ruby characters above them.
class COneBlock : public CDisplayObject {
public:
    float width = 0, height = 0;
    float x = 0, y = 0;  // inside the line
    std::uint32_t flags = 0;
    std::vector<std::unique_ptr<COneChar>> body, ruby;
    // The whole-layer transform and style of the property at creation.
    float entireAlpha = 1.0f, entireXScale = 1.0f, entireYScale = 1.0f, entireRotate = 0;
    std::uint32_t style = 0;

    // Places the block and turns it about the whole layer's anchor, given in
    // the block's own coordinates; then lays out its characters.
    void applyLayout(float anchorX, float anchorY);
    // The first body character's index; the last ruby character's index when
    // the block has ruby, else the last body character's; 0 for an empty block.
    std::int32_t firstCharIndex() const;
    std::int32_t lastCharIndex() const;

    std::uint32_t getDirtyFlags() const override;
    void clearDirtyFlags() override;

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t) override;
};

}  // namespace selvane
