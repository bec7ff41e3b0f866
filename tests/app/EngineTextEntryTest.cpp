// The entry service between the window and the runner: a headless main
// window with the engine, its message layers (measured, not drawn) and the
// ime tag, driven frame by frame.
#include <gtest/gtest.h>

#include <memory>

#include "app/CMainWindow.h"
#include "app/EngineMessages.h"
#include "app/EngineTextEntry.h"
#include "config/CDynamicVariables.h"
#include "platform/IClock.h"
#include "script/CSelvane.h"
#include "support/TempDir.h"
#include "text/CMessageDisplay.h"

namespace selvane {
namespace {

class EngineTextEntryTest : public ::testing::Test {
protected:
    void SetUp() override { CDynamicVariables::instance().clear(); }
    void TearDown() override { CDynamicVariables::instance().clear(); }

    bool open(const std::string& scenario) {
        folder.write("main.svt", scenario);
        CDynamicVariables::instance().setString("ini.Boot", (folder.path() / "main.svt").string());
        window = std::make_unique<CMainWindow>(createPlatformWindow({.headless = true}), std::make_shared<CFps>(clock));
        return window->create(0, 0, 640, 480, "", {}, [&](CMainWindow& owner) {
            auto messages = makeEngineMessages(nullptr);
            entry = makeEngineTextEntry(owner, nullptr, messages);
            CSelvane::Subsystems subsystems;
            subsystems.messages = messages;
            subsystems.textEntry = entry;
            auto made = std::make_unique<CSelvane>(owner.platform().devices(), std::move(subsystems));
            connectEngineMessages(*messages, *made);
            entry->attach(*made);
            engine = made.get();
            return made;
        });
    }
    void frame(PlatformEvent event = {.type = PlatformEventType::Exposed}) {
        window->platform().injectEvent(event);
        window->pumpMessages();
        window->update();
    }

    CFixedStepClock clock;
    test::TempDir folder;
    std::unique_ptr<CMainWindow> window;
    std::shared_ptr<EngineTextEntry> entry;
    CSelvane* engine = nullptr;
};

// While the entry is open the runner waits in mode 4, the window's text input
// is on and the keyboard is the entry's; Enter gives all three back.
TEST_F(EngineTextEntryTest, TheEntryHoldsTheRunnerTheTextInputAndTheKeyboardUntilEnter) {
    ASSERT_FALSE(open("[ime default=a varname=typed][var name=after data=1][stop]\n"));
    frame();
    EXPECT_TRUE(entry->isOpen());
    EXPECT_EQ(engine->mode(), CSelvane::kTimedWait);
    EXPECT_TRUE(window->platform().isTextInputActive());
    EXPECT_TRUE(engine->input().isKeyboardTaken());
    PlatformEvent typed{.type = PlatformEventType::TextInput};
    typed.text = "b";
    frame(typed);
    EXPECT_EQ(engine->variables().getString("typed"), "ab");
    frame({.type = PlatformEventType::KeyDown, .code = 13, .source = 13});
    frame({.type = PlatformEventType::KeyUp, .code = 13, .source = 13});
    EXPECT_FALSE(entry->isOpen());
    EXPECT_FALSE(window->platform().isTextInputActive());
    EXPECT_FALSE(engine->input().isKeyboardTaken());
    EXPECT_EQ(engine->variables().getString("after"), "1");
}

// A boot in the middle of an entry drops it and gives the keyboard back.
TEST_F(EngineTextEntryTest, ABootDropsAnOpenEntry) {
    ASSERT_FALSE(open("[ime varname=typed][stop]\n"));
    frame();
    ASSERT_TRUE(entry->isOpen());
    ASSERT_FALSE(engine->boot(true));
    EXPECT_FALSE(entry->isOpen());
    EXPECT_FALSE(window->platform().isTextInputActive());
    EXPECT_FALSE(engine->input().isKeyboardTaken());
}

}  // namespace
}  // namespace selvane
