/*
 * Tests the unison save-exchange tag end to end. A headless game script runs the tag against an
 * ExchangeServer on loopback, over HTTP or HTTPS, and the server records each raw request.
 * ExchangeServer sorts requests into info, down and up, and answers from its stored copy and time
 * unless a test's override supplies the answer. formParts splits a recorded multipart upload so
 * each field can be checked. ExchangeGame wires save data and HTTP subsystems into a headless
 * game, runs frames until the exchange ends, and reads s.result, where the exchange writes its
 * error texts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "files/CharacterSet.h"
#include "net/CSelvaneHttp.h"
#include "net/LoopbackServer.h"
#include "net/TestCertificate.h"
#include "save/CSerializer.h"
#include "save/SaveContainer.h"
#include "save/game/CSaveData.h"
#include "save/game/SaveRecords.h"
#include "script/HeadlessGame.h"

namespace selvane {
namespace {

// The text s.result must hold after a download that fails, a transfer cut short or a server that
// falls silent.
constexpr const char* kCommunication = "サーバとの通信中に問題が発生しました";

// Builds a whole response with only a Content-Length header, so the client reads exactly
// body.size() bytes; for example answer("OK") gives "HTTP/1.1 200 X\r\nContent-Length:
// 2\r\n\r\nOK".
std::string answer(const std::string& body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// One part of a multipart/form-data body as the server reads it.
struct FormPart {
    // header holds the part's header lines without the blank line after them; data holds the bytes
    // from that blank line up to the CRLF before the next delimiter.
    std::string header, data;
};

// Finds the boundary from the first "boundary=" in the request and walks the body from delimiter
// to delimiter; with no boundary it returns an empty vector, and a body cut short yields only the
// parts complete before the cut.
std::vector<FormPart> formParts(const std::string& request) {
    std::vector<FormPart> parts;
    const std::size_t at = request.find("boundary=");
    if (at == std::string::npos) return parts;
    // The value runs from after the nine characters of "boundary=" to the end of that header line,
    // and gets "--" in front as it appears in the body: "boundary=abc\r\n" gives "--abc".
    const std::string boundary = "--" + request.substr(at + 9, request.find("\r\n", at) - at - 9);
    // The body begins after the first blank line, the end of the HTTP headers.
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    std::size_t pos = body.find(boundary);
    while (pos != std::string::npos) {
        const std::size_t start = pos + boundary.size();
        // "--" right after a delimiter marks the closing delimiter.
        if (body.compare(start, 2, "--") == 0) break;
        const std::size_t headerEnd = body.find("\r\n\r\n", start + 2);
        // Searching for CRLF plus boundary keeps the CRLF before the delimiter out of the part's
        // data, so an uploaded save compares byte for byte.
        const std::size_t next = body.find("\r\n" + boundary, headerEnd);
        if (headerEnd == std::string::npos || next == std::string::npos) break;
        parts.push_back({body.substr(start + 2, headerEnd - start - 2), body.substr(headerEnd + 4, next - headerEnd - 4)});
        // Skips the CRLF so pos points at the delimiter itself, as the start computation expects.
        pos = next + 2;
    }
    return parts;
}

// A save exchange server on loopback, as a game's makers would run one: it
// keeps one copy and its time, answers "info" with them, serves the copy
// for "down" and keeps what "up" sends. A test may replace any answer.
class ExchangeServer {
public:
    // Returns the answer for a request of this mode ("info", "down", "up"),
    // or nullopt for the server's own.
    using Override = std::function<std::optional<std::string>(const std::string& mode)>;

    // m_server is declared last, so it is built after the fields respond reads and destroyed
    // before them; a TLS context switches the scheme to https.
    explicit ExchangeServer(Override override = {}, SSL_CTX* tls = nullptr)
        : m_override(std::move(override)),
          m_scheme(tls ? "https" : "http"),
          m_server([this](const std::string& request) { return respond(request); }, tls) {}

    // Quoted, so it drops straight into a tag attribute.
    std::string url() const {
        return "\"" + m_scheme + "://127.0.0.1:" + std::to_string(m_server.port()) + "/sync.php\"";
    }
    std::vector<std::string> requests() { return m_server.requests(); }
    void store(std::string copy, long long time) {
        std::lock_guard lock(m_mutex);
        m_copy = std::move(copy);
        m_time = time;
    }
    // Read under the same mutex respond holds when an upload replaces the copy.
    std::string copy() {
        std::lock_guard lock(m_mutex);
        return m_copy;
    }

private:
    // The mode comes from the request line alone: any POST is "up", a GET containing "?mode=info&"
    // is "info", any other GET is "down". The override runs before the lock is taken, so an
    // override that sleeps never holds the mutex.
    std::string respond(const std::string& request) {
        const bool post = request.rfind("POST ", 0) == 0;
        const std::string mode = post ? "up" : request.find("?mode=info&") != std::string::npos ? "info" : "down";
        if (m_override)
            if (std::optional<std::string> replaced = m_override(mode)) return *replaced;
        std::lock_guard lock(m_mutex);
        // Before any upload the time is 0, so the answer is "OK,0".
        if (mode == "info") return answer("OK," + std::to_string(m_time));
        if (mode == "down") return answer(m_copy);
        const std::vector<FormPart> parts = formParts(request);
        // An upload must have seven parts in this order: mode, appname, id, pass, filename,
        // filetime, file; the sixth gives the time and the seventh the copy.
        if (parts.size() != 7) return answer("NG,bad upload");
        m_copy = parts[6].data;
        m_time = std::stoll(parts[5].data);
        return answer("OK");
    }

    Override m_override;
    std::mutex m_mutex;
    std::string m_copy;
    long long m_time = 0;
    std::string m_scheme;
    test::LoopbackServer m_server;
};

// Default options with only the inactivity limit set; most tests allow 3000 ms.
CHttpSocket::Options withInactivity(std::chrono::milliseconds limit) {
    CHttpSocket::Options options;
    options.inactivity = limit;
    return options;
}

// A headless game with save data in its own folder and the network tags.
struct ExchangeGame {
    // The game must exist before either subsystem attaches to its engine; the HTTP subsystem is
    // then handed the save data so the exchange can read and write save files in saveFolder.
    ExchangeGame(const std::map<std::string, std::string>& files, const std::filesystem::path& saveFolder,
                 int logLevel = 1, CHttpSocket::Options options = withInactivity(std::chrono::milliseconds(3000))) {
        CSaveData::Settings settings;
        settings.folder = saveFolder.string();
        settings.encoding = textEncoding();
        saveData = std::make_shared<CSaveData>(settings);
        http = std::make_shared<CSelvaneHttp>(options);
        CSelvane::Subsystems subsystems;
        subsystems.saveData = saveData;
        subsystems.http = http;
        game = std::make_unique<test::HeadlessGame>(files, logLevel, subsystems);
        saveData->attach(game->engine(), nullptr);
        http->attach(game->engine());
        http->setSaveData(saveData);
    }
    // Frames until no exchange is waited for (bounded), then a few more.
    void run() {
        // Two frames bring the script to the tag; then at most 4000 one-millisecond waits while
        // the game is in HTTP mode, five frames for the script after the tag, and a drain of the
        // save data before tests read the folder.
        game->run(2);
        for (int i = 0; i < 4000 && game->mode() == CSelvane::kHttp; ++i) {
            game->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        game->run(5);
        saveData->drain();
    }
    // Converts from the engine's encoding so results compare with the UTF-8 literals here.
    std::string result() { return engineToUtf8(game->var("s.result"), game->engine().encoding()); }

    std::shared_ptr<CSaveData> saveData;
    std::shared_ptr<CSelvaneHttp> http;
    std::unique_ptr<test::HeadlessGame> game;
};

std::string unisonTag(ExchangeServer& server, const std::string& file, const std::string& extra = "") {
    // appname and id contain spaces, which the request URL must carry as %20.
    return "[unison server=" + server.url() + " appname=\"My Game\" id=\"aya k\" pass=hunter2 file=" + file + extra + "]";
}

// The first game saves and then exchanges; the server's time is 0, so the local save is newer and
// is uploaded. The second game has no save, so the server's copy is newer and comes down.
TEST(Unison, UploadsANewerLocalSaveAndDownloadsItIntoAnotherGame) {
    const std::filesystem::path folder = std::filesystem::current_path();
    ExchangeServer server;
    test::TempDir savesA, savesB;
    const std::string play = "[var name=a data=120][save file=sub/slot.dat]" + unisonTag(server, "sub/slot.dat") +
                             "[var name=resumed data=1][stop]";
    {
        ExchangeGame game({{"main.svt", "[var name=s.result data=before][jump file=play.svt]"}, {"play.svt", play}},
                          savesA.path());
        game.run();
        EXPECT_EQ(game.result(), "before") << game.game->log();
    }
    const std::string local = savesA.read("sub/slot.dat");
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(server.copy(), local);

    auto requests = server.requests();
    // Exactly info then upload; no download, because the local save is newer.
    ASSERT_EQ(requests.size(), 2u);
    // The query carries only the base name slot.dat, though the tag names sub/slot.dat.
    EXPECT_EQ(requests[0].rfind("GET /sync.php?mode=info&appname=My%20Game&id=aya%20k&pass=hunter2&filename=slot.dat HTTP/1.1\r\n", 0), 0u)
        << requests[0];
    EXPECT_EQ(requests[1].rfind("POST /sync.php HTTP/1.1\r\n", 0), 0u);
    const std::vector<FormPart> parts = formParts(requests[1]);
    ASSERT_EQ(parts.size(), 7u) << requests[1];
    const char* names[] = {"mode", "appname", "id", "pass", "filename", "filetime"};
    // Five values; the sixth field, filetime, is checked against the file itself below.
    const std::string values[] = {"up", "My Game", "aya k", "hunter2", "slot.dat"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(parts[i].header, "Content-Disposition: form-data; name=\"" + std::string(names[i]) + "\"");
        if (i < 5) {
            EXPECT_EQ(parts[i].data, values[i]);
        }
    }
    struct stat status {};
    ASSERT_EQ(::stat((savesA.path() / "sub/slot.dat").c_str(), &status), 0);
    // filetime is the local file's modification time in whole seconds, written in decimal.
    EXPECT_EQ(parts[5].data, std::to_string(status.st_mtime));
    // Unlike the filename field, the file part's filename keeps the subfolder.
    EXPECT_EQ(parts[6].header,
              "Content-Disposition: form-data; name=\"file\"; filename=\"sub/slot.dat\"\r\n"
              "Content-Type: application/octet-stream");

    // A second player's game has no save: the server's copy is newer, comes
    // down into the missing folder and loads.
    ExchangeGame other({{"main.svt", unisonTag(server, "sub/slot.dat") + "[load file=sub/slot.dat][var name=a data=lost][stop]"},
                        {"play.svt", play}},
                       savesB.path());
    other.run();
    EXPECT_EQ(savesB.read("sub/slot.dat"), local);
    // a stays 120 and resumed becomes 1 because the load resumes play.svt just after its save tag,
    // so the [var name=a data=lost] in main.svt never runs. The resumed script meets the unison
    // tag again, which is why more than four requests are allowed.
    EXPECT_EQ(other.game->var("a"), "120") << other.game->log();
    EXPECT_EQ(other.game->var("resumed"), "1");
    requests = server.requests();
    ASSERT_GE(requests.size(), 4u);
    // requests[2] is the second game's info; requests[3] is its download.
    EXPECT_NE(requests[3].find("?mode=down&appname=My%20Game&id=aya%20k&pass=hunter2&filename=slot.dat "), std::string::npos);
    // The exchange never moves the process out of its folder.
    EXPECT_EQ(std::filesystem::current_path(), folder);
}

// A save the download must not replace, and the copies that must not.
std::string hostileGameSave() {
    // Encodes a well-formed game save whose caret points at a file two folders above the game's,
    // so decoding alone does not reject it.
    GameRecord record;
    record.runner.caret.file = "../../outside.svt";
    CSerializer out(1024);
    writeGameRecord(out, record);
    const std::vector<std::uint8_t> bytes = encodeSaveFile(SaveKind::Game, out.finish());
    return std::string(bytes.begin(), bytes.end());
}

// Each case's info claims a time of 4000000000, later than any local file time, so every case
// attempts a download. In every case the old save must stay, s.result must be the communication
// text, the script must go on, and no extra file may remain.
TEST(Unison, ADownloadThatFailsOrIsNotASoundSaveLeavesTheLocalSaveAsItWas) {
    test::TempDir source;
    std::string good;
    {
        // A genuine save for the cases to serve whole, cut or damaged.
        ExchangeGame maker({{"main.svt", "[var name=a data=new][save file=slot.dat][stop]"}}, source.path());
        maker.run();
        good = source.read("slot.dat");
    }
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::string down;
    };
    const Case cases[] = {
        {"not found", answer(good, 404)},
        {"server error", answer(good, 500)},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good.size()) + "\r\n\r\n" +
                          good.substr(0, good.size() / 2)},
        {"damaged", answer(good.substr(0, good.size() - 7))},
        {"not a save", answer("<html>maintenance</html>")},
        {"hostile record", answer(hostileGameSave())},
        {"closed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExchangeServer server([&c](const std::string& mode) -> std::optional<std::string> {
            if (mode == "info") return answer("OK,4000000000");
            if (mode == "down") return c.down;
            return std::nullopt;
        });
        test::TempDir saves;
        saves.write("slot.dat", "OLD LOCAL SAVE");
        ExchangeGame game({{"main.svt", unisonTag(server, "slot.dat") + "[var name=after data=1][stop]"}}, saves.path());
        game.run();
        EXPECT_EQ(saves.read("slot.dat"), "OLD LOCAL SAVE");
        EXPECT_EQ(game.result(), kCommunication);
        EXPECT_EQ(game.game->var("after"), "1");
        // Counting entries catches a partial download left next to the save.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saves.path()), {}), 1) << "a temporary file was left";
    }
}

// An info answer of "NG,<text>" or an upload answer of "NG,<text>" puts that text in s.result; an
// answer missing the comma part, or any other shape, gives a fixed text per phase. requests is 1
// when the info answer decides and 2 when an upload follows.
TEST(Unison, AnswersDecideTheResultAsTheServerSaysOrAsAFixedText) {
    struct Case {
        const char* info;
        const char* upload;  // null: the server's own
        bool localFile;
        const char* result;  // s.result afterwards ("before": untouched)
        std::size_t requests;
    };
    const Case cases[] = {
        {"OK,0", nullptr, false, "before", 1},  // no local file: both times are 0
        {"NG,このIDは登録されていません", nullptr, true, "このIDは登録されていません", 1},
        {"NG", nullptr, true, "情報取得中にサーバが不正な応答を返しました", 1},
        {"OK", nullptr, true, "情報取得中にサーバが不正な応答を返しました", 1},
        {"<html>", nullptr, true, "情報取得中にサーバが不正な応答を返しました", 1},
        {"OK,0", "OK", true, "before", 2},
        {"OK,0", "NG,容量がいっぱいです", true, "容量がいっぱいです", 2},
        {"OK,0", "DONE", true, "アップロード中にサーバが不正な応答を返しました", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.info) + " / " + (c.upload ? c.upload : "-"));
        ExchangeServer server([&c](const std::string& mode) -> std::optional<std::string> {
            if (mode == "info") return answer(c.info);
            if (mode == "up" && c.upload) return answer(c.upload);
            return std::nullopt;
        });
        test::TempDir saves;
        if (c.localFile) saves.write("slot.dat", "LOCAL");
        ExchangeGame game({{"main.svt", "[var name=s.result data=before]" + unisonTag(server, "slot.dat") + "[stop]"}},
                          saves.path());
        game.run();
        EXPECT_EQ(game.result(), c.result);
        EXPECT_EQ(server.requests().size(), c.requests);
        // Any error text must also reach the log.
        if (std::string(c.result) != "before") {
            EXPECT_NE(game.game->log().find(c.result), std::string::npos);
        }
    }
}

// A name that climbs out of the folder, an absolute path and an empty quoted name are each refused
// with the same fixed text. One server serves all three, so its empty request list proves none of
// them sent anything.
TEST(Unison, FileNamesOutsideTheSaveFolderAreRefusedBeforeAnythingIsSent) {
    ExchangeServer server;
    for (const char* file : {"../escape.dat", "/etc/passwd", "\"\""}) {
        SCOPED_TRACE(file);
        test::TempDir saves;
        ExchangeGame game({{"main.svt", unisonTag(server, file) + "[stop]"}}, saves.path());
        game.run();
        EXPECT_EQ(game.result(), "指定されたファイルが開けません");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(Unison, HttpsGoesThroughVerifiedTlsAndAnUnreachableServerIsAConnectionFailure) {
    test::TempDir certificates;
    const std::string rightPem = (certificates.path() / "right.pem").string();
    const std::string otherPem = (certificates.path() / "other.pem").string();
    // right names the loopback address; other names only a different host, so verification against
    // it must fail.
    test::TestCertificate right("IP:127.0.0.1", rightPem), other("DNS:example.org", otherPem);
    // Only right.pem is trusted.
    CHttpSocket::Options trusting = withInactivity(std::chrono::milliseconds(3000));
    trusting.trustFile = rightPem;
    {
        ExchangeServer server({}, right.serverContext());
        test::TempDir saves;
        saves.write("slot.dat", "LOCAL");
        ExchangeGame game({{"main.svt", "[var name=s.result data=before]" + unisonTag(server, "slot.dat") + "[stop]"}},
                          saves.path(), 1, trusting);
        game.run();
        EXPECT_EQ(game.result(), "before") << game.game->log();
        EXPECT_EQ(server.copy(), "LOCAL");
    }
    struct Case {
        const char* what;
        SSL_CTX* tls;
    };
    // A certificate for the wrong host and a port with no listener must both give the
    // connection-failure text.
    for (const Case& c : {Case{"a certificate for another host", other.serverContext()}, Case{"no server", nullptr}}) {
        SCOPED_TRACE(c.what);
        std::optional<ExchangeServer> server;
        // Port 1 on loopback, where no server is started.
        std::string tag = "[unison server=\"http://127.0.0.1:1/sync.php\" appname=a id=b pass=c file=slot.dat]";
        if (c.tls) {
            server.emplace(ExchangeServer::Override{}, c.tls);
            tag = unisonTag(*server, "slot.dat");
        }
        test::TempDir saves;
        saves.write("slot.dat", "LOCAL");
        ExchangeGame game({{"main.svt", tag + "[stop]"}}, saves.path(), 1, trusting);
        game.run();
        EXPECT_EQ(game.result(), "サーバへの接続に失敗しました");
        if (server) {
            // The handshake failed, so nothing may reach the server, not even in the clear.
            EXPECT_TRUE(server->requests().empty()) << "sent in the clear after the handshake failed";
        }
    }
}

// The info answer comes after 1500 ms while the inactivity limit is 100 ms, so the client gives up
// first; the script still continues and the local save is untouched.
TEST(Unison, AServerThatFallsSilentEndsTheExchangeWithTheCommunicationError) {
    // The answer would come, and make the exchange succeed, long after the
    // inactivity limit.
    ExchangeServer server([](const std::string& mode) -> std::optional<std::string> {
        if (mode != "info") return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return answer("OK,0");
    });
    test::TempDir saves;
    saves.write("slot.dat", "LOCAL");
    ExchangeGame game({{"main.svt", unisonTag(server, "slot.dat") + "[var name=after data=1][stop]"}}, saves.path(), 1,
                      withInactivity(std::chrono::milliseconds(100)));
    game.run();
    EXPECT_EQ(game.result(), kCommunication);
    EXPECT_EQ(game.game->var("after"), "1");
    EXPECT_EQ(saves.read("slot.dat"), "LOCAL");
}

// The info answer is held back 300 ms, so two frames later the game is still in HTTP mode. Setting
// s.http.cancel ends the wait: the script goes on, s.result is untouched, and the download that
// "OK,4000000000" would have caused never happens.
TEST(Unison, CancellingDropsTheExchangeWithoutAResult) {
    ExchangeServer server([](const std::string& mode) -> std::optional<std::string> {
        if (mode != "info") return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return answer("OK,4000000000");
    });
    test::TempDir saves;
    saves.write("slot.dat", "LOCAL");
    ExchangeGame game({{"main.svt", "[var name=s.result data=before]" + unisonTag(server, "slot.dat") +
                                        "[var name=after data=1][stop]"}},
                      saves.path());
    game.game->run(2);
    ASSERT_EQ(game.game->mode(), CSelvane::kHttp);
    game.game->engine().variables().setInt("s.http.cancel", 1);
    game.game->run(3);
    EXPECT_EQ(game.game->var("after"), "1");
    EXPECT_FALSE(game.http->isRunning());
    EXPECT_EQ(game.result(), "before");
    EXPECT_EQ(saves.read("slot.dat"), "LOCAL");
}

// At log level 3 tags are echoed. The password comes through $p, and the server still receives it
// in plain text. From the unison tag onward, the log must show only asterisks: in the tag echo, in
// both request URLs, and in the error from the "not a save" download.
TEST(Unison, ThePasswordIsMaskedInTheTagEchoErrorTextsAndRequestUrls) {
    ExchangeServer server([](const std::string& mode) -> std::optional<std::string> {
        if (mode == "info") return answer("OK,4000000000");
        if (mode == "down") return answer("not a save");
        return std::nullopt;
    });
    test::TempDir saves;
    ExchangeGame game({{"main.svt", "[var name=p data=hunter2][unison server=" + server.url() +
                                        " appname=demo id=aya pass=$p file=slot.dat][stop]"}},
                      saves.path(), 3);
    game.run();
    const std::string log = game.game->log();
    EXPECT_EQ(game.result(), kCommunication) << log;
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_NE(server.requests()[1].find("pass=hunter2"), std::string::npos);
    // The echo of var may show its own data; from the unison tag on, nothing.
    const std::string fromUnison = log.substr(log.find("[unison"));
    EXPECT_EQ(fromUnison.find("hunter2"), std::string::npos) << fromUnison;
    EXPECT_NE(fromUnison.find("pass=\"********\""), std::string::npos) << fromUnison;
    EXPECT_NE(fromUnison.find("mode=info&appname=demo&id=aya&pass=********&filename=slot.dat"), std::string::npos);
    EXPECT_NE(fromUnison.find("mode=down&appname=demo&id=aya&pass=********&filename=slot.dat"), std::string::npos);
}

}  // namespace
}  // namespace selvane
