#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/IGameEngine.h"
#include "files/FileFactory.h"
#include "input/CAvoidState.h"
#include "input/CKeyConfig.h"
#include "input/CSelvaneInput.h"
#include "script/CCaret.h"
#include "script/CFinishHandlers.h"
#include "script/CScriptBlock.h"
#include "script/CSelvaneParser.h"
#include "script/CSelvaneVariables.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

class DeviceState;
class CNativeLibraries;
struct RunnerSaveState;

// The engine core: loads scenarios, keeps the execution position, runs tags
// one after another until one of them starts a wait, and drives the waits,
// skip and auto modes, the right-click script, event handler blocks and the
// engine's debug output. The window creates one, boots it once and calls its
// update once per frame.
class CSelvane : public IGameEngine {
public:
    enum Mode : int {
        kRunning = 0,
        kClickWait = 1,
        kTransition = 2,
        kStop = 3,
        kTimedWait = 4,
        kHidden = 5,
        kBacklog = 6,
        kVideo = 7,
        kHttp = 8,
        kDialog = 9,
        kLoading = 13,
        kExit = 14,
    };

    // The 10 global handler blocks, in their fixed order.
    enum GlobalHandler : int {
        kAutoModeIn, kAutoModeOut, kCommandSkipIn, kCommandSkipOut, kControlSkipIn,
        kControlSkipOut, kHideIn, kHideOut, kBacklogIn, kBacklogOut, kGlobalHandlerCount,
    };

    // A tag handler receives the block (attributes already expanded) and the
    // replay flag, set while a load re-executes remembered tags.
    using TagHandler = std::function<void(const CScriptBlock& block, bool replay)>;

    struct Subsystems {
        std::shared_ptr<CFileFactory> files{};  // null: the game-data factory
        std::shared_ptr<IRunnerMessageLayers> messages{};
        std::shared_ptr<IRunnerSound> sound{};
        std::shared_ptr<IRunnerSaveData> saveData{};
        std::shared_ptr<IRunnerLua> lua{};
        std::shared_ptr<IRunnerDisplay> display{};
        std::shared_ptr<IRunnerWindow> window{};
        std::shared_ptr<IRunnerTouch> touch{};
        std::shared_ptr<IRunnerVideo> video{};
        std::shared_ptr<IRunnerHttp> http{};
        std::shared_ptr<IRunnerDebugger> debugger{};
        std::shared_ptr<IRunnerTextEntry> textEntry{};
    };

    // The names of the Lua functions the engine calls at its events (a
    // dotted path each, empty for none). A failing one is cleared.
    struct LuaHandlers {
        std::string enterFrame, clickWaitIn, clickWaitOut, save, load, inputEvent, debugSkipOut;
    };

    // A key handler of setonpush: fires on the first press, or also on the
    // key's repeats.
    struct KeyHandler {
        CScriptBlock block;
        bool repeat = false;
    };

    struct Scenario {
        std::vector<CScriptBlock> blocks;
        CSelvaneParser::Labels labels;
    };

    CSelvane(DeviceState& devices, Subsystems subsystems);
    ~CSelvane() override;
    CSelvane(const CSelvane&) = delete;
    CSelvane& operator=(const CSelvane&) = delete;

    // --- the window's view (IGameEngine) ---
    bool boot() override { return boot(false); }
    void update(std::uint32_t now) override;
    void reducedUpdate(std::uint32_t now) override;
    bool isExiting() const override { return m_mode == kExit; }
    // Command or control skip while skipping is enabled, or a debug
    // fast-forward.
    bool isSkipping() const override;
    void shutdown() override;
    bool queryWindowButton(WindowButton button) override;
    void resize(int clientWidth, int clientHeight) override;
    bool usesSoftwareRenderer() const override;
    bool keepsMaximizedWindow() const override;
    void onMouseMove() override;
    void onWheel(int notches) override;
    void onExpose() override;
    void present() override;
    CInputBase* getInput() override { return &m_input; }
    void onTouch(const PlatformEvent& event) override;

