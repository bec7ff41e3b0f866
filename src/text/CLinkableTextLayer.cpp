/*
 * Groups the characters laid out while a link is open into links, gives each an area the pointer
 * can hit and a highlight layer, and drives hover and click from one pointer sample per frame.
 * beginLink or beginColouredLink opens a link. createChar builds characters that read the open
 * state, and placeBlock adds each placed block's characters to the last link. endLink closes it,
 * and arrange and clearText close it too. updateLinks marks what each character is hit by, then
 * applies hover changes and the first click; a click suspends every link until resumeLinks.
 * Plain-link pulses live in the shared tween registry by id and are stopped before their
 * characters go.
 */
#include "text/CLinkableTextLayer.h"

#include <cmath>

#include "display/CTweenRegistry.h"
#include "display/ILayer.h"
#include "display/TTween.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

namespace {

// Peak alpha of a plain link's additive white pulse, and the milliseconds of one rise or fall.
constexpr float kHighlightAlpha = 0.5f;
constexpr int kHighlightPulseMs = 500;

}  // namespace

bool CLinkableTextLayer::CLinkableOneChar::hitTest(float x, float y) const {
    // A character with no area (outside a link, or a cell of zero or negative size) or with links
    // suspended never takes the pointer.
    if (!hasArea || suspended) return false;
    CMatrix2D inverse;
    if (getWorldMatrix().inverse(inverse)) return false;
    // The point is taken into the character's own pixels, where the area starts above the glyph
    // origin by the spacing above it (areaTop is negative).
    const TPoint<float> p = inverse.apply(x, y);
    return p.x() >= 0 && p.x() < areaWidth && p.y() >= areaTop && p.y() < areaTop + areaHeight;
}

void CLinkableTextLayer::CLinkableOneChar::processEvents(const CMatrix2D& world, float alpha, std::uint32_t dirty) {
    COneChar::processEvents(world, alpha, dirty);
    // The highlight is updated with the glyph's world matrix and alpha, so it moves and fades with
    // the character.
    if (highlight) highlight->update(world, alpha);
}

void CLinkableTextLayer::CLinkableOneChar::render(const CMatrix2D& world, float alpha, std::uint32_t dirty) {
    if (coloured) {
        // The link's colours replace the glyph while it is hovered.
        if (showHover && highlight) highlight->draw(world, alpha);
        else COneChar::render(world, alpha, dirty);
        return;
    }
    COneChar::render(world, alpha, dirty);
    // A plain link's white pulse is drawn after the glyph, added over it; at alpha 0 it adds
    // nothing.
    if (highlight) highlight->draw(world, alpha);
}

CLinkableTextLayer::~CLinkableTextLayer() {
    // Pulse tweens hold a raw pointer to their highlight layer, so they are stopped before the
    // characters are freed.
    for (auto& link : m_links)
        for (CLinkableOneChar* c : link->chars) stopHighlight(*c);
}

void CLinkableTextLayer::beginLink(Handler handler) {
    // Opening a link while one is open closes the old one first, so each character joins at most
    // one link; the coloured flag is cleared for beginColouredLink to set afterwards.
    if (m_linkOpen) endLink();
    auto link = std::make_unique<COneLink>();
    link->handler = std::move(handler);
    m_links.push_back(std::move(link));
    m_linkOpen = true;
    m_colouredOpen = false;
}

void CLinkableTextLayer::beginColouredLink(Handler handler, std::array<std::uint32_t, 3> colours) {
    beginLink(std::move(handler));
    // beginLink has just pushed this link, so back() is it.
    m_links.back()->coloured = true;
    m_colouredOpen = true;
    m_colours = colours;
}

void CLinkableTextLayer::endLink() {
    m_linkOpen = false;
    m_colouredOpen = false;
}

void CLinkableTextLayer::arrange() {
    // A link never spans a layout pass.
    endLink();
    CTextLayer::arrange();
}

