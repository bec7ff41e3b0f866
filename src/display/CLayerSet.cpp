/*
 * Holds one node of a double-buffered layer tree. Each node keeps two pages (its own display
 * object) and two child maps, indexed by m_forePage/m_backPage and m_foreMap/m_backMap. Edits go
 * to the back copies, which are cloned from the fore on the first change, and flip() makes them
 * the fore copies throughout the subtree. Containers draw through a CPropertyHolder page that
 * calls back into their children, optionally rendering them into an offscreen intermediate layer
 * first. Image nodes forward ILayer calls to their editable page. m_usingBack chooses which side
 * the holder's callbacks walk.
 */
#include "display/CLayerSet.h"

#include <algorithm>
#include <cmath>

#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

// An offscreen size in whole pixels; huge or non-finite sizes saturate (the
// surface then refuses them) instead of overflowing the conversion.
int pixelSize(float size) {
    // ceil rounds a fractional size up, e.g. 12.2 becomes 13 so a partial last pixel still fits.
    // Zero, negative sizes and NaN give 0 because the comparison fails.
    const float whole = std::ceil(size);
    return whole > 0 ? static_cast<int>(std::min(whole, 1e9f)) : 0;
}

}  // namespace

std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::clone(bool copyState) const {
    // With copyState the holder's properties and owner are copied; otherwise the result is a fresh
    // holder for the same owner.
    return copyState ? std::make_shared<CPropertyHolder>(*this) : std::make_shared<CPropertyHolder>(m_owner);
}

void CLayerSet::CPropertyHolder::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    // The holder's event pass is its owner's children pass, with this container's world matrix and
    // alpha.
    m_owner->updateChildren(world, alpha);
}

void CLayerSet::CPropertyHolder::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    // Intermediate rendering is chosen per side: slot 1 serves the back and slot 0 the fore.
    if (m_owner->m_intermediate[m_owner->m_usingBack ? 1 : 0]) m_owner->renderIntermediate(world, alpha);
    else m_owner->drawChildren(world, alpha);
}

CLayerSet::CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, NodeKind kind, std::shared_ptr<IDisplayObject> page)
    : m_renderer(std::move(renderer)), m_kind(kind) {
    // A container's page is always a holder that points back at this node, and any page passed in
    // is ignored. Other kinds get a plain display object when none is given.
    if (kind == NodeContainer) page = std::make_shared<CPropertyHolder>(this);
    else if (!page) page = std::make_shared<CPlainDisplayObject>();
    setPage(0, std::move(page));
}

CLayerSet::~CLayerSet() = default;

void CLayerSet::setPage(int index, std::shared_ptr<IDisplayObject> page) {
    // m_layers caches the ILayer view of an image page so the forwarding calls need no cast. It
    // stays null for other kinds and for a page that is not an ILayer.
    m_layers[index] = m_kind == NodeImage ? std::dynamic_pointer_cast<ILayer>(page) : nullptr;
    m_pages[index] = std::move(page);
}

std::shared_ptr<IDisplayObject> CLayerSet::clone(bool copyState) const {
    // makeContainer gives an empty node. With copyState the clone takes this node's kind, a copy
    // of the fore page and the fore children map; the child nodes are shared pointers, not deep
    // copies.
    auto node = makeContainer();
    if (!copyState) return node;
    node->m_kind = m_kind;
    if (m_kind == NodeContainer) {
        auto holder = std::make_shared<CPropertyHolder>(dynamic_cast<const CPropertyHolder&>(fore()));
        // The copied holder must point at the new node, or it would keep drawing this node's
        // children.
        holder->m_owner = node.get();
        node->setPage(0, std::move(holder));
    } else {
        node->setPage(0, fore().clone(true));
    }
    node->m_maps[0] = foreChildren();
    return node;
}

std::shared_ptr<IDisplayObject> CLayerSet::getEditablePage() {
    // Copy on write: while fore and back are the same page, the first edit clones the fore page
    // into the other slot, so the shown page stays untouched until flip.
    if (m_forePage == m_backPage) {
        m_backPage = 1 - m_forePage;
        setPage(m_backPage, m_pages[m_forePage]->clone(true));
    }
    return m_pages[m_backPage];
}