    // --- the runner ---
    // (Re)initialises the runner and loads the boot scenario; true when it
    // cannot be loaded.
    bool boot(bool reset);
    // False on success (also when already loaded).
    bool loadScript(std::string_view name);
    bool jump(std::string_view label, std::string_view file);
    // keepPosition: push the position and a local frame without moving (the
    // handler blocks' empty call).
    bool call(std::string_view file, std::string_view label, bool keepPosition = false);
    bool returnFromCall();
    // Replaces the position and the call stack (Lua's setScriptStack): the
    // frames to return to, outermost first, then the position to go on from,
    // each a scenario and the index of its next block, as getScriptStack
    // gives them. Every scenario must load and every index lie inside its
    // file (its end included); otherwise nothing changes and the answer is
    // true. The queue of pending blocks stays; the local-variable frames are
    // trimmed or padded with empty ones to the new depth.
    struct StackFrame {
        std::string file;
        std::int32_t index = 0;
    };
    bool replaceScriptStack(const std::vector<StackFrame>& frames);
    void executeTag(const CScriptBlock& block, bool replay = false);
    void setMode(int mode);
    // Scripts' direct form: the state changes with none of the side effects.
    void setModeDirectly(int mode) {
        m_previousMode = m_mode;
        m_mode = mode;
    }
    void leaveMode();
    // 0 when the handler block took effect.
    int callHandler(const CScriptBlock& block);
    void registerTag(std::string name, TagHandler handler);
    bool isTagRegistered(std::string_view name) const { return m_tags.count(std::string(name)) != 0; }
    // Runs once at the start of the next frame.
    void queueCallback(std::function<void()> callback) { m_callbacks.push_back(std::move(callback)); }
    // Discards every loaded scenario and loads the call stack's files and the
    // current file again.
    void reloadScripts();

    // Status setters: each keeps its s.status.* variable in step and calls
    // the in/out handler block on a real change.
    void setAutoMode(bool on, bool force);
    void setSkipEnabled(bool on);
    void setCommandSkip(bool on, bool force);
    void setControlSkip(bool on);
    void setAutoModeAllowed(bool allowed) { m_autoModeAllowed = allowed; }

    // --- debug fast-forward ---
    // Runs without waiting until the position reaches a block of the current
    // file: by index, by the first block on a line, or by a label. True when
    // there is no such block.
    bool debugSkipToIndex(int index);
    bool debugSkipToLine(int line);
    bool debugSkipToLabel(std::string_view label);
    bool isDebugSkipping() const { return m_debugSkip.has_value(); }

    // --- events ---
    // A layer event fired by the display: its handler block runs when the
    // runner is at a click wait or a stop (queued until then).
    void raiseEvent(CScriptBlock handler);
    void setKeyHandler(int key, KeyHandler handler) { m_keyHandlers[key] = std::move(handler); }
    void removeKeyHandler(int key) { m_keyHandlers.erase(key); }
    // Runs before the next scenario block once the current mode is left
    // (with leaveMode).
    void queueForModeChange(CScriptBlock block) { m_modeChangeBlocks.push_back(std::move(block)); }
    CScriptBlock& screenDirectionHandler() { return m_screenDirectionHandler; }
    const std::map<int, KeyHandler>& keyHandlers() const { return m_keyHandlers; }
    // The finish handlers of video layers and sound effects by id; the video
    // and sound subsystems report an end with videoFinished / soundFinished,
    // which queues the handler like a layer event.
    CFinishHandlers& videoFinishHandlers() { return m_videoFinishHandlers; }
    CFinishHandlers& soundFinishHandlers() { return m_soundFinishHandlers; }
    void videoFinished(std::string_view id);
    void soundFinished(std::string_view id);
    LuaHandlers& luaHandlers() { return m_luaHandlers; }
    // One draw of the engine's random generator (the one the var tag owns),
    // 0 ... 65535, for scripts outside the var tag.
    int drawRandom() { return m_randomDraw ? m_randomDraw() : 0; }
    void setRandomSource(std::function<int()> draw) { m_randomDraw = std::move(draw); }

    // --- debug output ---
    // Written only when ini.DebugMode is non-zero and level <= ini.DebugLevel
    // (or at the forced level). Every %s argument is text in the engine
    // encoding; the whole line is converted to UTF-8 on its way out.
    template <class... Args> void log(int level, const char* format, const Args&... args) {
        if (!logs(level)) return;
        writeLog(formatLine(format, argument(args)...));
    }
    void scriptError(int level, const CScriptBlock& block, std::string_view utf8Message);
    bool logs(int level) const;
    // Where the lines go (stderr when null), and --log-level.
    void setLogOutput(std::FILE* output) { m_logOutput = output; }
    void setForcedLogLevel(std::optional<int> level) { m_forcedLogLevel = level; }
    void setDebug(int mode, int level) { m_debugMode = mode; m_debugLevel = level; }
    int debugMode() const { return m_debugMode; }
    // At most this many blocks per frame (0: no limit); the rest run in the
    // next frames, so a script that never waits still lets the window answer,
    // a signal end the engine and --frames stop it.
    void setFrameBlockLimit(std::size_t limit) { m_frameBlockLimit = limit; }
    // The deepest call stack (calls and macros) before a call is refused
    // with a script error: runaway recursion ends there instead of in an
    // exhausted memory.
    void setCallDepthLimit(std::size_t limit) { m_callDepthLimit = limit; }
    static constexpr std::size_t kDefaultFrameBlockLimit = 1000000;
    static constexpr std::size_t kDefaultCallDepthLimit = 10000;

