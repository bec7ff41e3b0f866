/*
 * Runs the game window from start to exit. It loads and checks the --input script, opens the trace
 * output, builds the clock and the platform window, then hands CMainWindow::create a factory that
 * builds the engine and wires together its display, messages, save data, sound, HTTP, Lua,
 * debugger, touch, text entry and desktop tags. The factory fills locals of runMainWindow by
 * reference (display, sound, desktop, runner), which are read after the loop for --dump-vars and
 * --screenshot. Option errors found before the window give status 2, and creation failures give a
 * startup report and status 1.
 */
#include "app/RunMainWindow.h"
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/CMainWindow.h"
#include "app/EngineDebugger.h"
#include "app/EngineDisplay.h"
#include "app/EngineMessages.h"
#include "text/CMessageDisplay.h"
#include "app/EngineSound.h"
#include "app/EngineTextEntry.h"
#include "app/RunnerTouch.h"
#include "app/StartupErrors.h"
#include "config/CDynamicVariables.h"
#include "desktop/CDesktopServices.h"
#include "desktop/CDesktopTags.h"
#include "files/CharacterSet.h"
#include "files/NativePath.h"
#include "platform/IDesktopShell.h"
#include "platform/headless/HeadlessWindow.h"
#include "input/CMouseCursor.h"
#include "input/CScriptedInput.h"
#include "lua/CLua.h"
#include "net/CSelvaneDebugger.h"
#include "net/CSelvaneHttp.h"
#include "platform/IClock.h"
#include "platform/IGlContext.h"
#include "platform/TerminationSignal.h"
#include "script/CSelvane.h"
#include "script/DumpVariables.h"
#include "display/CDisplayManager.h"
#include "display/CLayerDisplay.h"
#include "script/VarTagHandler.h"
#include "save/game/CSaveData.h"
#include "sound/CSelvaneSound.h"

namespace selvane {

namespace {

constexpr std::size_t kMaxInputFileBytes = 64u << 20;

// Reads and checks the scripted input before anything opens, so that a
// mistake stops the run before its first frame.
bool loadScriptedInput(const std::string& path, CScriptedInput& script) {
    // Returns true on any failure, after printing the reason to standard error.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "selvane: --input=%s: cannot open the file\n", path.c_str());
        return true;
    }
    std::string text;
    char buffer[65536];
    // The last partial chunk fails read() but leaves gcount() above zero, so it is still appended.
    // A 70000-byte file reads 65536 bytes, then 4464, then stops at a gcount of 0.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, std::size_t(file.gcount()));
        // The check follows each chunk, so at most one chunk past the limit is ever held.
        if (text.size() > kMaxInputFileBytes) {
            std::fprintf(stderr, "selvane: --input=%s: the file is larger than 64 MiB\n", path.c_str());
            return true;
        }
    }
    std::string error;
    if (script.parse(text, error)) {
        std::fprintf(stderr, "selvane: --input=%s: %s\n", path.c_str(), error.c_str());
        return true;
    }
    return false;
}

// The window style of the configuration: frameless, resizable, or a fixed
// window with a minimise button.
PlatformWindowStyle configuredStyle() {
    const auto& store = CDynamicVariables::instance();
    PlatformWindowStyle style;
    // Frameless takes precedence over Resizable; with neither set the default style is kept.
    if (store.getBool("ini.Frameless")) style.frameless = true;
    else if (store.getBool("ini.Resizable")) style.resizable = true;
    return style;
}

// The desktop services the runner's exec, mouse and var tags reach.
class RunnerWindow final : public IRunnerWindow, public IVarWindowState {
public:
    // Holds a reference, so it must not outlive the CMainWindow it was built with.
    explicit RunnerWindow(CMainWindow& window) : m_window(window), m_cursor(window.platform()) {}
    void toggleMaximize() override { m_window.maximizeEngine(true); }
    void minimizeOrRestore() override {
        // The same call toggles between the two states.
        if (m_window.platform().isMinimized()) m_window.platform().restore();
        else m_window.platform().minimize();
    }
    CMouseCursor* cursor() override { return &m_cursor; }
    int screenDirection() override { return m_window.platform().screenDirection(); }
    bool isFullscreen() const override { return m_window.platform().isFullscreen(); }
    bool isMinimized() const override { return m_window.platform().isMinimized(); }

private:
    CMainWindow& m_window;
    CMouseCursor m_cursor;
};

