/*
 * Stands in for the engine core. boot() succeeds only when the boot scenario file opens. update()
 * advances the input devices, key configuration and cursor by the frame time. When a trace stream
 * is set, every role the key configuration reports as triggered that frame is logged with its
 * frame number.
 */
#include "app/CNullGameEngine.h"

#include <cstdio>
#include <string>

#include "app/CMainWindow.h"
#include "app/config/CDynamicVariables.h"
#include "files/File.h"

namespace selvane {

namespace {

// These are indexed by role number and used only in trace lines; the array length is fixed to
// CKeyConfig::kRoleCount.
const char* const kRoleNames[CKeyConfig::kRoleCount] = {
    "advance",  "rclick",      "rclick-leave", "hide",      "show",          "backlog",
    "backlog-close", "backlog-back", "backlog-forward", "auto-on", "auto-off", "auto-off-noclick",
    "skip-on",  "skip-off",    "control-skip", "avoid-enter", "avoid-leave",
};

// Until the runner loads scenarios, booting means the boot scenario can be
// opened as a game file (relative to the game folder).
bool bootScenarioOpens() {
    const auto& store = CDynamicVariables::instance();
    const std::string name = store.has("ini.Boot") ? store.getString("ini.Boot") : "main.svt";
    CFile file;
    // open() returns false on success. An empty name never counts as opening.
    return !name.empty() && !file.open(name);
}

}  // namespace

// Members are built in declaration order, so m_input exists before m_keyConfig is built on it.
CNullGameEngine::CNullGameEngine(CMainWindow& window) : m_input(window.platform().devices()), m_keyConfig(m_input), m_cursor(window.platform()) {
    const auto& store = CDynamicVariables::instance();
    const auto arguments = store.getMap("ApplicationArguments");
    // The software renderer is forced by the ini setting or by an "fsr" argument in either case.
    m_softwareRenderer = store.getBool("ini.ForceSoftwareRender") || arguments.count("fsr") || arguments.count("FSR");
}

bool CNullGameEngine::boot() {
    if (!bootScenarioOpens()) return true;
    // Static, so the notice is printed once per process, however many engines boot.
    static bool told = false;
    if (!told) {
        told = true;
        std::fputs("selvane: the scenario runner is not built yet; scenarios cannot run. Running frames only.\n", stderr);
    }
    return false;
}

void CNullGameEngine::update(std::uint32_t frameTime) {
    m_frameTime = frameTime;
    m_input.update(frameTime);
    m_cursor.update(frameTime);
    if (m_trace) {
        for (int role = 0; role < CKeyConfig::kRoleCount; ++role) {
            // m_frame counts updates from 0; for example, role 0 firing on the 13th update writes
            // "frame 12: role 0 advance".
            if (m_keyConfig.isRoleTriggered(role)) std::fprintf(m_trace, "frame %lld: role %d %s\n", m_frame, role, kRoleNames[role]);
        }
        std::fflush(m_trace);
    }
    ++m_frame;
}

}  // namespace selvane
