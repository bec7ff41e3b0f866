#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/CHttpRequestParser.h"

namespace selvane {

// What the debug server shows of the running engine and asks it to do.
class IDebugServerHost {
public:
    virtual ~IDebugServerHost() = default;
    // Every variable as name -> value text (engine encoding).
    virtual std::map<std::string, std::string> variables() = 0;
    // One value; false when there is no such variable.
    virtual bool variable(const std::string& name, std::string& value) = 0;
    // The script position and the call stack, most recent first: file and line.
    virtual std::vector<std::pair<std::string, int>> trace() = 0;
    // The image memory: surfaces in use and in the cache (name, bytes), and
    // the glyph pages' bytes.
    virtual std::string memoryReport() { return "0\n0\n0\n"; }
    // Writes the glyph-cache dump into "_font_cache/".
    virtual void dumpFontCache() {}
    // Runs a Lua chunk, then calls the named function; the answer is the
    // text the code set, or the error.
    virtual std::string runLua(const std::string& chunk, const std::string& function) = 0;
    // A file of the game data by engine name; false when it cannot be read.
    virtual bool readFile(const std::string& name, std::string& bytes) = 0;
};

// The debugging tool's HTTP server inside the engine, polled from the frame
// update with no thread of its own.
//
// Safe by default: it listens on the loopback addresses (127.0.0.1 and ::1)
// only. Another listening address is a setting, and then every request must
// carry the token in the "X-Selvane-Debug-Token" header. A request that a
// web page could have sent (an Origin that is not the server's own, or a
// Host that does not name it) is refused, so no site the developer visits
// can drive the game. File paths are decoded once and never leave the
// document root. Connections, header lines and bodies are bounded.
class CDebugServer {
public:
    struct Options {
        // Empty: the loopback addresses only.
        std::string address;
        // Required when address is set (a server without one refuses every
        // request), ignored otherwise.
        std::string token;
        std::size_t maxConnections = 16;
    };

    static constexpr const char* kTokenHeader = "x-selvane-debug-token";

    CDebugServer(int port, std::string documentRoot, IDebugServerHost& host, Options options);
    CDebugServer(int port, std::string documentRoot, IDebugServerHost& host) : CDebugServer(port, std::move(documentRoot), host, Options{}) {}
    ~CDebugServer();
    CDebugServer(const CDebugServer&) = delete;
    CDebugServer& operator=(const CDebugServer&) = delete;

    // Accepts, reads and answers what is ready; never blocks. A server whose
    // port cannot be bound tries again at the next poll.
    void poll();
    bool isListening() const { return !m_listeners.empty(); }
    int port() const { return m_port; }

    // The answer to one request (exposed for the route tests).
    std::string answer(const CHttpRequestParser::Request& request);

private:
    struct Connection;

    void listen();
    void closeListeners();
    bool allowed(const CHttpRequestParser::Request& request) const;
    std::string route(const CHttpRequestParser::Request& request);
    std::string serveFile(const std::string& rawPath);

    int m_port;
    std::string m_root;
    IDebugServerHost& m_host;
    Options m_options;
    std::vector<int> m_listeners;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};

// The memory_layer answer: a line of the images in use ("name,bytes," each,
// then their sum), one of the cached images, one of the glyph pages' bytes.
std::string memoryLayerReport(const std::vector<std::pair<std::string, std::uint64_t>>& inUse,
                              const std::vector<std::pair<std::string, std::uint64_t>>& cached,
                              std::uint64_t glyphPages);

// An HTTP answer as the debug server writes it.
std::string debugServerResponse(const std::string& status, const std::string& body,
                                const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace selvane
