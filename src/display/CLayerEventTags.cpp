/*
 * Turns the lyevent, seton… and delon… tags into per-kind pointer handlers on a layer. handlers()
 * builds one closure per tag name, and each closure calls lyevent, setOn or delOn. Each of those
 * resolves the layer from the id attribute and then installs, clears or toggles the handler
 * through the node. Unless the host is replaying, it then records the tag in the layer history. A
 * tag method returns true after reporting an error through the host, and false on success.
 */
#include "display/CLayerEventTags.h"

#include "display/CDisplayManager.h"
#include "display/LayerEventPass.h"
#include "display/TagAttributes.h"

namespace selvane {

namespace {
constexpr std::string_view kLayerNotFound = "指定されたレイヤーが見つかりません。";
constexpr std::string_view kBadParameter = "不正なパラメータです。";
}  // namespace

// The index is the kind handed to setEventHandler and compared with EventClick and EventRollover,
// so this order must match the event-kind constants.
const char* const CLayerEventTags::kKindNames[] = {"click", "rollover", "rollout", "dragin", "drag", "dragout"};

// Linear search over the names; an unknown or empty name gives -1, which lyevent reports as a bad
// parameter.
int CLayerEventTags::kindFromName(std::string_view name) {
    for (int kind = 0; kind < kEventKinds; ++kind)
        if (name == kKindNames[kind]) return kind;
    return -1;
}

CLayerEventTags::CLayerEventTags(CDisplayManager& display, CLayerHistory& history, ILayerTagHost& host)
    : m_display(display), m_history(history), m_host(host) {}

// Yields 1 + 2 × kEventKinds entries, e.g. setonclick and delonclick for kind 0. Every closure
// captures this, so the list must not outlive the object.
std::vector<std::pair<std::string, CLayerEventTags::Handler>> CLayerEventTags::handlers() {
    std::vector<std::pair<std::string, Handler>> list;
    list.emplace_back("lyevent", [this](const LayerAttributes& a) { return lyevent(a); });
    for (int kind = 0; kind < kEventKinds; ++kind) {
        const std::string on = std::string("seton") + kKindNames[kind];
        const std::string off = std::string("delon") + kKindNames[kind];
        list.emplace_back(on, [this, kind, on](const LayerAttributes& a) { return setOn(kind, on, a); });
        list.emplace_back(off, [this, kind, off](const LayerAttributes& a) { return delOn(kind, off, a); });
    }
    return list;
}

// An empty id finds nothing, "!" names the root itself, and any other id is looked up below the
// root.
std::shared_ptr<CSelvaneLayer> CLayerEventTags::findLayer(const LayerAttributes& a) {
    const std::string id = tagattr::text(a, "id");
    if (id.empty()) return nullptr;
    return id == "!" ? m_display.getRoot() : m_display.getRoot()->findLayer(id);
}

void CLayerEventTags::install(CSelvaneLayer& node, int kind, const std::string& tag, const LayerAttributes& a) {
    // Penetration only means something for the kinds limited to one handler
    // a frame.
    const bool penetration = (kind == EventClick || kind == EventRollover) && tagattr::isOn(a, "penetration");
    // The handler keeps the tag name and a copy of all its attributes as its LayerEventCall, so
    // firing it replays the installing tag.
    node.setEventHandler(kind, makeLayerEventHandler(kind, penetration, LayerEventCall{tag, a}));
}

void CLayerEventTags::record(const LayerAttributes& a, const std::string& tag) {
    // The history key is the raw id attribute, so an event set on the root is kept under "!".
    if (!m_host.isReplaying()) m_history.append(tagattr::text(a, "id"), HistoryTag{tag, a});
}

// init installs a handler, reset removes it, and enable and disable only toggle the existing one.
// An unknown type or mode is rejected before the layer changes.
bool CLayerEventTags::lyevent(const LayerAttributes& a) {
    auto node = findLayer(a);
    if (!node) {
        m_host.reportError(kLayerNotFound);
        return true;
    }
    const int kind = kindFromName(tagattr::text(a, "type"));
    const std::string mode = tagattr::text(a, "mode");
    if (kind < 0 || (mode != "init" && mode != "reset" && mode != "enable" && mode != "disable")) {
        m_host.reportError(kBadParameter);
        return true;
    }
    if (mode == "init") install(*node, kind, "lyevent", a);
    else if (mode == "reset") node->setEventHandler(kind, nullptr);
    else node->setEventEnabled(kind, mode == "enable");
    if (mode == "init" && !m_host.isReplaying()) {
        // Only the latest handler of a kind matters to a load.
        const std::string type = tagattr::text(a, "type");
        // This drops every earlier lyevent of this type, whatever its mode, so after the append
        // below this init is the only lyevent of that type in the layer's history.
        m_history.removeTagsWhere(tagattr::text(a, "id"), [&](const HistoryTag& entry) {
            return entry.name == "lyevent" && tagattr::text(entry.attributes, "type") == type;
        });
    }
    record(a, "lyevent");
    return false;
}

bool CLayerEventTags::setOn(int kind, const std::string& tag, const LayerAttributes& a) {
    auto node = findLayer(a);
    if (!node) {
        m_host.reportError(kLayerNotFound);
        return true;
    }
    install(*node, kind, tag, a);
    record(a, tag);
    return false;
}

// The handler is removed outright. The delon tag is still recorded, so a load replays the removal
// after any earlier seton.
bool CLayerEventTags::delOn(int kind, const std::string& tag, const LayerAttributes& a) {
    auto node = findLayer(a);
    if (!node) {
        m_host.reportError(kLayerNotFound);
        return true;
    }
    node->setEventHandler(kind, nullptr);
    record(a, tag);
    return false;
}

}  // namespace selvane