ILayer* CLayerSet::editableLayer() {
    // Returns null for non-image nodes, so every ILayer setter below does nothing on containers
    // and plain nodes.
    if (m_kind != NodeImage) return nullptr;
    getEditablePage();
    return m_layers[m_backPage].get();
}

void CLayerSet::update(const CMatrix2D& parentMatrix, float parentAlpha) { fore().update(parentMatrix, parentAlpha); }
void CLayerSet::draw(const CMatrix2D& parentMatrix, float parentAlpha) { fore().draw(parentMatrix, parentAlpha); }

void CLayerSet::updateBack(const CMatrix2D& parentMatrix, float parentAlpha) {
    // m_usingBack is set for the call so the holder's callbacks walk the back children. It is
    // saved and restored so that a nested call returns the caller's side.
    const bool saved = m_usingBack;
    m_usingBack = true;
    m_pages[m_backPage]->update(parentMatrix, parentAlpha);
    m_usingBack = saved;
}

void CLayerSet::drawBack(const CMatrix2D& parentMatrix, float parentAlpha) {
    const bool saved = m_usingBack;
    m_usingBack = true;
    m_pages[m_backPage]->draw(parentMatrix, parentAlpha);
    m_usingBack = saved;
}

void CLayerSet::updateChildren(const CMatrix2D& world, float alpha) {
    // Top-most first: the layer drawn over the others takes the click before
    // the ones below it.
    const ChildMap& children = m_usingBack ? backChildren() : foreChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (m_usingBack) it->second->updateBack(world, alpha);
        else it->second->update(world, alpha);
    }
}

void CLayerSet::drawChildren(const CMatrix2D& world, float alpha) {
    // A copy: drawing may not change the map, but a child's video or a
    // script callback must not invalidate the iteration either.
    const ChildMap children = m_usingBack ? backChildren() : foreChildren();
    for (const auto& [id, child] : children) {
        if (m_usingBack) child->drawBack(world, alpha);
        else child->draw(world, alpha);
    }
}

void CLayerSet::clearDirtyFlags(bool useBack) {
    // Clears the page of the chosen side, every child on that side, and that side's intermediate
    // target.
    m_pages[useBack ? m_backPage : m_forePage]->clearDirtyFlags();
    for (const auto& [id, child] : useBack ? backChildren() : foreChildren()) child->clearDirtyFlags(useBack);
    if (const auto& target = m_intermediate[useBack ? 1 : 0]) target->clearDirtyFlags();
}

bool CLayerSet::isSubtreeDirty(bool useBack) const {
    // Any dirty page on this side anywhere in the subtree is enough; the intermediate target's
    // flags are not consulted.
    if (m_pages[useBack ? m_backPage : m_forePage]->getDirtyFlags() != 0) return true;
    for (const auto& [id, child] : useBack ? backChildren() : foreChildren())
        if (child->isSubtreeDirty(useBack)) return true;
    return false;
}

// Looks in the back map, so a node added since the last flip is found. A dotted path like "a.b"
// descends only through containers, and a non-container on the way gives null.
std::shared_ptr<CLayerSet> CLayerSet::findNode(std::string_view path) const {
    if (path.empty()) return nullptr;
    const std::size_t dot = path.find('.');
    const auto it = backChildren().find(path.substr(0, dot));
    if (it == backChildren().end()) return nullptr;
    if (dot == std::string_view::npos) return it->second;
    if (it->second->getKind() != NodeContainer) return nullptr;
    return it->second->findNode(path.substr(dot + 1));
}

int CLayerSet::pathDepth(std::string_view path) {
    // Counts segments: "a.b.c" has depth 3.
    return 1 + static_cast<int>(std::count(path.begin(), path.end(), '.'));
}

int CLayerSet::subtreeDepth() const {
    // A node with no back children has depth 1.
    int deepest = 0;
    for (const auto& [id, child] : backChildren()) deepest = std::max(deepest, child->subtreeDepth());
    return 1 + deepest;
}

