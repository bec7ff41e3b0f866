#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace selvane {

// The incremental reader of one HTTP/1.1 answer: the status line and headers,
// then a body of a stated length or in chunks. Bytes arrive in pieces of any
// size; every length it keeps or is told is bounded, so a hostile server can
// make it fail but never make it grow without limit.
class CHttpResponseParser {
public:
    enum class State { Header = 1, Body = 2, ChunkSize = 3, ChunkData = 4, ChunkEnd = 5, Complete = 6, Failed = 7 };

    struct Limits {
        std::size_t headerBytes = 64 * 1024;  // the whole header block
        std::size_t chunkLine = 1024;          // one chunk-size line
        std::uint64_t bodyBytes = 256ull << 20;
    };

    // Body bytes go to the sink when one is set (a download), otherwise into
    // body(). A sink that returns true fails the answer.
    using BodySink = std::function<bool(std::string_view bytes)>;
    // Called once when the header block is complete. Return false to stop
    // reading (the owner follows a redirect instead); the parser then stays
    // in the body state and ignores further bytes.
    using HeaderCheck = std::function<bool(const CHttpResponseParser&)>;

    CHttpResponseParser() = default;
    explicit CHttpResponseParser(Limits limits) : m_limits(limits) {}

    void setBodySink(BodySink sink) { m_sink = std::move(sink); }
    void setHeaderCheck(HeaderCheck check) { m_check = std::move(check); }

    // Feeds the next bytes; false when the answer is malformed or over a
    // limit (state() is then Failed and error() says why).
    bool feed(std::string_view bytes);

    State state() const { return m_state; }
    bool isComplete() const { return m_state == State::Complete; }
    bool headersDone() const { return m_state != State::Header; }
    const std::string& error() const { return m_error; }
    int status() const { return m_status; }
    // Header names are lower case; a continuation line extends the value.
    const std::map<std::string, std::string>& headers() const { return m_headers; }
    const std::string* header(const std::string& lowerName) const;
    const std::string& body() const { return m_body; }
    std::string takeBody() { return std::move(m_body); }
    std::uint64_t bodySize() const { return m_bodySize; }

private:
    bool fail(std::string why);
    bool parseHeaderBlock();
    bool startBody();
    bool deliver(std::string_view bytes);
    bool feedChunkLine(std::string_view& bytes, bool sizeLine);

    Limits m_limits;
    BodySink m_sink;
    HeaderCheck m_check;
    State m_state = State::Header;
    bool m_stopped = false;
    std::string m_error;
    std::string m_headerText;
    std::string m_line;  // a chunk-size line or the line ending after a chunk
    int m_status = 0;
    std::map<std::string, std::string> m_headers;
    std::uint64_t m_remaining = 0;  // of the body or of the current chunk
    std::uint64_t m_bodySize = 0;
    std::string m_body;
};

}  // namespace selvane
