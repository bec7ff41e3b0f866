/*
 * Builds the game's message layers and connects them to the engine. makeEngineMessages makes the
 * message display with a glyph-source factory and empty hooks. connectEngineMessages fills those
 * hooks with closures over the engine's caret, variables, input, log and random source, resets the
 * display, lets the layer display reach message layers, and registers the message tags. A shared
 * CurrentTag record names the running block in reports and gives queued tags their line. The tag
 * wrappers save and restore the previous block, so a tag run inside another keeps the outer one
 * once it returns.
 */
#include "app/EngineMessages.h"

#include <utility>

#include "display/CDisplayManager.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"
#include "input/InputCodes.h"
#include "script/CSelvane.h"
#include "script/EngineMessage.h"
#include "files/CSelvanePackFile.h"
#include "text/CFontRendererGlyphSource.h"
#include "text/CMessageDisplay.h"

namespace selvane {

namespace {

// The tag being run, so that the message tags' reports name it.
struct CurrentTag {
    const CScriptBlock* block = nullptr;
};

}  // namespace

std::shared_ptr<CMessageDisplay> makeEngineMessages(std::shared_ptr<CDisplayManager> display) {
    // Every message layer gets glyphs from the game's font files, rendered
    // font files and installed families; atlas pages come from the display's
    // renderer.
    auto files = std::make_shared<CSelvanePackFileFactory>();
    // Without a display there is no renderer, and glyph sources are made with a null renderer.
    std::shared_ptr<IGraphicsRenderer> renderer = display ? display->getRenderer() : nullptr;
    // Every call makes a fresh glyph source from the shared file factory and renderer.
    auto glyphs = [files, renderer] { return makeGameGlyphSource(files, renderer); };
    return std::make_shared<CMessageDisplay>(std::move(display), CTweenRegistry::instance(), glyphs, CMessageDisplay::Hooks{});
}

void connectEngineMessages(CMessageDisplay& messages, CSelvane& engine) {
    auto current = std::make_shared<CurrentTag>();
    CMessageDisplay::Hooks hooks;
    hooks.report = [&engine, current](int level, std::string_view message) {
        if (current->block) engine.scriptError(level, *current->block, message);
    };
    hooks.note = [&engine](std::string_view message) {
        // Notes are logged at level 3 after engineMessage converts them with the engine's
        // encoding.
        engine.log(3, "%s", engineMessage(message, engine.encoding()));
    };
    hooks.setInt = [&engine](std::string_view name, int value) { engine.variables().setInt(std::string(name), value); };
    hooks.setString = [&engine](std::string_view name, const std::string& value) {
        engine.variables().setString(std::string(name), value);
    };
    hooks.queueNext = [&engine, current](std::vector<TextTag> tags) {
        auto& interrupts = engine.caret().interrupts;
        const int line = current->block ? current->block->line() : 0;
        // In front of whatever was queued, in the given order.
        for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
            CScriptBlock block(tag->name, {}, line);
            for (const auto& [name, value] : tag->attributes) block.set(name, value);
            interrupts.push_front(std::move(block));
        }
    };
    hooks.isSkipping = [&engine] { return engine.isSkipping(); };
    hooks.isDebugSkipping = [&engine] { return engine.isDebugSkipping(); };
    hooks.nextIsPageClear = [&engine] {
        const CCaret& caret = engine.caret();
        // A queued interrupt runs before the scenario, so it alone decides.
        if (!caret.interrupts.empty()) return caret.interrupts.front().name() == "rp";
        const CSelvane::Scenario* scenario = engine.findScenario(caret.file);
        // A missing scenario or a caret index outside its blocks counts as no page clear.
        return scenario && caret.index >= 0 && std::size_t(caret.index) < scenario->blocks.size() &&
               scenario->blocks[std::size_t(caret.index)].name() == "rp";
    };
    hooks.currentFile = [&engine] { return engine.currentFile(); };
    // A link click raises a link event that carries the link's font attributes.
    hooks.runLink = [&engine](const FontAttributes& link) {
        CScriptBlock block("link", {}, 0);
        for (const auto& [name, value] : link) block.set(name, value);
        engine.raiseEvent(std::move(block));
    };
    hooks.pointer = [&engine](float& x, float& y, bool& clicked) {
        const GamePoint point = engine.input().getMousePoint();
        x = point.x;
        y = point.y;
        // A click here is the press edge, while the layer display's pointer counts the release.
        clicked = engine.input().isDownEdge(inputcode::kLeftButton);
    };
    // The engine's random value is truncated to 32 bits.
    hooks.random = [&engine] { return static_cast<std::uint32_t>(engine.random()()); };
    hooks.getString = [&engine](std::string_view name) {
        const CVariant* value = engine.variables().find(name);
        // An unset variable reads as an empty string.
        return value ? value->toString() : std::string();
    };
    messages.setHooks(std::move(hooks));
    // Called only after the hooks are in place, so the reset can already use them.
    messages.reset();
    // The layer tags reach a message layer as "~" + its name.
    if (auto layers = std::dynamic_pointer_cast<CLayerDisplay>(engine.subsystems().display)) {
        layers->setMessageLayerSource(
            [weak = std::weak_ptr<CMessageDisplay>(std::static_pointer_cast<CMessageDisplay>(engine.subsystems().messages))](
                std::string_view name) -> std::shared_ptr<IDisplayObject> {
                const auto target = weak.lock();
                return target ? target->shareTextLayer(name) : nullptr;
            });
    }

    messages.registerTags([&engine, current](std::string_view name, CMessageDisplay::TagHandler handler) {
        engine.registerTag(std::string(name), [current, handler](const CScriptBlock& block, bool replay) {
            // std::exchange keeps the outer block, so a tag nested inside another leaves it as the
            // current one when it returns.
            const CScriptBlock* outer = std::exchange(current->block, &block);
            handler(FontAttributes(block.attributes().begin(), block.attributes().end()), replay);
            current->block = outer;
        });
    });
}

}  // namespace selvane
