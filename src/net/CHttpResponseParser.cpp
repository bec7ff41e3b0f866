/*
 * Reads an HTTP response incrementally from pieces passed to feed, as a state machine. The header
 * block is gathered up to headerBytes, then parseHeaderBlock extracts the status and lower-cased
 * headers and startBody picks the body framing: none, Content-Length, or chunked. An optional
 * check callback may stop the parser after the headers, and body bytes go through deliver, either
 * to the sink or into m_body, with the total capped at bodyBytes. Any error moves to Failed with a
 * reason in m_error, after which feed only returns false.
 */
#include "net/CHttpResponseParser.h"

#include <algorithm>
#include <cctype>

namespace selvane {
namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Only spaces and tabs are stripped, from both ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only, no sign, no overflow.
bool parseDecimal(std::string_view text, std::uint64_t& value) {
    // At most 19 digits, so even "9999999999999999999" fits below the uint64 maximum.
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return true;
}

// A chunk size: hexadecimal digits, then optional extensions after ';'.
bool parseChunkSize(std::string_view line, std::uint64_t& value) {
    line = trimmed(line.substr(0, line.find(';')));
    // At most 15 hex digits, so the value stays below 2^60.
    if (line.empty() || line.size() > 15) return false;
    value = 0;
    for (char c : line) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                       : -1;
        if (digit < 0) return false;
        value = value * 16 + std::uint64_t(digit);
    }
    return true;
}

}  // namespace

const std::string* CHttpResponseParser::header(const std::string& lowerName) const {
    const auto found = m_headers.find(lowerName);
    return found == m_headers.end() ? nullptr : &found->second;
}

// Every error path goes through here, so m_state and m_error always change together.
bool CHttpResponseParser::fail(std::string why) {
    m_state = State::Failed;
    m_error = std::move(why);
    return false;
}

bool CHttpResponseParser::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        // Once the check callback has declined the response, later bytes are ignored and feed
        // reports success.
        if (m_stopped) return true;
        switch (m_state) {
        case State::Header: {
            // Only the bytes up to the end of the header block belong to it;
            // a search that starts a few bytes back finds a boundary split
            // across two pieces.
            const std::size_t before = m_headerText.size();
            // At most headerBytes + 4 bytes are ever held, enough to find a boundary ending right
            // at the limit; when that many are already held, take is zero.
            const std::size_t take = std::min(bytes.size(), m_limits.headerBytes + 4 - std::min(before, m_limits.headerBytes + 4));
            m_headerText.append(bytes.substr(0, take));
            // Starting three bytes back finds a boundary split across pieces, for example "\r\n\r"
            // at the end of one piece and "\n" at the start of the next.
            const std::size_t end = m_headerText.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
            if (end == std::string::npos) {
                if (m_headerText.size() > m_limits.headerBytes) return fail("header block too large");
                bytes.remove_prefix(take);
                break;
            }
            if (end + 4 > m_limits.headerBytes) return fail("header block too large");
            // Only the bytes up to the boundary are consumed: with before = 100 and end = 98, two
            // bytes of this piece belong to the header and the rest is body.
            bytes.remove_prefix(end + 4 - before);
            // Keeping the last header line's CR LF means every line, status line included, ends in
            // CR LF for parseHeaderBlock.
            m_headerText.resize(end + 2);
            if (!parseHeaderBlock() || !startBody()) return false;
            break;
        }
        case State::Body: {
            const std::size_t take = std::size_t(std::min<std::uint64_t>(bytes.size(), m_remaining));
            if (!deliver(bytes.substr(0, take))) return false;
            bytes.remove_prefix(take);
            m_remaining -= take;
            if (m_remaining == 0) m_state = State::Complete;
            break;
        }
        case State::ChunkSize:
        case State::ChunkEnd:
            // A size line and the empty line after a chunk's data are both read through
            // feedChunkLine, which may leave part of the piece for the next state.
            if (!feedChunkLine(bytes, m_state == State::ChunkSize)) return false;
            break;
        case State::ChunkData: {
            const std::size_t take = std::size_t(std::min<std::uint64_t>(bytes.size(), m_remaining));
            if (!deliver(bytes.substr(0, take))) return false;
            bytes.remove_prefix(take);
            m_remaining -= take;
            if (m_remaining == 0) m_state = State::ChunkEnd;
            break;
        }
        case State::Complete:
            // Bytes after a complete answer (a server that says more than it
            // announced) are not part of it.
            return true;
        case State::Failed:
            return false;
        }
    }
    return m_state != State::Failed;
}

