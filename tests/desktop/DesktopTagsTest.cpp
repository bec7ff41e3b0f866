// The dialog tag on the engine: typed text and keys from window events, the
// touch suppression while it is open, and a dialog that cannot be shown.
#include <gtest/gtest.h>

#include "desktop/CDesktopTags.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "platform/PlatformEvent.h"
#include "platform/headless/HeadlessWindow.h"
#include "script/HeadlessGame.h"

namespace selvane {
namespace {

// Stands in for the runner's touch handling and records each setSuppressed call as "on " or "off
// ", so the test sees the order of the calls as well as their count.
struct SuppressionRecorder final : IRunnerTouch {
    void setSuppressed(bool on) override { changes += on ? "on " : "off "; }
    std::string changes;
};

// The field's answer goes to name, the pressed button to ok, and done shows that the script went
// on after the dialog.
constexpr const char* kNameDialog =
    "[dialog title=Name message=a textfield=name varname=ok][var name=done data=1][stop]\n";

// Opening the dialog turns touch suppression on and answering it turns it off; typed text is added
// after the field's "a", and the Enter answers OK, so ok is 1 and the script runs on to its stop.
TEST(DesktopTags, TypedTextAndReturnAnswerTheDialog) {
    auto touch = std::make_shared<SuppressionRecorder>();
    CSelvane::Subsystems subsystems;
    subsystems.touch = touch;
    test::HeadlessGame game({{"main.svt", kNameDialog}}, 1, subsystems);
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(320, 240);
    DisplaySettings settings;
    settings.width = 320, settings.height = 240;
    // The GDI renderer at 320x240 gives the dialog a picture to be shown in; without a display it
    // cannot open, as the last test shows.
    auto display = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    CDesktopTags tags(game.engine(), nullptr, display);
    tags.registerTags();
    game.run(2);
    ASSERT_EQ(game.mode(), CSelvane::kDialog);
    EXPECT_EQ(touch->changes, "on ");

    PlatformEvent text{.type = PlatformEventType::TextInput};
    text.text = "bç";
    tags.onEvent(text);
    game.run(40);  // past the first half second
    tags.onEvent({.type = PlatformEventType::KeyDown, .code = 13});
    game.run(2);
    EXPECT_EQ(game.var("name"), "abç");
    EXPECT_EQ(game.var("ok"), "1");
    EXPECT_EQ(game.var("done"), "1");
    EXPECT_EQ(touch->changes, "on off ");
    EXPECT_EQ(game.mode(), CSelvane::kStop);
}

// Text input is active only while the dialog is open; a composition enters the field only when it
// is committed, and an Enter sent while composing does not answer the dialog.
TEST(DesktopTags, WindowEventsComposeAndPasteIntoTheTextField) {
    test::HeadlessGame game(std::map<std::string, std::string>{{"main.svt", kNameDialog}});
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(320, 240);
    DisplaySettings settings;
    settings.width = 320, settings.height = 240;
    auto display = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    CHeadlessWindow window({800, 600});
    window.setClipboardText("花子\nsecond line");
    CDesktopTags tags(game.engine(), nullptr, display, &window);
    tags.registerTags();
    game.run(2);
    ASSERT_EQ(game.mode(), CSelvane::kDialog);
    EXPECT_TRUE(window.isTextInputActive());
    // Events pass through the window so that its key state sees Ctrl.
    auto send = [&](PlatformEvent event) {
        window.injectEvent(event);
        PlatformEvent polled;
        while (window.pollEvent(polled)) tags.onEvent(polled);
    };
    auto composing = [](const char* text) {
        PlatformEvent event{.type = PlatformEventType::TextEditing};
        event.text = text;
        event.x = int(event.text.size());
        return event;
    };
    send({.type = PlatformEventType::KeyDown, .code = 'V', .source = 47});  // no Ctrl: an ordinary key
    send(composing("たろ"));
    game.run(40);
    send({.type = PlatformEventType::KeyDown, .code = 13});  // the input method's Enter
    PlatformEvent commit{.type = PlatformEventType::TextInput};
    commit.text = "太郎";
    send(commit);
    // Ctrl held while V is pressed pastes the clipboard's first line only, so "second line" never
    // reaches the field.
    send({.type = PlatformEventType::KeyDown, .code = 17, .source = 29});
    send({.type = PlatformEventType::KeyDown, .code = 'V', .source = 47});
    send({.type = PlatformEventType::KeyUp, .code = 'V', .source = 47});
    send({.type = PlatformEventType::KeyUp, .code = 17, .source = 29});
    game.run(2);
    // Neither the input method's Enter nor the paste has closed the dialog; the Enter below
    // answers it.
    ASSERT_EQ(game.mode(), CSelvane::kDialog);
    send({.type = PlatformEventType::KeyDown, .code = 13});
    game.run(2);
    EXPECT_EQ(game.var("name"), "a太郎花子");
    EXPECT_EQ(game.var("ok"), "1");
    EXPECT_FALSE(window.isTextInputActive());
}

// With no display, the dialog answers at once with ok 0 and an empty name, the script goes on and
// the log says why.
TEST(DesktopTags, ADialogThatCannotBeShownAnswersNothingAtOnce) {
    test::HeadlessGame game(std::map<std::string, std::string>{{"main.svt", kNameDialog}});
    CDesktopTags tags(game.engine(), nullptr, nullptr);  // no picture to show it in
    tags.registerTags();
    game.run(2);
    EXPECT_EQ(game.var("ok"), "0");
    EXPECT_EQ(game.var("name"), "");
    EXPECT_EQ(game.var("done"), "1");
    EXPECT_NE(game.log().find("dialog: the dialog cannot be shown"), std::string::npos) << game.log();
}

}  // namespace
}  // namespace selvane
