/*
 * Lays text out as lines of blocks of characters. addText cuts the text into units, and addWord
 * turns each unit into a block through createBlock, createChars and initChar. placeBlock then fits
 * each block, breaking lines and applying line-start and line-end rules by pulling blocks down,
 * hanging a mark or pushing a block out. It also keeps the indent stack. m_y is the top of the
 * current line, and m_charCount counts body and ruby characters; addWord rolls it back when a
 * block is refused. Screen positions are worked out lazily: every change clears m_layoutDone, and
 * arrange runs on the next update or draw.
 */
#include "text/CTextLayer.h"

#include <algorithm>

#include "display/ILayer.h"
#include "files/CharacterSet.h"
#include "render/IGraphicsRenderer.h"
#include "text/DirtyChildren.h"
#include "text/TextCharacters.h"

namespace selvane {

namespace {

// Byte limits on one unit, a run of word-part characters or of letters.
constexpr std::size_t kMaxWordPartsUnit = 1023;
constexpr std::size_t kMaxLetterRun = 1022;

// ASCII letters only; any other byte ends a letter run.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::uint8_t glyphStyleOf(std::uint32_t style) {
    std::uint8_t bits = 0;
    if (style & TextStyleBold) bits |= GlyphStyleBold;
    if (style & TextStyleItalic) bits |= GlyphStyleItalic;
    if (style & TextStyleUnderline) bits |= GlyphStyleUnderline;
    if (style & TextStyleStrikeout) bits |= GlyphStyleStrikeout;
    return bits;
}

}  // namespace

CTextLayer::CTextLayer(std::shared_ptr<IGlyphSource> glyphs, std::shared_ptr<IGraphicsRenderer> images)
    : m_glyphs(std::move(glyphs)), m_images(std::move(images)), m_encoding(textEncoding()) {
    // The engine's default font keeps the Shift_JIS face; a layer of a UTF-8
    // game holds it converted, for both body and ruby.
    if (m_encoding == TextEncoding::Utf8) m_property.face = m_property.rubyFace = sjisToUtf8(kDefaultFaceSjis);
    // The glyph source must decode in the same encoding as characterLength and decodeChar use
    // here.
    if (m_glyphs) m_glyphs->setEncoding(m_encoding);
    resetProhibit();
    startLine();
}

void CTextLayer::setProperty(const CFontProperty& property) {
    m_property = property;
    setVisible(property.visible);
    m_layoutDone = false;
}

float CTextLayer::getTextWidth() const {
    float widest = 0;
    for (const auto& line : m_lines) widest = std::max(widest, line->width);
    return widest;
}

// The current line counts only once it holds a character; m_y already covers the lines above it.
float CTextLayer::getTextHeight() const {
    const COneLine& line = *m_lines.back();
    return m_y + (line.charCount > 0 ? line.height : 0);
}

float CTextLayer::getLastLineWidth() const { return m_lines.back()->width; }

void CTextLayer::setEncoding(TextEncoding encoding) {
    m_encoding = encoding;
    if (m_glyphs) m_glyphs->setEncoding(encoding);
    resetProhibit();
}

void CTextLayer::setProhibit(const std::vector<std::string>& head, const std::vector<std::string>& foot) {
    // An empty list selects the encoding's default set rather than an empty one.
    const auto take = [](const std::vector<std::string>& given, std::vector<std::string> fallback) {
        const std::vector<std::string>& chosen = given.empty() ? fallback : given;
        return StringSet(chosen.begin(), chosen.end());
    };
    m_head = take(head, defaultHeadProhibited(m_encoding));
    m_foot = take(foot, defaultFootProhibited(m_encoding));
}

void CTextLayer::resetProhibit() { setProhibit({}, {}); }

void CTextLayer::setIndent(std::map<std::string, std::string, std::less<>> pairs, std::int32_t range, bool nest) {
    m_indentPairs = std::move(pairs);
    m_indentRange = range;
    m_indentNest = nest;
}

void CTextLayer::setWordParts(StringSet parts) { m_wordParts = std::move(parts); }

