/*
 * A non-blocking TCP client with optional TLS, driven by repeated calls rather than by waiting.
 * pumpSend moves the socket from Idle through Resolving, Connecting and Handshaking to Connected,
 * and then flushes queued blocks; receive first drives that same path and then reads. Name lookup
 * runs on a detached thread that fills a shared Lookup, which the socket checks through its done
 * flag without blocking. Each step returns Pending, Done or Failed. A failure records a location
 * code and an errno-style value and leaves the state at Failed, after which every call fails at
 * once.
 */
#include "net/CClientSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace selvane {

// The answer of one lookup, shared with its thread: a socket that gives up
// (a cancelled request) never waits for the resolver, whose time-outs run
// to seconds; the thread finishes on its own and the last owner frees this.
struct CClientSocket::Lookup {
    // The mutex guards error, addresses and families while the thread fills them and while
    // pumpSend moves them out.
    std::mutex mutex;
    // Set only after the results are stored, so pumpSend can test it without the lock and take the
    // lock only once it is true.
    std::atomic<bool> done{false};
    int error = 0;
    std::vector<std::vector<unsigned char>> addresses;
    std::vector<int> families;
};

namespace {

// TLS writes go through write(2) on the socket, which raises SIGPIPE when the
// peer has gone; the signal is held back on this thread for the call and
// any that arrived is taken, so a closed connection is an error, not the end
// of the process.
class SigPipeGuard {
public:
    SigPipeGuard() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The pending set is recorded before blocking, so the destructor takes only a SIGPIPE
        // raised during the guarded call.
        sigpending(&m_pendingBefore);
        pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
    }
    ~SigPipeGuard() {
        if (!sigismember(&m_pendingBefore, SIGPIPE)) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE)) {
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                const timespec none{0, 0};
                // The zero timeout takes a SIGPIPE that is already pending without waiting, so
                // restoring the mask does not deliver it.
                sigtimedwait(&pipe, nullptr, &none);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_old{}, m_pendingBefore{};
};

bool isAddressLiteral(const std::string& host) {
    // The buffer is sized for IPv6, which also fits IPv4.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

CClientSocket::CClientSocket(std::string host, std::uint16_t port, TlsOptions tls)
    : m_host(std::move(host)), m_port(port), m_tls(std::move(tls)) {}

CClientSocket::~CClientSocket() { close(); }

// The SSL object is freed before its context. A Failed state is kept so its error stays visible.
// Dropping m_lookup never waits for the lookup thread.
void CClientSocket::close() {
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_context) {
        SSL_CTX_free(m_context);
        m_context = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_state != State::Failed) m_state = State::Closed;
    m_lookup.reset();
}

// Frees the SSL object and the descriptor but keeps the context, which close frees later. Returns
// Step::Failed so callers can return its result directly.
CClientSocket::Step CClientSocket::failWith(int location, int error) {
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_location = location;
    m_errno = error;
    m_state = State::Failed;
    return Step::Failed;
}

bool CClientSocket::start() {
    // Starting is possible only from Idle; any other state reports failure. An empty host fails
    // with EAI_NONAME without starting a thread.
    if (m_state != State::Idle) return true;
    if (m_host.empty()) {
        failWith(kResolve, EAI_NONAME);
        return true;
    }
    auto lookup = std::make_shared<Lookup>();
    m_lookup = lookup;
    m_state = State::Resolving;
    touch();
    const std::string host = m_host;
    const std::string port = std::to_string(m_port);
    try {
        // The thread captures copies of the host, the port and the shared Lookup, never this
        // object, so it can outlive the socket.
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
            {
                std::lock_guard lock(lookup->mutex);
                lookup->error = error;
                // Each address is copied as raw sockaddr bytes, together with its family, before
                // freeaddrinfo releases the list.
                for (addrinfo* a = found; a; a = a->ai_next) {
                    const auto* bytes = reinterpret_cast<const unsigned char*>(a->ai_addr);
                    lookup->addresses.emplace_back(bytes, bytes + a->ai_addrlen);
                    lookup->families.push_back(a->ai_family);
                }
            }
            if (found) freeaddrinfo(found);
            lookup->done = true;
        }).detach();
    } catch (const std::system_error&) {
        // A thread that cannot be created is reported as a resolve failure with EAGAIN.
        failWith(kResolve, EAGAIN);
        return true;
    }
    return false;
}

