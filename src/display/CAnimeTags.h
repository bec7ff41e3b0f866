#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/CLayerHistory.h"
#include "display/ILayerTagHost.h"

namespace selvane {

class CDisplayManager;
class ILayer;

// The anime tag: builds a frame animation node frame by frame ("init" makes
// the node with its first frame, "add" puts a frame at a time, "end" closes
// the timeline so it loops). Removing one is lydel's work (animedel).
class CAnimeTags {
public:
    using Handler = std::function<bool(const LayerAttributes&)>;

    // deleteLayer: the lydel handler, which "init" runs before building.
    CAnimeTags(CDisplayManager& display, CLayerHistory& history, ILayerTagHost& host, Handler deleteLayer);

    bool anime(const LayerAttributes& a);

private:
    bool fail(std::string_view message);
    // The image layer of one frame; null (reported) when an image is missing.
    std::shared_ptr<ILayer> makeFrame(const LayerAttributes& a);
    bool fastForward(const std::string& id, const std::string& mode, const LayerAttributes& a);

    CDisplayManager& m_display;
    CLayerHistory& m_history;
    ILayerTagHost& m_host;
    Handler m_deleteLayer;
};

}  // namespace selvane
