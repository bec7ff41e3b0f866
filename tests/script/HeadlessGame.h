#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/DeviceState.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"

namespace selvane::test {

// A tiny game in a temporary folder, run headless on a virtual clock: the
// files are written, the engine boots, and each frame advances the clock by
// a fixed step. The debug log is captured at the given level.
class HeadlessGame {
public:
    // A negative logLevel leaves the log to ini.DebugMode and ini.DebugLevel.
    explicit HeadlessGame(const std::map<std::string, std::string>& files, int logLevel = 1,
                          CSelvane::Subsystems subsystems = {}) {
        for (const auto& [name, content] : files) m_dir.write(name, content);
        m_logFile = open_memstream(&m_logBuffer, &m_logSize);
        if (!subsystems.files) subsystems.files = std::make_shared<CGameFolderFileFactory>(m_dir.str());
        m_engine = std::make_unique<CSelvane>(m_devices, std::move(subsystems));
        m_engine->setLogOutput(m_logFile);
        if (logLevel >= 0) m_engine->setForcedLogLevel(logLevel);
    }
    ~HeadlessGame() {
        m_engine.reset();
        std::fclose(m_logFile);
        std::free(m_logBuffer);
    }

    // True when the boot scenario could not be loaded.
    bool boot() {
        m_booted = true;
        return m_engine->boot();
    }
    // Boots and runs until the game exits or the frames run out.
    HeadlessGame& run(int frames = 10) {
        if (!m_booted && boot()) return *this;
        for (int i = 0; i < frames && !m_engine->isExiting(); ++i) frame();
        return *this;
    }
    void frame() {
        m_now += kStep;
        m_engine->update(m_now);
    }
    // A press on this frame, released on the next.
    void press(int code) { m_engine->input().click(code); }
    void wheelDown() { m_engine->onWheel(-1); }

    std::string var(const std::string& name) { return m_engine->variables().getString(name); }
    bool has(const std::string& name) { return m_engine->variables().find(name) != nullptr; }
    int mode() const { return m_engine->mode(); }
    std::uint32_t now() const { return m_now; }
    CSelvane& engine() { return *m_engine; }
    const TempDir& dir() const { return m_dir; }

    std::vector<std::string> logLines() {
        std::fflush(m_logFile);
        std::vector<std::string> lines;
        std::string text(m_logBuffer ? m_logBuffer : "", m_logSize);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }
    std::string log() {
        std::string all;
        for (const std::string& line : logLines()) all += line + "\n";
        return all;
    }

    static constexpr std::uint32_t kStep = 16;

private:
    TempDir m_dir;
    DeviceState m_devices;
    std::unique_ptr<CSelvane> m_engine;
    std::FILE* m_logFile = nullptr;
    char* m_logBuffer = nullptr;
    std::size_t m_logSize = 0;
    std::uint32_t m_now = 1000;
    bool m_booted = false;
};

}  // namespace selvane::test
