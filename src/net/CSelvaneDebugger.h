#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/CDebugServer.h"
#include "net/CProcessCommunication.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

class CSelvane;

// The engine's side of the debugging tool: the log channel of debug mode 2
// and the debug HTTP server, both started by the debug tag and polled from
// the frame update.
class CSelvaneDebugger : public IRunnerDebugger, public IDebugServerHost {
public:
    // `options` decides where the server listens (see CDebugServer).
    explicit CSelvaneDebugger(CDebugServer::Options options) : m_options(std::move(options)) {}
    CSelvaneDebugger() : CSelvaneDebugger(CDebugServer::Options{}) {}
    ~CSelvaneDebugger() override;
    void attach(CSelvane& engine) { m_engine = &engine; }
    // What the memory_layer and font_cache routes read and do; the window
    // connects them to the surface manager and the glyph atlas.
    void setMemoryReport(std::function<std::string()> report) { m_memoryReport = std::move(report); }
    void setFontCacheDump(std::function<void()> dump) { m_fontCacheDump = std::move(dump); }

    void openChannel() override;
    void sendLog(std::string_view text) override;
    bool startServer(int port, std::string_view documentRoot) override;
    void poll() override;

    CDebugServer* server() { return m_server.get(); }

    // What the server shows of the engine.
    std::map<std::string, std::string> variables() override;
    bool variable(const std::string& name, std::string& value) override;
    std::vector<std::pair<std::string, int>> trace() override;
    std::string runLua(const std::string& chunk, const std::string& function) override;
    bool readFile(const std::string& name, std::string& bytes) override;
    std::string memoryReport() override { return m_memoryReport ? m_memoryReport() : IDebugServerHost::memoryReport(); }
    void dumpFontCache() override {
        if (m_fontCacheDump) m_fontCacheDump();
    }

private:
    CDebugServer::Options m_options;
    CSelvane* m_engine = nullptr;
    std::function<std::string()> m_memoryReport;
    std::function<void()> m_fontCacheDump;
    std::unique_ptr<CProcessCommunication> m_channel;
    std::unique_ptr<CDebugServer> m_server;
};

}  // namespace selvane
