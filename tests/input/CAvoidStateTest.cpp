/*
 * Tests CAvoidState, which enters and leaves avoid mode through keys bound to its enter and leave
 * roles, and the right-click tag settings. RecordedActions logs each callback so the order of
 * entering and leaving can be checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/CAvoidState.h"
#include "input/CKeyConfig.h"
#include "input/CRightClickSettings.h"
#include "InputFixture.h"

namespace selvane {
namespace {

using test::InputRig;

struct RecordedActions final : IAvoidActions {
    void enterAvoid(const std::string& image) override { log.push_back("enter " + image); }
    void leaveAvoid() override { log.push_back("leave"); }
    std::vector<std::string> log;
};

TEST(CAvoidState, RolesEnterAndLeaveOnlyWhileAnImageIsSet) {
    InputRig rig;
    CKeyConfig keys(rig.input);
    // Both roles share one key, so each press of B enters or leaves depending on the current
    // state.
    keys.bind(CAvoidState::kRoleEnter, 'B');
    keys.bind(CAvoidState::kRoleLeave, 'B');
    CAvoidState avoid;
    RecordedActions actions;
    // One press is a down frame and an up frame, each followed by update.
    auto pressB = [&] {
        rig.keyDown('B');
        rig.frame();
        avoid.update(keys, actions);
        rig.keyUp('B');
        rig.frame();
        avoid.update(keys, actions);
    };
    pressB();
    EXPECT_TRUE(actions.log.empty());  // no image: the roles do nothing

    const std::string image = "boss", button = "2";
    // The button comes in as the string "2" and is read back as the number 2.
    avoid.applyTag(&image, &button, actions);
    EXPECT_EQ(avoid.getWindowButton(), 2);
    pressB();
    EXPECT_TRUE(avoid.isActive());
    pressB();
    EXPECT_FALSE(avoid.isActive());
    pressB();
    const std::string none;
    // An empty image while active leaves, which writes the log's last "leave".
    avoid.applyTag(&none, nullptr, actions);
    EXPECT_FALSE(avoid.isActive());
    EXPECT_EQ(actions.log, (std::vector<std::string>{"enter boss", "leave", "enter boss", "leave"}));
}

TEST(CRightClickSettings, AllowIsOnUnlessZeroAndFileReplacesTheScenario) {
    CRightClickSettings settings;
    const std::string zero = "0", one = "1", file = "menu.svt";
    // "0" turns right-click off. A null file keeps the default rclick.svt.
    applyRightClickTag(settings, &zero, nullptr);
    EXPECT_FALSE(settings.allowed);
    EXPECT_EQ(settings.file, "rclick.svt");
    // A call with no allow value turns right-click back on; only "0" keeps it off.
    applyRightClickTag(settings, nullptr, &file);
    EXPECT_TRUE(settings.allowed);
    EXPECT_EQ(settings.file, "menu.svt");
    applyRightClickTag(settings, &one, nullptr);
    EXPECT_TRUE(settings.allowed);
}

}  // namespace
}  // namespace selvane
