#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "files/FileName.h"
#include "net/CClientSocket.h"
#include "net/CHttpResponseParser.h"

namespace selvane {

// One HTTP/1.1 request and its answer over a CClientSocket: builds the
// request bytes, reads the answer incrementally and follows redirects of GET
// requests. Driven by pump() from the frame update; nothing blocks.
//
// Safe forms over the plain protocol: https is TLS with the certificate
// checked against the host (never plain HTTP on port 80); redirects stop
// after a fixed number, never go from https to http, and carry the caller's
// own headers only to the same host and port; an answer that sends nothing
// for the inactivity limit fails; every size the server states is bounded.
class CHttpSocket {
public:
    // Results of a failed request, as scripts see them.
    enum ErrorCode : int { kNotSent = -1, kSendFailed = -2, kReceiveFailed = -3, kTlsFailed = -4 };

    struct Options {
        int maxRedirects = 10;
        // An answer that moves no byte for this long fails (not a limit on
        // the whole transfer: large downloads keep going).
        std::chrono::milliseconds inactivity{30000};
        CHttpResponseParser::Limits limits{};
        // PEM certificates to trust for https; empty: the system's.
        std::string trustFile;
    };

    enum class Progress { Pending, Complete, Failed };

    static constexpr const char* kDefaultUserAgent = "CHttpSocket/1.0 (Windows) Selvane Framework";

    CHttpSocket() : CHttpSocket(Options{}) {}
    explicit CHttpSocket(Options options) : m_options(std::move(options)) {}

    void setHeaders(std::map<std::string, std::string> headers) { m_headers = std::move(headers); }
    void setUserAgent(std::string agent) { m_userAgent = std::move(agent); }

    // Starts a GET (no body) or a POST; true when it cannot start (the URL
    // names no host or a bad port, or the socket cannot start).
    bool sendRequest(const std::string& url, const std::string* body);
    Progress pump();

    int status() const { return m_parser ? m_parser->status() : 0; }
    const std::map<std::string, std::string>* responseHeaders() const {
        return m_parser ? &m_parser->headers() : nullptr;
    }
    std::string takeBody() { return m_parser ? m_parser->takeBody() : std::string(); }
    int errorCode() const { return m_errorCode; }
    int errorLocation() const { return m_location; }
    int errorNumber() const { return m_errno; }
    const std::string& errorDetail() const { return m_detail; }
    int redirectsFollowed() const { return m_redirects; }

    // The request bytes for a target (exposed for tests of the wire form).
    static std::string buildRequest(const CUrl& url, const std::string& target, const std::string& userAgent,
                                    const std::map<std::string, std::string>& headers, const std::string* body);
    // An absolute URL for a Location header read while at `current`.
    static std::string resolveLocation(const CUrl& current, const std::string& location);

private:
    bool open(const std::string& url);
    Progress fail(int code, int location, int error, std::string detail = {});
    Progress followRedirect();

    Options m_options;
    std::map<std::string, std::string> m_headers;
    std::string m_userAgent = kDefaultUserAgent;
    bool m_post = false;
    std::string m_body;
    std::string m_url;
    std::string m_originalOrigin;
    std::unique_ptr<CUrl> m_current;
    std::unique_ptr<CClientSocket> m_socket;
    std::unique_ptr<CHttpResponseParser> m_parser;
    std::string m_pendingLocation;
    int m_redirects = 0;
    int m_errorCode = 0;
    int m_location = 0;
    int m_errno = 0;
    std::string m_detail;
};

}  // namespace selvane