bool CHttpResponseParser::parseHeaderBlock() {
    std::string_view text = m_headerText;
    const std::size_t firstEnd = text.find("\r\n");
    const std::string_view statusLine = text.substr(0, firstEnd);
    text.remove_prefix(firstEnd + 2);
    // The status code is the number after the first space of the first line.
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos) return fail("malformed status line");
    std::string_view code = statusLine.substr(space + 1);
    code = code.substr(0, code.find(' '));
    std::uint64_t status = 0;
    // The code must be exactly three decimal digits, as in "HTTP/1.1 200 OK" where it is "200".
    if (code.size() != 3 || !parseDecimal(code, status)) return fail("malformed status line");
    m_status = int(status);
    std::string* last = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        if (end == std::string_view::npos) return fail("header line without CR LF");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 2);
        // A continuation line is joined to the previous header's value with one space.
        if (line.front() == ' ' || line.front() == '\t') {
            if (!last) return fail("continuation line without a header");
            last->append(" ").append(trimmed(line));
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return fail("malformed header line");
        // Names are trimmed and lower-cased; a repeated name keeps its last value.
        std::string& value = m_headers[lowerCase(trimmed(line.substr(0, colon)))];
        value = trimmed(line.substr(colon + 1));
        last = &value;
    }
    m_headerText.clear();
    // The raw header text is no longer needed, so its memory is released.
    m_headerText.shrink_to_fit();
    return true;
}

bool CHttpResponseParser::startBody() {
    m_state = State::Body;
    // The check runs with status and headers known but before any body framing is chosen;
    // declining it stops the parser without counting as an error.
    if (m_check && !m_check(*this)) {
        m_stopped = true;
        return true;
    }
    // These answers never carry a body, whatever their headers say.
    if (m_status == 204 || m_status == 304 || (m_status >= 100 && m_status < 200)) {
        m_state = State::Complete;
        return true;
    }
    // Content-Length is used whenever present, even when Transfer-Encoding is also given.
    if (const std::string* length = header("content-length")) {
        std::uint64_t size = 0;
        if (!parseDecimal(trimmed(*length), size)) return fail("malformed content-length");
        if (size > m_limits.bodyBytes) return fail("body larger than the limit");
        m_remaining = size;
        if (size == 0) m_state = State::Complete;
        return true;
    }
    const std::string* encoding = header("transfer-encoding");
    // Only an encoding of exactly "chunked", in any letter case, is accepted.
    if (encoding && lowerCase(*encoding) == "chunked") {
        m_state = State::ChunkSize;
        return true;
    }
    return fail("neither content-length nor chunked transfer encoding");
}

// Collects one line in m_line across as many pieces as it takes, up to chunkLine bytes including
// CR LF.
bool CHttpResponseParser::feedChunkLine(std::string_view& bytes, bool sizeLine) {
    const std::size_t end = bytes.find('\n');
    const std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
    if (m_line.size() + take > m_limits.chunkLine) return fail("chunk-size line too long");
    m_line.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (end == std::string_view::npos) return true;
    if (m_line.size() < 2 || m_line[m_line.size() - 2] != '\r') return fail("chunk line without CR LF");
    const std::string_view line = std::string_view(m_line).substr(0, m_line.size() - 2);
    if (!sizeLine) {
        // The line ending that closes a chunk's data.
        if (!line.empty()) return fail("chunk data longer than its size");
        m_line.clear();
        m_state = State::ChunkSize;
        return true;
    }
    std::uint64_t size = 0;
    if (!parseChunkSize(line, size)) return fail("malformed chunk size");
    m_line.clear();
    // A zero size ends the body; any trailer lines that follow fall into the Complete state and
    // are ignored.
    if (size == 0) {
        m_state = State::Complete;
        return true;
    }
    // A chunk may not exceed what is left of the allowance: with bodyBytes 100 and 90 bytes
    // already delivered, a chunk of 11 fails.
    if (size > m_limits.bodyBytes - std::min(m_limits.bodyBytes, m_bodySize)) return fail("body larger than the limit");
    m_remaining = size;
    m_state = State::ChunkData;
    return true;
}

bool CHttpResponseParser::deliver(std::string_view bytes) {
    if (bytes.empty()) return true;
    m_bodySize += bytes.size();
    if (m_bodySize > m_limits.bodyBytes) return fail("body larger than the limit");
    if (m_sink) {
        // A sink that returns true is taken as a failure to store the bytes.
        if (m_sink(bytes)) return fail("the body could not be stored");
    } else {
        m_body.append(bytes);
    }
    return true;
}

}  // namespace selvane