// The desktop services (caption, browser, programs, clipboard) and the
// dialog, which reads the window's events itself while it is open.
std::shared_ptr<CDesktopTags> connectDesktop(CMainWindow& window, CSelvane& engine, CLua& lua,
                                             std::shared_ptr<CDisplayManager> display, bool headless) {
    // Captures the engine by reference and converts each UTF-8 line to the engine's encoding
    // before logging it at level 1.
    auto log = [&engine](const std::string& line) { engine.log(1, "%s", utf8ToEngine(line, engine.encoding())); };
    std::shared_ptr<IDesktopShell> shell = createDesktopShell(headless);
    // Headless, what the game copies is what Ctrl+V pastes, as on a desktop.
    auto* headlessShell = dynamic_cast<CHeadlessDesktopShell*>(shell.get());
    // The clipboard is linked only when both the shell and the window are the headless kinds; on a
    // desktop either cast yields null and nothing is linked.
    if (auto* headlessWindow = dynamic_cast<CHeadlessWindow*>(&window.platform()); headlessShell && headlessWindow)
        headlessShell->setClipboardListener([headlessWindow](const std::string& text) { headlessWindow->setClipboardText(text); });
    auto services = std::make_shared<CDesktopServices>(std::move(shell),
                                                       &window.platform(), engine.encoding(), defaultBaseDirectory(),
                                                       std::move(log));
    // Lua and the tags share the same services object.
    lua.setDesktop(services);
    auto tags = std::make_shared<CDesktopTags>(engine, services, std::move(display), &window.platform());
    tags->registerTags();
    // The hook is keyed by the tags' address and passes every window event to them.
    window.addHook(tags.get(), [target = tags.get()](CWindow&, const PlatformEvent& event) {
        target->onEvent(event);
        return true;
    });
    // The caller keeps this pointer alive, which keeps the hook's raw pointer valid.
    return tags;
}

// --dump-vars: the variables as JSON, to a file or ("-") standard output.
bool dumpVariables(const std::string& path, CSelvane& engine) {
    const std::string json = variablesToJson(engine.variables(), engine.encoding());
    // "-" writes to standard output and flushes at once, so the JSON is complete when the function
    // returns.
    if (path == "-") {
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fflush(stdout);
        return false;
    }
    std::ofstream file(path, std::ios::binary);
    file << json;
    // Returns true when the write did not reach the file.
    if (file.flush()) return false;
    std::fprintf(stderr, "selvane: --dump-vars=%s: cannot write the file\n", path.c_str());
    return true;
}

// Closes the file only when it was opened here; stderr is borrowed and never closed.
struct TraceFile {
    std::FILE* file = nullptr;
    bool owned = false;
    ~TraceFile() {
        if (owned) std::fclose(file);
    }
};

}  // namespace