void CLinkableTextLayer::clearText(const TweenList& tweens) {
    // Pulses are stopped while the links' raw character pointers still point at live characters;
    // the links are dropped only after the base has cleared the text.
    for (auto& link : m_links)
        for (CLinkableOneChar* c : link->chars) stopHighlight(*c);
    CTextLayer::clearText(tweens);
    m_links.clear();
    endLink();
}

bool CLinkableTextLayer::placeBlock(std::unique_ptr<COneBlock>& block) {
    // Blocks pulled down by a line break are placed again inside this call;
    // they already belong to their links.
    COneBlock* placed = block.get();
    // m_placeDepth counts nested calls; only the outermost adds characters, so a block placed
    // again inside this call is not added a second time.
    const bool outer = m_placeDepth++ == 0;
    const bool full = CTextLayer::placeBlock(block);
    --m_placeDepth;
    // When the base reports the layer full, the block's characters join no link.
    if (!full && outer && m_linkOpen) {
        COneLink& link = *m_links.back();
        // The cast holds because createChar makes every character a CLinkableOneChar; ruby
        // characters join the link as well as the body.
        for (auto& c : placed->body) link.chars.push_back(static_cast<CLinkableOneChar*>(c.get()));
        for (auto& c : placed->ruby) link.chars.push_back(static_cast<CLinkableOneChar*>(c.get()));
    }
    return full;
}

std::unique_ptr<COneChar> CLinkableTextLayer::createChar(std::uint16_t code, bool isRuby) {
    auto c = std::make_unique<CLinkableOneChar>();
    initChar(*c, code, isRuby);
    // Outside a link a character gets no area and no highlight.
    if (!m_linkOpen) return c;
    const CFontProperty& p = property();
    // The cell spans the spacing around the glyph: for size 24, spaceMiddle 4 and spaceBottom 2, a
    // body cell is 30 pixels high and starts 4 above the origin; ruby uses rubySize plus spaceTop.
    const float cell = isRuby ? static_cast<float>(p.rubySize) + p.spaceTop
                              : static_cast<float>(p.size) + p.spaceMiddle + p.spaceBottom;
    // Both sides round up, so an advance of 23.2 gives an area 24 pixels wide.
    const float width = std::ceil(c->advance), height = std::ceil(cell);
    // Kerning and spacing may be negative: such a cell has no area to show
    // or to hit.
    if (width <= 0 || height <= 0) return c;
    c->hasArea = true;
    c->areaTop = isRuby ? -p.spaceTop : -p.spaceMiddle;
    c->areaWidth = width;
    c->areaHeight = height;
    IGraphicsRenderer* renderer = images();
    if (!renderer) return c;
    // A coloured link renders the glyph again in its three colours as the hover image, which is
    // drawn in place of the glyph rather than over it.
    if (m_colouredOpen) {
        c->coloured = true;
        if (!glyphs()) return c;
        const GlyphSurface glyph = glyphs()->getGlyph(code, m_colours[0], m_colours[1], m_colours[2]);
        if (glyph.empty()) return c;
        c->highlight = renderer->createLayer();
        c->highlight->setSurface(glyph.surface);
        // The clip picks the glyph's rectangle out of the surface the glyph source returned.
        c->highlight->setClip(TRect<float>(static_cast<float>(glyph.rect.left()), static_cast<float>(glyph.rect.top()),
                                           static_cast<float>(glyph.rect.width()),
                                           static_cast<float>(glyph.rect.height())));
        return c;
    }
    // A plain link's highlight is a white rectangle the size of the cell, set at the cell's top,
    // added to the glyph and starting invisible.
    std::shared_ptr<ISurface> surface = renderer->createSurface();
    if (!surface || surface->create(static_cast<int>(width), static_cast<int>(height), SurfaceFormatAlpha, 0)) return c;
    surface->fill(0xFFFFFFFFu);
    c->highlight = renderer->createLayer();
    c->highlight->setSurface(std::move(surface));
    c->highlight->setTop(c->areaTop);
    c->highlight->setLayerMode(LayerModeAdd);
    c->highlight->setAlpha(0);
    return c;
}

