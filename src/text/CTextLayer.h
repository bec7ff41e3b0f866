#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/CDisplayObject.h"
#include "files/TextEncoding.h"
#include "text/CFontProperty.h"
#include "text/COneLine.h"
#include "text/IGlyphSource.h"

namespace selvane {

class IGraphicsRenderer;

// Results of addText / addWord besides the character count.
enum TextPlacement : std::int32_t {
    TextUnitTooLarge = -1,  // the unit fits in no line of the layer at all
    TextLayerFull = -2,     // no room below: the message display turns the page
};

// The text of one message layer, set like a printed page: text is cut into
// unbreakable blocks, blocks are placed on lines broken by the layer width
// under the Japanese line-breaking rules (no closing mark at a line start, no
// opening mark at a line end; hanging or pushing out), with hanging indents,
// alignment and vertical writing. Layout is incremental: a block is placed as
// it arrives, a line is aligned once when it is finished, and positions are
// handed to the display objects once per change, before events or drawing.
class CTextLayer : public CDisplayObject {
public:
    using CProperty = CTextProperty;
    using StringSet = std::set<std::string, std::less<>>;

    // `images` creates the image layers that show glyphs; without one the
    // layout is complete but nothing is drawn (measuring, tests).
    CTextLayer(std::shared_ptr<IGlyphSource> glyphs, std::shared_ptr<IGraphicsRenderer> images);
    ~CTextLayer() override = default;

    const CFontProperty& property() const { return m_property; }
    // Blocks keep the values they were created with; the new anchor and
    // rectangle take effect at the next arrange.
    void setProperty(const CFontProperty& property);

    float getTextWidth() const;
    float getTextHeight() const;
    float getLastLineWidth() const;
    TextEncoding getEncoding() const { return m_encoding; }
    void setEncoding(TextEncoding encoding);
    // Characters (in the layer's encoding) that may not begin / end a line;
    // an empty list selects the default set.
    void setProhibit(const std::vector<std::string>& head, const std::vector<std::string>& foot);
    void resetProhibit();
    const StringSet& headSet() const { return m_head; }
    const StringSet& footSet() const { return m_foot; }
    void setIndent(std::map<std::string, std::string, std::less<>> pairs, std::int32_t range, bool nest);
    void setWordParts(StringSet parts);

    // Adds text unit by unit. Returns the character count, or a
    // TextPlacement code with `rest` at the byte offset of the unit that
    // failed (the units before it stay placed).
    std::int32_t addText(std::string_view text, std::size_t* rest = nullptr);
    // Places one unit with its ruby (ruby may be empty) as one block.
    std::int32_t addWord(std::string_view text, std::string_view ruby);
    void newLine(bool onlyIfNotEmpty);
    // No lines but one empty line; counts, line index and y back to 0.
    virtual void clearText();
    // Positions every line, block and character for the current property.
    virtual void arrange();
    bool isLayoutDone() const { return m_layoutDone; }

    const std::vector<std::unique_ptr<COneLine>>& lines() const { return m_lines; }
    std::int32_t charCount() const { return m_charCount; }
    // Objects drawn before the lines (the click-wait glyph, links).
    std::vector<std::shared_ptr<IDisplayObject>>& attachedObjects() { return m_attached; }

    // Includes every line, block, character and attached object, and a
    // layout waiting for its arrange.
    std::uint32_t getDirtyFlags() const override;
    void clearDirtyFlags() override;

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t) override;

    // The steps a text layer with links extends (its characters belong to the
    // open link and carry a highlight).
    // True when there is no room; the block then stays with the caller.
    virtual bool placeBlock(std::unique_ptr<COneBlock>& block);
    virtual std::unique_ptr<COneChar> createChar(std::uint16_t code, bool isRuby);
    // Gives a new character its index, glyph, image layer and advance.
    void initChar(COneChar& c, std::uint16_t code, bool isRuby);

private:
    std::unique_ptr<COneBlock> createBlock(std::string_view text, std::string_view ruby);
    // Fills `list` with the characters of `text` in `face`/`size`; returns
    // their summed advance.
    float createChars(std::string_view text, const std::string& face, std::uint8_t size, bool isRuby,
                      std::vector<std::unique_ptr<COneChar>>& list);
    // Finishes a line that is already counted in y again, keeping y the sum
    // of the heights of the lines above the current one.
    void refinish(COneLine& line);
    void startLine();
    void addIndentSpacer(float width);
    std::size_t unitLength(std::string_view text, std::size_t pos) const;
    COneLine& currentLine() { return *m_lines.back(); }

    std::shared_ptr<IGlyphSource> m_glyphs;
    std::shared_ptr<IGraphicsRenderer> m_images;
    CFontProperty m_property;
    TextEncoding m_encoding;
    StringSet m_head, m_foot;
    std::map<std::string, std::string, std::less<>> m_indentPairs;
    std::int32_t m_indentRange = 0;
    bool m_indentNest = false;
    StringSet m_wordParts;
    std::vector<std::string> m_closers;
    std::vector<float> m_indentPositions;
    bool m_layoutDone = false;
    bool m_skipKinsokuOnce = false;
    bool m_movedBack = false;
    bool m_fontRefused = false;  // the source refused its current settings
    std::int32_t m_lineIndex = 0;
    float m_y = 0;
    std::int32_t m_charCount = 0;
    std::vector<std::unique_ptr<COneLine>> m_lines;
    std::vector<std::shared_ptr<IDisplayObject>> m_attached;
};

// The default sets in the given encoding.
std::vector<std::string> defaultHeadProhibited(TextEncoding encoding);
std::vector<std::string> defaultFootProhibited(TextEncoding encoding);

}  // namespace selvane