// With word parts set, a unit is one character, or a run of characters that are all in the set,
// capped at 1023 bytes. Without them, a unit is a run of ASCII letters of up to 1022 bytes, else
// one character. Example: "Hello world" at position 0 gives 5.
std::size_t CTextLayer::unitLength(std::string_view text, std::size_t pos) const {
    const std::size_t first = characterLength(text, pos, m_encoding);
    if (!m_wordParts.empty()) {
        if (!m_wordParts.contains(text.substr(pos, first))) return first;
        std::size_t length = first;
        while (pos + length < text.size()) {
            const std::size_t next = characterLength(text, pos + length, m_encoding);
            if (length + next > kMaxWordPartsUnit || !m_wordParts.contains(text.substr(pos + length, next))) break;
            length += next;
        }
        return length;
    }
    if (first > 1 || !isLetter(text[pos])) return first;
    std::size_t length = 1;
    while (pos + length < text.size() && length < kMaxLetterRun && isLetter(text[pos + length])) ++length;
    return length;
}

// Returns the character count, or the negative code of the refused unit. When rest is given, it
// receives the byte offset where that unit starts, so the caller can resume from it.
std::int32_t CTextLayer::addText(std::string_view text, std::size_t* rest) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = unitLength(text, pos);
        const std::int32_t result = addWord(text.substr(pos, length), {});
        if (result < 0) {
            if (rest) *rest = pos;
            return result;
        }
        pos += length;
    }
    return m_charCount;
}

std::int32_t CTextLayer::addWord(std::string_view text, std::string_view ruby) {
    // A newline unit breaks the line; it makes no block and no characters.
    if (text == "\n") {
        newLine(false);
        return m_charCount;
    }
    // createBlock raises m_charCount through initChar, so the count is put back whenever the block
    // is refused.
    const std::int32_t savedCount = m_charCount;
    std::unique_ptr<COneBlock> block = createBlock(text, ruby);
    // The break exemption covers exactly one block, the one just created.
    m_skipKinsokuOnce = false;
    // A block taller than the whole layer fits on no page either: reporting
    // it as a full layer would make the message display turn pages for ever.
    if (block->width > m_property.width || block->height > m_property.height) {
        m_charCount = savedCount;
        return TextUnitTooLarge;
    }
    const std::uint32_t flags = block->flags;
    if (placeBlock(block)) {
        m_charCount = savedCount;
        return TextLayerFull;
    }
    m_layoutDone = false;
    if (flags & BlockIndentOpener) {
        const COneLine& line = currentLine();
        // The opener has already been placed, so its own characters are included in the line's
        // count. Example: with range 3, an opener that becomes the fourth character gives count 4
        // > 3, and no indent starts. Without nesting, a second opener inside an open pair is
        // ignored.
        const bool outOfRange = m_indentRange != 0 && m_indentRange < line.charCount;
        const bool nested = !m_closers.empty() && !m_indentNest;
        if (!outOfRange && !nested) {
            // The indent is the line width just after the opener, so later lines start under the
            // text that follows it.
            m_indentPositions.push_back(line.width);
            // The flag is set only when the pairs contain this text, so the lookup finds it.
            m_closers.push_back(m_indentPairs.find(text)->second);
        }
    } else if ((flags & BlockIndentCloser) && !m_closers.empty()) {
        m_closers.pop_back();
        m_indentPositions.pop_back();
    }
    return m_charCount;
}