    // --- state ---
    int mode() const { return m_mode; }
    int previousMode() const { return m_previousMode; }
    std::uint32_t now() const { return m_now; }
    CSelvaneVariables& variables() { return m_variables; }
    // The Lua host's chunk runner and dotted-name call (true on failure,
    // with the message in `error`).
    bool runLuaChunk(std::string_view chunk, std::string& error) { return m_subsystems.lua->runChunk(chunk, error); }
    bool callLuaFunction(std::string_view name, std::string& error) { return m_subsystems.lua->callFunction(name, error); }
    // The answer Lua code set for the debug server (setHttpResponse), once.
    std::string takeLuaHttpResponse() { return m_subsystems.lua->takeHttpResponse(); }
    // Game files (loose or in pack archives) as the engine's tags open them.
    CFileFactory& files() { return *m_subsystems.files; }
    CSelvaneInput& input() { return m_input; }
    CKeyConfig& keyConfig() { return *m_keyConfig; }
    CCaret& caret() { return m_caret; }
    const std::deque<CCaret>& callStack() const { return m_callStack; }
    const std::vector<std::string>& macroFiles() const { return m_macroFiles; }
    const Scenario* findScenario(std::string_view name) const;
    CScriptBlock& globalHandler(GlobalHandler which) { return m_globalHandlers[which]; }
    // The window-button handlers by reason code (0 close, 1 maximize, 2
    // minimize) and the one for reasons without their own.
    CScriptBlock& windowButtonHandler(int reason) { return m_windowButtonHandlers[reason]; }
    CScriptBlock& defaultWindowButtonHandler() { return m_defaultWindowButtonHandler; }
    // Closes the open dialog with result 0 and no text (its completion
    // leaves the dialog mode): a handled window button runs it.
    void setDialogCancel(std::function<void()> cancel) { m_dialogCancel = std::move(cancel); }
    // Settings of the automode and skip tags.
    void setAutoModeStopsAtStop(bool on) { m_autoStopsAtStop = on; }
    void setAutoModeStopsByClick(bool on) { m_autoStopByClick = on; }
    void setSkipReadOnly(bool on) { m_skipReadOnly = on; }
    // The sound channels auto mode waits for before it moves on.
    void setAutoModeSyncSounds(std::vector<std::string> channels) { m_syncSounds = std::move(channels); }
    void setAlreadyReadTracking(bool on) { m_alreadyReadTracking = on; }
    void setHideAllowed(bool on) { m_hideAllowed = on; }
    bool isHideAllowed() const { return m_hideAllowed; }
    bool isSkipEnabled() const { return m_skipEnabled; }
    bool isAutoModeAllowed() const { return m_autoModeAllowed; }
    Subsystems& subsystems() { return m_subsystems; }
    // The file and block being executed (for messages of tag handlers).
    const std::string& currentFile() const { return m_executingFile; }
    bool isAutoMode() const { return m_autoMode; }
    bool isCommandSkip() const { return m_commandSkip; }
    bool isControlSkip() const { return m_controlSkip; }
    TextEncoding encoding() const { return m_encoding; }
    // The engine's random generator (the var tag, text tweens with a random
    // delay): seeded with the time unless a run fixes the seed.
    std::mt19937& random() { return m_random; }
    void seedRandom(std::uint32_t seed) { m_random.seed(seed); }

    // --- game saves ---
    // Blocks already read, per scenario file, by block index.
    using AlreadyRead = std::unordered_map<std::string, std::vector<bool>>;
    AlreadyRead& alreadyRead() { return m_alreadyRead; }
    // The runner's part of a game save (call-stack frames carry a copy of
    // the block they resume at).
    RunnerSaveState captureSaveState() const;
    // Takes a checked save's state and enters the restoring state.
    void applySaveState(RunnerSaveState&& state);
    // Loads the files of the restored frames and the position, finding each
    // frame's place again when the file changed. True when one is missing.
    bool loadSavedPositions();
    // Leaves the restoring state for the saved mode.
    void finishRestore(int mode, int previousMode);

private:
    struct RightClick {
        std::string file = "rclick.svt";
        bool enabled = true;
        bool requested = false;
        bool inScript = false;
        int depth = 0;
        // The wait the script was called from, resumed when it returns.
        int resumeMode = kRunning;
        CCaret::Wait resumeWait;
    };