CClientSocket::Step CClientSocket::tryNextAddress() {
    while (m_nextAddress < m_addresses.size()) {
        const auto& address = m_addresses[m_nextAddress];
        const int family = m_families[m_nextAddress];
        // The index moves past this address before the attempt, so continueConnect's retry resumes
        // at the next address.
        ++m_nextAddress;
        m_fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            m_errno = errno;
            continue;
        }
        const int on = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(address.data()), socklen_t(address.size())) == 0 ||
            errno == EINPROGRESS) {
            m_state = State::Connecting;
            return Step::Pending;
        }
        m_errno = errno;
        ::close(m_fd);
        m_fd = -1;
    }
    // When every address has failed, the last address's errno is reported.
    return failWith(kConnect, m_errno);
}

CClientSocket::Step CClientSocket::continueConnect() {
    pollfd waiting{m_fd, POLLOUT, 0};
    // The zero timeout means poll never blocks. A writable socket means the connect finished, and
    // SO_ERROR tells whether it worked.
    const int ready = ::poll(&waiting, 1, 0);
    if (ready == 0) return Step::Pending;
    int error = 0;
    socklen_t size = sizeof error;
    if (ready < 0 || getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    if (error != 0) {
        // This address refused or is unreachable: the next one may not be.
        m_errno = error;
        ::close(m_fd);
        m_fd = -1;
        return tryNextAddress();
    }
    touch();
    if (!m_tls.enabled) {
        m_state = State::Connected;
        return Step::Done;
    }
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) return failWith(kTls, 0);
    // Requires TLS 1.2 or newer and a verified peer certificate. Trust comes from trustFile when
    // it is set, otherwise from the library's default paths.
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    const bool trusted = m_tls.trustFile.empty()
                             ? SSL_CTX_set_default_verify_paths(m_context) == 1
                             : SSL_CTX_load_verify_locations(m_context, m_tls.trustFile.c_str(), nullptr) == 1;
    if (!trusted) return failWith(kTls, 0);
    m_ssl = SSL_new(m_context);
    if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1) return failWith(kTls, 0);
    // Partial writes let SSL_write report fewer bytes than asked, which flushQueue tracks in
    // m_sentOfFirst. A moving buffer allows a retry from a different address after the queue's
    // strings change.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The certificate must name the host the URL named: its DNS name (sent
    // as SNI too) or its IP address.
    if (isAddressLiteral(m_host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), m_host.c_str()) != 1) return failWith(kTls, 0);
    } else {
        if (SSL_set_tlsext_host_name(m_ssl, m_host.c_str()) != 1 || SSL_set1_host(m_ssl, m_host.c_str()) != 1)
            return failWith(kTls, 0);
    }
    m_state = State::Handshaking;
    // The handshake is tried at once, so a quick peer can reach Connected in this same call.
    return continueHandshake();
}

CClientSocket::Step CClientSocket::continueHandshake() {
    // Clearing the error queue makes ERR_get_error below report only this call's error.
    ERR_clear_error();
    SigPipeGuard guard;
    const int result = SSL_connect(m_ssl);
    if (result == 1) {
        touch();
        m_state = State::Connected;
        return Step::Done;
    }
    const int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return Step::Pending;
    const long verify = SSL_get_verify_result(m_ssl);
    // A failed certificate check reports the verify result; otherwise the low 16 bits of the first
    // OpenSSL error are reported.
    return failWith(kTls, verify != X509_V_OK ? int(verify) : int(ERR_get_error() & 0xFFFF));
}