// Returns true on failure. It rejects an empty path, a non-container node, and a result deeper
// than kMaxDepth: e.g. path "a.b" (depth 2) plus a node whose subtree is 3 deep reaches 2 + 2 = 4.
bool CLayerSet::setNode(std::string_view path, std::shared_ptr<CLayerSet> node) {
    if (path.empty() || m_kind != NodeContainer) return true;
    if (pathDepth(path) + (node ? node->subtreeDepth() - 1 : 0) > kMaxDepth) return true;
    const std::size_t dot = path.find('.');
    const std::string head(path.substr(0, dot));
    if (head.empty()) return true;
    // First structural edit since the flip: the fore map is copied into the other slot so the fore
    // children stay as shown.
    if (m_foreMap == m_backMap) {
        m_backMap = 1 - m_foreMap;
        m_maps[m_backMap] = m_maps[m_foreMap];
    }
    ChildMap& back = m_maps[m_backMap];
    // Any change to the tree invalidates the intermediate picture, and the back target is marked
    // dirty.
    m_intermediateStale = true;
    if (m_intermediate[1]) m_intermediate[1]->addDirtyFlags(DirtyAlpha);
    // Last segment: a null node removes the child, and any other node replaces or adds it.
    if (dot == std::string_view::npos) {
        if (node) back[head] = std::move(node);
        else back.erase(head);
        return false;
    }
    auto it = back.find(head);
    if (it == back.end()) {
        // A missing intermediate segment is created as an empty container, except for a removal,
        // which fails instead.
        if (!node) return true;
        it = back.emplace(head, makeContainer()).first;
    } else if (it->second->getKind() != NodeContainer) {
        return true;
    }
    return it->second->setNode(path.substr(dot + 1), std::move(node));
}

void CLayerSet::flip() {
    // Children flip first. The old fore page and map are dropped only when a separate back copy
    // exists, and then the back slots become the fore ones. The back intermediate target also
    // becomes the fore one.
    for (const auto& [id, child] : backChildren()) child->flip();
    if (m_forePage != m_backPage) m_pages[m_forePage].reset(), m_layers[m_forePage].reset();
    if (m_foreMap != m_backMap) m_maps[m_foreMap].clear();
    const bool changed = m_forePage != m_backPage || m_foreMap != m_backMap;
    m_forePage = m_backPage;
    m_foreMap = m_backMap;
    m_intermediate[0] = m_intermediate[1];
    if (changed) m_intermediateStale = true;
}

void CLayerSet::setIntermediateRender(bool on) {
    // Only containers render offscreen. Both sides share one target. Both pages are marked changed
    // in appearance so that either one redraws.
    if (m_kind != NodeContainer) return;
    if (on && !m_intermediate[1]) {
        auto target = m_renderer->createLayer();
        m_intermediate = {target, target};
    } else if (!on) {
        m_intermediate = {nullptr, nullptr};
    }
    m_intermediateStale = true;
    m_pages[m_forePage]->addDirtyFlags(DirtyAppearance);
    if (m_backPage != m_forePage) m_pages[m_backPage]->addDirtyFlags(DirtyAppearance);
}

void CLayerSet::setIntermediateRenderMode(int mode) {
    // Only modes 1 and 2 are kept; any other value leaves the mode unchanged. The mode is used as
    // the offscreen surface format.
    if (mode == 1 || mode == 2) m_intermediateMode = mode;
}

void CLayerSet::setIntermediateMask(std::shared_ptr<ISurface> mask) {
    m_intermediateMask = std::move(mask);
    m_intermediateStale = true;
}

void CLayerSet::markIntermediateStale() {
    // Unlike setNode, this marks the whole subtree, through both child maps.
    m_intermediateStale = true;
    for (const ChildMap& children : m_maps)
        for (const auto& [id, child] : children) child->markIntermediateStale();
}

