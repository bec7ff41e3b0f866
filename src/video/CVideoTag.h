#pragma once

#include <functional>
#include <memory>

#include "display/CSelvaneLayer.h"
#include "video/VideoClock.h"

namespace selvane {

class CFileFactory;
class CLayerDisplay;

// The `video` tag. With an id it builds a video layer: the file (or the name
// with ".mja" or ".ogv" added) is recognised by its content, its player
// attached to a fresh image node that replaces any node of that id on the
// back page. Without an id it asks for the full-window player.
class CVideoTag {
public:
    CVideoTag(CLayerDisplay& layers, std::shared_ptr<CFileFactory> files, VideoClock clock);

    // True on failure (reported as a script error).
    bool run(const LayerAttributes& attributes);
    // Called with the layer's id when a layer's video ends (the finish
    // handlers of setonvideofinish).
    void setFinishHandler(std::function<void(const std::string& id)> handler) { m_finish = std::move(handler); }

private:
    bool playLayer(const std::string& id, const LayerAttributes& attributes);
    bool playFullWindow(const LayerAttributes& attributes);

    CLayerDisplay& m_layers;
    std::shared_ptr<CFileFactory> m_files;
    VideoClock m_clock;
    std::function<void(const std::string& id)> m_finish;
};

}  // namespace selvane
