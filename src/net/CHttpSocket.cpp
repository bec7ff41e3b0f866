/*
 * Builds HTTP/1.1 request bytes from a parsed URL, sends them over a CClientSocket and reads the
 * answer through a CHttpResponseParser, one non-blocking step per pump() call. sendRequest()
 * records the method, the body and the first URL's origin, then calls open(), which makes a new
 * socket and parser for each URL. open() also installs a header check that, on a redirect of a
 * GET, stores the Location and stops the parser. pump() sends until the queue drains, feeds
 * received bytes to the parser and, when a Location is waiting, calls followRedirect(), which
 * resolves it against the current URL and opens again. fail() keeps only the first error.
 */
#include "net/CHttpSocket.h"

#include <cctype>

namespace selvane {
namespace {

// Each char goes through unsigned char because std::tolower takes only values representable as
// unsigned char or EOF.
std::string lowerCase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isHttps(const CUrl& url) { return lowerCase(url.getScheme()) == "https://"; }

std::uint16_t defaultPort(const CUrl& url) { return isHttps(url) ? 443 : 80; }

// The port a URL names: its default when absent or 0; -1 when not a number
// of 1 to 65535.
int portOf(const CUrl& url) {
    const std::string& text = url.getPortText();
    if (text.empty()) return defaultPort(url);
    // Five digits reach at most 99999, so the cap also keeps port * 10 from overflowing int.
    if (text.size() > 5) return -1;
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        port = port * 10 + (c - '0');
    }
    // A port written as "0" or "00" falls back to the default instead of failing; "8080" gives
    // 8080, while "70000" or "8a" give -1.
    if (port == 0) return defaultPort(url);
    return port <= 65535 ? port : -1;
}

// host[:port] as a Host header or an origin names it: IPv6 literals in
// brackets, the port only when it is not the scheme's own.
std::string hostField(const CUrl& url) {
    // A host that contains ':' counts as an IPv6 literal and is bracketed even when CUrl did not
    // record brackets; with https on port 8443 this gives "[::1]:8443", and on 443 just "[::1]".
    std::string host = url.isBracketedHost() || url.getHost().find(':') != std::string::npos
                           ? "[" + url.getHost() + "]"
                           : url.getHost();
    const int port = portOf(url);
    // Appended in two steps: GCC 12 reports a false -Wrestrict on ":" + string.
    if (port != defaultPort(url)) host.append(":").append(std::to_string(port));
    return host;
}

// Scheme and host:port are both lower-cased so that origins compare regardless of case; open()
// compares this string to decide whether the caller's headers go along.
std::string originOf(const CUrl& url) { return lowerCase(url.getScheme()) + lowerCase(hostField(url)); }

}  // namespace

// The method is POST exactly when a body is given, and Content-Length is then its byte count; a
// target not starting with '/' gets one, so "a?b" becomes "/a?b".
std::string CHttpSocket::buildRequest(const CUrl& url, const std::string& target, const std::string& userAgent,
                                      const std::map<std::string, std::string>& headers, const std::string* body) {
    std::string request = body ? "POST " : "GET ";
    request += target.empty() || target.front() != '/' ? "/" + target : target;
    request += " HTTP/1.1\r\nHost: " + hostField(url) + "\r\nUser-Agent: " + userAgent +
               "\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n";
    if (body) request += "Content-Length: " + std::to_string(body->size()) + "\r\n";
    // Caller headers follow the fixed ones in the map's name order; a name that contains ':' is
    // dropped too, since the receiver would split it there.
    for (const auto& [name, value] : headers) {
        // A name or value holding a line break would start a header of its
        // own (or the body): such a pair is left out.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        request += name + ": " + value + "\r\n";
    }
    // The blank line ends the header block, and the body follows as raw bytes.
    request += "\r\n";
    if (body) request += *body;
    return request;
}

std::string CHttpSocket::resolveLocation(const CUrl& current, const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    // getScheme() carries the "://" itself, so no separator is added.
    std::string origin = current.getScheme().empty() ? "http://" : current.getScheme();
    if (location.compare(0, 2, "//") == 0) return origin + location.substr(2);
    origin += hostField(current);
    if (!location.empty() && location.front() == '/') return origin + location;
    // Relative to the folder of the current path.
    const std::string& path = current.getUrlPath();
    const std::size_t slash = path.rfind('/');
    // With no '/' in the path the folder is the root, so "x" gives "/x".
    const std::string folder = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    if (location.empty()) return origin + path + current.getQuery();
    if (location.front() == '?') return origin + path + location;
    return origin + folder + location;
}

