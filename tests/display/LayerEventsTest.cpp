/*
 * Tests layer pointer events, dragging, event enabling and the tag history by driving the same tag
 * handlers by name. run looks a tag up first among CLayerTags' member handlers and then among
 * CLayerEventTags' handlers, and expects false, which these handlers return on success. A frame
 * only sets the pointer state that the display reads through its pointer source and processes
 * events; nothing is rendered. The event pass's sink records each fired event as tag:id, so tests
 * compare the events in order. Tags take effect through a flip tag, so each test flips before
 * moving the pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayerTestSupport.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerEventTags.h"
#include "display/CLayerTags.h"
#include "display/CTweenRegistry.h"
#include "render/CImageLoaders.h"

namespace selvane {
namespace {

// A 64×48 screen at scale 1 (client pixels = game pixels), layer and event
// tags, and the events the pass fires, as "tag:id".
class LayerEventsTest : public ::testing::Test {
protected:
    // The display composes in software with image loaders over the fixture's files. Both tag sets
    // share the display, history and host, so tags run through either one land in the same history
    // and error list.
    LayerEventsTest() {
        renderer->initializeWithSize(64, 48);
        DisplaySettings settings;
        settings.width = 64, settings.height = 48;
        display = std::make_unique<CDisplayManager>(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        layerTags = std::make_unique<CLayerTags>(*display, tweens, history, host);
        eventTags = std::make_unique<CLayerEventTags>(*display, history, host);
        // The source returns the pointer member each time it is asked, so frame only has to assign
        // it.
        display->setPointerSource([this] { return pointer; });
        display->eventPass().setSink([this](const LayerEventCall& call) {
            // at throws when an event's attributes have no id.
            fired.push_back(call.tag + ":" + call.attributes.at("id"));
        });
    }

    // CLayerTags' handlers are pointers to members called on layerTags, while the event tags'
    // handlers are callables. A name found in neither set is a failure.
    void run(std::string_view name, LayerAttributes a) {
        for (const auto& [tag, handler] : CLayerTags::handlers())
            if (tag == name) {
                EXPECT_FALSE(((*layerTags).*handler)(a)) << name;
                return;
            }
        for (const auto& [tag, handler] : eventTags->handlers())
            if (tag == name) {
                EXPECT_FALSE(handler(a)) << name;
                return;
            }
        ADD_FAILURE() << "no tag " << name;
    }
    // lyc makes the box, red by default, and lyprop then places it.
    void box(const std::string& id, int left, int top, int width, int height, const char* color = "FF0000") {
        run("lyc", {{"id", id}, {"width", std::to_string(width)}, {"height", std::to_string(height)}, {"color", color}});
        run("lyprop", {{"id", id}, {"left", std::to_string(left)}, {"top", std::to_string(top)}});
    }
    // One frame with the pointer at (x, y); the button state goes with it.
    void frame(float x, float y, bool clicked = false, bool held = false, bool pressed = false) {
        // PointerState takes the position, then clicked, held and pressed. The drag test ends its
        // drag with clicked set and held clear.
        pointer = {x, y, clicked, held, pressed};
        display->processEvents();
    }

    std::shared_ptr<ImageFiles> files = std::make_shared<ImageFiles>();
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::unique_ptr<CDisplayManager> display;
    CTweenRegistry tweens;
    CLayerHistory history;
    RecordingHost host;
    std::unique_ptr<CLayerTags> layerTags;
    std::unique_ptr<CLayerEventTags> eventTags;
    PointerState pointer;
    std::vector<std::string> fired;
};

struct Step {
    // One pointer position. A click adds a click frame followed by a released one.
    float x, y;
    bool click;
};

struct PointerPathCase {
    const char* name;
    std::vector<std::pair<std::string, LayerAttributes>> setup;  // after the common scene
    std::vector<Step> path;
    // The events in the order they fire, as tag:id.
    std::vector<std::string> expected;
};

// The common scene: "low" (30×30 at 0,0) under "up" (10×10 at 10,10), both
// with click, rollover and rollout handlers; cases add their own layers. A
// layer checks its click before its rollover, so a click landing with the
// pointer's arrival fires the click first.
TEST_F(LayerEventsTest, PointerPathsOverNestedTurnedAndScaledLayers) {
    // Setup tags run after the common handlers but before the flip. In the scaled case, the 5×5
    // child of a 200% container at (40, 30) covers 40 to 50 across, so (48, 38) hits it and (51,
    // 38) does not; unscaled it would end at 45. In the threshold case both boxes share one colour
    // and differ only in threshold, 65 against 64, and only the box at 64 clicks.
    const std::vector<PointerPathCase> cases = {
        {"entering, staying and leaving fire one rollover and one rollout",
         {},
         {{50, 40, false}, {5, 5, false}, {6, 6, false}, {50, 40, false}},
         {"setonrollover:low", "setonrollout:low"}},
        {"the upper layer takes the rollover and the click from the one below",
         {},
         {{15, 15, false}, {15, 15, true}},
         {"setonrollover:up", "setonclick:up"}},
        {"a penetrating click on the upper layer lets the lower one click too",
         {{"setonclick", {{"id", "up"}, {"penetration", "1"}}}},
         {{15, 15, true}},
         {"setonclick:up", "setonrollover:up", "setonclick:low"}},
        {"penetration \"0\" is none",
         {{"setonclick", {{"id", "up"}, {"penetration", "0"}}}},
         {{15, 15, true}},
         {"setonclick:up", "setonrollover:up"}},
        {"a penetrating rollover passes the rollover on",
         {{"setonrollover", {{"id", "up"}, {"penetration", "1"}}}},
         {{15, 15, false}},
         {"setonrollover:up", "setonrollover:low"}},
        {"a click outside every layer fires nothing",
         {},
         {{50, 40, true}},
         {}},
        {"a hidden layer takes no events and hides nothing below it",
         {{"lyprop", {{"id", "up"}, {"visible", "0"}}}},
         {{15, 15, true}},
         {"setonclick:low", "setonrollover:low"}},
        {"a transparent layer still takes its click",
         {{"lyprop", {{"id", "up"}, {"alpha", "0"}}}},
         {{15, 15, true}},
         {"setonclick:up", "setonrollover:up"}},
        {"a disabled click keeps its handler and passes nothing on",
         {{"lyevent", {{"id", "up"}, {"type", "click"}, {"mode", "disable"}}}},
         {{15, 15, true}},
         {"setonrollover:up", "setonclick:low"}},
        {"a removed click handler leaves the rollover",
         {{"delonclick", {{"id", "up"}}}},
         {{15, 15, true}},
         {"setonrollover:up", "setonclick:low"}},
        {"a draggable layer never clicks",
         {{"lyprop", {{"id", "up"}, {"draggable", "1"}}}},
         {{15, 15, true}},
         {"setonrollover:up", "setonclick:low"}},
        {"a turned container turns its child's hit area with it",
         {{"lyc", {{"id", "turn.k"}, {"width", "10"}, {"height", "20"}, {"color", "00FF00"}}},
          {"lyprop", {{"id", "turn"}, {"left", "50"}, {"top", "10"}, {"rotate", "90"}}},
          {"setonclick", {{"id", "turn.k"}}}},
         // (55, 15) would hit the unturned child; (40, 15) hits the turned one.
         {{55, 15, true}, {40, 15, true}},
         {"setonclick:turn.k"}},
        {"a scaled container scales its child's hit area",
         {{"lyc", {{"id", "big.k"}, {"width", "5"}, {"height", "5"}, {"color", "0000FF"}}},
          {"lyprop", {{"id", "big"}, {"left", "40"}, {"top", "30"}, {"xscale", "200"}, {"yscale", "200"}}},
          {"setonclick", {{"id", "big.k"}}}},
         {{48, 38, true}, {51, 38, true}},
         {"setonclick:big.k"}},
        {"a layer scaled to zero takes no events",
         {{"lyprop", {{"id", "up"}, {"xscale", "0"}}}},
         {{15, 15, true}},
         {"setonclick:low", "setonrollover:low"}},
        {"pixels below the click threshold are not hit; those at it are",
         {{"lyc", {{"id", "zglass"}, {"width", "8"}, {"height", "8"}, {"color", "40FFFFFF"}}},
          {"lyprop", {{"id", "zglass"}, {"left", "50"}, {"top", "0"}, {"clickablethreshold", "65"}}},
          {"setonclick", {{"id", "zglass"}}},
          {"lyc", {{"id", "zpane"}, {"width", "8"}, {"height", "8"}, {"color", "40FFFFFF"}}},
          {"lyprop", {{"id", "zpane"}, {"left", "50"}, {"top", "10"}, {"clickablethreshold", "64"}}},
          {"setonclick", {{"id", "zpane"}}}},
         {{52, 2, true}, {52, 12, true}},
         {"setonclick:zpane"}},
    };
    for (const PointerPathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case deleted its layers, so each case starts from the same two boxes and
        // six handlers.
        box("low", 0, 0, 30, 30);
        box("up", 10, 10, 10, 10, "00FF00");
        for (const char* id : {"low", "up"})
            for (const char* tag : {"setonclick", "setonrollover", "setonrollout"}) run(tag, {{"id", id}});
        for (const auto& [tag, attributes] : c.setup) run(tag, attributes);
        // flip brings the layers and handlers forward. Events fired up to then are cleared.
        run("flip", {});
        fired.clear();
        for (const Step& step : c.path) {
            frame(step.x, step.y, step.click);
            // The frame after a click has its button released.
            if (step.click) frame(step.x, step.y);
        }
        EXPECT_EQ(fired, c.expected);
        // lydel is called directly and its result is ignored, since most cases never make turn,
        // big, zglass or zpane.
        for (const char* id : {"low", "up", "turn", "big", "zglass", "zpane"}) layerTags->lydel({{"id", id}});
        run("flip", {});
        // A frame with the pointer off every layer, so the next case starts with nothing under the
        // pointer. Anything this frame fires is cleared by the next case.
        frame(-1, -1);
    }
}

TEST_F(LayerEventsTest, HandlersWaitForFlipAndRolloutDoesNotFireForAPointerThatWasNeverOver) {
    box("b", 0, 0, 10, 10);
    run("flip", {});
    // The pointer starts outside the box, before any handler exists.
    frame(30, 30);
    run("setonrollout", {{"id", "b"}});
    run("setonclick", {{"id", "b"}});
    frame(5, 5, true);
    EXPECT_TRUE(fired.empty()) << "the handlers sit on the back page until flip";
    run("flip", {});
    frame(30, 30);
    EXPECT_TRUE(fired.empty()) << "no rollout for a pointer that was never over the layer";
    // Click, then leave: the click fires on the click frame and the rollout on the next one.
    frame(5, 5, true);
    frame(30, 30);
    EXPECT_EQ(fired, (std::vector<std::string>{"setonclick:b", "setonrollout:b"}));
}

TEST_F(LayerEventsTest, DragFollowsThePointerWithinItsAreaAndFiresInOrder) {
    box("k", 10, 10, 10, 10);
    // The layer is draggable only within the drag area 0,0,30,20.
    run("lyprop", {{"id", "k"}, {"draggable", "1"}, {"dragarea", "0,0,30,20"}});
    for (const char* tag : {"setondragin", "setondrag", "setondragout", "setonclick"}) run(tag, {{"id", "k"}});
    run("flip", {});
    auto node = display->getRoot()->findLayer("k");
    frame(2, 2, false, true, true);  // a press outside starts nothing
    frame(15, 15, false, true);      // nor does moving on with the button held
    EXPECT_TRUE(fired.empty());
    frame(15, 15);
    frame(15, 15, false, true, true);  // press on the layer
    // A move of (10, 3) from the press takes the layer from (10, 10) to (20, 13).
    frame(25, 18, false, true);
    EXPECT_EQ(node->getLeft(), 20.0f);
    EXPECT_EQ(node->getTop(), 13.0f);
    frame(60, 40, false, true);  // clamped to the area's right and bottom
    // Unclamped, the move of (45, 25) from the press would have put it at (55, 35).
    EXPECT_EQ(node->getLeft(), 30.0f);
    EXPECT_EQ(node->getTop(), 20.0f);
    frame(60, 40, true, false);  // released: the drag ends with no click
    // dragin fires on the press, drag on each of the two moves and dragout on release. There is no
    // setonclick despite the click flag.
    EXPECT_EQ(fired, (std::vector<std::string>{"setondragin:k", "setondrag:k", "setondrag:k", "setondragout:k"}));
    fired.clear();
    // Holding the button without a new press starts no drag.
    frame(60, 40, false, true);
    EXPECT_TRUE(fired.empty());
}

TEST_F(LayerEventsTest, DraggingInsideAScaledContainerMovesOneToOneWithThePointer) {
    run("lyc", {{"id", "c.k"}, {"width", "10"}, {"height", "10"}, {"color", "FF0000"}});
    run("lyprop", {{"id", "c"}, {"xscale", "200"}, {"yscale", "200"}});
    run("lyprop", {{"id", "c.k"}, {"draggable", "1"}});
    run("flip", {});
    // The press at (4, 4) lands inside the child, which covers 0 to 20 on the screen at scale 2.
    frame(4, 4, false, true, true);
    // The pointer moves (10, 4) screen pixels, which divided by the container's scale of 2 gives
    // the layer's move of (5, 2).
    frame(14, 8, false, true);
    auto node = display->getRoot()->findLayer("c.k");
    EXPECT_EQ(node->getLeft(), 5.0f);  // 10 screen pixels in a container scaled by 2
    EXPECT_EQ(node->getTop(), 2.0f);
}

TEST_F(LayerEventsTest, EnablingAContainerReachesEveryDescendantOnBothPagesAtOnce) {
    run("lyc", {{"id", "menu.row.a"}, {"width", "4"}, {"height", "4"}, {"color", "FF0000"}});
    run("lyc", {{"id", "menu.b"}, {"width", "4"}, {"height", "4"}, {"color", "FF0000"}});
    run("flip", {});
    run("lyprop", {{"id", "menu.b"}, {"left", "1"}});  // separates b's pages
    // Click is disabled through the container alone.
    run("lyevent", {{"id", "menu"}, {"type", "click"}, {"mode", "disable"}});
    auto enabled = [&](const std::string& id, bool back) {
        auto node = display->getRoot()->findLayer(id);
        auto layer = std::dynamic_pointer_cast<ILayer>(back ? node->peekBackPage() : node->peekForePage());
        return layer->isEventEnabled(EventClick);
    };
    // Both pages of both descendants lose click, including those of b, whose pages differ.
    for (const char* id : {"menu.row.a", "menu.b"})
        for (bool back : {false, true}) EXPECT_FALSE(enabled(id, back)) << id << " back " << back;
    // Only click is touched, so rollover stays enabled.
    EXPECT_TRUE(display->getRoot()->findLayer("menu.b")->isEventEnabled(EventRollover));
    run("lyevent", {{"id", "menu"}, {"type", "click"}, {"mode", "enable"}});
    EXPECT_TRUE(enabled("menu.row.a", false));
}

TEST_F(LayerEventsTest, EventTagsAreRememberedAndRefuseBadTargets) {
    box("b", 0, 0, 4, 4);
    run("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "init"}, {"label", "one"}});
    run("setonrollover", {{"id", "b"}, {"label", "over"}});
    run("lyevent", {{"id", "b"}, {"type", "click"}, {"mode", "init"}, {"label", "two"}});
    std::vector<std::string> names;
    // The second click init replaced the first, labelled one, and stands last, after
    // setonrollover.
    for (const auto& tag : *history.find("b")) {
        const auto label = tag.attributes.find("label");
        names.push_back(tag.name + ":" + (label == tag.attributes.end() ? "" : label->second));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"lyc:", "lyprop:", "setonrollover:over", "lyevent:two"}));

    // Each bad call returns true and adds one host error: for a missing layer, an unknown type and
    // an unknown mode.
    EXPECT_TRUE(eventTags->setOn(EventClick, "setonclick", {{"id", "none"}}));
    EXPECT_TRUE(eventTags->lyevent({{"id", "b"}, {"type", "wheel"}, {"mode", "init"}}));
    EXPECT_TRUE(eventTags->lyevent({{"id", "b"}, {"type", "click"}, {"mode", "toggle"}}));
    ASSERT_EQ(host.errors.size(), 3u);
    // The missing layer's error comes first, as the host's message text.
    EXPECT_EQ(host.errors[0], "指定されたレイヤーが見つかりません。");
}

}  // namespace
}  // namespace selvane
