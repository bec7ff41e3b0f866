/*
 * Checks how CKeyConfig turns the state held by CSelvaneInput into role queries, and how
 * applyKeyConfigTag rewrites the binding of one role. Each test builds an InputRig, presses or
 * releases codes on its device state, and advances frames so the input layer sees the change
 * before a role is queried. applyKeyConfigTag signals failure by returning true and filling the
 * error string, so false means the tag was applied.
 */
#include <gtest/gtest.h>

#include "input/CKeyConfig.h"
#include "InputFixture.h"

namespace selvane {
namespace {

using test::InputRig;

TEST(CKeyConfig, OneWheelNotchDownAdvancesOnce) {
    InputRig rig;
    CKeyConfig config(rig.input);
    rig.frame();
    rig.input.setWheel(false);
    // The notch fires the role on the first query. Asking again in the same frame gives false, and
    // code 137 shows no down edge, so the trigger does not rest on that code's edge.
    EXPECT_TRUE(config.isRoleTriggered(CKeyConfig::kRoleAdvance));
    EXPECT_FALSE(rig.input.isDownEdge(137));
    EXPECT_FALSE(config.isRoleTriggered(CKeyConfig::kRoleAdvance));
}

TEST(CKeyConfig, AltEnterNeverAdvancesButEnterAloneDoes) {
    InputRig rig;
    CKeyConfig config(rig.input);
    rig.keyDown(18);
    rig.frame();
    rig.keyDown(13);
    rig.frame();
    EXPECT_TRUE(config.isRoleDecided(CKeyConfig::kRoleAdvance));  // the raw query sees Enter
    // Enter pressed while Alt (18) is already held does not trigger the advance role.
    EXPECT_FALSE(config.isRoleTriggered(CKeyConfig::kRoleAdvance));
    rig.keyUp(13);
    rig.keyUp(18);
    rig.frame();
    // Only after both keys are released and a frame has passed does a fresh Enter alone trigger
    // it.
    rig.keyDown(13);
    rig.frame();
    EXPECT_TRUE(config.isRoleTriggered(CKeyConfig::kRoleAdvance));
}

TEST(CKeyConfig, ControlSkipFollowsTheHeldKey) {
    InputRig rig;
    CKeyConfig config(rig.input);
    rig.keyDown(17);
    for (int i = 0; i < 3; ++i) {
        rig.frame();
        EXPECT_TRUE(config.isRoleDown(CKeyConfig::kRoleControlSkip));
    }
    rig.keyUp(17);
    rig.frame();
    EXPECT_FALSE(config.isRoleDown(CKeyConfig::kRoleControlSkip));
}

TEST(CKeyConfig, DefaultBindingsMatchTheEngineTable) {
    InputRig rig;
    CKeyConfig config(rig.input);
    // Role 0 holds codes 1 and 13 plus the wheel-down map. Role 11 has only wheel-up, and role 15
    // starts with no binding among the 17 roles.
    EXPECT_EQ(config.bindings().at(0), (std::set<int>{1, 13}));
    EXPECT_TRUE(config.isBoundToWheelDown(0));
    EXPECT_FALSE(config.isBoundToWheelUp(0));
    EXPECT_EQ(config.bindings().at(3), (std::set<int>{32, 154}));
    EXPECT_TRUE(config.isBoundToWheelUp(11));
    EXPECT_FALSE(config.isBoundToWheelDown(11));
    EXPECT_EQ(config.bindings().at(13).size(), 17u);
    EXPECT_TRUE(config.bindings().at(15).empty());
    EXPECT_EQ(config.bindings().size(), 17u);
}

TEST(KeyConfigTag, EmptyKeysLeaveTheRoleWithoutAnyBinding) {
    InputRig rig;
    CKeyConfig config(rig.input);
    const std::string role = "3", keys = "";
    std::string error;
    // An empty key list is not an error. It clears role 3, so holding its default code 32 no
    // longer fires it.
    EXPECT_FALSE(applyKeyConfigTag(config, &role, &keys, error));
    rig.keyDown(32);
    rig.frame();
    EXPECT_FALSE(config.isRoleTriggered(3));
    EXPECT_TRUE(config.bindings().at(3).empty());
}

TEST(KeyConfigTag, KeysReplaceTheRoleIncludingItsWheelBindings) {
    InputRig rig;
    CKeyConfig config(rig.input);
    const std::string role = "0", keys = "32, 136,,999,-1,256";
    std::string error;
    // Spaces are trimmed and the empty entry is skipped. 136 does not land in the set but turns on
    // the wheel-up map, while the default wheel-down map is dropped.
    EXPECT_FALSE(applyKeyConfigTag(config, &role, &keys, error));
    // Every code is bound, even one no device reports today: the binding is
    // saved with the game and such a code simply never fires.
    EXPECT_EQ(config.bindings().at(0), (std::set<int>{-1, 32, 256, 999}));
    EXPECT_TRUE(config.isBoundToWheelUp(0));
    EXPECT_FALSE(config.isBoundToWheelDown(0));
    rig.frame();
    // With nothing held after the replacement, role 0 does not trigger.
    EXPECT_FALSE(config.isRoleTriggered(0));
}

TEST(KeyConfigTag, AMissingRoleIsAScriptError) {
    InputRig rig;
    CKeyConfig config(rig.input);
    const std::string keys = "1";
    std::string error;
    // Without a role the tag fails with this exact message, and role 0 keeps its defaults.
    EXPECT_TRUE(applyKeyConfigTag(config, nullptr, &keys, error));
    EXPECT_EQ(error, "roleパラメータが必要です。");
    EXPECT_EQ(config.bindings().at(0), (std::set<int>{1, 13}));
}

}  // namespace
}  // namespace selvane
