/*
 * Tests the debug HTTP service in layers: the request parser fed text in pieces, the routes of
 * CDebugServer answered directly through answer() against FakeHost, the Host, Origin and token
 * checks, the memory report text, a real connection over the loopback interface, and the
 * shared-memory log channel to another process. FakeHost serves variables and files from maps and
 * records every file name it is asked for, so the path tests can show which names reached it.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "net/CDebugServer.h"
#include "net/CHttpRequestParser.h"
#include "net/CProcessCommunication.h"

namespace selvane {
namespace {

using Request = CHttpRequestParser::Request;

std::vector<Request> parse(const std::vector<std::string>& pieces, bool* ok = nullptr) {
    std::vector<Request> requests;
    // The callback collects each request as the parser completes it.
    CHttpRequestParser parser([&](const Request& request) { requests.push_back(request); });
    bool good = true;
    // feed comes first in the expression, so every piece is fed even after one has failed; ok ends
    // false if any piece failed.
    for (const std::string& piece : pieces) good = parser.feed(piece) && good;
    if (ok) *ok = good;
    return requests;
}

TEST(DebugRequestParser, PipelinedRequestsAndBodiesInPieces) {
    // Two requests in one piece are both delivered, and header names are looked up in lower case.
    const auto pipelined = parse({"GET /var HTTP/1.1\r\nHost: a\r\n\r\nGET /trace HTTP/1.1\r\n\r\n"});
    ASSERT_EQ(pipelined.size(), 2u);
    EXPECT_EQ(pipelined[0].path, "/var");
    EXPECT_EQ(*pipelined[0].header("host"), "a");
    EXPECT_EQ(pipelined[1].path, "/trace");

    // Content-Length 11 is exactly print("hi"), which arrives split over two pieces; the
    // continuation line ' b' folds into X-Long, giving ab.
    const auto post = parse({"POST /lua/main HTTP/1.1\r\nContent-Length: 11\r\nX-Long: a\r\n", " b\r\n\r\nprint", "(\"hi\")"});
    ASSERT_EQ(post.size(), 1u);
    EXPECT_TRUE(post[0].post);
    EXPECT_EQ(post[0].body, "print(\"hi\")");
    EXPECT_EQ(*post[0].header("x-long"), "ab");
}

TEST(DebugRequestParser, RequestsThatBreakTheRulesGetNoAnswer) {
    using namespace std::string_literals;
    // PUT, bare line feeds instead of CRLF, a POST body with no Content-Length, a length too large
    // or negative, a NUL in the path and a continuation line with no header before it each make
    // feed fail with no request delivered.
    const std::string broken[] = {
        "PUT / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\n\r\n",
        "POST /lua HTTP/1.1\r\n\r\nbody",
        "POST /lua HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
        "POST /lua HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "GET /\0 HTTP/1.1\r\n\r\n"s,
        "GET / HTTP/1.1\r\n continuation-first\r\n\r\n",
    };
    for (const std::string& text : broken) {
        bool ok = true;
        EXPECT_TRUE(parse({text}, &ok).empty()) << text;
        EXPECT_FALSE(ok) << text;
    }
    bool ok = true;
    // An overlong path and 200 header lines are refused the same way.
    EXPECT_TRUE(parse({"GET /" + std::string(10000, 'a') + " HTTP/1.1\r\n\r\n"}, &ok).empty());
    EXPECT_FALSE(ok);
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 200; ++i) manyHeaders += "X: y\r\n";
    EXPECT_TRUE(parse({manyHeaders + "\r\n"}, &ok).empty());
    EXPECT_FALSE(ok);
}

class FakeHost : public IDebugServerHost {
public:
    std::map<std::string, std::string> variables() override { return vars; }
    bool variable(const std::string& name, std::string& value) override {
        const auto found = vars.find(name);
        if (found == vars.end()) return false;
        value = found->second;
        return true;
    }
    std::vector<std::pair<std::string, int>> trace() override { return {{"main.svt", 12}, {"macro.svt", 3}}; }
    std::string runLua(const std::string& chunk, const std::string& function) override { return "ran " + chunk + " then " + function; }
    // Every name asked for is recorded, found or not, so the route test can check what reached the
    // host.
    bool readFile(const std::string& name, std::string& bytes) override {
        read.push_back(name);
        const auto found = files.find(name);
        if (found == files.end()) return false;
        bytes = found->second;
        return true;
    }
    std::map<std::string, std::string> vars;
    std::map<std::string, std::string> files;
    std::vector<std::string> read;
};

// Everything after the first blank line, that is the body.
std::string bodyOf(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }
// Skips the 9 characters of 'HTTP/1.1 ' and keeps the rest of the status line; the tests expect
// just the code there.
std::string statusOf(const std::string& response) { return response.substr(9, response.find("\r\n") - 9); }

Request get(const std::string& path, std::map<std::string, std::string> headers = {}) {
    Request request;
    request.path = path;
    request.headers = std::move(headers);
    return request;
}

TEST(DebugServerRoutes, VariablesTraceLuaAndFiles) {
    FakeHost host;
    CDebugServer server(4000, "", host);
    // An empty map still gives braces on separate lines; with entries, each is tab-indented and
    // backslash and newline are escaped.
    EXPECT_EQ(bodyOf(server.answer(get("/var"))), "{\n}\n");
    host.vars = {{"name", "Aya"}, {"s.text", "a\\b\nc"}};
    EXPECT_EQ(bodyOf(server.answer(get("/var"))), "{\n\t\"name\": \"Aya\",\n\t\"s.text\": \"a\\\\b\\nc\"\n}\n");
    EXPECT_EQ(bodyOf(server.answer(get("/var/name"))), "Aya");
    EXPECT_EQ(bodyOf(server.answer(get("/var/missing"))), "undefined");
    // Each trace frame becomes file(line): on its own line.
    EXPECT_EQ(bodyOf(server.answer(get("/trace"))), "main.svt(12): \nmacro.svt(3): \n");
    Request lua = get("/lua/onDebug");
    lua.post = true;
    lua.body = "x=1";
    // POST /lua/<name> runs the body as a chunk and then the named function, and the host's answer
    // becomes the body.
    EXPECT_EQ(bodyOf(server.answer(lua)), "ran x=1 then onDebug");

    host.files = {{"index.html", "<html>"}, {"doc/index.html", "doc"}, {"pics/A.PNG", "png"}, {"notes.txt", "txt"},
                  {"my file.css", "css"}};
    // / and /doc/ fall back to index.html, upper-case .PNG still maps to image/png, .txt is served
    // as text/html, and both %20 and + decode to a space. Paths climbing with .., encoded dots,
    // backslashes or an encoded NUL get 404.
    const std::tuple<const char*, const char*, const char*, const char*> files[] = {
        {"/", "200", "<html>", "text/html"},
        {"/doc/", "200", "doc", "text/html"},
        {"/pics/A.PNG", "200", "png", "image/png"},
        {"/notes.txt", "200", "txt", "text/html"},
        {"/my%20file.css", "200", "css", "text/css"},
        {"/my+file.css", "200", "css", "text/css"},
        {"/nothing.html", "404", "404 Not Found", "text/html"},
        {"/../system.ini", "404", "404 Not Found", "text/html"},
        {"/doc/%2e%2e/%2e%2e/etc/passwd", "404", "404 Not Found", "text/html"},
        {"/doc\\..\\x", "404", "404 Not Found", "text/html"},
        {"/a%00b", "404", "404 Not Found", "text/html"},
    };
    for (const auto& [path, status, body, type] : files) {
        const std::string response = server.answer(get(path));
        EXPECT_EQ(statusOf(response), status) << path;
        EXPECT_EQ(bodyOf(response), body) << path;
        EXPECT_NE(response.find(std::string("Content-Type: ") + type + "\r\n"), std::string::npos) << path;
    }
    // Nothing outside the document root was even asked for.
    for (const std::string& name : host.read) EXPECT_EQ(name.find(".."), std::string::npos) << name;
}

TEST(DebugServerRoutes, PagesOfOtherSitesAndStrangeHostsAreRefused) {
    FakeHost host;
    host.vars = {{"a", "1"}};
    CDebugServer server(4000, "", host);
    // With no Host header, or a loopback Host on port 4000 with a matching Origin, the request is
    // served; a foreign Origin, Origin null, a foreign host name or another port get 403.
    const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
        {{}, "200"},
        {{{"host", "127.0.0.1:4000"}}, "200"},
        {{{"host", "localhost:4000"}, {"origin", "http://localhost:4000"}}, "200"},
        {{{"host", "[::1]:4000"}, {"origin", "http://[::1]:4000"}}, "200"},
        {{{"origin", "http://evil.example"}}, "403"},
        {{{"host", "127.0.0.1:4000"}, {"origin", "null"}}, "403"},
        {{{"host", "evil.example:4000"}}, "403"},
        {{{"host", "127.0.0.1:4001"}}, "403"},
    };
    for (const auto& [headers, status] : cases) EXPECT_EQ(statusOf(server.answer(get("/var/a", headers))), status);

    CDebugServer::Options open;
    open.address = "0.0.0.0";
    open.token = "s3cret";
    // Listening on all interfaces with a token makes the token header required: missing or wrong
    // gives 403.
    CDebugServer shared(4000, "", host, open);
    EXPECT_EQ(statusOf(shared.answer(get("/var/a"))), "403");
    EXPECT_EQ(statusOf(shared.answer(get("/var/a", {{CDebugServer::kTokenHeader, "wrong"}}))), "403");
    EXPECT_EQ(statusOf(shared.answer(get("/var/a", {{CDebugServer::kTokenHeader, "s3cret"}}))), "200");
    open.token.clear();
    CDebugServer tokenless(4000, "", host, open);
    // With no token configured on an open address, even an empty token header is refused.
    EXPECT_EQ(statusOf(tokenless.answer(get("/var/a", {{CDebugServer::kTokenHeader, ""}}))), "403");
}

TEST(DebugServerRoutes, MemoryLayerListsImagesInUseThenCachedThenTheGlyphPages) {
    // Each of the first two lines lists name,size pairs and then their total, 400 + 100 = 500 in
    // use and 7 cached; the third line holds the glyph figure alone. Empty inputs still give three
    // lines of 0.
    EXPECT_EQ(memoryLayerReport({{"bg", 400}, {"face", 100}}, {{"old", 7}}, 4096), "bg,400,face,100,500\nold,7,7\n4096\n");
    EXPECT_EQ(memoryLayerReport({}, {}, 0), "0\n0\n0\n");
}

// A real connection on the loopback address, polled as the frame update
// polls it.
TEST(DebugServer, AnswersOverTheLoopbackInterface) {
    FakeHost host;
    host.vars = {{"turn", "3"}};
    // The starting port, 20000 plus the process id modulo 20000, lies in 20000 to 39999, and up to
    // 20 consecutive ports are tried, each server polled once before isListening is checked.
    int port = 20000 + int(getpid() % 20000);
    std::unique_ptr<CDebugServer> server;
    for (int attempt = 0; attempt < 20; ++attempt, ++port) {
        server = std::make_unique<CDebugServer>(port, "", host);
        server->poll();
        if (server->isListening()) break;
    }
    ASSERT_TRUE(server->isListening());
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string requests = "GET /var/turn HTTP/1.1\r\n\r\nGET /var/none HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(client, requests.data(), requests.size(), 0), long(requests.size()));
    std::string received;
    // Polls the server and reads without blocking until the answer to the second request,
    // undefined, arrives, giving up after 2000 rounds of one millisecond.
    for (int round = 0; round < 2000 && received.find("undefined") == std::string::npos; ++round) {
        server->poll();
        char buffer[4096];
        const long got = ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) received.append(buffer, std::size_t(got));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(client);
    const std::size_t first = received.find("\r\n\r\n3");
    EXPECT_NE(first, std::string::npos) << received;
    // The first answer's body 3 must come before the second answer's body, so pipelined requests
    // are answered in order.
    EXPECT_GT(received.find("\r\n\r\nundefined"), first) << received;
}

TEST(DebugLogChannel, MessagesWaitTheirTurnAndLongOnesAreSplit) {
    const std::string name = "/selvane_test_" + std::to_string(getpid());
    {
        // With no shared memory set up the channel stays closed, and send returns true, while
        // against an open channel it returns false.
        CProcessCommunication absent(name);
        EXPECT_FALSE(absent.isOpen());
        EXPECT_TRUE(absent.send("x"));
    }
    // Creates the receiving side: a 12-byte block holding a 4-byte length followed by 8 bytes of
    // text, plus two semaphores named after the channel.
    const int fd = shm_open((name + "_map").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4 + 8), 0);
    sem_t* server = sem_open((name + "_server").c_str(), O_CREAT, 0600, 0);
    sem_t* client = sem_open((name + "_client").c_str(), O_CREAT, 0600, 0);
    auto* block = static_cast<unsigned char*>(mmap(nullptr, 12, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    // take reads one message only if the server semaphore was posted: the little-endian length,
    // then that many bytes of text, then it posts client so the channel may write the next piece.
    const auto take = [&] {
        if (sem_trywait(server) != 0) return std::string("<none>");
        // block[3] is widened before the 24-bit shift so a byte of 128 or more is not shifted into
        // the sign bit of int.
        const std::uint32_t length = block[0] | block[1] << 8 | block[2] << 16 | std::uint32_t(block[3]) << 24;
        const std::string text(reinterpret_cast<char*>(block) + 4, length);
        sem_post(client);
        return text;
    };
    {
        CProcessCommunication channel(name);
        ASSERT_TRUE(channel.isOpen());
        EXPECT_FALSE(channel.send("first"));
        // second, longer is 14 bytes, more than the 8 the block holds, so it goes out as 'second,
        // ' and then 'longer'.
        EXPECT_FALSE(channel.send("second, longer"));
        EXPECT_EQ(take(), "first");
        EXPECT_EQ(take(), "<none>");  // the next one waits for a poll
        // Each further piece is written only on a poll after the receiver has posted client.
        channel.poll();
        EXPECT_EQ(take(), "second, ");
        channel.poll();
        EXPECT_EQ(take(), "longer");
        channel.poll();
        EXPECT_EQ(take(), "<none>");
    }
    // Unmaps, closes and unlinks everything made here so a later run with the same process id
    // starts clean.
    munmap(block, 12);
    ::close(fd);
    sem_close(server);
    sem_close(client);
    shm_unlink((name + "_map").c_str());
    sem_unlink((name + "_server").c_str());
    sem_unlink((name + "_client").c_str());
}

}  // namespace
}  // namespace selvane