std::unique_ptr<COneBlock> CTextLayer::createBlock(std::string_view text, std::string_view ruby) {
    auto block = std::make_unique<COneBlock>();
    const CFontProperty& p = m_property;
    block->entireAlpha = p.entireAlpha;
    block->entireXScale = p.entireXScale;
    block->entireYScale = p.entireYScale;
    block->entireRotate = p.entireRotate;
    block->style = p.style;
    // Line-start and line-end rules apply only to a block that is a single character.
    if (!m_skipKinsokuOnce && !text.empty() && characterLength(text, 0, m_encoding) == text.size()) {
        if (m_head.contains(text)) block->flags |= BlockHeadProhibited;
        if (m_foot.contains(text)) block->flags |= BlockFootProhibited;
    }
    if (m_indentPairs.contains(text)) block->flags |= BlockIndentOpener;
    else if (!m_closers.empty() && text == m_closers.back()) block->flags |= BlockIndentCloser;

    const float bodyWidth = createChars(text, p.face, p.size, false, block->body);
    const float rubyWidth = createChars(ruby, p.rubyFace, p.rubySize, true, block->ruby);
    // Compare the inked widths (without the spacing after the last
    // character); the narrower list is spread with equal gaps before,
    // between and after its characters.
    const float b = block->body.empty() ? 0 : bodyWidth - p.kerning;
    const float r = block->ruby.empty() ? 0 : rubyWidth - p.rubyKerning;
    const auto lay = [](std::vector<std::unique_ptr<COneChar>>& list, float gap) {
        float x = gap;
        for (auto& c : list) {
            c->x = x;
            x += c->advance + gap;
        }
    };
    // Example: one body character 24 wide and three ruby characters 12 wide each, with no kerning,
    // give b = 24 and r = 36. The block is then 36 wide, the ruby sits at 0, 12 and 24, and the
    // body's gap is 12 / 2 = 6, so the body character is at x = 6.
    if (b < r) {
        block->width = rubyWidth;
        lay(block->ruby, 0);
        lay(block->body, (r - b) / static_cast<float>(block->body.size() + 1));
    } else {
        block->width = bodyWidth;
        lay(block->body, 0);
        lay(block->ruby, b > r ? (b - r) / static_cast<float>(block->ruby.size() + 1) : 0);
    }
    block->height = p.lineHeight();
    // The body sits below the ruby line and the spacing. Shadow adds 1 pixel and outline adds 2.
    const float bodyY = static_cast<float>(p.rubySize) + p.spaceTop + p.spaceMiddle +
                        (p.has(TextStyleShadow) ? 1.0f : 0.0f) + (p.has(TextStyleOutline) ? 2.0f : 0.0f);
    for (auto& c : block->body) c->y = bodyY;
    for (auto& c : block->ruby) c->y = p.spaceTop;
    return block;
}

float CTextLayer::createChars(std::string_view text, const std::string& face, std::uint8_t size, bool isRuby,
                              std::vector<std::unique_ptr<COneChar>>& list) {
    // A size of 0, such as a ruby size of 0, makes no characters and has no width.
    if (size == 0 || text.empty() || !m_glyphs) return 0;
    const std::uint8_t style = glyphStyleOf(m_property.style);
    constexpr std::uint8_t kFontBits = GlyphStyleBold | GlyphStyleItalic | GlyphStyleUnderline | GlyphStyleStrikeout;
    // The font is changed only when size, style or face differ, so m_fontRefused keeps the result
    // of the last real attempt.
    if (m_glyphs->getSize() != size || (m_glyphs->getStyle() & kFontBits) != style || m_glyphs->getFaceName() != face) {
        m_fontRefused = m_glyphs->setFont(face, size, style & GlyphStyleBold, style & GlyphStyleItalic,
                                          style & GlyphStyleUnderline, style & GlyphStyleStrikeout);
    }
    // The source keeps a refused face's name (and its previous back-end), so
    // the refusal is remembered here: otherwise every block after the first
    // would skip setFont and draw in the face used before.
    if (m_fontRefused) return 0;
    m_glyphs->setShadowOutline(m_property.has(TextStyleShadow), m_property.has(TextStyleOutline));
    float width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = characterLength(text, pos, m_encoding);
        list.push_back(createChar(decodeChar(text.substr(pos, length), m_encoding), isRuby));
        width += list.back()->advance;
        pos += length;
    }
    return width;
}

std::unique_ptr<COneChar> CTextLayer::createChar(std::uint16_t code, bool isRuby) {
    auto c = std::make_unique<COneChar>();
    initChar(*c, code, isRuby);
    return c;
}

