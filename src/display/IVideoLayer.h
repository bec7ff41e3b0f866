#pragma once

#include <functional>
#include <memory>

namespace selvane {

class CFile;
class ISurface;

// A frame source of a video layer: it refreshes the node's surface to the
// frame due at the engine clock each time the node is drawn.
class IVideoLayer {
public:
    virtual ~IVideoLayer() = default;
    // True on failure. The stream is read by the player from now on; the
    // surface takes the video's size and first picture.
    virtual bool open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> stream, bool loop) = 0;
    // Brings the surface to the current frame (engine thread).
    virtual void update() = 0;
    virtual bool isPlaying() const = 0;
    // Lag in milliseconds beyond which frames are dropped; negative: never.
    virtual void setDelayMargin(int milliseconds) = 0;
    // Runs once when a non-looping video ends; may be empty.
    virtual void setFinishCallback(std::function<void()> callback) = 0;
};

}  // namespace selvane
