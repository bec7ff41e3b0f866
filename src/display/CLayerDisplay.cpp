/*
 * Connects the layer display manager to its host through optional hooks, each checked before use,
 * so a missing hook gives a default value or does nothing. It owns the layer, event, animation and
 * slider tag groups that scripts call, and it passes pointer reads and layer events between the
 * manager and the host. Each frame goes through update (clock, tweens, events) and then present
 * (drawing). It also keeps the tag history, the tween ids attached to message layers and a count
 * of pending synchronous waits. Layer information is read from the root's back children.
 */
#include "display/CLayerDisplay.h"

#include "display/CAvoidLayer.h"
#include "display/CDisplayManager.h"
#include "display/CTweenRegistry.h"

namespace selvane {

// The animation tags delete through a lambda that reads m_tags only when called, so a reset that
// replaces m_tags is picked up. Without the variable hooks, sliders read 0 and their writes are
// ignored.
CLayerDisplay::CLayerDisplay(std::shared_ptr<CDisplayManager> display, Hooks hooks, CTweenRegistry& tweens)
    : m_display(std::move(display)), m_hooks(std::move(hooks)), m_tweens(tweens),
      m_tags(std::make_unique<CLayerTags>(*m_display, m_tweens, m_history, *this)),
      m_eventTags(std::make_unique<CLayerEventTags>(*m_display, m_history, *this)),
      m_animeTags(std::make_unique<CAnimeTags>(*m_display, m_history, *this,
                                               [this](const LayerAttributes& a) { return m_tags->lydel(a); })),
      m_sliderTags(std::make_unique<CSliderTags>(
          *m_display, *this,
          CSliderTags::Variables{
              [this](const std::string& name) { return m_hooks.getIntVariable ? m_hooks.getIntVariable(name) : 0; },
              [this](const std::string& name, int value) {
                  if (m_hooks.setIntVariable) m_hooks.setIntVariable(name, value);
              }})) {
    // Both callbacks capture this, which is why the destructor clears them.
    m_display->setPointerSource([this] { return m_hooks.pointer ? m_hooks.pointer() : PointerState{}; });
    m_display->eventPass().setSink([this](const LayerEventCall& call) {
        if (m_hooks.raiseEvent) m_hooks.raiseEvent(call);
    });
}

CLayerDisplay::~CLayerDisplay() {
    // The manager may outlive this object; its pass must not call back here.
    m_display->setPointerSource(nullptr);
    m_display->eventPass().setSink(nullptr);
}

void CLayerDisplay::reset() {
    // A new CLayerTags stops the old one's tweens; the tree starts empty.
    m_tags.reset();
    // The loop walks a copy of the child map, because setNode changes the map. The flip then makes
    // the emptied tree current before the history and counters are cleared and new tags are made.
    for (const auto& [id, child] : CLayerSet::ChildMap(m_display->getRoot()->backChildren()))
        m_display->getRoot()->setNode(id, nullptr);
    m_display->flip();
    m_history.clear();
    m_messageLayerTweens.clear();
    m_syncWaits = 0;
    m_tags = std::make_unique<CLayerTags>(*m_display, m_tweens, m_history, *this);
}

std::shared_ptr<IDisplayObject> CLayerDisplay::messageLayerPage(std::string_view name) {
    // Without a message-layer lookup, every name finds no page.
    return m_messageLayers ? m_messageLayers(name) : nullptr;
}

bool CLayerDisplay::applyMessageLayerProperties(std::string_view name, const LayerAttributes& attributes) {
    const auto layer = messageLayerPage(name);
    if (!layer) return false;
    CSelvaneLayer::applyProperties(*layer, attributes);
    return true;
}

void CLayerDisplay::attachMessageLayerTween(std::string_view name, int id) {
    // Ids are kept only for message layers that exist; each name's set is created at its first
    // attachment.
    if (!messageLayerPage(name)) return;
    auto it = m_messageLayerTweens.find(name);
    if (it == m_messageLayerTweens.end()) it = m_messageLayerTweens.emplace(std::string(name), std::set<int>{}).first;
    // Ids of tweens that ended long ago would only pile up.
    std::erase_if(it->second, [this](int old) { return !m_tweens.contains(old); });
    it->second.insert(id);
}

std::set<int> CLayerDisplay::takeMessageLayerTweens(std::string_view name) {
    // The ids are handed over and forgotten, so a second call for the same name returns an empty
    // set.
    const auto it = m_messageLayerTweens.find(name);
    if (it == m_messageLayerTweens.end()) return {};
    std::set<int> ids = std::move(it->second);
    m_messageLayerTweens.erase(it);
    return ids;
}

void CLayerDisplay::registerTags(const std::function<void(std::string_view, TagHandler)>& registerTag) {
    auto add = [&](std::string_view name, std::function<bool(const LayerAttributes&)> run) {
        // m_replaying holds the call's replay flag only while the tag runs and is then restored,
        // so a tag run from inside another tag does not leave its flag behind.
        registerTag(name, [this, run = std::move(run)](const LayerAttributes& attributes, bool replay) {
            const bool saved = m_replaying;
            m_replaying = replay;
            run(attributes);
            m_replaying = saved;
        });
    };
    for (const auto& [name, handler] : CLayerTags::handlers())
        add(name, [this, handler = handler](const LayerAttributes& a) { return ((*m_tags).*handler)(a); });
    for (auto& [name, handler] : m_eventTags->handlers()) add(name, std::move(handler));
    add("anime", [this](const LayerAttributes& a) { return m_animeTags->anime(a); });
    // "animedel" deletes layers through the same lydel as the layer tags.
    add("animedel", [this](const LayerAttributes& a) { return m_tags->lydel(a); });
    add("slider", [this](const LayerAttributes& a) { return m_sliderTags->slider(a); });
    add("uidel", [this](const LayerAttributes& a) { return m_sliderTags->uidel(a); });
}

// The event pass belongs to the frame, not to its drawing: a frame whose
// draw is skipped (power saving) still hit-tests and updates the layers.
void CLayerDisplay::update(std::uint32_t now) {
    // The clock is set before the tweens advance, so the tweens and the event pass see the same
    // time.
    m_display->getClock()->now = now;
    m_tweens.advance(now);
    m_display->processEvents();
}

void CLayerDisplay::present() { m_display->renderFrame(); }

// The window's client size changed: the renderer is fitted to it and the game
// picture laid out again.
void CLayerDisplay::resize(int, int) { m_display->recreateDevice(); }

void CLayerDisplay::redraw() { m_display->redraw(); }

bool CLayerDisplay::isVideoPlaying(std::string_view layer) {
    const auto node = m_display->getRoot()->findLayer(layer);
    return node && node->isVideoPlaying();
}

void CLayerDisplay::showAvoid(const std::string& image) {
    // The avoid layer is made at its first use and kept for later shows. show returns true on
    // failure.
    if (!m_avoid) m_avoid = std::make_unique<CAvoidLayer>(*m_display);
    // A picture that does not load shows black, which still hides the game.
    if (m_avoid->show(image)) note("avoid: the picture could not be loaded");
}

void CLayerDisplay::hideAvoid() {
    if (m_avoid) m_avoid->hide();
}

bool CLayerDisplay::usesSoftwareRenderer() const { return m_display->isSoftware(); }

void CLayerDisplay::reportError(std::string_view message) {
    if (m_hooks.reportError) m_hooks.reportError(message);
}

void CLayerDisplay::note(std::string_view message) {
    if (m_hooks.note) m_hooks.note(message);
}

// Infinite tweens never hold this back; a pending synchronous wait or any running finite tween
// does.
bool CLayerDisplay::tweensComplete() { return m_syncWaits == 0 && !m_tweens.hasRunningFiniteTweens(); }

void CLayerDisplay::waitForTween() {
    // The count rises before the hook runs, so tweensComplete is already false inside it.
    // resumeFromTween never takes the count below zero, so an extra resume is ignored.
    ++m_syncWaits;
    if (m_hooks.waitForTween) m_hooks.waitForTween();
}

void CLayerDisplay::resumeFromTween() {
    if (m_syncWaits > 0) --m_syncWaits;
}

void CLayerDisplay::callLayerEvent(const std::string& file, const std::string& label, const std::string& handler) {
    if (m_hooks.callLayerEvent) m_hooks.callLayerEvent(file, label, handler);
}

void CLayerDisplay::mousePosition(float& x, float& y) {
    // Zeroed first, so a missing hook reports the origin.
    x = y = 0;
    if (m_hooks.mousePosition) m_hooks.mousePosition(x, y);
}

namespace {

// Truncates toward zero; values beyond an int (or not numbers at all, which a
// script can set) are clamped instead of reaching an undefined conversion.
int truncated(double value) {
    // NaN is the only value unequal to itself. Examples: 3e9 gives 2147483647, and -2.7 gives -2.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

LayerInfo infoOf(const CLayerSet& node) {
    LayerInfo info;
    info.left = truncated(node.getLeft());
    info.top = truncated(node.getTop());
    info.width = truncated(node.getWidth());
    info.height = truncated(node.getHeight());
    // Alpha 0..1 becomes 0..255 and scales become percentages: alpha 0.5 gives 127 (127.5
    // truncated), and a scale of 1.25 gives 125.
    info.alpha = truncated(double(node.getAlpha()) * 255.0);
    info.xscale = truncated(double(node.getXScale()) * 100.0);
    info.yscale = truncated(double(node.getYScale()) * 100.0);
    info.rotate = truncated(node.getRotate());
    info.layermode = node.getLayerMode();
    info.negative = node.getNegative() ? 1 : 0;
    info.grayscale = node.getGrayscale() ? 1 : 0;
    info.colormultiply = static_cast<int>(node.getColorMultiply());
    info.visible = node.getVisible() ? 1 : 0;
    return info;
}

// The same children findNode walks through.
void collectNodes(const CLayerSet& container, const std::string& prefix,
                  std::vector<std::pair<std::string, LayerInfo>>& out) {
    // Paths join ids with dots: child "b" of container "a" is "a.b". Null children are skipped,
    // and only containers are descended into.
    for (const auto& [id, child] : container.backChildren()) {
        if (!child) continue;
        const std::string path = prefix.empty() ? id : prefix + "." + id;
        out.emplace_back(path, infoOf(*child));
        if (child->getKind() == NodeContainer) collectNodes(*child, path, out);
    }
}

}  // namespace

bool CLayerDisplay::layerInfo(std::string_view path, LayerInfo& info) {
    const auto node = m_display->getRoot()->findNode(path);
    // info is left untouched when no node has this path.
    if (!node) return false;
    info = infoOf(*node);
    return true;
}

std::vector<std::pair<std::string, LayerInfo>> CLayerDisplay::allLayerInfo() {
    std::vector<std::pair<std::string, LayerInfo>> nodes;
    collectNodes(*m_display->getRoot(), "", nodes);
    return nodes;
}

}  // namespace selvane

namespace selvane {

// Hands the transition's completion to the current layer tags.
void CLayerDisplay::finishTransition() { m_tags->finishTransition(); }

void CLayerDisplay::beginTransitionWait(bool clickable) {
    // Each of these forwards to its host hook and does nothing when that hook is unset.
    if (m_hooks.beginTransitionWait) m_hooks.beginTransitionWait(clickable);
}

void CLayerDisplay::endTransitionWait() {
    if (m_hooks.endTransitionWait) m_hooks.endTransitionWait();
}

void CLayerDisplay::waitNextFrame() {
    if (m_hooks.waitNextFrame) m_hooks.waitNextFrame();
}

}  // namespace selvane
