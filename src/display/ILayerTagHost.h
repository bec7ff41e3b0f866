#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "display/CSelvaneLayer.h"
#include "files/TextEncoding.h"

namespace selvane {

class IDisplayObject;

// What the layer and tween tags need from the engine core: the script error
// report, the runner's waits, layer events, message layers and the mouse.
class ILayerTagHost {
public:
    virtual ~ILayerTagHost() = default;
    // Shown as a script error naming the current tag.
    virtual void reportError(std::string_view utf8Message) = 0;
    // A debug-log note (not an error).
    virtual void note(std::string_view utf8Message) = 0;
    // While a load replays remembered tags, nothing is recorded and flip
    // does nothing.
    virtual bool isReplaying() const = 0;
    virtual TextEncoding encoding() const = 0;
    // `sync`: the runner waits until resumeFromTween.
    virtual void waitForTween() = 0;
    virtual void resumeFromTween() = 0;
    // The transition waits. A clickable one (the runner's mode 2) ends when
    // a click or skipping finishes the transition; the other waits for
    // endTransitionWait alone. The runner remembers the mode it leaves.
    virtual void beginTransitionWait(bool /*clickable*/) {}
    virtual void endTransitionWait() {}
    // An instant flip: the script goes on in the next frame.
    virtual void waitNextFrame() {}
    // Command or control skip (while enabled), or a debug fast-forward.
    virtual bool isSkipping() const { return false; }
    virtual bool isDebugSkipping() const { return false; }
    // The call a layer event makes (file, label or handler block).
    virtual void callLayerEvent(const std::string& file, const std::string& label, const std::string& handler) = 0;
    // Mouse position in game pixels.
    virtual void mousePosition(float& x, float& y) = 0;

    // Message layers ("~" + name). The editable page of the named layer, or
    // null when there is none.
    virtual std::shared_ptr<IDisplayObject> messageLayerPage(std::string_view name) = 0;
    // False when there is no such message layer.
    virtual bool applyMessageLayerProperties(std::string_view name, const LayerAttributes& attributes) = 0;
    virtual void attachMessageLayerTween(std::string_view name, int id) = 0;
    // The attached ids, removed from the layer.
    virtual std::set<int> takeMessageLayerTweens(std::string_view name) = 0;
};

}  // namespace selvane