void CLayerSet::renderIntermediate(const CMatrix2D& world, float alpha) {
    const bool back = m_usingBack;
    const std::shared_ptr<ILayer> target = m_intermediate[back ? 1 : 0];
    const IDisplayObject& page = *m_pages[back ? m_backPage : m_forePage];
    const TRect<float> clip = page.getClip();
    const bool hasClip = clip.width() > 0 && clip.height() > 0;
    float originX = 0, originY = 0;
    int width = 0, height = 0;
    // The offscreen size comes from the mask when there is one, else from the page clip, else from
    // the children's bounding box in the container's own coordinates.
    if (m_intermediateMask) {
        width = m_intermediateMask->getWidth();
        height = m_intermediateMask->getHeight();
    } else if (hasClip) {
        originX = clip.left(), originY = clip.top();
        width = pixelSize(clip.width());
        height = pixelSize(clip.height());
    } else {
        TRect<float> box;
        // No child added anything to the box, so there is nothing to draw.
        if (!childrenBoundingBox(box, CMatrix2D(), back)) return;
        originX = box.left(), originY = box.top();
        width = pixelSize(box.width());
        height = pixelSize(box.height());
    }
    if (width <= 0 || height <= 0) return;

    std::shared_ptr<ISurface> surface = target->getSurface();
    // The offscreen surface always has exactly the needed size, so that no
    // stale border of an older, larger surface can show.
    const bool resized = !surface || surface->getWidth() != width || surface->getHeight() != height ||
                         surface->getFormat() != m_intermediateMode;
    if (resized) {
        surface = m_renderer->createSurface();
        // create returns true on failure. The call with 1 is tried first and the one with 0 is the
        // fallback, so drawing is skipped only when both fail or no surface was made.
        if (!surface || (surface->create(width, height, m_intermediateMode, 1) &&
                         surface->create(width, height, m_intermediateMode, 0)))
            return;
    }
    // Redrawn only when needed: a new surface, the stale flag, or any dirty page in the subtree or
    // on this page.
    if (resized || m_intermediateStale || isSubtreeDirty(back) || page.getDirtyFlags() != 0) {
        // The renderer's target and clear-pending state are saved and restored around the
        // offscreen pass, so the outer frame carries on where it was. The offset puts the box's
        // top-left at 0,0 on the surface.
        const auto savedTarget = m_renderer->getRenderTarget();
        const bool savedPending = m_renderer->isClearPending();
        m_renderer->setRenderTarget(surface);
        m_renderer->setClearPending(true);
        CMatrix2D offset;
        offset.translate(-originX, -originY);
        // An empty subtree leaves the target cleared.
        surface->clear();
        drawChildren(offset, 1.0f);
        surface->lock();
        surface->padEdges();
        m_renderer->setRenderTarget(savedTarget);
        m_renderer->setClearPending(savedPending);
        m_intermediateStale = false;
        // A new surface is handed to the target; a reused one only marks the target changed.
        if (resized) target->setSurface(surface);
        else target->addDirtyFlags(DirtyAppearance);
    }
    // Without a clip, the target sits at the box origin: a box at (40, 25) was drawn shifted by
    // -40, -25, and placing the target at (40, 25) lines the children up again.
    if (hasClip) {
        target->setLeft(0), target->setTop(0);
        target->setClip(m_intermediateMask ? clip : TRect<float>(0, 0, static_cast<float>(width), static_cast<float>(height)));
    } else {
        target->setLeft(originX), target->setTop(originY);
        target->setClip(TRect<float>());
    }
    if (m_intermediateMask) target->setMask(m_intermediateMask);
    // The page supplies the blend mode, and the world matrix and alpha are applied once, to the
    // composed picture.
    target->setLayerMode(page.getLayerMode());
    target->draw(world, alpha);
}

bool CLayerSet::childrenBoundingBox(TRect<float>& rect, const CMatrix2D& matrix, bool useBack) const {
    // empty lets the first child start the rectangle instead of growing a default one. The result
    // is false when no child added anything.
    bool empty = true;
    for (const auto& [id, child] : useBack ? backChildren() : foreChildren()) {
        if (useBack) child->addBackBoundingBox(rect, empty, matrix);
        else child->addBoundingBox(rect, empty, matrix, false);
    }
    return !empty;
}

void CLayerSet::childrenOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool useBack) const {
    for (const auto& [id, child] : useBack ? backChildren() : foreChildren()) {
        if (useBack) child->addBackOutline(polygons, matrix);
        else child->addOutline(polygons, matrix, false);
    }
}

namespace {

// matrixIsWorld means the matrix already holds this page's local transform. Otherwise the local
// matrix is composed in when the page is a CDisplayObject.
CMatrix2D worldOf(const IDisplayObject& page, const CMatrix2D& matrix, bool matrixIsWorld) {
    CMatrix2D world = matrix;
    if (!matrixIsWorld) {
        if (const auto* object = dynamic_cast<const CDisplayObject*>(&page)) object->composeLocalMatrix(world);
    }
    return world;
}

}  // namespace

