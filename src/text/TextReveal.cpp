// How a text layer shows and takes away its text: reveal and clear tweens
// over characters or blocks, and the click-wait mark after the last
// character.

#include <algorithm>

#include "display/CTweenRegistry.h"
#include "display/TTween.h"
#include "text/CTextLayer.h"

namespace selvane {

namespace {

// Any parameter other than Left, Top, Alpha, XScale and YScale reads as rotation, so runTweens
// filters the range before calling.
float displayValue(const IDisplayObject& o, std::int32_t param) {
    switch (param) {
    case CTextLayer::CTweenInfo::Left: return o.getLeft();
    case CTextLayer::CTweenInfo::Top: return o.getTop();
    case CTextLayer::CTweenInfo::Alpha: return o.getAlpha();
    case CTextLayer::CTweenInfo::XScale: return o.getXScale();
    case CTextLayer::CTweenInfo::YScale: return o.getYScale();
    default: return o.getRotate();
    }
}

// Uses the same fallback to rotation as displayValue; the setter of every tween runTweens makes
// calls it.
void setDisplayValue(IDisplayObject& o, std::int32_t param, float v) {
    switch (param) {
    case CTextLayer::CTweenInfo::Left: o.setLeft(v); break;
    case CTextLayer::CTweenInfo::Top: o.setTop(v); break;
    case CTextLayer::CTweenInfo::Alpha: o.setAlpha(v); break;
    case CTextLayer::CTweenInfo::XScale: o.setXScale(v); break;
    case CTextLayer::CTweenInfo::YScale: o.setYScale(v); break;
    default: o.setRotate(v); break;
    }
}

}  // namespace

// The tweens are stopped rather than finished, because their setters hold references to objects in
// this layer's lines.
CTextLayer::~CTextLayer() {
    endTweens(m_revealTweens, false);
    endTweens(m_clearTweens, false);
}

// Gives each revealed character and block a delay multiplier. Body characters count 0, 1, 2… from
// start, and each block gets the number of body characters before it in the whole layer. Example:
// a block with 2 body and 4 ruby characters at body order 3 gives body 3, 4 and ruby 3, 3.5, 4,
// 4.5.
CTextLayer::RevealOrders CTextLayer::collectRevealOrder(std::int32_t start) const {
    RevealOrders orders;
    float bodyOrder = 0;
    float bodyBefore = 0;  // over every block of the layer, for whole-layer tweens
    for (const auto& line : m_lines) {
        for (const auto& block : line->blocks) {
            // Blocks before start are already shown, and empty blocks draw nothing; runTweens
            // applies the same test, so its running indices match these lists.
            const bool revealed = block->firstCharIndex() >= start && !(block->body.empty() && block->ruby.empty());
            if (revealed) {
                orders.blocks.push_back(bodyBefore);
                const float first = bodyOrder;
                for (std::size_t i = 0; i < block->body.size(); ++i) orders.body.push_back(bodyOrder++);
                // Ruby delays fall between those of the body characters.
                const float step = block->ruby.empty()
                                       ? 0
                                       : static_cast<float>(block->body.size()) / static_cast<float>(block->ruby.size());
                for (std::size_t k = 0; k < block->ruby.size(); ++k)
                    orders.ruby.push_back(first + static_cast<float>(k) * step);
            }
            bodyBefore += static_cast<float>(block->body.size());
        }
    }
    return orders;
}

// This is a Fisher–Yates shuffle driven by m_random; with no random source the order is kept.
std::vector<float> CTextLayer::shuffled(std::vector<float> orders) const {
    if (!m_random) return orders;
    for (std::size_t i = orders.size(); i > 1; --i) std::swap(orders[i - 1], orders[m_random() % i]);
    return orders;
}

void CTextLayer::runTweens(const TweenList& tweens, std::int32_t start, std::vector<int>& ids,
                           const std::vector<std::unique_ptr<COneLine>>& lines) {
    // Each tween added is recorded in ids, so endTweens and allFinished can reach it later.
    if (!m_tweens || tweens.empty()) return;
    const RevealOrders orders = collectRevealOrder(start);
    RevealOrders random;
    bool anyRandom = false;
    for (const CTweenInfo& t : tweens) anyRandom = anyRandom || t.randomDelay;
    // One shuffle serves every random tween in the list, so they all share the same random order.
    if (anyRandom) random = {shuffled(orders.body), shuffled(orders.ruby), shuffled(orders.blocks)};
    for (const CTweenInfo& t : tweens) {
        if (t.param < CTweenInfo::Left || t.param >= CTweenInfo::None) continue;
        const RevealOrders& order = t.randomDelay ? random : orders;
        const auto tween = [&](IDisplayObject& target, float position) {
            const float rest = displayValue(target, t.param);
            const float moved = rest + t.diff;
            // An in-tween first jumps the target to rest + diff and then runs back to rest; an
            // out-tween runs from rest to rest + diff. Example: alpha at rest 1 with diff −1 fades
            // in from 0.
            auto made = std::make_unique<TTween<float>>(t.out ? rest : moved, t.out ? moved : rest, t.time,
                                                        [&target, param = t.param](float v) {
                                                            setDisplayValue(target, param, v);
                                                        });
            made->ease = t.ease;
            // With a delay of 50, the body character of order 3 starts after 150.
            made->delay = static_cast<int>(static_cast<float>(t.delay) * position);
            if (!t.out) setDisplayValue(target, t.param, moved);
            ids.push_back(m_tweens->add(std::move(made)));
        };
        // These indices advance over every revealed block, even when its characters lack glyphs,
        // and so stay aligned with collectRevealOrder.
        std::size_t body = 0, ruby = 0, blocks = 0;
        for (const auto& line : lines) {
            for (const auto& block : line->blocks) {
                if (block->firstCharIndex() < start || (block->body.empty() && block->ruby.empty())) continue;
                if (t.entire) {
                    tween(*block, order.blocks[blocks]);
                } else {
                    for (std::size_t i = 0; i < block->body.size(); ++i)
                        if (block->body[i]->hasGlyph) tween(*block->body[i], order.body[body + i]);
                    for (std::size_t i = 0; i < block->ruby.size(); ++i)
                        if (block->ruby[i]->hasGlyph) tween(*block->ruby[i], order.ruby[ruby + i]);
                }
                ++blocks;
                body += block->body.size();
                ruby += block->ruby.size();
            }
        }
    }
}

// A continued reveal tweens only the characters added since the last reveal. Setting m_revealStart
// to m_charCount afterwards marks them all as started.
void CTextLayer::startReveal(const TweenList& tweens, bool continued) {
    if (!m_layoutDone) arrange();
    if (!continued) m_revealStart = 0;
    runTweens(tweens, m_revealStart, m_revealTweens, m_lines);
    m_revealStart = m_charCount;
}

void CTextLayer::endTweens(std::vector<int>& ids, bool finish) {
    if (m_tweens) {
        for (const int id : ids) {
            if (finish) m_tweens->finish(id);
            else m_tweens->stop(id);
        }
    }
    ids.clear();
}

// A tween the registry no longer finds counts as done.
bool CTextLayer::allFinished(const std::vector<int>& ids) const {
    if (!m_tweens) return true;
    for (const int id : ids) {
        // Every id in these lists is a float tween this layer made.
        const auto* tween = static_cast<const TTween<float>*>(m_tweens->find(id));
        if (tween && !tween->isFinished()) return false;
    }
    return true;
}

void CTextLayer::stopTweens() { endTweens(m_revealTweens, true); }

void CTextLayer::resetReveal() {
    endTweens(m_revealTweens, false);
    m_revealStart = 0;
    // Back to the resting values, which the next tweens start from.
    arrange();
}

bool CTextLayer::isRevealDone() const { return allFinished(m_revealTweens); }

bool CTextLayer::isClearDone() const { return allFinished(m_clearTweens); }

// Reveal tweens are finished before the clear tweens read their starting values. While clear
// tweens run, the old lines move to m_clearing, so the objects their setters reference stay alive.
void CTextLayer::clearText(const TweenList& tweens) {
    endTweens(m_revealTweens, true);
    endTweens(m_clearTweens, false);
    m_clearing.clear();
    if (!tweens.empty() && m_tweens) {
        if (!m_layoutDone) arrange();
        runTweens(tweens, 0, m_clearTweens, m_lines);
        if (!m_clearTweens.empty()) m_clearing = std::move(m_lines);
    }
    m_lines.clear();
    m_closers.clear();
    m_indentPositions.clear();
    m_y = 0;
    m_charCount = 0;
    m_revealStart = 0;
    m_movedBack = false;
    m_layoutDone = false;
    // This gives the emptied layer the line that computeGlyphPoint reads through m_lines.back().
    startLine();
}

void CTextLayer::setGlyphMark(std::shared_ptr<IDisplayObject> mark) {
    m_glyphMark = std::move(mark);
    if (m_glyphMark) placeGlyphMark();
}

void CTextLayer::placeGlyphMark() {
    if (m_glyphMark) computeGlyphPoint(m_glyphMark->getWidth(), m_markX, m_markY);
}

// computeGlyphPoint assumes layout is done and at least one line exists; this entry point lays out
// first.
void CTextLayer::glyphPoint(float markWidth, float& x, float& y) {
    if (!m_layoutDone) arrange();
    computeGlyphPoint(markWidth, x, y);
}

void CTextLayer::computeGlyphPoint(float markWidth, float& x, float& y) const {
    const COneLine& line = *m_lines.back();
    const CTextProperty& p = m_property;
    const float bodyTop = static_cast<float>(p.rubySize) + p.spaceTop + p.spaceMiddle;
    const float lineTop = p.top + m_y;
    const COneBlock* last = line.blocks.empty() ? nullptr : line.blocks.back().get();
    if (!last || line.isBlank()) {
        // An empty line (or one holding only its indent) takes the mark at
        // its start.
        x = p.left + (last ? last->width : 0);
        y = lineTop + bodyTop;
        return;
    }
    const float right = last->x + last->width;
    // A hanging line may already stick out; it still takes the mark when
    // the line itself is not wider than the layer.
    const bool room = p.hung ? line.width <= p.width : right + markWidth <= p.width;
    if (room) {
        x = p.left + right;
        y = lineTop + last->y + bodyTop;
    } else {
        x = p.left;
        y = lineTop + line.height + bodyTop;
    }
}

}  // namespace selvane