// Returns true when the request cannot start, after fail() has recorded why, and false once the
// socket has started with the request queued for pump() to send.
bool CHttpSocket::open(const std::string& url) {
    m_current = std::make_unique<CUrl>(url);
    const int port = portOf(*m_current);
    if (m_current->getHost().empty() || port < 0) {
        fail(kNotSent, CClientSocket::kResolve, 0, "no host or a bad port");
        return true;
    }
    CClientSocket::TlsOptions tls;
    // TLS follows the scheme alone, whatever the port.
    tls.enabled = isHttps(*m_current);
    tls.trustFile = m_options.trustFile;
    m_socket = std::make_unique<CClientSocket>(m_current->getHost(), std::uint16_t(port), tls);
    m_parser = std::make_unique<CHttpResponseParser>(m_options.limits);
    // The check runs once the headers are read. Only a GET answered with 301, 302, 303 or 307 and
    // a Location has that Location stored and gets false back, which leaves the parser ignoring
    // the body. Other statuses, including 308, and every POST answer are kept as they are.
    m_parser->setHeaderCheck([this](const CHttpResponseParser& parser) {
        const int status = parser.status();
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307;
        const std::string* location = parser.header("location");
        if (m_post || !redirect || !location) return true;
        m_pendingLocation = *location;
        return false;
    });
    // The caller's headers go only to where it sent them.
    const bool sameOrigin = originOf(*m_current) == m_originalOrigin;
    // A static empty map lets the conditional yield a reference to either map without a copy.
    static const std::map<std::string, std::string> none;
    m_socket->queue(buildRequest(*m_current, m_current->getTarget(), m_userAgent, sameOrigin ? m_headers : none,
                                 m_post ? &m_body : nullptr));
    if (m_socket->start()) {
        fail(kNotSent, m_socket->errorLocation(), m_socket->errorNumber());
        return true;
    }
    return false;
}

// Resets the error, the redirect count and the pending Location so that one object can serve
// request after request; open() builds each request from the copied m_body.
bool CHttpSocket::sendRequest(const std::string& url, const std::string* body) {
    m_post = body != nullptr;
    m_body = body ? *body : std::string();
    m_url = url;
    m_redirects = 0;
    m_errorCode = 0;
    m_pendingLocation.clear();
    m_originalOrigin = originOf(CUrl(url));
    return open(url);
}

// A later failure never replaces the code, location or detail of the first; the socket is closed
// on every call.
CHttpSocket::Progress CHttpSocket::fail(int code, int location, int error, std::string detail) {
    if (m_errorCode == 0) {
        m_errorCode = code;
        m_location = location;
        m_errno = error;
        m_detail = std::move(detail);
    }
    if (m_socket) m_socket->close();
    return Progress::Failed;
}

CHttpSocket::Progress CHttpSocket::followRedirect() {
    const std::string next = resolveLocation(*m_current, m_pendingLocation);
    m_pendingLocation.clear();
    // The count rises before the check, so with maxRedirects 10 the tenth redirect is followed and
    // the eleventh fails.
    if (++m_redirects > m_options.maxRedirects)
        return fail(kReceiveFailed, CClientSocket::kRedirect, 0, "too many redirects");
    const CUrl target(next);
    // Only a downgrade is refused: http to https, or https to another https host, goes ahead.
    if (isHttps(*m_current) && !isHttps(target))
        return fail(kReceiveFailed, CClientSocket::kRedirect, 0, "redirect from https to http refused");
    m_socket->close();
    // open() has already recorded its error when it returns true.
    if (open(next)) return Progress::Failed;
    return Progress::Pending;
}

// Sends while bytes are queued or the connection is not yet up; otherwise reads at most 1 MiB,
// feeds it to the parser and then checks inactivity. After a failure every call returns Failed,
// and after completion every call returns Complete.
CHttpSocket::Progress CHttpSocket::pump() {
    if (m_errorCode != 0) return Progress::Failed;
    if (!m_socket || !m_parser) return Progress::Failed;
    if (m_parser->isComplete()) return Progress::Complete;
    // A failure while resolving, making the socket or connecting means nothing was sent, and TLS
    // has its own code; any other location takes the send or receive code that the caller passes.
    const auto socketFailure = [this](int defaultCode) {
        const int location = m_socket->errorLocation();
        const int code = location == CClientSocket::kResolve || location == CClientSocket::kConnect ||
                                 location == CClientSocket::kSocket
                             ? kNotSent
                         : location == CClientSocket::kTls ? kTlsFailed
                                                           : defaultCode;
        return fail(code, location, m_socket->errorNumber());
    };
    if (!m_socket->sendQueueEmpty() || !m_socket->isConnected()) {
        const CClientSocket::Step step = m_socket->pumpSend();
        if (step == CClientSocket::Step::Failed) return socketFailure(kSendFailed);
    }
    // Recomputed after pumpSend(), so the same call can go on to receive once the last bytes
    // leave.
    const bool sending = !m_socket->sendQueueEmpty() || !m_socket->isConnected();
    if (!sending) {
        std::string bytes;
        const CClientSocket::Step step = m_socket->receive(bytes, 1 << 20);
        if (step == CClientSocket::Step::Failed) return socketFailure(kReceiveFailed);
        // Feeding comes before the redirect test because the parser's header check is what sets
        // m_pendingLocation.
        if (!bytes.empty() && !m_parser->feed(bytes))
            return fail(kReceiveFailed, CClientSocket::kParse, 0, m_parser->error());
        if (!m_pendingLocation.empty()) return followRedirect();
        if (m_parser->isComplete()) {
            // Connection: close, or a server that keeps it open: this request
            // is over either way, and the next one opens its own.
            m_socket->close();
            return Progress::Complete;
        }
        // Bytes read together with Done are fed first, so a close right after the last byte still
        // completes; only a close before that fails.
        if (step == CClientSocket::Step::Done)
            return fail(kReceiveFailed, CClientSocket::kReceive, 0, "the server closed the connection early");
    }
    if (std::chrono::steady_clock::now() - m_socket->lastActivity() > m_options.inactivity) {
        // A server that never accepts counts as one that cannot be reached.
        const int code = !m_socket->isConnected() ? kNotSent : sending ? kSendFailed : kReceiveFailed;
        return fail(code, CClientSocket::kTimeout, 0, "no answer in time");
    }
    return Progress::Pending;
}

}  // namespace selvane
