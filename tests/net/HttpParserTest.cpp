/*
 * Tests the HTTP pieces that need no network. CHttpResponseParser is fed answer bytes and then
 * queried for its state, status, headers and body. CHttpSocket's static buildRequest and
 * resolveLocation are checked on their own, and CMimeMultiPart is checked for its form-data
 * encoding. The parser is incremental: feed returns false once the answer has failed, the state
 * passes through Body to Complete or Failed, and Limits cap the header, chunk-line and body sizes.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/FileName.h"
#include "net/CHttpResponseParser.h"
#include "net/CHttpSocket.h"
#include "net/CMimeMultiPart.h"

namespace selvane {
namespace {

using State = CHttpResponseParser::State;

// One table row holds the raw answer, followed by the state, status and body expected after all of
// it is fed.
struct ParseCase {
    const char* name;
    std::string answer;
    State state;
    int status;
    std::string body;
};

// Every answer is fed whole and then byte by byte: a boundary may fall
// anywhere, inside CR LF CR LF or a chunk-size line included.
TEST(HttpResponseParser, AnswersInAnyPiecesGiveTheSameResult) {
    // Status stays 0 when the status line itself is rejected, and keeps the parsed code when a
    // later header or body fault fails the answer. 204 completes empty despite Content-Length: 10,
    // and 304 completes empty with no length at all. A truncated body stays in Body with the bytes
    // received so far.
    const ParseCase cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", State::Complete, 200, "hello"},
        {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", State::Complete, 200, ""},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n1\r\n!\r\n0\r\n\r\n",
         State::Complete, 200, "hello!"},
        {"chunked upper-case", "HTTP/1.1 201 Created\r\ntransfer-encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
         State::Complete, 201, "0123456789"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", State::Complete, 204, ""},
        {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n", State::Complete, 304, ""},
        {"neither length nor chunked", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody", State::Failed, 200, ""},
        {"other transfer encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", State::Failed, 200, ""},
        {"bad status", "HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n", State::Failed, 0, ""},
        {"no space in status line", "HTTP/1.1\r\nContent-Length: 0\r\n\r\n", State::Failed, 0, ""},
        {"header without colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n", State::Failed, 200, ""},
        {"empty header name", "HTTP/1.1 200 OK\r\n: x\r\n\r\n", State::Failed, 200, ""},
        {"signed length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", State::Failed, 200, ""},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", State::Failed, 200, ""},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", State::Failed, 200, ""},
        {"chunk longer than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n",
         State::Failed, 200, ""},
        {"chunk size overflow", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\n",
         State::Failed, 200, ""},
        {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", State::Body, 200, "abc"},
    };
    for (const ParseCase& c : cases) {
        for (bool bytewise : {false, true}) {
            CHttpResponseParser parser;
            if (bytewise) {
                // Each view points at the loop's own copy of the byte and is valid only for that
                // one feed call.
                for (char byte : c.answer) parser.feed(std::string_view(&byte, 1));
            } else {
                parser.feed(c.answer);
            }
            EXPECT_EQ(parser.state(), c.state) << c.name << (bytewise ? " (byte by byte)" : "");
            EXPECT_EQ(parser.status(), c.status) << c.name;
            // The body of a failed answer is left unchecked.
            if (c.state != State::Failed) {
                EXPECT_EQ(parser.body(), c.body) << c.name;
            }
        }
    }
}

TEST(HttpResponseParser, HeaderNamesAreLowerCasedAndContinuationLinesJoin) {
    CHttpResponseParser parser;
    // The tab-led line continues X-Long and is joined to it with one space. The name
    // Content-LENGTH is found in lower case, and its value loses the spaces after the colon.
    ASSERT_TRUE(parser.feed("HTTP/1.1 200 OK\r\nX-Long: first\r\n\tsecond\r\nContent-LENGTH:  2\r\n\r\nok"));
    ASSERT_TRUE(parser.isComplete());
    ASSERT_NE(parser.header("x-long"), nullptr);
    EXPECT_EQ(*parser.header("x-long"), "first second");
    EXPECT_EQ(*parser.header("content-length"), "2");
}

TEST(HttpResponseParser, LimitsBoundWhatAServerCanMakeItHold) {
    CHttpResponseParser::Limits limits;
    // Small limits, so that each block below crosses one of them.
    limits.headerBytes = 64;
    limits.chunkLine = 16;
    limits.bodyBytes = 8;
    {
        CHttpResponseParser parser(limits);
        // Header bytes pass 64 before the headers end, so the answer fails while the headers are
        // still arriving.
        EXPECT_FALSE(parser.feed("HTTP/1.1 200 OK\r\nX: " + std::string(100, 'a')));
        EXPECT_EQ(parser.state(), State::Failed);
    }
    {
        CHttpResponseParser parser(limits);
        // A declared length of 9 exceeds the 8-byte body limit, so the answer fails on the headers
        // alone before any body arrives.
        EXPECT_FALSE(parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"));
    }
    {
        CHttpResponseParser parser(limits);
        // The first chunk brings 5 bytes, and announcing a second 5 would make 10, past the 8-byte
        // limit, so the answer fails at that size line.
        EXPECT_FALSE(parser.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n5\r\n"));
    }
    {
        CHttpResponseParser parser(limits);
        // A 21-byte chunk-size line with no CR LF passes the 16-byte chunkLine limit.
        EXPECT_FALSE(parser.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1" + std::string(20, ' ')));
    }
}

TEST(HttpResponseParser, ADownloadSinkGetsTheBodyAndItsFailureFailsTheAnswer) {
    std::string stored;
    CHttpResponseParser parser;
    // The sink gets body bytes as they arrive and returns true to report a failure, here once more
    // than 4 bytes are stored. "abc" makes 3 and passes, and "def" makes 6 and fails the answer.
    parser.setBodySink([&](std::string_view bytes) {
        stored.append(bytes);
        return stored.size() > 4;
    });
    EXPECT_TRUE(parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nabc"));
    EXPECT_EQ(parser.state(), State::Body);
    EXPECT_FALSE(parser.feed("def"));
    EXPECT_EQ(parser.state(), State::Failed);
    // body() is left empty after the sink took the bytes and failed.
    EXPECT_EQ(parser.body(), "");
}

TEST(HttpRequest, WireFormOfGetAndPost) {
    // One name and one value contain CR LF, and the expected wire form has neither. The map's
    // ordering puts X-A before X-B.
    const std::map<std::string, std::string> headers{{"X-B", "2"}, {"X-A", "1"}, {"Bad\r\nInjected", "x"}, {"X-C", "a\r\nb"}};
    // The path argument is written as given, fragment included. The fixed headers come first, then
    // the caller's headers.
    EXPECT_EQ(CHttpSocket::buildRequest(CUrl("http://example.com/a?b#c"), "/a?b#c", "agent", headers, nullptr),
              "GET /a?b#c HTTP/1.1\r\nHost: example.com\r\nUser-Agent: agent\r\nConnection: Keep-Alive\r\n"
              "Cache-Control: no-cache\r\nX-A: 1\r\nX-B: 2\r\n\r\n");
    const std::string body = "k=v&x=y";
    // A body turns the request into a POST with Content-Length 7 and the body right after the
    // blank line. The path "p" gets no slash added, and the IPv6 host keeps its brackets and port.
    EXPECT_EQ(CHttpSocket::buildRequest(CUrl("http://[::1]:8080/p"), "p", "agent", {}, &body),
              "POST /p HTTP/1.1\r\nHost: [::1]:8080\r\nUser-Agent: agent\r\nConnection: Keep-Alive\r\n"
              "Cache-Control: no-cache\r\nContent-Length: 7\r\n\r\nk=v&x=y");
    // Host keeps the non-default 8443 but drops 443 for https.
    EXPECT_NE(CHttpSocket::buildRequest(CUrl("https://example.com:8443/"), "/", "a", {}, nullptr).find("Host: example.com:8443\r\n"),
              std::string::npos);
    EXPECT_NE(CHttpSocket::buildRequest(CUrl("https://example.com:443/"), "/", "a", {}, nullptr).find("Host: example.com\r\n"),
              std::string::npos);
}

TEST(HttpRequest, RedirectLocationsResolveAgainstTheCurrentAddress) {
    const CUrl current("http://example.com:8080/news/today.txt?x=1");
    // Absolute, scheme-relative, root-relative, path-relative and query-only locations. Every case
    // after the first keeps the current scheme, the path-relative one replaces only the last
    // segment, and the query-only one keeps the whole path.
    const std::pair<const char*, const char*> cases[] = {
        {"http://other.org/x", "http://other.org/x"},
        {"//cdn.example.com/y", "http://cdn.example.com/y"},
        {"/root.txt", "http://example.com:8080/root.txt"},
        {"tomorrow.txt", "http://example.com:8080/news/tomorrow.txt"},
        {"?x=2", "http://example.com:8080/news/today.txt?x=2"},
    };
    for (const auto& [location, expected] : cases) EXPECT_EQ(CHttpSocket::resolveLocation(current, location), expected) << location;
}

TEST(MimeMultiPart, PartsAndTheClosingBoundary) {
    // The file part's filename is the last backslash-separated segment, so save\slot1.dat is sent
    // as slot1.dat. Its two bytes include a NUL, so the string is built with an explicit length.
    const std::vector<CMimeMultiPart> parts{CMimeMultiPart::text("name", "Aya"),
                                            CMimeMultiPart::file("save", "save\\slot1.dat", std::string("\0\1", 2))};
    // Each part opens with --boundary and ends with CR LF, and the whole body closes with
    // --boundary-- and a final CR LF. Only the file part carries a filename.
    EXPECT_EQ(CMimeMultiPart::join(parts, "1700000000"),
              std::string("--1700000000\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nAya\r\n"
                          "--1700000000\r\nContent-Disposition: form-data; name=\"save\"; filename=\"slot1.dat\"\r\n\r\n") +
                  std::string("\0\1", 2) + "\r\n--1700000000--\r\n");
}

}  // namespace
}  // namespace selvane
