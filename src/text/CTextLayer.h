#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

class CTweenRegistry;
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

    // One text tween: how each character (or each block, for a whole-layer
    // tween) moves one display value when text appears or goes.
    struct CTweenInfo {
        enum Param : std::int32_t { Left = 0, Top = 1, Alpha = 2, XScale = 3, YScale = 4, Rotate = 5, None = 6 };
        std::int32_t param = None;
        bool entire = false;
        std::int32_t ease = 0;
        float diff = 0;          // alpha already in 0..1, scales in 1.0 units
        std::int32_t time = 0;   // ms, each target's own duration
        std::int32_t delay = 0;  // ms between successive targets
        bool randomDelay = false;
        std::int32_t reserved = 0;
        bool out = false;  // away from the resting value instead of towards it

        bool operator==(const CTweenInfo&) const = default;
    };
    using TweenList = std::vector<CTweenInfo>;

    // `images` creates the image layers that show glyphs; without one the
    // layout is complete but nothing is drawn (measuring, tests).
    CTextLayer(std::shared_ptr<IGlyphSource> glyphs, std::shared_ptr<IGraphicsRenderer> images);
    // Stops the tweens that still point at its characters.
    ~CTextLayer() override;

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
    // No lines but one empty line; counts, line index, y and the reveal
    // start back to 0. With tweens the old lines stay drawn until the
    // tweens have carried them away.
    virtual void clearText(const TweenList& tweens);
    void clearText() { clearText(TweenList{}); }
    // Positions every line, block and character for the current property.
    virtual void arrange();
    bool isLayoutDone() const { return m_layoutDone; }

    // --- revealing ---
    // The registry that advances the reveal and clear tweens (none: every
    // reveal shows its characters at once), and the generator that orders a
    // random delay.
    void setTweenRegistry(CTweenRegistry* tweens) { m_tweens = tweens; }
    void setRandom(std::function<std::uint32_t()> random) { m_random = std::move(random); }
    // Tweens every character (or block) added since the last reveal, from
    // the first character unless `continued`.
    void startReveal(const TweenList& tweens, bool continued);
    // Finishes every running reveal tween: the text stands complete.
    void stopTweens();
    // Drops the running reveal and puts every value back at rest, so that a
    // new reveal starts from the first character.
    void resetReveal();
    bool isRevealDone() const;
    bool isClearDone() const;
    // The click-wait mark, placed after the last character (or below the
    // last line when that line has no room); its own position is an offset
    // from that point. Null removes it.
    void setGlyphMark(std::shared_ptr<IDisplayObject> mark);
    const std::shared_ptr<IDisplayObject>& glyphMark() const { return m_glyphMark; }
    // Where the mark stands, in layer pixels (valid after arrange).
    float glyphMarkX() const { return m_markX; }
    float glyphMarkY() const { return m_markY; }
    // Where a mark `markWidth` wide would stand after the current text.
    void glyphPoint(float markWidth, float& x, float& y);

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
    IGlyphSource* glyphs() const { return m_glyphs.get(); }
    IGraphicsRenderer* images() const { return m_images.get(); }
    CTweenRegistry* tweens() const { return m_tweens; }

private:
    struct RevealOrders {
        std::vector<float> body, ruby, blocks;  // in traversal order
    };
    RevealOrders collectRevealOrder(std::int32_t start) const;
    void runTweens(const TweenList& tweens, std::int32_t start, std::vector<int>& ids,
                   const std::vector<std::unique_ptr<COneLine>>& lines);
    void endTweens(std::vector<int>& ids, bool finish);
    bool allFinished(const std::vector<int>& ids) const;
    void placeGlyphMark();
    void computeGlyphPoint(float markWidth, float& x, float& y) const;
    std::vector<float> shuffled(std::vector<float> orders) const;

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
    // Revealing.
    CTweenRegistry* m_tweens = nullptr;
    std::function<std::uint32_t()> m_random;
    std::int32_t m_revealStart = 0;
    std::vector<int> m_revealTweens, m_clearTweens;
    std::vector<std::unique_ptr<COneLine>> m_clearing;  // old lines under their clear tweens
    std::shared_ptr<IDisplayObject> m_glyphMark;
    float m_markX = 0, m_markY = 0;
};

// The default sets in the given encoding.
std::vector<std::string> defaultHeadProhibited(TextEncoding encoding);
std::vector<std::string> defaultFootProhibited(TextEncoding encoding);

}  // namespace selvane
