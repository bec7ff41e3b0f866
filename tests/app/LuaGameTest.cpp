// A game whose logic lives in Lua, run the way the program runs it: the
// window builds the Lua host, scenario code blocks define functions, a module
// is required from the game folder, and calllua reaches the engine object.
#include <gtest/gtest.h>

#include "app/InProcessRun.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

TEST(LuaGame, ScenarioLuaRequiresGameModulesAndSetsVariablesThroughTheEngine) {
    test::TempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
    dir.write("game/helper.lua", "return {suffix = '!'}\n");
    dir.write("game/main.svt",
              "[lua]\n"
              "local helper = require('helper')\n"
              "function setv(e, a) e:tag({'var', name = 'fromlua', data = a.x .. helper.suffix}) end\n"
              "[/lua]\n"
              "[calllua function=setv x=ok]\n"
              "[stop]\n");
    RuntimeOptions options;
    options.gamePath = dir.str() + "/game";
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = 5;
    options.dumpVarsPath = dir.str() + "/vars.json";
    ASSERT_EQ(test::runInProcess(options), 0);
    EXPECT_NE(test::readFile(options.dumpVarsPath).find("\"fromlua\": \"ok!\""), std::string::npos);
}

}  // namespace
}  // namespace selvane
