/*
 * Serves the debug tool over HTTP from inside the frame update: poll binds the listening sockets
 * when there are none, accepts non-blocking connections and feeds their bytes to a per-connection
 * request parser. Each parsed request is answered at once by answer (allowed, then route), and the
 * response text is pushed onto that connection's queue, so answers leave in request order. route
 * picks a host call by the first path segment and falls back to serveFile for files under the
 * document root. Connections live in a map keyed by descriptor, and erasing an entry closes its
 * socket.
 */
#include "net/CDebugServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>

#include "files/TextEncoding.h"

namespace selvane {

// One accepted client: its socket, its parser and the answers still to write, with sent counting
// the bytes of the front answer already written.
struct CDebugServer::Connection {
    // The parser's handler answers each complete request immediately and appends the result, so a
    // client that sends several requests in one piece gets its answers queued in the same order.
    explicit Connection(int socket, CDebugServer& server)
        : fd(socket), parser([this, &server](const CHttpRequestParser::Request& request) { queue.push_back(server.answer(request)); }) {}
    // The connection owns its descriptor, so removing it from m_connections is what closes the
    // socket.
    ~Connection() { ::close(fd); }
    int fd;
    CHttpRequestParser parser;
    std::deque<std::string> queue;
    std::size_t sent = 0;
};

namespace {

// Takes its argument by value and lowers it byte by byte; bytes above 0x7F go through as unsigned
// char so tolower gets a valid value.
std::string lowerCase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Backslashes doubled, then line feeds written as \n, scanning whole
// characters so that a Shift_JIS trail byte 0x5C is never taken for a
// backslash.
std::string escapeValue(std::string_view value) {
    // The engine's text encoding decides how many bytes each character spans.
    const TextEncoding encoding = textEncoding();
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t length = characterLength(value, i, encoding);
        // Only single-byte characters are escaped; a multibyte character is copied whole even if
        // one of its bytes equals a backslash or line feed.
        if (length == 1 && value[i] == '\\') out += "\\\\";
        else if (length == 1 && value[i] == '\n') out += "\\n";
        else out.append(value.substr(i, length));
        i += length;
    }
    return out;
}

// '+' is a blank and %XX a byte; a '%' without two hex digits stays as it is.
std::string urlDecode(std::string_view text) {
    const auto hex = [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
               : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
               : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                           : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') out += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A length mismatch alone makes difference nonzero, and missing bytes of the shorter b are
// compared against zero, so every byte of a is still visited.
bool sameToken(const std::string& a, const std::string& b) {
    // Compared in full whatever the first difference, so timing tells nothing.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= std::uint8_t(a[i] ^ (i < b.size() ? b[i] : 0));
    return difference == 0;
}

// Opens a non-blocking, close-on-exec listening socket with a backlog of 16, returning -1 and
// closing it on any failure.
int listenOn(const sockaddr* address, socklen_t size, int family) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // IPV6_V6ONLY keeps the IPv6 socket to IPv6 traffic, leaving IPv4 to its own socket.
    if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(fd, address, size) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Builds three lines: for inUse {("a",10),("b",5)}, an empty cache and 7 glyph bytes it gives
// "a,10,b,5,15\n0\n7\n".
std::string memoryLayerReport(const std::vector<std::pair<std::string, std::uint64_t>>& inUse,
                              const std::vector<std::pair<std::string, std::uint64_t>>& cached,
                              std::uint64_t glyphPages) {
    std::string report;
    for (const auto* images : {&inUse, &cached}) {
        std::uint64_t sum = 0;
        for (const auto& [name, bytes] : *images) {
            report += name + "," + std::to_string(bytes) + ",";
            sum += bytes;
        }
        report += std::to_string(sum) + "\n";
    }
    return report + std::to_string(glyphPages) + "\n";
}

// The body length is always written as Content-Length; a Content-Type header is added as text/html
// only when none of the given headers has that name in any letter case.
std::string debugServerResponse(const std::string& status, const std::string& body,
                                const std::vector<std::pair<std::string, std::string>>& headers) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string headerText;
    bool typed = false;
    for (const auto& [name, value] : headers) {
        headerText += name + ": " + value + "\r\n";
        typed = typed || lowerCase(name) == "content-type";
    }
    if (!typed) headerText += "Content-Type: text/html\r\n";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills utc in UTC; the % 7 and % 12 keep the table indexes in range.
    gmtime_r(&now, &utc);
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %d %d:%02d:%02d GMT", kDays[utc.tm_wday % 7], utc.tm_mday,
                  kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return "HTTP/1.1 " + status + "\r\nDate: " + date + "\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + headerText + "\r\n" + body;
}

CDebugServer::CDebugServer(int port, std::string documentRoot, IDebugServerHost& host, Options options)
    : m_port(port), m_root(std::move(documentRoot)), m_host(host), m_options(std::move(options)) {}

CDebugServer::~CDebugServer() { closeListeners(); }

// Clearing m_connections destroys every Connection, which closes the client sockets as well.
void CDebugServer::closeListeners() {
    for (int fd : m_listeners) ::close(fd);
    m_listeners.clear();
    m_connections.clear();
}

void CDebugServer::listen() {
    // A configured address must be a numeric IPv4 or IPv6 literal; anything else binds nothing,
    // leaving m_listeners empty so the next poll tries again.
    if (!m_options.address.empty()) {
        sockaddr_in6 v6{};
        sockaddr_in v4{};
        if (inet_pton(AF_INET, m_options.address.c_str(), &v4.sin_addr) == 1) {
            v4.sin_family = AF_INET;
            v4.sin_port = htons(std::uint16_t(m_port));
            if (const int fd = listenOn(reinterpret_cast<sockaddr*>(&v4), sizeof v4, AF_INET); fd >= 0) m_listeners.push_back(fd);
        } else if (inet_pton(AF_INET6, m_options.address.c_str(), &v6.sin6_addr) == 1) {
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(std::uint16_t(m_port));
            if (const int fd = listenOn(reinterpret_cast<sockaddr*>(&v6), sizeof v6, AF_INET6); fd >= 0) m_listeners.push_back(fd);
        }
        return;
    }
    // Without a configured address both loopback sockets are tried; either may fail on its own and
    // the server still listens on the other.
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(std::uint16_t(m_port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (const int fd = listenOn(reinterpret_cast<sockaddr*>(&v4), sizeof v4, AF_INET); fd >= 0) m_listeners.push_back(fd);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(std::uint16_t(m_port));
    v6.sin6_addr = in6addr_loopback;
    if (const int fd = listenOn(reinterpret_cast<sockaddr*>(&v6), sizeof v6, AF_INET6); fd >= 0) m_listeners.push_back(fd);
}

void CDebugServer::poll() {
    // Binding is retried lazily on each poll until at least one listener exists.
    if (m_listeners.empty()) listen();
    if (m_listeners.empty()) return;
    std::vector<pollfd> fds;
    for (int fd : m_listeners) fds.push_back({fd, POLLIN, 0});
    for (const auto& [fd, connection] : m_connections)
        fds.push_back({fd, short(POLLIN | (connection->queue.empty() ? 0 : POLLOUT)), 0});
    // A zero timeout makes the call return immediately, so the frame update never waits here.
    if (::poll(fds.data(), fds.size(), 0) <= 0) return;
    // Closed connections are erased only after the scan, so their descriptors stay open and
    // accept4 in the same pass cannot get one of those numbers back and collide in the map.
    std::vector<int> closing;
    for (const pollfd& ready : fds) {
        if (!ready.revents) continue;
        const bool listener = std::find(m_listeners.begin(), m_listeners.end(), ready.fd) != m_listeners.end();
        if (listener) {
            // One connection is accepted per ready listener per poll; others wait in the backlog
            // for later polls.
            const int fd = ::accept4(ready.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Over the limit, the client is accepted and then closed at once rather than left in
            // the backlog.
            if (m_connections.size() >= m_options.maxConnections) {
                ::close(fd);
                continue;
            }
            const int on = 1;
            // TCP_NODELAY sends small answers without waiting to coalesce them.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_connections[fd] = std::make_unique<Connection>(fd, *this);
            continue;
        }
        Connection& connection = *m_connections.at(ready.fd);
        if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            // got == 0 means the peer closed; EAGAIN, EWOULDBLOCK and EINTR only mean nothing
            // could be read yet.
            const long got = ::recv(ready.fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                closing.push_back(ready.fd);
                continue;
            }
            if (got > 0 && !connection.parser.feed(std::string_view(buffer, std::size_t(got)))) {
                // A request that breaks the rules gets no answer, and the
                // connection has nothing more to say.
                closing.push_back(ready.fd);
                continue;
            }
        }
        // Writing is tried on any readiness, not only POLLOUT, so answers produced by the read
        // just above go out in the same poll.
        while (!connection.queue.empty()) {
            const std::string& block = connection.queue.front();
            // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
            // SIGPIPE.
            const long sent = ::send(ready.fd, block.data() + connection.sent, block.size() - connection.sent, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closing.push_back(ready.fd);
                break;
            }
            connection.sent += std::size_t(sent);
            // A short write leaves the rest of the block for a later poll, resuming at
            // connection.sent.
            if (connection.sent < block.size()) break;
            connection.queue.pop_front();
            connection.sent = 0;
        }
    }
    for (int fd : closing) m_connections.erase(fd);
}

bool CDebugServer::allowed(const CHttpRequestParser::Request& request) const {
    const std::string port = std::to_string(m_port);
    // Header values are lower-cased before comparison, so a Host of "LocalHost:8080" matches
    // "localhost:8080" when the port is 8080.
    std::vector<std::string> hosts{"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port};
    if (!m_options.address.empty()) {
        const std::string* token = request.header(kTokenHeader);
        // With a configured address, a missing server token, a missing request token or a
        // different one refuses the request.
        if (m_options.token.empty() || !token || !sameToken(*token, m_options.token)) return false;
        // An address containing ':' is written in brackets, as an IPv6 literal appears in a Host
        // header.
        hosts.push_back((m_options.address.find(':') != std::string::npos ? "[" + m_options.address + "]" : m_options.address) +
                        ":" + port);
    }
    const auto known = [&](const std::string& value, const std::string& prefix) {
        for (const std::string& host : hosts)
            if (lowerCase(value) == prefix + host) return true;
        return false;
    };
    if (const std::string* origin = request.header("origin"); origin && !known(*origin, "http://")) return false;
    if (const std::string* host = request.header("host"); host && !known(*host, "")) return false;
    return true;
}

std::string CDebugServer::answer(const CHttpRequestParser::Request& request) {
    if (!allowed(request)) return debugServerResponse("403", "403 Forbidden");
    return route(request);
}

std::string CDebugServer::route(const CHttpRequestParser::Request& request) {
    const std::string& path = request.path;
    // The leading character is dropped and the rest split at the first slash: "/var/score" gives
    // first "var" and second "score", "/trace" gives "trace" with no second part.
    const std::string_view pieces = std::string_view(path).substr(path.empty() ? 0 : 1);
    const std::size_t slash = pieces.find('/');
    const std::string first(pieces.substr(0, slash));
    const bool hasSecond = slash != std::string_view::npos;
    const std::string second = hasSecond ? std::string(pieces.substr(slash + 1)) : std::string();

    if (request.post) {
        // A POST to any first segment other than "lua" gets an empty 200 answer; for "lua" the
        // body is the chunk and the second segment names the function.
        if (first != "lua") return debugServerResponse("200", "");
        return debugServerResponse("200", m_host.runLua(request.body, second));
    }
    if (first == "var") {
        if (hasSecond) {
            std::string value;
            // A missing variable answers the literal text "undefined" with status 200.
            return debugServerResponse("200", m_host.variable(second, value) ? value : "undefined");
        }
        // Every variable becomes a "name": "value" line; only the value passes through
        // escapeValue.
        std::string body = "{";
        bool firstEntry = true;
        for (const auto& [name, value] : m_host.variables()) {
            if (!firstEntry) body += ",";
            firstEntry = false;
            body += "\n\t\"" + name + "\": \"" + escapeValue(value) + "\"";
        }
        return debugServerResponse("200", body + "\n}\n");
    }
    if (first == "trace") {
        std::string body;
        // Each stack entry becomes one line of the form file(line): with nothing after the colon.
        for (const auto& [file, line] : m_host.trace()) body += file + "(" + std::to_string(line) + "): \n";
        return debugServerResponse("200", body);
    }
    if (first == "memory_layer") return debugServerResponse("200", m_host.memoryReport());
    if (first == "font_cache") {
        m_host.dumpFontCache();
        return debugServerResponse("200", "");
    }
    return serveFile(path);
}

std::string CDebugServer::serveFile(const std::string& rawPath) {
    // Decoding happens exactly once, so "%252e" reaches the checks as the literal "%2e" and is
    // never decoded again.
    std::string name = urlDecode(rawPath);
    // Decoded once; names that climb out of the root, use the other
    // separator or hide a zero byte are not served.
    const bool escapes = name.find('\0') != std::string::npos || name.find('\\') != std::string::npos ||
                         ("/" + name + "/").find("/../") != std::string::npos;
    // Wrapping in slashes catches ".." at either end: "/a/../b" and "/.." both contain "/../" once
    // wrapped and are refused.
    if (escapes) return debugServerResponse("404", "404 Not Found");
    if (name.empty()) name = "/";
    // A path ending in '/' serves that directory's index.html; leading slashes are then stripped
    // so the name is relative to the root.
    if (name.back() == '/') name += "index.html";
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    std::string root = m_root;
    // A root already ending in either separator gets no second one.
    if (!root.empty() && root.back() != '/' && root.back() != '\\') root += '/';
    std::string bytes;
    if (!m_host.readFile(root + name, bytes)) return debugServerResponse("404", "404 Not Found");
    const std::size_t dot = name.rfind('.');
    // The extension is compared in lower case; types other than css, jpg, jpeg and png fall back
    // to the text/html default.
    const std::string extension = dot == std::string::npos ? "" : lowerCase(name.substr(dot + 1));
    std::vector<std::pair<std::string, std::string>> headers;
    if (extension == "css") headers.emplace_back("Content-Type", "text/css");
    else if (extension == "jpg" || extension == "jpeg") headers.emplace_back("Content-Type", "image/jpeg");
    else if (extension == "png") headers.emplace_back("Content-Type", "image/png");
    return debugServerResponse("200", bytes, headers);
}

}  // namespace selvane
