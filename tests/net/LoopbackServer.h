/*
 * Serves the HTTP client tests from one background thread that handles one connection at a time.
 * The constructor binds a loopback port picked by the system. serve reads a whole request, records
 * it under the mutex, passes it to the responder and writes the answer. Tests read port to build
 * URLs and call requests to see what arrived, and m_stop together with the poll timeout lets the
 * destructor end the thread.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace selvane::test {

// A small HTTP server on the loopback interface for the client's tests. Each
// connection reads one request (headers and a Content-Length body) and gets
// the answer the test's responder returns; an empty answer closes the
// connection without one, and a responder may also stall. With a TLS context
// the connection is TLS first. It stops and joins its thread when destroyed.
class LoopbackServer {
public:
    using Responder = std::function<std::string(const std::string& request)>;

    // The zeroed address leaves port 0, so the system picks a free port, which getsockname reads
    // back. m_ok is false if bind or listen fails, and no thread starts in that case.
    explicit LoopbackServer(Responder responder, SSL_CTX* tls = nullptr, bool ipv6 = false)
        : m_responder(std::move(responder)), m_tls(tls) {
        m_listen = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // SO_REUSEADDR lets a port that was just released be bound again.
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (ipv6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_addr = in6addr_loopback;
            m_ok = ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            socklen_t size = sizeof address;
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
            m_port = ntohs(address.sin6_port);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            m_ok = ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            socklen_t size = sizeof address;
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
            m_port = ntohs(address.sin_port);
        }
        m_ok = m_ok && ::listen(m_listen, 8) == 0;
        if (m_ok) m_thread = std::thread([this] { serve(); });
    }
    // m_stop is set before the join, so serve sees it within one 20 ms poll once any current
    // connection ends. The listening socket is closed only after the thread has finished.
    ~LoopbackServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listen);
    }

    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    // Returns a copy taken under the lock, since serve appends from its own thread.
    std::vector<std::string> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        while (!m_stop) {
            pollfd waiting{m_listen, POLLIN, 0};
            // The 20 ms poll keeps the loop checking m_stop instead of blocking in accept.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A 5 s receive timeout stops a client that never finishes its request from holding
            // the thread forever.
            timeval limit{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* ssl = nullptr;
            if (m_tls) {
                ssl = SSL_new(m_tls);
                SSL_set_fd(ssl, fd);
                // A failed handshake, such as a client rejecting the certificate, drops the
                // connection without recording a request.
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(fd);
                    continue;
                }
            }
            const auto readSome = [&](char* buffer, int size) {
                return ssl ? SSL_read(ssl, buffer, size) : int(::recv(fd, buffer, std::size_t(size), 0));
            };
            std::string request;
            char buffer[4096];
            std::size_t headerEnd = std::string::npos;
            std::size_t wanted = 0;
            while (true) {
                // Searches for the header end until it is found. wanted is then the header length
                // plus the Content-Length value, found case-sensitively and only before the blank
                // line. For example, headerEnd 100 and Content-Length: 7 give wanted = 100 + 4 + 7
                // = 111.
                if (headerEnd == std::string::npos) {
                    headerEnd = request.find("\r\n\r\n");
                    if (headerEnd != std::string::npos) {
                        const std::size_t length = request.find("Content-Length: ");
                        wanted = headerEnd + 4 +
                                 (length != std::string::npos && length < headerEnd ? std::stoul(request.substr(length + 16)) : 0);
                    }
                }
                if (headerEnd != std::string::npos && request.size() >= wanted) break;
                const int got = readSome(buffer, sizeof buffer);
                // A close, an error or the receive timeout ends the read with whatever has
                // arrived.
                if (got <= 0) break;
                request.append(buffer, std::size_t(got));
            }
            {
                // Recorded before the responder runs, so the request is visible even while a
                // responder stalls.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            const std::string answer = m_responder(request);
            if (!answer.empty()) {
                // Sent in one call. MSG_NOSIGNAL keeps a client that has already gone from raising
                // SIGPIPE.
                if (ssl) SSL_write(ssl, answer.data(), int(answer.size()));
                else ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::close(fd);
        }
    }

    Responder m_responder;
    // Not owned here; the context must outlive the server.
    SSL_CTX* m_tls;
    int m_listen = -1;
    int m_port = 0;
    bool m_ok = false;
    // Atomic because the destructor writes it while serve reads it on another thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards m_requests between serve and requests().
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

}  // namespace selvane::test
