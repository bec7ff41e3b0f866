/*
 * Exercises the built selvane-save tool on real save files. The fixture gives a CSaveData a
 * temporary folder and the game's text encoding, attaches it to a headless game running a two-wait
 * script, saves into slot.dat and drains before any test starts. The dump test parses the tool's
 * JSON for the slot file and for saveg.dat, which the same save produced without the test naming
 * it. The check test rewrites main.svt between runs to see whether a saved position is reported as
 * found, moved or lost.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "../script/HeadlessGame.h"
#include "save/game/CSaveData.h"
#include "support/RunTool.h"

namespace selvane::test {
namespace {

namespace fs = std::filesystem;

using Result = test::ToolResult;

Result run(const std::string& arguments) { return test::runTool("selvane-save", arguments); }

class SaveTool : public testing::Test {
protected:
    void SetUp() override {
        // Skips rather than fails when the tool binary was not built.
        if (!fs::exists(test::toolPath("selvane-save"))) GTEST_SKIP() << "selvane-save is not built";
        // A game stopped at its second click wait, saved there.
        auto data = std::make_shared<CSaveData>([this] {
            CSaveData::Settings settings;
            settings.folder = m_saves.str();
            settings.encoding = textEncoding();
            return settings;
        }());
        CSelvane::Subsystems subsystems;
        subsystems.saveData = data;
        m_game = std::make_unique<HeadlessGame>(
            std::map<std::string, std::string>{{"main.svt", "[var name=a data=1]\n@\n[var name=b data=2]\n@\n[exit]\n"}}, 1,
            subsystems);
        data->attach(m_game->engine(), nullptr);
        m_game->run(3);
        data->save(false, true, "slot.dat");
        // Drained before any tool run, because each run reads the save folder from disk.
        data->drain();
    }
    // Each path is quoted so that a temporary folder with spaces still reaches the tool as one
    // argument.
    Result check() { return run("check --game='" + m_game->dir().str() + "' --save-dir='" + m_saves.str() + "'"); }

    TempDir m_saves;
    std::unique_ptr<HeadlessGame> m_game;
};

TEST_F(SaveTool, DumpPrintsEveryKindAsJson) {
    const Result game = run("dump '" + m_saves.str() + "/slot.dat'");
    ASSERT_EQ(game.status, 0);
    const auto json = nlohmann::json::parse(game.output);
    EXPECT_EQ(json["kind"], "S");
    EXPECT_EQ(json["version"], 1002);
    EXPECT_EQ(json["record"]["caret"]["file"], "main.svt");
    EXPECT_EQ(json["record"]["caret"]["block"]["name"], "var");
    EXPECT_EQ(json["record"]["variables"]["a"], "1");
    const auto global = nlohmann::json::parse(run("dump '" + m_saves.str() + "/saveg.dat'").output);
    EXPECT_EQ(global["kind"], "G");
    EXPECT_EQ(global["record"]["alreadyRead"]["main.svt"], nlohmann::json::array({0, 1}));
    // A six-byte file that is not a whole save makes dump exit with status 1.
    m_saves.write("bad.dat", "BOWS\x01\x02");
    EXPECT_EQ(run("dump '" + m_saves.str() + "/bad.dat'").status, 1);
}

TEST_F(SaveTool, CheckReportsWhetherEachSaveStillFindsItsPosition) {
    Result result = check();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("slot.dat: loads, resumes at main.svt:2\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("saveg.dat: loads"), std::string::npos) << result.output;

    m_game->dir().write("main.svt", "[var name=new data=0]\n[var name=a data=1]\n@\n[var name=b data=2]\n@\n[exit]\n");
    result = check();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("main.svt:2 (moved to 3)"), std::string::npos) << result.output;

    // Dropping the second wait loses slot.dat's position, and broken.dat cannot load; the check
    // run as a whole exits 1.
    m_game->dir().write("main.svt", "[var name=a data=1]\n@\n[exit]\n");
    m_saves.write("broken.dat", "BOWS\xEB\x03\x00\x00");
    result = check();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("slot.dat: loads, resumes at main.svt:2 (position lost)"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("broken.dat: does not load"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace selvane::test
