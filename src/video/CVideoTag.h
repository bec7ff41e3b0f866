#pragma once

#include <functional>
#include <memory>

#include "display/CSelvaneLayer.h"
#include "video/VideoClock.h"

namespace selvane {

class CFileFactory;
class CLayerDisplay;
class CVideo;

// The `video` tag. With an id it builds a video layer: the file (or the name
// with ".mja" or ".ogv" added) is recognised by its content, its player
// attached to a fresh image node that replaces any node of that id on the
// back page. Without an id it plays the file full-window while the runner
// waits.
class CVideoTag {
public:
    // The full-window player and the runner's side of it.
    struct FullWindow {
        std::shared_ptr<CVideo> player;
        std::function<int()> volume;           // s.videovol
        std::function<void()> waitForVideo;    // the runner's video mode
    };

    CVideoTag(CLayerDisplay& layers, std::shared_ptr<CFileFactory> files, VideoClock clock);

    // True on failure (reported as a script error).
    bool run(const LayerAttributes& attributes);
    // Called with the layer's id when a layer's video ends (the finish
    // handlers of setonvideofinish).
    // The full-window video's end (by itself or skipped) is reported with
    // the empty id.
    void setFinishHandler(std::function<void(const std::string& id)> handler) { m_finish = std::move(handler); }
    // Without one the tag only logs that it skipped the video.
    void setFullWindow(FullWindow fullWindow);

private:
    bool playLayer(const std::string& id, const LayerAttributes& attributes);
    bool playFullWindow(const LayerAttributes& attributes);

    CLayerDisplay& m_layers;
    std::shared_ptr<CFileFactory> m_files;
    VideoClock m_clock;
    std::function<void(const std::string& id)> m_finish;
    FullWindow m_fullWindow;
};

}  // namespace selvane
