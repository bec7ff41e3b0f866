#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/CLayerHistory.h"
#include "display/ILayerTagHost.h"

namespace selvane {

class CDisplayManager;

// The tags that attach handlers to a layer's pointer events: lyevent and the
// setonclick … setondragout / delonclick … delondragout family. A handler
// is a copy of the installing tag; it is installed on the back page (shown
// with the next flip) and recorded in the layer's history so that a load
// rebuilds it.
class CLayerEventTags {
public:
    using Handler = std::function<bool(const LayerAttributes&)>;

    CLayerEventTags(CDisplayManager& display, CLayerHistory& history, ILayerTagHost& host);

    // Every tag name with its handler (true on failure).
    std::vector<std::pair<std::string, Handler>> handlers();

    bool lyevent(const LayerAttributes& a);
    bool setOn(int kind, const std::string& tag, const LayerAttributes& a);
    bool delOn(int kind, const std::string& tag, const LayerAttributes& a);

    // "click", "rollover", … as the kind, or −1.
    static int kindFromName(std::string_view name);
    static const char* const kKindNames[];

private:
    std::shared_ptr<CSelvaneLayer> findLayer(const LayerAttributes& a);
    void install(CSelvaneLayer& node, int kind, const std::string& tag, const LayerAttributes& a);
    void record(const LayerAttributes& a, const std::string& tag);

    CDisplayManager& m_display;
    CLayerHistory& m_history;
    ILayerTagHost& m_host;
};

}  // namespace selvane
