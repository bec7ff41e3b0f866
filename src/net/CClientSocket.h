#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace selvane {

// TLS for a client socket: off, or on with the certificates to trust.
struct ClientTlsOptions {
    bool enabled = false;
    // PEM file of the certificates to trust; empty: the system's.
    std::string trustFile;
};

// A non-blocking TCP client, optionally inside TLS. Every call makes what
// progress it can without waiting, so the frame update drives it. Name
// resolution (getaddrinfo blocks) runs on a helper thread of its own; each
// address it finds is tried in turn until one connects.
class CClientSocket {
public:
    // Which step failed: reported after an error as the location code.
    enum Location : int {
        kNone = 0,
        kResolve = 1,
        kSocket = 2,
        kConnect = 3,
        kTls = 4,
        kSend = 5,
        kReceive = 6,
        kTimeout = 7,
        kParse = 8,
        kRedirect = 9,
        kFile = 10,
    };

    enum class Step { Pending, Done, Failed };
    using TlsOptions = ClientTlsOptions;

    CClientSocket(std::string host, std::uint16_t port, TlsOptions tls = {});
    ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Starts the lookup; true when it cannot start.
    bool start();
    void queue(std::string bytes) { m_sendQueue.push_back(std::move(bytes)); }
    // Resolves, connects, shakes hands and sends what is queued.
    Step pumpSend();
    bool sendQueueEmpty() const { return m_sendQueue.empty(); }
    // Reads what has arrived into `out` (appended). Done: the peer closed;
    // Pending: nothing more for now; Failed: an error.
    Step receive(std::string& out, std::size_t limit);
    void close();

    bool isConnected() const { return m_state == State::Connected; }
    int errorLocation() const { return m_location; }
    int errorNumber() const { return m_errno; }
    const std::string& host() const { return m_host; }
    std::uint16_t port() const { return m_port; }
    bool usesTls() const { return m_tls.enabled; }
    // The last time bytes moved or a connection step completed.
    std::chrono::steady_clock::time_point lastActivity() const { return m_lastActivity; }

private:
    enum class State { Idle, Resolving, Connecting, Handshaking, Connected, Closed, Failed };
    struct Lookup;

    Step failWith(int location, int error);
    Step tryNextAddress();
    Step continueConnect();
    Step continueHandshake();
    Step flushQueue();
    void touch() { m_lastActivity = std::chrono::steady_clock::now(); }

    std::string m_host;
    std::uint16_t m_port;
    TlsOptions m_tls;
    State m_state = State::Idle;
    std::shared_ptr<Lookup> m_lookup;
    std::vector<std::vector<unsigned char>> m_addresses;  // sockaddr bytes
    std::vector<int> m_families;
    std::size_t m_nextAddress = 0;
    int m_fd = -1;
    SSL_CTX* m_context = nullptr;
    SSL* m_ssl = nullptr;
    std::deque<std::string> m_sendQueue;
    std::size_t m_sentOfFirst = 0;
    int m_location = kNone;
    int m_errno = 0;
    std::chrono::steady_clock::time_point m_lastActivity = std::chrono::steady_clock::now();
};

}  // namespace selvane
