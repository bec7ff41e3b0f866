#include "app/EngineDisplay.h"

#include <string>

#include "app/CMainWindow.h"
#include "display/CDisplayManager.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"
#include "files/CSelvanePackFile.h"
#include "script/CSelvane.h"
#include "video/CVideoTag.h"

namespace selvane {

namespace {

// The tag being run, so that messages of the layer tags name it.
struct CurrentTag {
    const CScriptBlock* block = nullptr;
};

}  // namespace

EngineDisplay makeEngineDisplay(CMainWindow& window) {
    EngineDisplay display;
    display.manager = std::make_shared<CDisplayManager>(&window, &window.platform(),
                                                        std::make_shared<CSelvanePackFileFactory>(),
                                                        DisplaySettings::fromConfiguration());
    // The hooks are filled by connectEngineDisplay once the engine exists.
    display.layers = std::make_shared<CLayerDisplay>(display.manager, CLayerDisplay::Hooks{}, CTweenRegistry::instance());
    // Players read the window's frame clock: the virtual one in fixed-step
    // runs, so headless runs show the same frames every time.
    IClock* clock = &window.getFps().clock();
    display.video = std::make_shared<CVideoTag>(*display.layers, std::make_shared<CSelvanePackFileFactory>(),
                                                [clock] { return clock->now(); });
    return display;
}

void connectEngineDisplay(EngineDisplay& display, CSelvane& engine) {
    auto current = std::make_shared<CurrentTag>();
    CLayerDisplay::Hooks hooks;
    hooks.encoding = engine.encoding();
    hooks.reportError = [&engine, current](std::string_view message) {
        if (current->block) engine.scriptError(1, *current->block, message);
    };
    hooks.note = [&engine](std::string_view message) { engine.log(1, "%s", std::string(message)); };
    hooks.waitForTween = [&engine] {
        CCaret::Wait wait;
        wait.tween = true;
        engine.caret().wait = wait;
        engine.setMode(CSelvane::kTimedWait);
    };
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
    display.layers->setHooks(std::move(hooks));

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
        const bool saved = layers->isReplaying();
        layers->setReplaying(replay);
        video->run(LayerAttributes(block.attributes().begin(), block.attributes().end()));
        layers->setReplaying(saved);
        current->block = nullptr;
    });
}

}  // namespace selvane
