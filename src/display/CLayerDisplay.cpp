#include "display/CLayerDisplay.h"

#include "display/CAvoidLayer.h"
#include "display/CDisplayManager.h"
#include "display/CTweenRegistry.h"

namespace selvane {

CLayerDisplay::CLayerDisplay(std::shared_ptr<CDisplayManager> display, Hooks hooks, CTweenRegistry& tweens)
    : m_display(std::move(display)), m_hooks(std::move(hooks)), m_tweens(tweens),
      m_tags(std::make_unique<CLayerTags>(*m_display, m_tweens, m_history, *this)) {}

CLayerDisplay::~CLayerDisplay() = default;

void CLayerDisplay::reset() {
    // A new CLayerTags stops the old one's tweens; the tree starts empty.
    m_tags.reset();
    for (const auto& [id, child] : CLayerSet::ChildMap(m_display->getRoot()->backChildren()))
        m_display->getRoot()->setNode(id, nullptr);
    m_display->flip();
    m_history.clear();
    m_syncWaits = 0;
    m_tags = std::make_unique<CLayerTags>(*m_display, m_tweens, m_history, *this);
}

void CLayerDisplay::registerTags(const std::function<void(std::string_view, TagHandler)>& registerTag) {
    for (const auto& [name, handler] : CLayerTags::handlers()) {
        registerTag(name, [this, handler = handler](const LayerAttributes& attributes, bool replay) {
            const bool saved = m_replaying;
            m_replaying = replay;
            ((*m_tags).*handler)(attributes);
            m_replaying = saved;
        });
    }
}

void CLayerDisplay::update(std::uint32_t now) { m_tweens.advance(now); }

void CLayerDisplay::present() {
    m_display->processEvents();
    m_display->renderFrame();
}

// The window's client size changed: the renderer is fitted to it and the game
// picture laid out again.
void CLayerDisplay::resize(int, int) { m_display->recreateDevice(); }

void CLayerDisplay::redraw() { m_display->redraw(); }

bool CLayerDisplay::isVideoPlaying(std::string_view layer) {
    const auto node = m_display->getRoot()->findLayer(layer);
    return node && node->isVideoPlaying();
}

void CLayerDisplay::showAvoid(const std::string& image) {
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

void CLayerDisplay::waitForTween() {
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
    x = y = 0;
    if (m_hooks.mousePosition) m_hooks.mousePosition(x, y);
}

}  // namespace selvane