// Sends the front block from offset m_sentOfFirst and pops it once it is complete. For example, a
// 10-byte block with 4 bytes sent resumes at offset 4 with 6 bytes left. An empty block is popped
// without a write.
CClientSocket::Step CClientSocket::flushQueue() {
    while (!m_sendQueue.empty()) {
        const std::string& block = m_sendQueue.front();
        const char* data = block.data() + m_sentOfFirst;
        const std::size_t left = block.size() - m_sentOfFirst;
        long sent = 0;
        if (m_ssl) {
            ERR_clear_error();
            SigPipeGuard guard;
            // The write length is capped at 1 << 30 so it fits SSL_write's int.
            const int result = left ? SSL_write(m_ssl, data, int(std::min<std::size_t>(left, 1 << 30))) : 0;
            if (result <= 0 && left) {
                const int error = SSL_get_error(m_ssl, result);
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return Step::Pending;
                return failWith(kSend, errno);
            }
            sent = result;
        } else {
            // MSG_NOSIGNAL does the SigPipeGuard's job on the plain path.
            sent = ::send(m_fd, data, left, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Step::Pending;
                return failWith(kSend, errno);
            }
        }
        if (sent > 0) touch();
        m_sentOfFirst += std::size_t(sent);
        if (m_sentOfFirst >= block.size()) {
            m_sendQueue.pop_front();
            m_sentOfFirst = 0;
        }
    }
    return Step::Done;
}

CClientSocket::Step CClientSocket::pumpSend() {
    switch (m_state) {
    case State::Idle:
        if (start()) return Step::Failed;
        return Step::Pending;
    case State::Resolving: {
        if (!m_lookup->done) return Step::Pending;
        {
            std::lock_guard lock(m_lookup->mutex);
            // No addresses and no resolver error also fails, in that case with code 0.
            if (m_lookup->error != 0 || m_lookup->addresses.empty()) return failWith(kResolve, m_lookup->error);
            m_addresses = std::move(m_lookup->addresses);
            m_families = std::move(m_lookup->families);
        }
        m_lookup.reset();
        touch();
        if (tryNextAddress() == Step::Failed) return Step::Failed;
        // Each completed step recurses once into the next state, so a single call can go from
        // resolved all the way to flushing.
        return pumpSend();
    }
    case State::Connecting: {
        const Step step = continueConnect();
        if (step != Step::Done) return step;
        return pumpSend();
    }
    case State::Handshaking: {
        const Step step = continueHandshake();
        if (step != Step::Done) return step;
        return pumpSend();
    }
    case State::Connected:
        return flushQueue();
    case State::Closed:
        // After the stream has ended, queued data can no longer be sent, so it fails with EPIPE.
        return m_sendQueue.empty() ? Step::Done : failWith(kSend, EPIPE);
    case State::Failed:
        return Step::Failed;
    }
    return Step::Failed;
}

CClientSocket::Step CClientSocket::receive(std::string& out, std::size_t limit) {
    if (m_state == State::Failed) return Step::Failed;
    if (m_state == State::Closed) return Step::Done;
    // Drives the connection first. Reading starts only once the socket is Connected; until then
    // the result is Pending.
    if (m_state != State::Connected) {
        const Step step = pumpSend();
        if (step == Step::Failed) return step;
        if (m_state != State::Connected) return Step::Pending;
    }
    char buffer[16384];
    std::size_t total = 0;
    // Reads up to limit bytes in 16 KiB pieces and appends them to out. For example, a limit of
    // 40000 reads 16384, 16384 and then 7232. A zero limit returns Pending at once.
    while (total < limit) {
        const std::size_t want = std::min(sizeof buffer, limit - total);
        long got = 0;
        if (m_ssl) {
            ERR_clear_error();
            got = SSL_read(m_ssl, buffer, int(want));
            if (got <= 0) {
                const int error = SSL_get_error(m_ssl, int(got));
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return Step::Pending;
                // A peer that closes without TLS's closing message ends the
                // stream as a plain close would.
                if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0)) {
                    m_state = State::Closed;
                    return Step::Done;
                }
                return failWith(kReceive, errno);
            }
        } else {
            got = ::recv(m_fd, buffer, want, 0);
            if (got == 0) {
                m_state = State::Closed;
                return Step::Done;
            }
            if (got < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Step::Pending;
                return failWith(kReceive, errno);
            }
        }
        touch();
        out.append(buffer, std::size_t(got));
        total += std::size_t(got);
    }
    // Reaching the limit still returns Pending; Done means only that the stream has ended, and
    // data already appended stays in out.
    return Step::Pending;
}

}  // namespace selvane
