/*
 * Drives CHttpSocket end to end against LoopbackServer instances on the loopback interface. Each
 * test starts one or more servers with a responder and calls sendRequest, which returns false when
 * the request has started and true when it is refused outright. It then pumps the socket with
 * finish until it leaves Pending and checks the status, the body, the error codes and the raw
 * requests the servers recorded. Servers are declared before the sockets, so they are destroyed
 * after them, and each server's destructor joins its thread at the end of its scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/CHttpSocket.h"
#include "net/LoopbackServer.h"
#include "net/TestCertificate.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

using Progress = CHttpSocket::Progress;

// Builds a complete 200 answer whose Content-Length is the body's byte count, so "hello" gives
// Content-Length: 5 and the parser knows exactly where the body ends.
std::string ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Pumps the request as the frame update would, until it ends (or a bound
// on the rounds, so a fault cannot hang the test).
Progress finish(CHttpSocket& socket) {
    // 5000 rounds with a 1 ms sleep bound the wait to roughly five seconds plus the time spent in
    // pump.
    for (int round = 0; round < 5000; ++round) {
        const Progress progress = socket.pump();
        if (progress != Progress::Pending) return progress;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached only when the bound runs out; callers compare against Complete or Failed, so a hang
    // shows up as a failed check.
    return Progress::Pending;
}

// IPv4 loopback URL for a server's port; the path defaults to the root.
std::string local(int port, const std::string& path = "/") { return "http://127.0.0.1:" + std::to_string(port) + path; }

TEST(HttpClient, GetsABodyAndSendsTheRequestAsWritten) {
    test::LoopbackServer server([](const std::string&) { return ok("news of the day"); });
    ASSERT_TRUE(server.ok());
    CHttpSocket socket;
    socket.setHeaders({{"X-Game", "demo"}});
    // A null body makes this a GET.
    ASSERT_FALSE(socket.sendRequest(local(server.port(), "/news.txt?d=1"), nullptr));
    ASSERT_EQ(finish(socket), Progress::Complete);
    EXPECT_EQ(socket.status(), 200);
    EXPECT_EQ(socket.takeBody(), "news of the day");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind at position 0 checks that the request starts with the request line followed directly
    // by a Host line that carries the server's port.
    EXPECT_EQ(requests[0].rfind("GET /news.txt?d=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n", 0), 0u)
        << requests[0];
    // Headers given to setHeaders must appear somewhere in the request; their position is not
    // checked.
    EXPECT_NE(requests[0].find("X-Game: demo\r\n"), std::string::npos);
}

TEST(HttpClient, PostsItsBodyOverIpv6) {
    // The third argument binds the server to ::1. The responder echoes everything after the blank
    // line, so the POST body comes back unchanged.
    test::LoopbackServer server([](const std::string& request) { return ok(request.substr(request.find("\r\n\r\n") + 4)); },
                                nullptr, true);
    // Binding fails on hosts without an IPv6 loopback, and the test is then skipped instead of
    // failed.
    if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
    CHttpSocket socket;
    const std::string body = "score=120&name=aya";
    // The IPv6 literal is bracketed so the port can follow it, and the non-null body makes this a
    // POST.
    ASSERT_FALSE(socket.sendRequest("http://[::1]:" + std::to_string(server.port()) + "/post", &body));
    ASSERT_EQ(finish(socket), Progress::Complete);
    EXPECT_EQ(socket.takeBody(), body);
}

TEST(HttpClient, RedirectsAreFollowedForGetOnlyWithinTheirLimit) {
    test::LoopbackServer target([](const std::string&) { return ok("moved here"); });
    // Answers /loop with a redirect to itself and any other path with an absolute redirect to the
    // target server on another port.
    test::LoopbackServer redirector([&](const std::string& request) {
        if (request.rfind("GET /loop", 0) == 0) return std::string("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
        return "HTTP/1.1 302 Found\r\nLocation: " + local(target.port(), "/there") + "\r\nContent-Length: 0\r\n\r\n";
    });
    {
        CHttpSocket socket;
        socket.setHeaders({{"Authorization", "secret"}});
        ASSERT_FALSE(socket.sendRequest(local(redirector.port(), "/go"), nullptr));
        ASSERT_EQ(finish(socket), Progress::Complete);
        EXPECT_EQ(socket.takeBody(), "moved here");
        // One hop: redirector /go to target /there.
        EXPECT_EQ(socket.redirectsFollowed(), 1);
        // The caller's own headers stay with the host it sent them to.
        ASSERT_EQ(target.requests().size(), 1u);
        EXPECT_EQ(target.requests()[0].find("Authorization"), std::string::npos);
        EXPECT_NE(redirector.requests()[0].find("Authorization: secret"), std::string::npos);
    }
    {
        CHttpSocket socket;
        const std::string body = "a=1";
        // With a body the request is a POST, and the 302 is handed back as the final answer
        // instead of being followed.
        ASSERT_FALSE(socket.sendRequest(local(redirector.port(), "/go"), &body));
        ASSERT_EQ(finish(socket), Progress::Complete);
        EXPECT_EQ(socket.status(), 302);
    }
    {
        CHttpSocket::Options options;
        // /loop redirects to itself without end. With maxRedirects at 3, the test expects
        // redirectsFollowed to read one more than the limit (4) when the limit stops it, and the
        // error code to be kReceiveFailed.
        options.maxRedirects = 3;
        CHttpSocket socket(options);
        ASSERT_FALSE(socket.sendRequest(local(redirector.port(), "/loop"), nullptr));
        ASSERT_EQ(finish(socket), Progress::Failed);
        EXPECT_EQ(socket.errorCode(), CHttpSocket::kReceiveFailed);
        EXPECT_EQ(socket.redirectsFollowed(), 4);
    }
}

// Three kinds of failure: nothing to connect to, an answer that ends early, and an address refused
// before anything is sent.
TEST(HttpClient, FailuresGiveTheirCodes) {
    {
        // Nothing listens on a port just closed.
        int port = 0;
        {
            test::LoopbackServer closed([](const std::string&) { return std::string(); });
            // The port number is kept after the server's scope ends and its listening socket is
            // closed.
            port = closed.port();
        }
        CHttpSocket socket;
        ASSERT_FALSE(socket.sendRequest(local(port), nullptr));
        // A refused connection surfaces from pump as Failed with kNotSent, not as an error from
        // sendRequest.
        EXPECT_EQ(finish(socket), Progress::Failed);
        EXPECT_EQ(socket.errorCode(), CHttpSocket::kNotSent);
    }
    {
        // Content-Length promises 100 bytes, but only 5 arrive before the server closes, so the
        // answer can never complete.
        test::LoopbackServer early([](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"); });
        CHttpSocket socket;
        ASSERT_FALSE(socket.sendRequest(local(early.port()), nullptr));
        EXPECT_EQ(finish(socket), Progress::Failed);
        EXPECT_EQ(socket.errorCode(), CHttpSocket::kReceiveFailed);
    }
    {
        CHttpSocket socket;
        // Port 70000 exceeds 65535, so sendRequest refuses the URL at once and sets kNotSent
        // without any pumping.
        EXPECT_TRUE(socket.sendRequest("http://127.0.0.1:70000/", nullptr));
        EXPECT_EQ(socket.errorCode(), CHttpSocket::kNotSent);
        CHttpSocket noHost;
        // An empty host is refused in the same way; its error code is not checked.
        EXPECT_TRUE(noHost.sendRequest("http:///path", nullptr));
    }
}

TEST(HttpClient, AServerThatGoesQuietFailsAfterTheInactivityLimit) {
    // The responder stalls 600 ms and then closes without an answer, six times the 100 ms
    // inactivity limit set below.
    test::LoopbackServer silent([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return std::string();
    });
    CHttpSocket::Options options;
    options.inactivity = std::chrono::milliseconds(100);
    CHttpSocket socket(options);
    ASSERT_FALSE(socket.sendRequest(local(silent.port()), nullptr));
    EXPECT_EQ(finish(socket), Progress::Failed);
    EXPECT_EQ(socket.errorCode(), CHttpSocket::kReceiveFailed);
    // errorLocation tells a timeout apart from the other causes behind kReceiveFailed.
    EXPECT_EQ(socket.errorLocation(), CClientSocket::kTimeout);
}

TEST(HttpClient, HttpsChecksTheCertificateAgainstTheHost) {
    test::TempDir folder;
    const std::string rightPem = (folder.path() / "right.pem").string();
    const std::string wrongPem = (folder.path() / "wrong.pem").string();
    test::TestCertificate right("IP:127.0.0.1", rightPem);
    test::TestCertificate wrong("DNS:somewhere.example", wrongPem);
    // One request to a TLS server presenting `certificate`, trusting `pem`.
    const auto request = [](const test::TestCertificate& certificate, const std::string& pem, std::string& body) {
        // The server lives for this one request only and is joined when the lambda returns.
        test::LoopbackServer server([](const std::string&) { return ok("over tls"); }, certificate.serverContext());
        CHttpSocket::Options options;
        options.trustFile = pem;
        CHttpSocket socket(options);
        // Returns -100 when sendRequest refuses the URL outright, so that case fails every check
        // below.
        if (socket.sendRequest("https://127.0.0.1:" + std::to_string(server.port()) + "/", nullptr)) return -100;
        const Progress progress = finish(socket);
        body = socket.takeBody();
        // Gives the HTTP status on success and the error code on failure, so one EXPECT_EQ covers
        // either outcome.
        return progress == Progress::Complete ? socket.status() : socket.errorCode();
    };
    std::string body;
    EXPECT_EQ(request(right, rightPem, body), 200);
    EXPECT_EQ(body, "over tls");
    // Trusted, but made out for another host.
    EXPECT_EQ(request(wrong, wrongPem, body), CHttpSocket::kTlsFailed);
    // The right host, but nobody vouches for it.
    EXPECT_EQ(request(right, wrongPem, body), CHttpSocket::kTlsFailed);
}

TEST(HttpClient, AnHttpsRedirectToPlainHttpIsRefused) {
    test::TempDir folder;
    const std::string pem = (folder.path() / "cert.pem").string();
    test::TestCertificate certificate("IP:127.0.0.1", pem);
    test::LoopbackServer plain([](const std::string&) { return ok("in the clear"); });
    // The TLS server answers every request with a 301 pointing at the plain server's http address.
    test::LoopbackServer secure([&](const std::string&) {
        return "HTTP/1.1 301 Moved\r\nLocation: " + local(plain.port()) + "\r\nContent-Length: 0\r\n\r\n";
    }, certificate.serverContext());
    CHttpSocket::Options options;
    options.trustFile = pem;
    CHttpSocket socket(options);
    ASSERT_FALSE(socket.sendRequest("https://127.0.0.1:" + std::to_string(secure.port()) + "/", nullptr));
    // The downgrade is refused as a receive failure, and the plain server never receives a
    // request.
    EXPECT_EQ(finish(socket), Progress::Failed);
    EXPECT_EQ(socket.errorCode(), CHttpSocket::kReceiveFailed);
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
}  // namespace selvane
