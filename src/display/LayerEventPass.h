#pragma once

#include <functional>
#include <string>

#include "display/CSelvaneLayer.h"

namespace selvane {

// The pointer as one frame of the event pass sees it. Positions are window
// client pixels, the space the layers' world matrices map into.
struct PointerState {
    float x = -1, y = -1;
    bool clicked = false;  // a left click completed in this frame
    bool held = false;     // the left button is down
    bool pressed = false;  // the left button went down in this frame
};

// The tag a layer event performs when it fires: the installing tag's name
// and attributes (file, label, call, handler and the rest).
struct LayerEventCall {
    std::string tag;
    LayerAttributes attributes;
};

// One frame of layer events. The display manager makes its pass the active
// one while the tree is updated; a layer's handler asks it whether it may
// run (the one-click-per-frame rule) and hands the call to the sink, which
// queues it for the script runner.
class LayerEventPass {
public:
    using Sink = std::function<void(const LayerEventCall&)>;

    // The pass of the running update, or null outside one.
    static LayerEventPass* active();

    class Scope {
    public:
        explicit Scope(LayerEventPass& pass);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LayerEventPass* m_saved;
    };

    // A new frame: the pointer and the cleared per-frame flags.
    void begin(const PointerState& pointer);
    const PointerState& pointer() const { return m_pointer; }
    // The pointer of the latest frame of any pass (for handlers installed
    // between passes).
    static const PointerState& latestPointer();
    void setSink(Sink sink) { m_sink = std::move(sink); }
    // While suppressed (a modal dialog), handlers do not run at all.
    void setSuppressed(bool on) { m_suppressed = on; }

    // A click or rollover handler without penetration runs only when no
    // other one of its kind ran in this frame; the rest always run.
    void fire(int kind, bool penetration, const LayerEventCall& call);

private:
    PointerState m_pointer;
    Sink m_sink;
    bool m_suppressed = false;
    bool m_clickRan = false;
    bool m_rolloverRan = false;
};

// The handler a layer keeps for an event kind: it fires the installing tag
// through the active pass.
LayerEventHandler makeLayerEventHandler(int kind, bool penetration, LayerEventCall call);

}  // namespace selvane
