#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace selvane {

// The debug server's reader of requests: GET and POST only, several requests
// in one piece of bytes handled in order, a POST body gathered over as many
// pieces as it takes. Every length is bounded; a request that breaks the
// rules stops the reader for good (the connection is then closed).
class CHttpRequestParser {
public:
    struct Request {
        bool post = false;
        std::string path;
        std::string version;
        std::map<std::string, std::string> headers;  // names lower case
        std::string body;
        const std::string* header(const std::string& lowerName) const {
            const auto found = headers.find(lowerName);
            return found == headers.end() ? nullptr : &found->second;
        }
    };

    struct Limits {
        std::size_t lineBytes = 8192;
        std::size_t headerLines = 100;
        std::size_t bodyBytes = 16u << 20;
    };

    using Handler = std::function<void(const Request& request)>;

    CHttpRequestParser(Handler handler, Limits limits) : m_handler(std::move(handler)), m_limits(limits) {}
    explicit CHttpRequestParser(Handler handler) : CHttpRequestParser(std::move(handler), Limits{}) {}

    // False once the stream broke a rule; nothing more is read then.
    bool feed(std::string_view bytes);
    bool failed() const { return m_failed; }

private:
    enum class State { Method, Path, Version, Headers, Body };

    bool fail() {
        m_failed = true;
        return false;
    }
    bool finishHeaders();
    void dispatch();

    Handler m_handler;
    Limits m_limits;
    State m_state = State::Method;
    bool m_failed = false;
    std::string m_word;  // the method, path or version, or a header line
    std::string m_lastHeader;
    std::string m_headerLines;  // accepted lines joined by '\n'
    std::size_t m_lineCount = 0;
    std::size_t m_bodyLength = 0;
    Request m_request;
};

}  // namespace selvane