void CTextLayer::initChar(COneChar& c, std::uint16_t code, bool isRuby) {
    const CFontProperty& p = m_property;
    // The index is taken even for an empty glyph, so indices stay in step with m_charCount. Such a
    // character keeps zero advance and no image.
    c.index = m_charCount++;
    c.code = code;
    c.charAlpha = p.alpha;
    c.charXScale = p.xscale;
    c.charYScale = p.yscale;
    c.charRotate = p.rotate;
    const GlyphSurface glyph = m_glyphs->getGlyph(code, p.color, p.shadowColor, p.outlineColor);
    if (glyph.empty()) return;
    const int w = glyph.rect.width(), h = glyph.rect.height();
    c.hasGlyph = true;
    c.glyphWidth = w;
    c.glyphHeight = h;
    // The glyph turns and scales about its centre.
    c.glyphAnchorX = static_cast<float>(w) * 0.5f;
    c.glyphAnchorY = static_cast<float>(h) * 0.5f;
    c.advance = static_cast<float>(w) + (isRuby ? p.rubyKerning : p.kerning);
    if (m_images) {
        c.image = m_images->createLayer();
        c.image->setSurface(glyph.surface);
        c.image->setClip(TRect<float>(static_cast<float>(glyph.rect.left()), static_cast<float>(glyph.rect.top()),
                                      static_cast<float>(w), static_cast<float>(h)));
        c.image->setLayerMode(p.layerMode);
    }
}

bool CTextLayer::placeBlock(std::unique_ptr<COneBlock>& block) {
    COneLine* line = &currentLine();
    const float layerWidth = m_property.width;
    // Returns true when the layer is full and the block was not placed.
    if (line->width + block->width > layerWidth) {
        // Opening marks at the end of the line go down with the block.
        std::vector<std::unique_ptr<COneBlock>> pulled;
        // Trailing line-end-prohibited blocks are pulled, but at least one block always stays on
        // the line.
        while (line->blocks.size() >= 2 && (line->blocks.back()->flags & BlockFootProhibited))
            pulled.insert(pulled.begin(), line->removeLastBlock());
        // Everything that moves down must fit below; otherwise the line stays
        // whole and the layer is full, so no block is lost on the way.
        float tallest = block->height;
        for (const auto& b : pulled) tallest = std::max(tallest, b->height);
        const float finishedHeight = line->height > 0 ? line->height : m_property.lineHeight();
        if (m_property.height < m_y + finishedHeight + tallest) {
            for (auto& b : pulled) line->addBlock(std::move(b));
            return true;
        }
        line->finish(m_property);
        m_y += line->height;
        startLine();
        // The indent carries over only if the block fits after it; otherwise the innermost indent
        // is dropped.
        if (!m_indentPositions.empty()) {
            if (layerWidth >= m_indentPositions.back() + block->width) {
                addIndentSpacer(m_indentPositions.back());
            } else {
                m_closers.pop_back();
                m_indentPositions.pop_back();
            }
        }
        for (auto& b : pulled) {
            // Only a further break can refuse it; it then stays on the line
            // it reached rather than vanish.
            if (placeBlock(b)) currentLine().addBlock(std::move(b));
        }
        return placeBlock(block);
    }
    // No break is needed, but the block must still fit above the layer's bottom.
    if (m_property.height < m_y + block->height) return true;
    // A line-start-prohibited block would open a new, still blank line, so it is hung on the
    // previous line or pushed out.
    if (m_lines.size() > 1 && (block->flags & BlockHeadProhibited) && line->isBlank()) {
        COneLine& previous = *m_lines[m_lines.size() - 2];
        // m_movedBack stops a block that was just pushed down from hanging back onto the line it
        // left.
        if (m_property.hung && !m_movedBack && previous.width != 0 && previous.width <= layerWidth) {
            // Hanging: the mark sticks out past the layer's right edge.
            previous.addBlock(std::move(block));
            refinish(previous);
            return false;
        }
        if (previous.blocks.size() >= 2) {
            // Push-out: the previous line's last block comes down first.
            m_movedBack = true;
            std::unique_ptr<COneBlock> moved = previous.removeLastBlock();
            refinish(previous);
            // If the pushed-out block cannot be placed, the previous line is rebuilt as it was and
            // the layer reports full.
            if (placeBlock(moved)) {
                previous.addBlock(std::move(moved));
                refinish(previous);
                m_movedBack = false;
                return true;
            }
            return placeBlock(block);
        }
    }
    m_movedBack = false;
    line->addBlock(std::move(block));
    return false;
}

void CTextLayer::refinish(COneLine& line) {
    // The previous line lies above the current one, so m_y shifts by its change in height.
    const float before = line.height;
    line.height = 0;
    for (const auto& b : line.blocks) line.height = std::max(line.height, b->height);
    line.finish(m_property);
    m_y += line.height - before;
}