    void registerTags();
    const std::string* resolveLoaded(std::string_view name) const;
    void runBlocks();
    void executeNext();
    void callMacro(const CScriptBlock& block);
    bool syncSoundPlaying();
    // True (after a script error naming the block) when the call stack is
    // as deep as it may grow.
    bool refuseDeepCall(const CScriptBlock& block);
    void trackAlreadyRead(const std::string& file, std::size_t index, std::size_t count);
    void updateBacklog();
    void updateWait();
    bool handleWaitActions();
    bool runEventHandlers();
    void checkScreenDirection();
    void updateVideo();
    void updateHttp();
    void applyVolumes();
    void endDebugSkip();
    bool debugSkipTo(int index);
    void callLua(std::string& name, const char* failureFormat);
    void setTouchHold();
    void endWait();
    void enterRightClick();
    bool skipActions();
    void pushCall();
    void logTag(const CScriptBlock& block, const CScriptBlock& expanded);
    std::string blockText(const CScriptBlock& block) const;
    std::string location(const CScriptBlock& block) const;
    void writeLog(std::string line);
    void showReloadMessage();
    void repairPosition(CCaret& frame);

    static const char* argument(const std::string& text) { return text.c_str(); }
    static const char* argument(const char* text) { return text; }
    static int argument(int value) { return value; }
    static std::string formatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

    Subsystems m_subsystems;
    TextEncoding m_encoding;
    CSelvaneInput m_input;
    std::unique_ptr<CKeyConfig> m_keyConfig;
    CSelvaneVariables m_variables;
    std::unique_ptr<CNativeLibraries> m_native;
    std::mt19937 m_random;

    std::unordered_map<std::string, TagHandler> m_tags;
    std::unordered_map<std::string, std::shared_ptr<const Scenario>> m_scenarios;
    std::unordered_map<std::string, std::vector<bool>> m_alreadyRead;
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    std::vector<std::function<void()>> m_callbacks;
    std::vector<std::string> m_macroFiles;
    RightClick m_rightClick;
    bool m_hideRequested = false;
    std::deque<CScriptBlock> m_pendingEvents;
    std::vector<CScriptBlock> m_modeChangeBlocks;
    std::map<int, KeyHandler> m_keyHandlers;
    CFinishHandlers m_videoFinishHandlers;
    CFinishHandlers m_soundFinishHandlers;
    CScriptBlock m_screenDirectionHandler;
    int m_screenDirection = 0;
    LuaHandlers m_luaHandlers;
    std::function<int()> m_randomDraw;
    struct DebugSkipTarget {
        std::string file;
        int index = 0;
    };
    std::optional<DebugSkipTarget> m_debugSkip;
    std::string m_gainName;  // reused for the s.segain.<channel> lookups

    // Click avoidance: the avoid tag's picture and roles 15 and 16.
    class AvoidActions final : public IAvoidActions {
    public:
        explicit AvoidActions(CSelvane& engine) : m_engine(engine) {}
        void enterAvoid(const std::string& image) override;
        void leaveAvoid() override;

    private:
        CSelvane& m_engine;
    };
    CAvoidState m_avoid;
    AvoidActions m_avoidActions{*this};
    bool m_backlogRequested = false;

    int m_mode = kRunning;
    int m_previousMode = kRunning;
    std::uint32_t m_now = 0;
    std::optional<std::uint32_t> m_autoDeadline;

    bool m_booted = false;
    bool m_autoModeAllowed = false;
    bool m_autoMode = false;
    bool m_autoStopsAtStop = true;
    bool m_autoStopByClick = true;
    bool m_skipEnabled = true;
    bool m_commandSkip = false;
    bool m_controlSkip = false;
    bool m_skipReadOnly = false;
    bool m_alreadyReadTracking = true;
    bool m_hideAllowed = true;
    std::vector<std::string> m_syncSounds;
    int m_alreadyReadShown = -1;  // the value s.status.alreadyread holds

    std::array<CScriptBlock, kGlobalHandlerCount> m_globalHandlers;
    std::unordered_map<int, CScriptBlock> m_windowButtonHandlers;
    CScriptBlock m_defaultWindowButtonHandler;
    std::function<void()> m_dialogCancel;

    int m_debugMode = 0;
    int m_debugLevel = 0;
    std::optional<int> m_forcedLogLevel;
    std::FILE* m_logOutput = nullptr;
    std::string m_debugChannelLog;  // collected for the debugger in mode 2
    bool m_inLogFilter = false;
    std::string m_executingFile;
    std::size_t m_frameBlockLimit = kDefaultFrameBlockLimit;
    std::size_t m_callDepthLimit = kDefaultCallDepthLimit;
};

}  // namespace selvane
