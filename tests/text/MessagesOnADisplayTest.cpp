// Message layers drawn on a display: the layer and tween tags addressing a
// message layer as "~" + its name, and the click-wait glyph in the tree.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"
#include "render/CImageLoaders.h"
#include "render/IImageFileSource.h"
#include "text/CMessageDisplay.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

// readFile returns true and never touches the output buffer, so the image loaders never reach the
// disk.
struct NoFiles : IImageFileSource {
    bool readFile(const std::string&, std::size_t, std::vector<std::uint8_t>&) override { return true; }
};

// A display with its layer tags and the message layers over it, wired the
// way the engine wires them.
struct MessagesOnADisplay : ::testing::Test {
    // The renderer is initialised at 64 × 64 before the display is built over it. The display
    // manager, layer display and message display share the one tween registry.
    MessagesOnADisplay() {
        setTextEncoding(TextEncoding::Utf8);
        renderer->initializeWithSize(64, 64);
        DisplaySettings settings;
        settings.width = settings.height = 64;
        display = std::make_shared<CDisplayManager>(renderer, true,
                                                    std::make_shared<CImageLoaders>(std::make_shared<NoFiles>()), settings);
        CLayerDisplay::Hooks hooks;
        hooks.reportError = [this](std::string_view m) { errors.emplace_back(m); };
        layers = std::make_shared<CLayerDisplay>(display, hooks, tweens);
        messages = std::make_shared<CMessageDisplay>(
            display, tweens, [] { return std::make_shared<test::FakeGlyphSource>(); }, CMessageDisplay::Hooks{});
        CMessageDisplay::Hooks messageHooks;
        // The hooks read the fixture's flags on each call, so a test steers them by assigning
        // skipping and pageClearNext.
        messageHooks.isSkipping = [this] { return skipping; };
        messageHooks.nextIsPageClear = [this] { return pageClearNext; };
        messages->setHooks(messageHooks);
        // The layer tags reach message layers only through this source, which returns the message
        // display's text layer for a name.
        layers->setMessageLayerSource([this](std::string_view name) -> std::shared_ptr<IDisplayObject> {
            return messages->shareTextLayer(name);
        });
        // Each registered handler is stored by tag name. run and messageTags.at throw
        // std::out_of_range for a tag that was never registered.
        layers->registerTags([this](std::string_view name, CLayerDisplay::TagHandler handler) {
            layerTags[std::string(name)] = std::move(handler);
        });
        messages->registerTags([this](std::string_view name, CMessageDisplay::TagHandler handler) {
            messageTags[std::string(name)] = std::move(handler);
        });
        // Every test needs a message layer named "msg" through chgmsg, because text() dereferences
        // the lookup without checking it.
        messageTags.at("chgmsg")({{"id", "msg"}}, false);
    }
    // Each handler is called with false as its second argument.
    void run(const std::string& tag, const LayerAttributes& a) { layerTags.at(tag)(a, false); }
    CTextLayer& text() { return *messages->findTextLayer("msg"); }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    CTweenRegistry tweens;
    std::shared_ptr<CDisplayManager> display;
    std::shared_ptr<CLayerDisplay> layers;
    std::shared_ptr<CMessageDisplay> messages;
    std::map<std::string, CLayerDisplay::TagHandler> layerTags;
    std::map<std::string, CMessageDisplay::TagHandler> messageTags;
    std::vector<std::string> errors;
    bool skipping = false, pageClearNext = false;
};

// 51 of 255 is 0.2. The history is keyed by the "~" id, and its newest entry is this lyprop.
TEST_F(MessagesOnADisplay, LypropChangesTheMessageLayerAndKeepsItsHistory) {
    run("lyprop", {{"id", "~msg"}, {"left", "30"}, {"top", "12"}, {"alpha", "51"}});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(text().getLeft(), 30.0f);
    EXPECT_EQ(text().getTop(), 12.0f);
    EXPECT_FLOAT_EQ(text().getAlpha(), 0.2f);
    const auto* history = layers->history().find("~msg");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->back().name, "lyprop");

    // An unknown message layer name yields exactly one error and moves nothing.
    run("lyprop", {{"id", "~other"}, {"left", "1"}});
    EXPECT_EQ(errors, std::vector<std::string>{"指定されたレイヤーが見つかりません。"});
}

// An endless tween alone, and one inside a tween set, move the message layer
// until lytweendel names it.
TEST_F(MessagesOnADisplay, TweensMoveTheMessageLayerUntilLytweendelEndsThem) {
    // Each pass starts 1000 ms later than the one before, so the second pass's tween does not
    // overlap the first.
    std::uint32_t now = 1000;
    for (const bool inSet : {false, true}) {
        if (inSet) run("tweenset", {});
        // Over 100 ms from 0 to 100, an advance at now and then 50 ms later puts left at 50.
        run("lytween", {{"id", "~msg"}, {"param", "left"}, {"from", "0"}, {"to", "100"}, {"time", "100"}, {"yoyo", "-1"}});
        if (inSet) run("/tweenset", {});
        ASSERT_TRUE(errors.empty());
        tweens.advance(now);
        tweens.advance(now + 50);
        EXPECT_FLOAT_EQ(text().getLeft(), 50.0f) << inSet;
        run("lytweendel", {{"id", "~msg"}});
        // The value at deletion must hold when time moves on to 75.
        const float stopped = text().getLeft();
        tweens.advance(now + 75);
        EXPECT_EQ(text().getLeft(), stopped) << inSet;
        now += 1000;
    }

    run("lytween", {{"id", "~other"}, {"param", "left"}, {"from", "0"}, {"to", "1"}, {"time", "10"}});
    run("lytweendel", {{"id", "~other"}});
    // errors was empty before these two lines, so each of the two tags adds one error.
    EXPECT_EQ(errors, std::vector<std::string>(2, "指定されたレイヤーが見つかりません。"));
}

// The wait shows the mark the layer's glyph settings choose, skipping or
// not (the settings have no separate mark for skipping), and hides it again
// when the wait ends.
TEST_F(MessagesOnADisplay, TheClickWaitShowsTheGlyphWhetherSkippingOrNot) {
    for (const char* id : {"mark", "page"}) {
        // "mark" and "page" are 4 × 4 layers, hidden before the glyph tag names them.
        run("lyc", {{"id", id}, {"width", "4"}, {"height", "4"}, {"color", "FFFFFF"}});
        run("lyprop", {{"id", id}, {"visible", "0"}});
    }
    messageTags.at("glyph")({{"layer", "mark"}, {"rplayer", "page"}}, false);
    // Visibility is read from each node's fore page, found under the display's root.
    const auto visible = [this](const char* id) { return display->getRoot()->findNode(id)->peekForePage()->getVisible(); };
    struct Case {
        bool skipping, pageClearNext;
        const char* shown;
    };
    // pageClearNext alone decides the shown layer, "page" or "mark". Skipping never changes it.
    for (const Case& c : {Case{false, false, "mark"}, Case{true, false, "mark"}, Case{false, true, "page"},
                          Case{true, true, "page"}}) {
        skipping = c.skipping;
        pageClearNext = c.pageClearNext;
        messages->showClickGlyph(skipping);
        EXPECT_EQ(messages->shownGlyph(), c.shown) << c.skipping << c.pageClearNext;
        EXPECT_TRUE(visible(c.shown)) << c.skipping << c.pageClearNext;
        messages->hideClickGlyph();
        EXPECT_FALSE(visible(c.shown));
        EXPECT_EQ(messages->shownGlyph(), "");
    }
}

}  // namespace
}  // namespace selvane