void CLinkableTextLayer::stopHighlight(CLinkableOneChar& c) {
    if (c.tweenId >= 0 && tweens()) tweens()->stop(c.tweenId);
    // An id of -1 means no pulse; resetting it lets hoverOut tell a running pulse from none.
    c.tweenId = -1;
}

void CLinkableTextLayer::hoverIn(CLinkableOneChar& c) {
    // Coloured characters only switch image; the dirty flag makes render pick the new one.
    if (c.coloured) {
        c.showHover = true;
        c.addDirtyFlags(DirtyAppearance);
        return;
    }
    stopHighlight(c);
    if (!c.highlight || !tweens()) return;
    ILayer* highlight = c.highlight.get();
    // Rises from 0 to 0.5 over 500 ms and, with yoyo -1, swings back and forth until hoverOut
    // winds it down or stopHighlight ends it.
    auto pulse = std::make_unique<TTween<float>>(0.0, kHighlightAlpha, kHighlightPulseMs,
                                                 [highlight](float v) { highlight->setAlpha(v); });
    pulse->yoyo = -1;
    c.tweenId = tweens()->add(std::move(pulse));
}

void CLinkableTextLayer::hoverOut(CLinkableOneChar& c) {
    if (c.coloured) {
        c.showHover = false;
        c.addDirtyFlags(DirtyAppearance);
        return;
    }
    if (c.tweenId < 0 || !tweens()) return;
    // The pulse runs out at alpha 0: one more half cycle while rising, none
    // while falling.
    auto* pulse = static_cast<TTween<float>*>(tweens()->find(c.tweenId));
    // When the registry no longer holds the id, nothing is changed.
    if (pulse) pulse->yoyo = pulse->isReversed() ? 0 : 1;
}

void CLinkableTextLayer::suspendLinks() {
    // Every link and character is reset to unhovered, with its pulse stopped and its alpha at 0,
    // so resuming shows no stale highlight.
    for (auto& link : m_links) {
        link->hovered = false;
        for (CLinkableOneChar* c : link->chars) {
            stopHighlight(*c);
            if (c->highlight) c->highlight->setAlpha(0);
            c->showHover = false;
            c->clicked = c->hovered = false;
            c->suspended = true;
        }
    }
}

void CLinkableTextLayer::resumeLinks() {
    for (auto& link : m_links)
        for (CLinkableOneChar* c : link->chars) c->suspended = false;
}

bool CLinkableTextLayer::updateLinks(float x, float y, bool clicked) {
    // Mark what the pointer is over, then let each link read its marks.
    for (auto& link : m_links) {
        for (CLinkableOneChar* c : link->chars) {
            c->hovered = c->hitTest(x, y);
            // A click sticks on a character until the second pass reads and clears it.
            if (c->hovered && clicked) c->clicked = true;
        }
    }
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        COneLink& link = *m_links[i];
        bool anyClicked = false, anyHovered = false;
        for (CLinkableOneChar* c : link.chars) {
            anyClicked = anyClicked || c->clicked;
            anyHovered = anyHovered || c->hovered;
            c->clicked = false;
        }
        // Only the first link holding a clicked character runs; links after it keep their hover
        // state for this frame.
        if (anyClicked) {
            // Suspended before the handler runs: a second click finds
            // nothing to run until the links are enabled again.
            suspendLinks();
            link.hovered = false;
            // The handler is copied before the call, so it stays valid even if running it clears
            // this layer's links.
            Handler handler = link.handler;
            if (handler) handler();
            return true;
        }
        // Hover acts on whole links: entering any character lights every character of the link,
        // and highlights start or wind down only when the link's state changes.
        if (anyHovered && !link.hovered) {
            for (CLinkableOneChar* c : link.chars) hoverIn(*c);
            link.hovered = true;
        } else if (!anyHovered && link.hovered) {
            for (CLinkableOneChar* c : link.chars) hoverOut(*c);
            link.hovered = false;
        }
    }
    return false;
}

}  // namespace selvane