void CLayerSet::addBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix, bool matrixIsWorld) const {
    // An image node measures its page; a container measures its fore children in its own world
    // space.
    if (m_kind != NodeContainer) return fore().addBoundingBox(rect, empty, matrix, matrixIsWorld);
    const CMatrix2D world = worldOf(fore(), matrix, matrixIsWorld);
    for (const auto& [id, child] : foreChildren()) child->addBoundingBox(rect, empty, world, false);
}

void CLayerSet::addOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool matrixIsWorld) const {
    if (m_kind != NodeContainer) return fore().addOutline(polygons, matrix, matrixIsWorld);
    childrenOutline(polygons, worldOf(fore(), matrix, matrixIsWorld), false);
}

// Back-side counterpart: it uses the back page and the back children, and it always composes the
// local matrix.
void CLayerSet::addBackBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix) const {
    const IDisplayObject& page = *m_pages[m_backPage];
    if (m_kind != NodeContainer) return page.addBoundingBox(rect, empty, matrix, false);
    const CMatrix2D world = worldOf(page, matrix, false);
    for (const auto& [id, child] : backChildren()) child->addBackBoundingBox(rect, empty, world);
}

void CLayerSet::addBackOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix) const {
    const IDisplayObject& page = *m_pages[m_backPage];
    if (m_kind != NodeContainer) return page.addOutline(polygons, matrix, false);
    childrenOutline(polygons, worldOf(page, matrix, false), true);
}

std::shared_ptr<ISurface> CLayerSet::getSurface() const {
    // A container's surface is its fore intermediate picture, which is null without intermediate
    // rendering.
    if (m_kind == NodeContainer) return m_intermediate[0] ? m_intermediate[0]->getSurface() : nullptr;
    return foreLayer() ? foreLayer()->getSurface() : nullptr;
}

std::shared_ptr<ISurface> CLayerSet::getMask() const {
    if (m_kind == NodeContainer) return m_intermediate[0] ? m_intermediate[0]->getMask() : nullptr;
    return foreLayer() ? foreLayer()->getMask() : nullptr;
}

void CLayerSet::getMaskTransition(int& vague, int& step) const {
    // The defaults of -1 and 0 stand when there is no fore layer.
    vague = -1, step = 0;
    if (foreLayer()) foreLayer()->getMaskTransition(vague, step);
}

LayerEventHandler CLayerSet::getEventHandler(int kind) const {
    return foreLayer() ? foreLayer()->getEventHandler(kind) : LayerEventHandler{};
}

void CLayerSet::setSurface(std::shared_ptr<ISurface> surface) {
    if (ILayer* layer = editableLayer()) layer->setSurface(std::move(surface));
}
void CLayerSet::setMask(std::shared_ptr<ISurface> mask) {
    if (ILayer* layer = editableLayer()) layer->setMask(std::move(mask));
}
void CLayerSet::setColorKey(std::uint32_t key) {
    if (ILayer* layer = editableLayer()) layer->setColorKey(key);
}
void CLayerSet::setMaskTransition(int vague, int step) {
    if (ILayer* layer = editableLayer()) layer->setMaskTransition(vague, step);
}
void CLayerSet::setClickableThreshold(int threshold) {
    if (ILayer* layer = editableLayer()) layer->setClickableThreshold(threshold);
}
void CLayerSet::setDraggable(bool on) {
    if (ILayer* layer = editableLayer()) layer->setDraggable(on);
}
void CLayerSet::setDragArea(const TRect<float>& area) {
    if (ILayer* layer = editableLayer()) layer->setDragArea(area);
}
void CLayerSet::setEventHandler(int kind, LayerEventHandler handler) {
    if (ILayer* layer = editableLayer()) layer->setEventHandler(kind, std::move(handler));
}
void CLayerSet::setEventEnabled(int kind, bool on) {
    if (ILayer* layer = editableLayer()) layer->setEventEnabled(kind, on);
}
void CLayerSet::startDrag(float mouseX, float mouseY) {
    // Dragging and hit tests act on the fore layer, the one being shown, while the setters above
    // edit the back page.
    if (ILayer* layer = foreLayer()) layer->startDrag(mouseX, mouseY);
}
bool CLayerSet::hitTest(float mouseX, float mouseY) {
    ILayer* layer = foreLayer();
    return layer && layer->hitTest(mouseX, mouseY);
}

}  // namespace selvane
