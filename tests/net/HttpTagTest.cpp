/*
 * Runs scenario scripts in a headless game to test the httpget and httppost tags against a
 * loopback server. Each test writes its scenario as main.svt, hands a CSelvaneHttp to the game and
 * attaches it to the engine. It then runs frames while the game is in its HTTP mode and afterwards
 * reads script variables and the log. The tags store the status and body in the variables their
 * varname_ parameters name, and can jump to a label once the request ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/CSelvaneHttp.h"
#include "net/LoopbackServer.h"
#include "script/HeadlessGame.h"

namespace selvane {
namespace {

// A game whose scenario is the given text, with the HTTP tags served.
struct HttpGame {
    // The shared CSelvaneHttp goes to the game through Subsystems, and attach comes after the game
    // is built because it needs the game's engine.
    explicit HttpGame(const std::string& scenario, std::map<std::string, std::string> files = {}) {
        files["main.svt"] = scenario;
        CSelvane::Subsystems subsystems;
        subsystems.http = http;
        game = std::make_unique<test::HeadlessGame>(files, 1, subsystems);
        http->attach(game->engine());
    }
    // Frames until the scenario passes its request (bounded).
    void runUntilIdle() {
        // The first run starts the scenario. Frames then repeat with a 1 ms sleep while the mode
        // stays kHttp, at most 3000 times, and the last run lets the script carry on past the tag.
        game->run(1);
        for (int i = 0; i < 3000 && game->mode() == CSelvane::kHttp; ++i) {
            game->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        game->run(5);
    }
    // Created with the object, so it already exists when the constructor body passes it to
    // Subsystems.
    std::shared_ptr<CSelvaneHttp> http = std::make_shared<CSelvaneHttp>();
    std::unique_ptr<test::HeadlessGame> game;
};

std::string url(const test::LoopbackServer& server, const std::string& path) {
    // The URL is wrapped in double quotes so it can stand as a tag attribute value.
    return "\"http://127.0.0.1:" + std::to_string(server.port()) + path + "\"";
}

TEST(HttpTags, GetStoresCodeAndBodyThenRunsTheHandlerBlock) {
    test::LoopbackServer server([](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew"); });
    // Jumping to *done skips the line that sets after to wrong, so after reads handler only if the
    // label was taken.
    HttpGame game("[httpget url=" + url(server, "/v") + " varname_code=code varname_data=body label=done]\n"
                  "[var name=after data=wrong][stop]\n*done\n[var name=after data=handler][stop]\n");
    game.runUntilIdle();
    EXPECT_EQ(game.game->var("code"), "200");
    EXPECT_EQ(game.game->var("body"), "new");
    EXPECT_EQ(game.game->var("after"), "handler") << game.game->log();
}

TEST(HttpTags, PostSendsFormFieldsUrlEncodedOrAsMultipartWithAFile) {
    test::LoopbackServer server([](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); });
    {
        // With plain values the fields go url-encoded in key order. With file1 the body becomes
        // multipart, and the file is read from the game's own files.
        HttpGame game("[httppost url=" + url(server, "/score") + " key0=name value0=aya key1=score value1=120 varname_code=c][stop]\n");
        game.runUntilIdle();
        EXPECT_EQ(game.game->var("c"), "200");
    }
    {
        HttpGame game("[httppost url=" + url(server, "/up") + " key0=name value0=aya key1=save file1=data/slot.dat varname_code=c][stop]\n",
                      {{"data/slot.dat", "SAVEBYTES"}});
        game.runUntilIdle();
        EXPECT_EQ(game.game->var("c"), "200");
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\n\r\nname=aya&score=120"), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    EXPECT_NE(requests[1].find("name=\"save\"; filename=\"slot.dat\"\r\n\r\nSAVEBYTES\r\n"), std::string::npos) << requests[1];
}

TEST(HttpTags, FailuresReportTheirTextAndAMissingFieldIsAScriptError) {
    // The request is expected to fail, storing -1 and a message text. key0 without a matching
    // value0 or file0 also writes a script error to the log.
    HttpGame game("[httppost url=\"http://127.0.0.1:1/\" key0=a varname_code=c varname_data=d][stop]\n");
    game.runUntilIdle();
    EXPECT_EQ(game.game->var("c"), "-1");
    EXPECT_EQ(game.game->var("d").rfind("ドメインが見つからないか、不正なURLです (", 0), 0u) << game.game->var("d");
    EXPECT_NE(game.game->log().find("key0パラメータに対応する value0パラメータまたは file0パラメータがありません。"), std::string::npos)
        << game.game->log();
}

TEST(HttpTags, CancellingResumesTheScriptWithoutTouchingTheResults) {
    test::LoopbackServer silent([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return std::string();
    });
    HttpGame game("[var name=c data=untouched][httpget url=" + url(silent, "/") +
                  " varname_code=c][var name=after data=resumed][stop]\n");
    // The server stalls 300 ms, so the game is still in kHttp after these runs. Setting
    // s.http.cancel to 1 then ends the wait, the script resumes past the tag, and c keeps its
    // earlier value because no result is stored.
    game.game->run(2);
    EXPECT_EQ(game.game->mode(), CSelvane::kHttp);
    game.game->engine().variables().setInt("s.http.cancel", 1);
    game.game->run(3);
    EXPECT_EQ(game.game->var("c"), "untouched");
    EXPECT_EQ(game.game->var("after"), "resumed");
    EXPECT_FALSE(game.http->isRunning());
}

}  // namespace
}  // namespace selvane
