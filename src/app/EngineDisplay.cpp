/*
 * Builds a running game's display and then wires it to the engine. makeEngineDisplay makes the
 * display manager, a layer display with empty hooks, the video tag and the full-window player, and
 * all of them read one frame clock. attachFullWindowVideo gives the player its sound.
 * connectEngineDisplay fills the layer display's hooks with closures over the engine and registers
 * the layer, tween and video tags. The tag wrappers and reportError share a CurrentTag record, and
 * the two transition hooks share a saved mode. The closures hold the engine by reference, so the
 * engine has to outlive every later call into them.
 */
#include "app/EngineDisplay.h"

#include <string>

#include "app/CMainWindow.h"
#include "display/CDisplayManager.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"
#include "files/CSelvanePackFile.h"
#include "render/IGraphicsRenderer.h"
#include "script/CSelvane.h"
#include "sound/CSoundPlayer.h"
#include "video/CVideo.h"
#include "video/CVideoTag.h"

namespace selvane {

namespace {

// The tag being run, so that messages of the layer tags name it.
struct CurrentTag {
    // Points at the running block only while its handler runs; it is null at all other times, and
    // reportError drops messages then.
    const CScriptBlock* block = nullptr;
};

}  // namespace

EngineDisplay makeEngineDisplay(CMainWindow& window, RendererRequest renderer) {
    EngineDisplay display;
    DisplaySettings settings = DisplaySettings::fromConfiguration();
    settings.renderer = renderer;
    display.manager = std::make_shared<CDisplayManager>(&window, &window.platform(),
                                                        std::make_shared<CSelvanePackFileFactory>(), settings);
    // A GPU request that ends up on the software renderer returns a default EngineDisplay whose
    // members are all null, so the caller sees the failure instead of running on software.
    if (renderer == RendererRequest::Gpu && display.manager->isSoftware()) return {};
    // The hooks are filled by connectEngineDisplay once the engine exists.
    display.layers = std::make_shared<CLayerDisplay>(display.manager, CLayerDisplay::Hooks{}, CTweenRegistry::instance());
    // Players read the window's frame clock: the virtual one in fixed-step
    // runs, so headless runs show the same frames every time.
    IClock* clock = &window.getFps().clock();
    display.video = std::make_shared<CVideoTag>(*display.layers, std::make_shared<CSelvanePackFileFactory>(),
                                                [clock] { return clock->now(); });
    // Uses the same clock lambda as the video tag, so both players see one time base.
    display.fullWindowVideo = std::make_shared<CVideo>([clock] { return clock->now(); });
    display.fullWindowVideo->setSurfaceFactory(
        [renderer = std::weak_ptr<IGraphicsRenderer>(display.manager->getRenderer())]() -> std::shared_ptr<ISurface> {
            auto target = renderer.lock();
            return target ? target->createSurface() : nullptr;
        });
    display.manager->setFullWindowPicture(display.fullWindowVideo);
    return display;
}

std::shared_ptr<IRunnerVideo> attachFullWindowVideo(EngineDisplay& display, std::shared_ptr<CSoundDevice> sound) {
    // With no player or no sound device nothing is set, and the player stays silent.
    if (display.fullWindowVideo && sound) display.fullWindowVideo->setSound(std::make_shared<CSoundPlayerFactory>(sound));
    return display.fullWindowVideo;
}

void connectEngineDisplay(EngineDisplay& display, CSelvane& engine) {
    if (display.video) display.video->setFinishHandler([&engine](const std::string& id) { engine.videoFinished(id); });
    if (display.video && display.fullWindowVideo) {
        CVideoTag::FullWindow fullWindow;
        fullWindow.player = display.fullWindowVideo;
        // Reads the s.videovol variable on every call, so a script change applies to a video
        // already playing.
        fullWindow.volume = [&engine] { return engine.variables().getInt("s.videovol"); };
        // The runner waits in its video mode, and returns to the mode it was
        // in when the video ends; a load in progress is never interrupted.
        fullWindow.waitForVideo = [&engine] {
            if (engine.mode() != CSelvane::kLoading) engine.setMode(CSelvane::kVideo);
        };
        display.video->setFullWindow(std::move(fullWindow));
    }
    // One record is shared by reportError and every tag wrapper below.
    auto current = std::make_shared<CurrentTag>();
    CLayerDisplay::Hooks hooks;
    hooks.encoding = engine.encoding();
    hooks.reportError = [&engine, current](std::string_view message) {
        // Reports go out at level 1, and only while a tag is running.
        if (current->block) engine.scriptError(1, *current->block, message);
    };
    hooks.note = [&engine](std::string_view message) { engine.log(1, "%s", std::string(message)); };
    hooks.waitForTween = [&engine] {
        CCaret::Wait wait;
        wait.tween = true;
        // The wait carries only the tween flag, and the runner then sits in the timed-wait mode.
        engine.caret().wait = wait;
        engine.setMode(CSelvane::kTimedWait);
    };
    // The mode the runner left for a transition, restored when it ends.
    auto savedMode = std::make_shared<int>(CSelvane::kRunning);
    hooks.beginTransitionWait = [&engine, savedMode](bool clickable) {
        // During a load the mode stays as it is, and savedMode keeps its earlier value.
        if (engine.mode() == CSelvane::kLoading) return;
        *savedMode = engine.mode();
        // Clearing the caret's wait leaves wait.any() false. endTransitionWait uses that to tell
        // the transition's own timed wait from a tag's conditional one.
        engine.caret().clearWait();
        engine.setMode(clickable ? CSelvane::kTransition : CSelvane::kTimedWait);
    };
    hooks.endTransitionWait = [&engine, savedMode] {
        // Only the transition's own wait ends here: a mode-4 wait with a
        // condition belongs to another tag.
        const bool transitionWait = engine.mode() == CSelvane::kTransition ||
                                    (engine.mode() == CSelvane::kTimedWait && !engine.caret().wait.any());
        // Example: the runner is in kRunning and beginTransitionWait(false) saves kRunning and
        // enters kTimedWait with no wait; here the mode is kTimedWait and no wait is set, so
        // kRunning comes back.
        if (transitionWait) engine.setMode(*savedMode);
    };
    hooks.waitNextFrame = [&engine] {
        if (engine.mode() == CSelvane::kLoading) return;
        CCaret::Wait wait;
        wait.time = true;
        // The deadline is the current engine time, so the time wait is already due when it is next
        // checked.
        wait.deadline = engine.now();
        engine.caret().wait = wait;
        engine.setMode(CSelvane::kTimedWait);
    };
    hooks.isSkipping = [&engine] { return engine.isSkipping(); };
    hooks.isDebugSkipping = [&engine] { return engine.isDebugSkipping(); };
    hooks.callLayerEvent = [&engine](const std::string& file, const std::string& label, const std::string& handler) {
        CScriptBlock::Attributes attributes;
        if (!file.empty()) attributes["file"] = file;
        if (!label.empty()) attributes["label"] = label;
        if (!handler.empty()) attributes["handler"] = handler;
        engine.callHandler(CScriptBlock("lytween", std::move(attributes), 0));
    };
    hooks.mousePosition = [&engine](float& x, float& y) {
        const GamePoint point = engine.input().getMousePoint();
        x = point.x;
        y = point.y;
    };
    hooks.pointer = [&engine] {
        CSelvaneInput& input = engine.input();
        // Unlike mousePosition, which gives game pixels, the pointer is in window client pixels.
        const ClientPoint point = input.getMouseClientPoint();
        PointerState pointer;
        pointer.x = static_cast<float>(point.x);
        pointer.y = static_cast<float>(point.y);
        // A click completes on the release, so a press that turns into a
        // drag or a touch that turns into a flick is no click.
        pointer.clicked = input.isUpEdge(inputcode::kLeftButton);
        pointer.held = input.isDown(inputcode::kLeftButton);
        pointer.pressed = input.isDownEdge(inputcode::kLeftButton);
        return pointer;
    };
    hooks.raiseEvent = [&engine](const LayerEventCall& call) {
        // A modal dialog holds every layer event back.
        if (engine.mode() == CSelvane::kDialog) return;
        CScriptBlock::Attributes attributes;
        for (const auto& [name, value] : call.attributes) attributes[name] = value;
        // The event's tag becomes the block name, and its attributes are copied unchanged.
        engine.raiseEvent(CScriptBlock(call.tag, std::move(attributes), 0));
    };
    hooks.getIntVariable = [&engine](const std::string& name) { return engine.variables().getInt(name); };
    hooks.setIntVariable = [&engine](const std::string& name, int value) { engine.variables().setInt(name, value); };
    display.layers->setHooks(std::move(hooks));

    // The layer display names each tag and its handler; each one is registered as an engine tag
    // that sets the current block around the call.
    display.layers->registerTags([&engine, current](std::string_view name, CLayerDisplay::TagHandler handler) {
        engine.registerTag(std::string(name), [current, handler](const CScriptBlock& block, bool replay) {
            current->block = &block;
            handler(LayerAttributes(block.attributes().begin(), block.attributes().end()), replay);
            current->block = nullptr;
        });
    });
    engine.registerTag("video", [current, layers = display.layers, video = display.video](const CScriptBlock& block,
                                                                                          bool replay) {
        current->block = &block;
        // The replay flag is set on the layer display only for this call, so video layers made
        // during a replay see it; the earlier value is put back afterwards.
        const bool saved = layers->isReplaying();
        layers->setReplaying(replay);
        video->run(LayerAttributes(block.attributes().begin(), block.attributes().end()));
        layers->setReplaying(saved);
        current->block = nullptr;
    });
}

}  // namespace selvane
