#pragma once

#include <functional>
#include <map>
#include <memory>

#include "display/CLayerHistory.h"
#include "display/CAnimeTags.h"
#include "display/CLayerEventTags.h"
#include "display/CLayerTags.h"
#include "display/CSliderTags.h"
#include "display/LayerEventPass.h"
#include "display/ILayerTagHost.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

class CAvoidLayer;
class CDisplayManager;
class CTweenRegistry;

// The display as the script runner sees it: advances the tweens each frame,
// tells the runner's tween wait when the tweens it waits for have ended,
// composes frames, and serves the layer tags as their host. The runner's own
// services reach it through hooks, so the display tree stays free of the
// runner's types; the window wires the hooks when it builds the engine.
class CLayerDisplay : public IRunnerDisplay, public ILayerTagHost {
public:
    struct Hooks {
        std::function<void(std::string_view)> reportError;  // script error naming the current tag
        std::function<void(std::string_view)> note;         // debug log
        std::function<void()> waitForTween;                 // enter the runner's tween wait
        std::function<void(const std::string&, const std::string&, const std::string&)> callLayerEvent;
        std::function<void(float&, float&)> mousePosition;  // game pixels
        // The pointer for the event pass, and the queue a fired layer event
        // goes to (the runner takes it at its next wait).
        std::function<PointerState()> pointer;
        std::function<void(const LayerEventCall&)> raiseEvent;
        // The script's integer variables (sliders read and write them).
        std::function<int(const std::string&)> getIntVariable;
        std::function<void(const std::string&, int)> setIntVariable;
        std::function<void(bool)> beginTransitionWait;      // mode 2 when clickable, else 4
        std::function<void()> endTransitionWait;            // back to the mode before
        std::function<void()> waitNextFrame;                // mode 4 until the next frame
        std::function<bool()> isSkipping;
        std::function<bool()> isDebugSkipping;
        TextEncoding encoding = TextEncoding::ShiftJis;
    };

    CLayerDisplay(std::shared_ptr<CDisplayManager> display, Hooks hooks, CTweenRegistry& tweens);
    ~CLayerDisplay() override;

    // The runner's services, once the engine that owns this display exists.
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    CLayerTags& tags() { return *m_tags; }
    CLayerHistory& history() { return m_history; }
    CDisplayManager& display() { return *m_display; }
    void setReplaying(bool on) { m_replaying = on; }

    // Hands every layer and tween tag to the runner's tag table: register
    // (name, handler) replaces the table's entry; the handler gets the tag's
    // attributes and the replay flag of a load.
    using TagHandler = std::function<void(const LayerAttributes& attributes, bool replay)>;
    void registerTags(const std::function<void(std::string_view name, TagHandler handler)>& registerTag);

    // IRunnerDisplay
    void reset() override;
    void update(std::uint32_t now) override;
    // Every running tween has ended, except endless ones, which would keep a
    // scenario wait for them waiting for ever.
    bool tweensComplete() override;
    void finishTransition() override;
    void present() override;
    void resize(int width, int height) override;
    void redraw() override;
    bool usesSoftwareRenderer() const override;
    // The `wait` tag's video: whether the node at this path has a player
    // that has not ended.
    bool isVideoPlaying(std::string_view layer) override;
    void showAvoid(const std::string& image) override;
    void hideAvoid() override;
    bool layerInfo(std::string_view path, LayerInfo& info) override;
    std::vector<std::pair<std::string, LayerInfo>> allLayerInfo() override;

    // ILayerTagHost
    void reportError(std::string_view message) override;
    void note(std::string_view message) override;
    bool isReplaying() const override { return m_replaying; }
    TextEncoding encoding() const override { return m_hooks.encoding; }
    void waitForTween() override;
    void resumeFromTween() override;
    void callLayerEvent(const std::string& file, const std::string& label, const std::string& handler) override;
    void mousePosition(float& x, float& y) override;
    void beginTransitionWait(bool clickable) override;
    void endTransitionWait() override;
    void waitNextFrame() override;
    bool isSkipping() const override { return m_hooks.isSkipping && m_hooks.isSkipping(); }
    bool isDebugSkipping() const override { return m_hooks.isDebugSkipping && m_hooks.isDebugSkipping(); }
    // Message layers ("~" + name) come from the text subsystem, which sits
    // above the display: it names its layers' display objects through this
    // source (null for a name it does not know).
    using MessageLayerSource = std::function<std::shared_ptr<IDisplayObject>(std::string_view name)>;
    void setMessageLayerSource(MessageLayerSource source) { m_messageLayers = std::move(source); }
    std::shared_ptr<IDisplayObject> messageLayerPage(std::string_view name) override;
    bool applyMessageLayerProperties(std::string_view name, const LayerAttributes& attributes) override;
    void attachMessageLayerTween(std::string_view name, int id) override;
    std::set<int> takeMessageLayerTweens(std::string_view name) override;

private:
    std::shared_ptr<CDisplayManager> m_display;
    Hooks m_hooks;
    CTweenRegistry& m_tweens;
    CLayerHistory m_history;
    std::unique_ptr<CLayerTags> m_tags;
    std::unique_ptr<CLayerEventTags> m_eventTags;
    std::unique_ptr<CAnimeTags> m_animeTags;
    std::unique_ptr<CSliderTags> m_sliderTags;
    std::unique_ptr<CAvoidLayer> m_avoid;
    MessageLayerSource m_messageLayers;
    // The tweens lytween started on each message layer, for lytweendel.
    std::map<std::string, std::set<int>, std::less<>> m_messageLayerTweens;
    int m_syncWaits = 0;
    bool m_replaying = false;
};

}  // namespace selvane