int runMainWindow(const RuntimeOptions& options) {
    CScriptedInput script;
    if (!options.inputFile.empty() && loadScriptedInput(options.inputFile, script)) return 2;

    TraceFile trace;
    // A named path gets its own file. "-" or a log level with no path goes to stderr, and
    // otherwise the file stays null.
    if (!options.logPath.empty() && options.logPath != "-") {
        trace.file = std::fopen(options.logPath.c_str(), "w");
        trace.owned = trace.file != nullptr;
        if (!trace.file) {
            std::fprintf(stderr, "selvane: --log=%s: cannot open the file\n", options.logPath.c_str());
            return 2;
        }
    } else if (options.logPath == "-" || options.logLevel) {
        trace.file = stderr;
    }

    installTerminationHandlers();

    std::unique_ptr<IClock> clock;
    // A fixed-step clock replaces the system clock so that timing does not depend on the machine.
    if (options.fixedStep) clock = std::make_unique<CFixedStepClock>();
    else clock = createSystemClock();
    auto fps = std::make_shared<CFps>(*clock, 60);

    PlatformWindowOptions platformOptions;
    platformOptions.headless = options.headless;
    if (options.desktop) platformOptions.headlessDesktop = {options.desktop->first, options.desktop->second};
    platformOptions.headlessFrame = {options.desktopFrame.first, options.desktopFrame.second};
    // The window is opened for OpenGL only when the GPU renderer will be
    // tried: asked for, or a graphics card found by a probe that unloads what
    // it loaded, so a software start keeps no GL driver.
    platformOptions.openGl =
        !options.headless && (options.renderer == RendererRequest::Gpu ||
                              (options.renderer == RendererRequest::Automatic &&
                               !DisplaySettings::fromConfiguration().softwareForced && probeHardwareGl()));
    CMainWindow window(createPlatformWindow(platformOptions), fps);
    window.setFrameLimit(options.frames);
    if (!script.empty()) window.setScriptedInput(&script);

    const auto& store = CDynamicVariables::instance();
    // Without configured sizes the window opens at 800 by 600.
    const int width = store.has("ini.Width") ? store.getInt("ini.Width") : 800;
    const int height = store.has("ini.Height") ? store.getInt("ini.Height") : 600;
    // Set only at the very end of makeEngine, so it stays null when the engine was not built.
    CSelvane* runner = nullptr;
    EngineDisplay display;
    EngineSound sound;
    std::shared_ptr<CDesktopTags> desktop;
    const auto makeEngine = [&](CMainWindow& owner) -> std::unique_ptr<IGameEngine> {
        // Headless with automatic selection always uses the software renderer.
        const RendererRequest renderer =
            options.headless && options.renderer == RendererRequest::Automatic ? RendererRequest::Software : options.renderer;
        display = makeEngineDisplay(owner, renderer);
        // Without a display manager the factory returns null and builds nothing else.
        if (!display.manager) return nullptr;
        CSelvane::Subsystems subsystems;
        subsystems.window = std::make_shared<RunnerWindow>(owner);
        subsystems.display = display.layers;
        auto messages = makeEngineMessages(display.manager);
        subsystems.messages = messages;
        auto saveData = std::make_shared<CSaveData>();
        subsystems.saveData = saveData;
        sound = makeEngineSound(options.headless);
        subsystems.sound = sound.sound;
        subsystems.video = attachFullWindowVideo(display, sound.device);
        auto http = std::make_shared<CSelvaneHttp>();
        subsystems.http = http;
        auto lua = std::make_shared<CLua>();
        subsystems.lua = lua;
        CDebugServer::Options debugServer;
        debugServer.address = store.getString("ini.DebugServerAddress");
        debugServer.token = store.getString("ini.DebugServerToken");
        auto debugger = std::make_shared<CSelvaneDebugger>(debugServer);
        subsystems.debugger = debugger;
        // Touch counts as available only when the platform reports direct touch devices.
        subsystems.touch = std::make_shared<RunnerTouch>(owner.platform().directTouchDevices() > 0);
        auto textEntry = makeEngineTextEntry(owner, display.manager, messages);
        subsystems.textEntry = textEntry;
        auto engine = std::make_unique<CSelvane>(owner.platform().devices(), std::move(subsystems));
        // Save data is attached after the engine exists, because it needs the engine and the
        // display history.
        saveData->attach(*engine, &display.layers->history());
        saveData->attachSubsystems(messages.get(), sound.sound.get());
        saveData->attachBacklog(messages->sharedBacklog());
        engine->setLogOutput(trace.file);
        engine->setForcedLogLevel(options.logLevel);
        connectEngineDisplay(display, *engine);
        connectEngineMessages(*messages, *engine);
        textEntry->attach(*engine);
        // A weak pointer makes a voice tag recorded after the message display is gone a no-op.
        recordVoiceTagsIn(sound, [weak = std::weak_ptr<CMessageDisplay>(messages)](const CScriptBlock& block) {
            auto target = weak.lock();
            if (!target) return;
            FontAttributes attributes;
            for (const auto& [name, value] : block.attributes()) attributes.emplace(std::string(name), value);
            target->recordTag(block.name(), attributes);
        });
        // A fixed-step run draws the same numbers every time.
        if (options.seed) engine->seedRandom(*options.seed);
        else if (options.fixedStep) engine->seedRandom(1);
        connectEngineSound(sound, *engine);
        messages->setVoicePlayer(backlogVoicePlayer(sound));
        http->attach(*engine);
        http->setSaveData(saveData);
        lua->attach(*engine);
        lua->setSurfaces(display.manager ? display.manager->getSurfaceManager() : nullptr);
        debugger->attach(*engine);
        connectDebuggerToDisplay(*debugger, display.manager);
        desktop = connectDesktop(owner, *engine, *lua, display.manager, options.headless);
        // Set last, after every subsystem is connected.
        runner = engine.get();
        return engine;
    };
    // create returns true on failure; getCreateFailure says which step failed.
    if (window.create(kCentredPosition, kCentredPosition, width, height, "", configuredStyle(), makeEngine)) {
        switch (window.getCreateFailure()) {
        case CMainWindow::CreateFailure::NoDisplay: reportStartupError(kNoDisplay); break;
        case CMainWindow::CreateFailure::Boot: reportStartupError(bootDiagnosticText()); break;
        // The desktop-too-small case has already shown its own message, so nothing more is
        // reported.
        case CMainWindow::CreateFailure::DesktopTooSmall: break;  // already told in its own box
        default: reportStartupError(kWindowCreationFailed); break;
        }
        return 1;
    }
    // Returns once the window is destroyed.
    window.run();
    int status = 0;
    // Variables are dumped only when the engine was built; a write failure sets status 1 but still
    // lets the screenshot run.
    if (!options.dumpVarsPath.empty() && runner && dumpVariables(options.dumpVarsPath, *runner)) status = 1;
    // saveScreenshot returns true on failure.
    if (!options.screenshotPath.empty() && display.manager && display.manager->saveScreenshot(options.screenshotPath)) {
        std::fprintf(stderr, "selvane: --screenshot=%s: cannot write the file\n", options.screenshotPath.c_str());
        status = 1;
    }
    return status;
}

}  // namespace selvane
