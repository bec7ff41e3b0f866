/*
 * Turns a byte stream into GET and POST requests one character at a time, keeping its place across
 * calls to feed. Method, path and version are collected in m_word, header lines are joined into
 * m_headerLines, and an empty line hands over to finishHeaders, which fills the header map and
 * either dispatches at once or waits for a Content-Length body. dispatch calls the handler and
 * resets the per-request state so the next request can begin on the same stream; a broken rule
 * sets m_failed and every later feed returns false.
 */
#include "net/CHttpRequestParser.h"

#include <cctype>

namespace selvane {
namespace {

std::string_view trimmedFront(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

}  // namespace

bool CHttpRequestParser::feed(std::string_view bytes) {
    if (m_failed) return false;
    while (!bytes.empty()) {
        if (m_state == State::Body) {
            // Only as many bytes as the body still lacks are taken; whatever follows is parsed as
            // the next request once dispatch has reset the state.
            const std::size_t take = std::min(bytes.size(), m_bodyLength - m_request.body.size());
            m_request.body.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (m_request.body.size() == m_bodyLength) dispatch();
            continue;
        }
        const char c = bytes.front();
        bytes.remove_prefix(1);
        // A zero byte has no place in a request.
        if (c == '\0') return fail();
        // The check comes before the byte is added, so a method, path or line can reach lineBytes
        // bytes but no more.
        if (m_word.size() >= m_limits.lineBytes) return fail();
        switch (m_state) {
        case State::Method:
            if (c != ' ') {
                m_word += c;
                break;
            }
            if (m_word == "GET") m_request.post = false;
            else if (m_word == "POST") m_request.post = true;
            else return fail();
            m_word.clear();
            m_state = State::Path;
            break;
        case State::Path:
            if (c != ' ') {
                m_word += c;
                break;
            }
            m_request.path = std::move(m_word);
            m_word.clear();
            m_state = State::Version;
            break;
        case State::Version:
        case State::Headers:
            m_word += c;
            if (c != '\n') break;
            // Lines end with CR LF; a lone LF breaks the rules.
            if (m_word.size() < 2 || m_word[m_word.size() - 2] != '\r') return fail();
            m_word.resize(m_word.size() - 2);
            if (m_state == State::Version) {
                m_request.version = std::move(m_word);
                m_word.clear();
                m_state = State::Headers;
                break;
            }
            if (m_word.empty()) {
                if (!finishHeaders()) return false;
                break;
            }
            // Only non-empty header lines count toward headerLines; the counter resets in
            // finishHeaders.
            if (++m_lineCount > m_limits.headerLines) return fail();
            if (m_word.front() == ' ' || m_word.front() == '\t') {
                // A continuation with nothing to continue is refused.
                if (m_headerLines.empty()) return fail();
                // A continuation is appended to the previous line with its leading blanks removed
                // and no separator added.
                m_headerLines += std::string(trimmedFront(m_word));
            } else {
                m_headerLines += '\n';
                m_headerLines += m_word;
            }
            m_word.clear();
            break;
        case State::Body:
            break;
        }
    }
    return true;
}

bool CHttpRequestParser::finishHeaders() {
    std::string_view lines = m_headerLines;
    while (!lines.empty()) {
        // Every stored line starts with '\n', which is skipped here; lines without a colon are
        // ignored and a repeated name keeps its last value.
        if (lines.front() == '\n') lines.remove_prefix(1);
        const std::size_t end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name(line.substr(0, colon));
        for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        m_request.headers[name] = std::string(trimmedFront(line.substr(colon + 1)));
    }
    m_headerLines.clear();
    m_lineCount = 0;
    if (!m_request.post) {
        dispatch();
        return true;
    }
    const std::string* length = m_request.header("content-length");
    // A POST must carry a Content-Length of one to ten decimal digits, and its value may not
    // exceed bodyBytes.
    if (!length || length->empty() || length->size() > 10) return fail();
    std::size_t value = 0;
    for (char c : *length) {
        if (c < '0' || c > '9') return fail();
        value = value * 10 + std::size_t(c - '0');
    }
    if (value > m_limits.bodyBytes) return fail();
    m_bodyLength = value;
    m_state = State::Body;
    // An empty body is complete at once, so the request is dispatched without waiting for more
    // bytes.
    if (value == 0) dispatch();
    return true;
}

void CHttpRequestParser::dispatch() {
    m_handler(m_request);
    // The handler runs before the reset, so it sees the whole request; afterwards the parser is
    // ready for the next one.
    m_request = Request();
    m_word.clear();
    m_bodyLength = 0;
    m_state = State::Method;
}

}  // namespace selvane