void CTextLayer::startLine() {
    m_lines.push_back(std::make_unique<COneLine>());
    m_lineIndex = static_cast<std::int32_t>(m_lines.size()) - 1;
}

void CTextLayer::addIndentSpacer(float width) {
    // The spacer has no characters, so the line still counts as blank.
    auto spacer = std::make_unique<COneBlock>();
    spacer->width = width;
    currentLine().addBlock(std::move(spacer));
}

void CTextLayer::newLine(bool onlyIfNotEmpty) {
    COneLine& line = currentLine();
    // On a blank line nothing breaks; clearing it also drops its indent spacer.
    if (onlyIfNotEmpty && line.isBlank()) {
        line.clear();
        return;
    }
    m_layoutDone = false;
    // The first block after an explicit break obeys no line-start rule.
    m_skipKinsokuOnce = true;
    line.finish(m_property);
    m_y += line.height;
    startLine();
    if (!m_indentPositions.empty()) addIndentSpacer(m_indentPositions.back());
}


void CTextLayer::arrange() {
    // placeBlock finishes only the lines it breaks, so the current line is aligned here.
    if (!currentLine().blocks.empty()) currentLine().finish(m_property);
    float widest = 0, total = 0;
    for (const auto& line : m_lines) {
        widest = std::max(widest, line->width);
        total += line->height;
    }
    float anchorX = m_property.entireAnchorX, anchorY = m_property.entireAnchorY;
    // Example: left alignment with a widest line of 300 gives an anchor x of 150. Right alignment
    // in a layer 400 wide gives 400 - 150 = 250.
    if (m_property.anchorCenter) {
        switch (m_property.align) {
        case TextAlignLeft: anchorX = widest * 0.5f; break;
        case TextAlignRight: anchorX = m_property.width - widest * 0.5f; break;
        default: anchorX = m_property.width * 0.5f; break;
        }
        anchorY = total * 0.5f;
    }
    float offset = 0;
    for (auto& line : m_lines) {
        line->positionBlocks(m_property, offset, anchorX, anchorY);
        offset += line->height;
    }
    m_layoutDone = true;
    placeGlyphMark();
}

std::uint32_t CTextLayer::getDirtyFlags() const {
    // A pending arrange counts as an appearance change, so the layer is redrawn and laid out.
    return CDisplayObject::getDirtyFlags() | dirtyOf(m_attached) | dirtyOf(m_lines) | dirtyOf(m_clearing) |
           (m_glyphMark ? m_glyphMark->getDirtyFlags() : 0) |
           (m_layoutDone ? 0 : static_cast<std::uint32_t>(DirtyAppearance));
}

void CTextLayer::clearDirtyFlags() {
    CDisplayObject::clearDirtyFlags();
    clearDirtyOf(m_attached);
    clearDirtyOf(m_lines);
    clearDirtyOf(m_clearing);
    if (m_glyphMark) m_glyphMark->clearDirtyFlags();
}

void CTextLayer::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    if (!m_layoutDone) arrange();
    // Old lines leave once their clear tweens have carried them away.
    if (!m_clearing.empty() && isClearDone()) m_clearing.clear();
    for (auto& object : m_attached) object->update(world, alpha);
    for (auto& line : m_clearing) line->update(world, alpha);
    for (auto& line : m_lines) line->update(world, alpha);
    if (m_glyphMark) {
        CMatrix2D at = world;
        at.translate(m_markX, m_markY);
        m_glyphMark->update(at, alpha);
    }
}

void CTextLayer::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    if (!m_layoutDone) arrange();
    // Attached objects are drawn under the old lines, then the current lines, with the glyph mark
    // drawn last on top at its own offset.
    for (auto& object : m_attached) object->draw(world, alpha);
    for (auto& line : m_clearing) line->draw(world, alpha);
    for (auto& line : m_lines) line->draw(world, alpha);
    if (m_glyphMark) {
        CMatrix2D at = world;
        at.translate(m_markX, m_markY);
        m_glyphMark->draw(at, alpha);
    }
}

}  // namespace selvane
