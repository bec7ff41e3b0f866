/*
 * Runs a tag-script engine frame by frame. update() polls input and the subsystems and answers the
 * current mode; then runBlocks() executes scenario blocks one at a time until a tag takes the mode
 * away from running or the per-frame cap is reached. Scenarios are parsed once into m_scenarios
 * under their resolved file names, and a caret (file, index, queued interrupt blocks and wait
 * conditions) walks through them. Calls and macros push the caret onto m_callStack together with a
 * local-variable frame, and each return pops both. setMode and leaveMode keep one step of mode
 * history and fire the handlers tied to entering and leaving a mode. Log lines pass a Lua filter
 * before they are written.
 */
#include "script/CSelvane.h"

#include <algorithm>
#include <cstdarg>
#include <ctime>
#include <utility>

#include "config/CDynamicVariables.h"
#include "files/CSelvanePackFile.h"
#include "files/CharacterSet.h"
#include "input/CMouseCursor.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignal.h"
#include "platform/PlatformEvent.h"
#include "script/EngineMessage.h"
#include "script/NativeCall.h"
#include "script/ScenarioSource.h"
#include "script/SecretAttributes.h"
#include "script/SystemVariables.h"

namespace selvane {

namespace {

// Longest log line in bytes; formatLine cuts longer output to this length.
constexpr std::size_t kLogLimit = 10240;
// What one frame may collect for the debugger before it is sent.
constexpr std::size_t kDebugChannelLimit = std::size_t(4) << 20;
constexpr int kKeyF5 = 116;

// Role numbers passed to the CKeyConfig role queries below.
constexpr int kRoleAdvance = 0;
constexpr int kRoleRightClick = 1;
constexpr int kRoleLeaveRightClick = 2;
constexpr int kRoleHide = 3;
constexpr int kRoleShow = 4;
constexpr int kRoleBacklog = 5;
constexpr int kRoleCloseBacklog = 6;
constexpr int kRoleBacklogBack = 7;
constexpr int kRoleBacklogForward = 8;
constexpr int kRoleAutoOn = 9;
constexpr int kRoleAutoOffByClick = 10;
constexpr int kRoleAutoOff = 11;
constexpr int kRoleSkipOn = 12;
constexpr int kRoleSkipOff = 13;
constexpr int kRoleControlSkip = 14;

// Written to the log through engineMessage and shown in a message box after a debug reload.
const char* const kReloadMessage =
    "読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
    "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。";

// A default-constructed block counts as empty, and handler slots use it to mean no handler, so
// callHandler and queryWindowButton skip such slots.
bool isEmptyBlock(const CScriptBlock& block) { return block.name().empty() && block.attributes().empty(); }

// Attribute names that start with a vertical tab are left out of logged tag text.
bool isInternalName(std::string_view name) { return !name.empty() && name.front() == '\v'; }

// Keeps a given subsystem, or replaces a missing one with a default-constructed T, so the
// constructor leaves these members non-null.
template <class T> std::shared_ptr<T> orNull(std::shared_ptr<T> given) {
    return given ? std::move(given) : std::make_shared<T>();
}

}  // namespace

// The random generator is seeded from the wall clock in seconds. After the subsystems are filled
// in, the tag handlers are registered and two limits are read from the dynamic settings.
CSelvane::CSelvane(DeviceState& devices, Subsystems subsystems)
    : m_subsystems(std::move(subsystems)),
      m_encoding(textEncoding()),
      m_input(devices),
      m_keyConfig(std::make_unique<CKeyConfig>(m_input)),
      m_variables(m_encoding),
      m_native(std::make_unique<CNativeLibraries>()),
      m_random(static_cast<std::uint32_t>(std::time(nullptr))) {
    // The file factory falls back to a pack-file factory rather than to a default-constructed one.
    if (!m_subsystems.files) m_subsystems.files = std::make_shared<CSelvanePackFileFactory>();
    m_subsystems.messages = orNull(std::move(m_subsystems.messages));
    m_subsystems.sound = orNull(std::move(m_subsystems.sound));
    m_subsystems.saveData = orNull(std::move(m_subsystems.saveData));
    m_subsystems.lua = orNull(std::move(m_subsystems.lua));
    m_subsystems.display = orNull(std::move(m_subsystems.display));
    m_subsystems.window = orNull(std::move(m_subsystems.window));
    m_subsystems.touch = orNull(std::move(m_subsystems.touch));
    m_subsystems.video = orNull(std::move(m_subsystems.video));
    m_subsystems.http = orNull(std::move(m_subsystems.http));
    m_subsystems.debugger = orNull(std::move(m_subsystems.debugger));
    m_subsystems.textEntry = orNull(std::move(m_subsystems.textEntry));
    // An effect that ends runs its setonsoundfinish handler.
    m_subsystems.sound->setSoundFinishHandler([this](const std::string& id) { soundFinished(id); });
    registerTags();
    const auto& store = CDynamicVariables::instance();
    // Only a value above zero replaces the member's default; a missing, zero or negative setting
    // leaves it as it was.
    const auto positiveSetting = [&store](const char* key, std::size_t& into) {
        if (store.has(key) && store.getInt(key) > 0) into = std::size_t(store.getInt(key));
    };
    positiveSetting("ini.MaxBlocksPerFrame", m_frameBlockLimit);
    positiveSetting("ini.MaxCallDepth", m_callDepthLimit);
}

CSelvane::~CSelvane() = default;

// Registering a name a second time replaces the earlier handler.
void CSelvane::registerTag(std::string name, TagHandler handler) { m_tags[std::move(name)] = std::move(handler); }

// ---------------------------------------------------------------- boot

bool CSelvane::boot(bool reset) {
    // Returns true on failure, like the loaders below. If the boot scenario fails to load,
    // m_booted stays false, and update() then does nothing past the subsystem polling.
    const auto& store = CDynamicVariables::instance();
    m_encoding = textEncoding();
    std::string bootName = store.has("ini.Boot") ? store.getString("ini.Boot") : std::string();
    // Falls back to main.svt when the setting is absent or empty.
    if (bootName.empty()) bootName = "main.svt";

    m_autoModeAllowed = false;
    m_autoMode = false;
    m_skipEnabled = true;
    m_commandSkip = false;
    m_controlSkip = false;
    m_skipReadOnly = false;
    m_autoStopByClick = true;
    m_autoStopsAtStop = true;
    m_alreadyReadTracking = true;
    m_alreadyReadShown = -1;
    m_hideAllowed = true;
    m_syncSounds.clear();
    m_autoDeadline.reset();
    // A reset must not leave a return position, a local frame or a queued
    // interrupt of the old run behind: a later return would land in it.
    m_caret = CCaret{};
    m_callStack.clear();
    while (m_variables.frameCount() > 0) m_variables.popFrame();
    m_keyConfig = std::make_unique<CKeyConfig>(m_input);
    m_callbacks.clear();
    // Resets the macro search list to the single default file.
    m_macroFiles = {"macro.svt"};
    m_rightClick = RightClick{};
    m_hideRequested = false;
    m_backlogRequested = false;
    m_pendingEvents.clear();
    m_modeChangeBlocks.clear();
    m_keyHandlers.clear();
    m_videoFinishHandlers.clear();
    m_soundFinishHandlers.clear();
    m_screenDirectionHandler = CScriptBlock{};
    m_debugSkip.reset();
    m_debugMode = store.getInt("ini.DebugMode");
    m_debugLevel = store.getInt("ini.DebugLevel");
    m_subsystems.messages->reset();
    for (auto& handler : m_globalHandlers) handler = CScriptBlock{};
    m_windowButtonHandlers.clear();
    m_defaultWindowButtonHandler = CScriptBlock{};
    if (CMouseCursor* cursor = m_subsystems.window->cursor()) cursor->setVisible(true);
    m_subsystems.display->reset();
    m_subsystems.sound->reset();
    m_subsystems.textEntry->reset();
    // Volumes, global and system save data, and system variables are set only on the first boot; a
    // reset keeps them.
    if (!reset) {
        setInitialVolumes(m_variables);
        m_subsystems.saveData->loadGlobalAndSystem();
        setSystemVariables(m_variables, currentSystemEnvironment());
        m_variables.setInt("s.windowstouch", m_subsystems.touch->isAvailable() ? 1 : 0);
    }
    // The orientation at boot is the starting point: only later changes
    // call the direction handler.
    m_screenDirection = m_subsystems.window->screenDirection();
    m_variables.setInt("s.status.screendirection", m_screenDirection);
    m_subsystems.saveData->clearSlotTables();
    m_mode = kRunning;
    m_previousMode = kRunning;
    // On success the boot file is in m_scenarios, so resolveLoaded cannot return null on the next
    // line.
    if (loadScript(bootName)) return true;
    // The caret keeps the resolved key (possibly with .svt appended), which is the key executeNext
    // looks up.
    m_caret.file = *resolveLoaded(bootName);
    m_caret.index = 0;
    m_booted = true;
    return false;
}

// ---------------------------------------------------------------- scenarios

const std::string* CSelvane::resolveLoaded(std::string_view name) const {
    // Tries the name as given, then with .svt appended; for example, "title" finds "title.svt".
    auto found = m_scenarios.find(std::string(name));
    if (found != m_scenarios.end()) return &found->first;
    found = m_scenarios.find(std::string(name) + ".svt");
    return found != m_scenarios.end() ? &found->first : nullptr;
}

// Null when the scenario has not been loaded. Unlike jump, this never loads one.
const CSelvane::Scenario* CSelvane::findScenario(std::string_view name) const {
    const std::string* key = resolveLoaded(name);
    return key ? m_scenarios.at(*key).get() : nullptr;
}

// Returns true on failure. An empty name fails, and a name already loaded (with or without .svt)
// succeeds without another parse. Lua blocks run once here, at load time and in file order. Their
// script text is then cleared, so a later execution of those blocks finds an empty script
// attribute.
bool CSelvane::loadScript(std::string_view name) {
    if (name.empty()) return true;
    if (resolveLoaded(name)) return false;
    // The tag definitions are read again for each scenario parsed.
    CSelvaneParser parser(loadTagIni(*m_subsystems.files, m_encoding), m_encoding);
    std::string opened;
    // `opened` receives the name actually opened, which becomes the key in m_scenarios and the
    // prefix of logged errors.
    if (loadScenario(*m_subsystems.files, name, parser, &opened)) return true;
    auto scenario = std::make_shared<Scenario>();
    scenario->blocks = std::move(parser.blocks());
    scenario->labels = parser.labels();
    for (CScriptBlock& block : scenario->blocks) {
        if (block.name() != "lua") continue;
        std::string error;
        if (m_subsystems.lua->runChunk(block.get("script"), error)) {
            log(1, "%s(%d): [Lua] %s", opened, block.line(), error);
        }
        block.set("script", std::string());
    }
    for (const std::string& error : parser.errors()) log(1, "%s%s", opened, error);
    m_scenarios[opened] = std::move(scenario);
    return false;
}

// Drops every parsed scenario, then parses the macro files, each file on the call stack and the
// current file again, so the caret and the saved frames find their files. Their indices are kept
// unchanged, so they can point at different blocks if a file was edited.
void CSelvane::reloadScripts() {
    m_scenarios.clear();
    for (const std::string& file : m_macroFiles) loadScript(file);
    for (const CCaret& frame : m_callStack) loadScript(frame.file);
    loadScript(m_caret.file);
}

void CSelvane::showReloadMessage() {
    log(1, "%s", engineMessage(kReloadMessage, m_encoding));
    showMessageBox("デバッグ", kReloadMessage, MessageBoxIcon::None);
}

// Returns true on failure, that is, when the file cannot load or the label is missing; the caret
// is then unchanged. An empty file means the current file, and an empty label means index 0. The
// caret's wait and interrupt queue are left alone.
bool CSelvane::jump(std::string_view label, std::string_view file) {
    const std::string target = file.empty() ? m_caret.file : std::string(file);
    if (loadScript(target)) return true;
    const std::string& key = *resolveLoaded(target);
    const Scenario& scenario = *m_scenarios.at(key);
    int index = 0;
    if (!label.empty()) {
        const auto found = scenario.labels.find(label);
        if (found == scenario.labels.end()) return true;
        index = found->second;
    }
    m_caret.file = key;
    m_caret.index = index;
    return false;
}

void CSelvane::pushCall() {
    // The interrupt queue stays with the live caret: the blocks queued
    // before the call still run next, and none is resurrected by a return.
    CCaret saved;
    saved.file = m_caret.file;
    saved.index = m_caret.index;
    m_callStack.push_back(std::move(saved));
}

// Fails at the depth limit before pushing anything, and a failed jump pops the pushed frame, so
// the stack is unchanged on failure. With keepPosition the saved position is the caret itself, so
// a return resumes exactly where the call was made. Each successful call pushes one local-variable
// frame, which returnFromCall pops.
bool CSelvane::call(std::string_view file, std::string_view label, bool keepPosition) {
    if (m_callStack.size() >= m_callDepthLimit) return true;
    pushCall();
    if (!keepPosition && jump(label, file)) {
        m_callStack.pop_back();
        return true;
    }
    // Calls made inside the right-click script raise the count that decides when a return ends the
    // menu.
    if (m_rightClick.inScript) ++m_rightClick.depth;
    m_variables.pushFrame();
    return false;
}

// True when there is nothing to return to; executeNext turns that into kExit at the end of the
// top-level file.
bool CSelvane::returnFromCall() {
    if (m_callStack.empty()) return true;
    m_caret.file = std::move(m_callStack.back().file);
    m_caret.index = m_callStack.back().index;
    m_callStack.pop_back();
    if (m_variables.frameCount() > 0) m_variables.popFrame();
    // Entering the menu sets depth 1, and a call inside raises it to 2. The first return brings it
    // back to 1 and the menu stays. The return from the menu file itself reaches 0 and restores
    // the interrupted mode and wait.
    if (m_rightClick.inScript && --m_rightClick.depth <= 0) {
        m_rightClick.inScript = false;
        m_rightClick.depth = 0;
        m_subsystems.saveData->writeSystemData();
        // Back in the wait the menu interrupted: a click wait must still
        // wait for its click instead of running on into the next text.
        if (m_rightClick.resumeMode != kRunning) {
            const int mode = std::exchange(m_rightClick.resumeMode, int(kRunning));
            if (mode == kClickWait || mode == kStop) m_subsystems.messages->showClickGlyph(isSkipping());
            setMode(mode);
            m_caret.wait = std::move(m_rightClick.resumeWait);
        }
    }
    return false;
}

// Every frame is checked (its file loads, and its index lies in 0..block count, where the count
// means the end of the file) before anything is replaced, so a bad frame leaves the stack as it
// was. The last frame becomes the caret and the rest become the call stack, so N frames are N-1
// saved calls, measured against the depth limit.
bool CSelvane::replaceScriptStack(const std::vector<StackFrame>& frames) {
    if (frames.empty() || frames.size() - 1 > m_callDepthLimit) return true;
    std::vector<std::string> files;
    for (const StackFrame& frame : frames) {
        if (loadScript(frame.file)) return true;
        const std::string& key = *resolveLoaded(frame.file);
        const Scenario& scenario = *m_scenarios.at(key);
        if (frame.index < 0 || std::size_t(frame.index) > scenario.blocks.size()) return true;
        files.push_back(key);
    }
    m_callStack.clear();
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        CCaret saved;
        saved.file = files[i];
        saved.index = frames[i].index;
        m_callStack.push_back(std::move(saved));
    }
    m_caret.file = files.back();
    m_caret.index = frames.back().index;
    // One local-variable frame per call, so that each return drops its own.
    while (m_variables.frameCount() > m_callStack.size()) m_variables.popFrame();
    while (m_variables.frameCount() < m_callStack.size()) m_variables.pushFrame();
    return false;
}

// Logs at level 1 and returns true once the call stack has reached the depth limit.
bool CSelvane::refuseDeepCall(const CScriptBlock& block) {
    if (m_callStack.size() < m_callDepthLimit) return false;
    scriptError(1, block, "呼び出しが深すぎるため、この呼び出しを中止しました。");
    return true;
}

// Searches the macro files from last to first, so a later file overrides an earlier one that has
// the same label. The tag name is the label, and the tag's attributes become string locals in the
// new frame. When no file has the label, an error is logged and the caret stays where it was.
void CSelvane::callMacro(const CScriptBlock& block) {
    if (refuseDeepCall(block)) return;
    for (auto file = m_macroFiles.rbegin(); file != m_macroFiles.rend(); ++file) {
        pushCall();
        if (jump(block.name(), *file)) {
            // Every push is matched: a file without the label takes its
            // pushed position back before the next one is tried.
            m_callStack.pop_back();
            continue;
        }
        if (m_rightClick.inScript) ++m_rightClick.depth;
        m_variables.pushFrame();
        CSelvaneVariables& locals = *m_variables.topFrame();
        for (const auto& [name, value] : block.attributes()) locals.setString(name, value);
        return;
    }
    scriptError(1, block, "未知のタグ、または未定義のマクロです。");
}

// ---------------------------------------------------------------- execution

void CSelvane::executeTag(const CScriptBlock& block, bool replay) {
    // The block is copied only when some attribute starts with "$" and this is not a replay;
    // otherwise the tag runs from the scenario's own block.
    bool expands = false;
    // A replayed tag holds the values it ran with: a text that begins with
    // "$" must not be expanded a second time.
    for (const auto& attribute : block.attributes()) {
        if (!replay && !attribute.second.empty() && attribute.second.front() == '$') {
            expands = true;
            break;
        }
    }
    const CScriptBlock* run = &block;
    CScriptBlock expanded;
    if (expands) {
        expanded = block;
        for (auto& attribute : expanded.attributes()) {
            if (!attribute.second.empty() && attribute.second.front() == '$') {
                attribute.second = m_variables.expandAttribute(attribute.second);
            }
        }
        run = &expanded;
    }
    // Logging gets both forms, so each expanded value appears next to the written one.
    if (logs(3)) logTag(block, *run);
    // Tags made by scripts (negative lines) bypass the filter.
    if (run->line() >= 0) {
        std::string error;
        // A filter error is logged and the tag still runs. Only a clean "handled" result skips the
        // registered handler.
        const bool handled = m_subsystems.lua->filterTag(*run, error);
        if (!error.empty()) log(1, "[Lua] TagFilter %s: %s", run->name(), error);
        else if (handled) return;
    }
    // A name with no registered handler is taken as a macro label.
    const auto handler = m_tags.find(run->name());
    if (handler != m_tags.end()) handler->second(*run, replay);
    else callMacro(*run);
}

// Keeps one flag per block of each file, grown to the file's block count on demand, and writes the
// status variable only when the shown state changes. The first visit marks a block read. While
// skipping is limited to read text, reaching an unread block turns command skip off.
void CSelvane::trackAlreadyRead(const std::string& file, std::size_t index, std::size_t count) {
    std::vector<bool>& seen = m_alreadyRead[file];
    if (seen.size() < count) seen.resize(count);
    const bool read = seen[index];
    if (m_alreadyReadShown != int(read)) {
        m_alreadyReadShown = int(read);
        m_variables.setInt("s.status.alreadyread", m_alreadyReadShown);
    }
    if (read) return;
    seen[index] = true;
    if (m_skipReadOnly && m_commandSkip) setCommandSkip(false, false);
}

// Interrupts queued on the caret run before the next scenario block and do not advance the index.
// The index is advanced before the tag runs, so a tag that jumps or calls overwrites it, and a
// saved call frame resumes after the calling block.
void CSelvane::executeNext() {
    if (!m_caret.interrupts.empty()) {
        // Moved out and popped before it runs, because the tag may queue more interrupts.
        const CScriptBlock block = std::move(m_caret.interrupts.front());
        m_caret.interrupts.pop_front();
        m_executingFile = m_caret.file;
        executeTag(block);
        return;
    }
    const auto found = m_scenarios.find(m_caret.file);
    if (found == m_scenarios.end() || m_caret.index < 0 ||
        std::size_t(m_caret.index) >= found->second->blocks.size()) {
        // The end of a called file's (or macro file's) list returns by itself.
        if (returnFromCall()) setMode(kExit);
        return;
    }
    // Reaching the debug-skip target ends the fast-forward before that block runs.
    if (m_debugSkip && m_caret.index == m_debugSkip->index && m_caret.file == m_debugSkip->file) endDebugSkip();
    // Held while the block runs: a debug reload may drop the scenario.
    const std::shared_ptr<const Scenario> scenario = found->second;
    const std::size_t index = std::size_t(m_caret.index++);
    const CScriptBlock& block = scenario->blocks[index];
    // The alreadyread tag itself is not tracked.
    if (m_alreadyReadTracking && block.name() != "alreadyread") trackAlreadyRead(m_caret.file, index, scenario->blocks.size());
    if (m_executingFile != m_caret.file) m_executingFile = m_caret.file;
    executeTag(block);
}

// Stops when a tag leaves kRunning, when termination is requested, or after m_frameBlockLimit
// blocks. A limit of 0 means no cap; any remaining blocks run next frame.
void CSelvane::runBlocks() {
    if (m_frameBlockLimit == 0) {
        while (m_mode == kRunning && !terminationRequested()) executeNext();
        return;
    }
    for (std::size_t count = 0; m_mode == kRunning && count < m_frameBlockLimit && !terminationRequested(); ++count)
        executeNext();
}

// ---------------------------------------------------------------- frames

void CSelvane::update(std::uint32_t now) {
    // Input is sampled before anything reads the roles. Scheduled callbacks run from a swapped-out
    // list, so callbacks they schedule wait for the next frame. The mode is handled only after
    // links and skip actions have had their chance to use the frame.
    m_now = now;
    // In a dialog, input and touch are not updated.
    if (m_mode != kDialog) {
        m_input.update(now);
        m_subsystems.touch->update(now);
    }
    m_subsystems.display->update(now);
    m_subsystems.sound->update(now);
    if (m_debugMode == 2 && !m_debugChannelLog.empty()) {
        m_subsystems.debugger->sendLog(m_debugChannelLog);
        m_debugChannelLog.clear();
    }
    m_subsystems.debugger->poll();
    m_subsystems.saveData->poll();
    if (!m_callbacks.empty()) {
        std::vector<std::function<void()>> callbacks;
        callbacks.swap(m_callbacks);
        for (auto& callback : callbacks) callback();
    }
    callLua(m_luaHandlers.enterFrame, "[Lua] onEnterFrame %s: %s");
    applyVolumes();
    if (CMouseCursor* cursor = m_subsystems.window->cursor()) cursor->update(now);
    if (!m_booted) return;
    // A click on a link is the link's, not the wait's: its event runs first.
    if (m_subsystems.messages->updateLinks()) return;
    if (skipActions()) return;

    switch (m_mode) {
    case kClickWait:
    case kStop:
    case kTimedWait: updateWait(); break;
    case kTransition:
        if (m_keyConfig->isRoleTriggered(kRoleAdvance) || isSkipping()) {
            m_subsystems.display->finishTransition();
            m_variables.setInt("s.clickskip", 1);
        }
        break;
    case kHidden:
        if (m_keyConfig->isRoleTriggered(kRoleShow)) leaveMode();
        break;
    case kBacklog: updateBacklog(); break;
    case kVideo: updateVideo(); break;
    case kHttp: updateHttp(); break;
    default: break;
    }
    // Blocks run in the same frame a wait ends, because the switch above may have set kRunning.
    if (m_mode == kRunning) runBlocks();
}

// Maps touch down, move and up to 0, 1 and 2, and focus loss to 3; other events are ignored.
void CSelvane::onTouch(const PlatformEvent& event) {
    int kind = 3;
    switch (event.type) {
    case PlatformEventType::TouchDown: kind = 0; break;
    case PlatformEventType::TouchMove: kind = 1; break;
    case PlatformEventType::TouchUp: kind = 2; break;
    case PlatformEventType::FocusLost: break;
    default: return;
    }
    m_subsystems.touch->touchEvent(kind, event.touchDevice, event.finger, event.x, event.y, m_now);
}

// Keeps display, sound and the debugger going without input, scripts or modes.
void CSelvane::reducedUpdate(std::uint32_t now) {
    m_now = now;
    m_subsystems.display->update(now);
    m_subsystems.sound->update(now);
    m_subsystems.debugger->poll();
}

void CSelvane::applyVolumes() {
    IRunnerSound& sound = *m_subsystems.sound;
    sound.setVolumes(m_variables.getInt("s.bgmvol"), m_variables.getInt("s.sevol"));
    for (const std::string& channel : sound.channelNames()) {
        // m_gainName is reused so that one buffer builds every channel's variable name.
        m_gainName.assign("s.segain.").append(channel);
        // A channel the game never gave a gain plays at full volume.
        const CVariant* gain = m_variables.find(m_gainName);
        sound.setChannelGain(channel, gain ? gain->toInt() : 1000);
    }
}

// An empty name means no handler is set. The name is a member, so clearing it on failure disables
// that handler.
void CSelvane::callLua(std::string& name, const char* failureFormat) {
    if (name.empty()) return;
    std::string error;
    if (!m_subsystems.lua->callFunction(name, error)) return;
    log(1, failureFormat, name, error);
    name.clear();  // a failing handler is not called again
}

// Skip setting 1 ends the video on an advance or while skipping, and setting 2 ends it only on the
// leave-right-click role; any other value lets it play out. If it still plays after stop(), the
// mode is kept and the check repeats next frame.
void CSelvane::updateVideo() {
    IRunnerVideo& video = *m_subsystems.video;
    if (video.isPlaying()) {
        const int skip = video.skipSetting();
        const bool skipped = (skip == 1 && (m_keyConfig->isRoleTriggered(kRoleAdvance) || isSkipping())) ||
                             (skip == 2 && m_keyConfig->isRoleTriggered(kRoleLeaveRightClick));
        if (!skipped) return;
        video.stop();
        m_variables.setInt("s.clickskip", 1);
        if (video.isPlaying()) return;
    }
    leaveMode();
}

void CSelvane::updateHttp() {
    IRunnerHttp& http = *m_subsystems.http;
    // A non-zero s.http.cancel cancels the request and leaves the mode; the variable is not reset
    // here.
    if (m_variables.getInt("s.http.cancel") != 0) {
        http.cancel();
        leaveMode();
    } else if (http.isFinished()) {
        leaveMode();
    }
}

// True when an action used up the frame.
bool CSelvane::skipActions() {
    // Turning auto mode or command skip off uses up the frame. Control skip follows the key's held
    // state every frame. A change in the avoid state also uses up the frame.
    if (m_autoMode && m_keyConfig->isRoleTriggered(m_autoStopByClick ? kRoleAutoOffByClick : kRoleAutoOff)) {
        setAutoMode(false, false);
        return true;
    }
    if (m_commandSkip && m_keyConfig->isRoleTriggered(kRoleSkipOff)) {
        setCommandSkip(false, false);
        return true;
    }
    setControlSkip(m_skipEnabled && m_keyConfig->isRoleDown(kRoleControlSkip));
    const bool avoiding = m_avoid.isActive();
    m_avoid.update(*m_keyConfig, m_avoidActions);
    return m_avoid.isActive() != avoiding;
}

// Does nothing while the caret is in the right-click file. The interrupted mode and wait are saved
// before call(); if the call fails the menu stays off, and otherwise returnFromCall restores them
// when the menu's depth drops to zero.
void CSelvane::enterRightClick() {
    m_rightClick.requested = false;
    if (m_caret.file == m_rightClick.file || resolveLoaded(m_rightClick.file) == &m_caret.file) return;
    const int mode = m_mode;
    CCaret::Wait wait = m_caret.wait;
    if (call(m_rightClick.file, "", false)) return;
    m_rightClick.inScript = true;
    m_rightClick.depth = 1;
    m_rightClick.resumeMode = mode;
    m_rightClick.resumeWait = std::move(wait);
    setMode(kRunning);
}

// Layer events and key handlers; true when one took effect.
bool CSelvane::runEventHandlers() {
    // Pending events run oldest first. The first one callHandler accepts ends the handling for
    // this frame, and those it refuses are dropped.
    while (!m_pendingEvents.empty()) {
        const CScriptBlock handler = std::move(m_pendingEvents.front());
        m_pendingEvents.pop_front();
        if (callHandler(handler) == 0) return true;
    }
    for (const auto& [key, handler] : m_keyHandlers) {
        // A repeat handler fires on isPush; the others fire only on isDownEdge.
        const bool pressed = handler.repeat ? m_input.isPush(key) : m_input.isDownEdge(key);
        // Copied: the handler may replace the table's entry.
        if (pressed && callHandler(CScriptBlock(handler.block)) == 0) return true;
    }
    return false;
}

void CSelvane::raiseEvent(CScriptBlock handler) {
    // Events pile up only while the runner never waits; a few frames' worth
    // is all a script could still want to see.
    constexpr std::size_t kMaxPendingEvents = 256;
    // Past the bound the new event is dropped and the older ones are kept.
    if (m_pendingEvents.size() < kMaxPendingEvents) m_pendingEvents.push_back(std::move(handler));
}

void CSelvane::videoFinished(std::string_view id) {
    // Queued rather than run at once, so the handler runs from runEventHandlers at a click wait or
    // stop.
    if (const CScriptBlock* handler = m_videoFinishHandlers.find(id)) raiseEvent(*handler);
}

void CSelvane::soundFinished(std::string_view id) {
    if (const CScriptBlock* handler = m_soundFinishHandlers.find(id)) raiseEvent(*handler);
}

// The previous and new directions are both published before the handler runs, so it can read them.
void CSelvane::checkScreenDirection() {
    const int direction = m_subsystems.window->screenDirection();
    if (direction == m_screenDirection) return;
    m_variables.setInt("s.status.screendirectionprevious", m_screenDirection);
    m_variables.setInt("s.status.screendirection", direction);
    m_screenDirection = direction;
    callHandler(m_screenDirectionHandler);
}

// The actions every wait answers; false when one of them changed the mode.
bool CSelvane::handleWaitActions() {
    // Each step that may change the mode is followed by a check, so at most one of right-click,
    // hide and backlog takes effect in a frame.
    const int mode = m_mode;
    if ((mode == kClickWait || mode == kStop) && runEventHandlers()) return false;
    checkScreenDirection();
    if (m_mode != mode) return false;
    if (m_rightClick.inScript) {
        if (m_keyConfig->isRoleTriggered(kRoleLeaveRightClick)) {
            while (m_rightClick.depth > 1) returnFromCall();
            setMode(kRunning);
            executeTag(CScriptBlock("leave", {}, 0));
        }
    } else if (m_rightClick.enabled && (m_rightClick.requested || m_keyConfig->isRoleTriggered(kRoleRightClick))) {
        enterRightClick();
    }
    if (m_mode != mode) return false;
    if (m_hideAllowed && (m_hideRequested || m_keyConfig->isRoleTriggered(kRoleHide))) {
        m_hideRequested = false;
        setMode(kHidden);
        return false;
    }
    // The mode changes only when openBacklog returns false.
    if (m_subsystems.messages->backlogHasPages() &&
        (m_backlogRequested || m_keyConfig->isRoleTriggered(kRoleBacklog)) && !m_subsystems.messages->openBacklog()) {
        m_backlogRequested = false;
        setMode(kBacklog);
        return false;
    }
    // A backlog request made while there are no pages is dropped rather than kept.
    m_backlogRequested = false;
    if (m_keyConfig->isRoleTriggered(kRoleAutoOn)) setAutoMode(true, false);
    if (m_keyConfig->isRoleTriggered(kRoleSkipOn)) setCommandSkip(true, false);
    if (m_debugMode != 0 && m_input.isDecide(kKeyF5)) {
        reloadScripts();
        showReloadMessage();
    }
    return m_mode == mode;
}

void CSelvane::updateWait() {
    if (m_debugSkip) {
        // While debug-skipping, a timed wait ends at once, and reaching the target file at or past
        // its index ends the fast-forward.
        if (m_caret.file == m_debugSkip->file && m_caret.index >= m_debugSkip->index) {
            endDebugSkip();
        } else if (m_mode == kTimedWait) {
            endWait();
            return;
        }
    }
    if (!handleWaitActions()) return;
    auto& messages = *m_subsystems.messages;
    CCaret::Wait& wait = m_caret.wait;
    if (m_mode == kClickWait) {
        const bool complete = messages.isTextComplete();
        // While text is still appearing, the first advance only completes it; the next advance
        // ends the wait.
        if (m_keyConfig->isRoleTriggered(kRoleAdvance) || isSkipping()) {
            if (!complete) {
                messages.completeText();
                m_variables.setInt("s.clickskip", 1);
                return;
            }
            if (wait.any()) m_variables.setInt("s.clickskip", 1);
            endWait();
            return;
        }
        if (m_autoMode && complete) {
            // The deadline is set s.automodewait time units of m_now after the text completes. For
            // example, with now 5000 and a wait of 1500, the wait ends from 6500 on, once no sync
            // sound is playing.
            if (!m_autoDeadline) {
                m_autoDeadline = m_now + std::uint32_t(m_variables.getInt("s.automodewait"));
            } else if (std::int32_t(m_now - *m_autoDeadline) >= 0 && !syncSoundPlaying()) {
                endWait();
                return;
            }
        }
    }
    // In auto mode a timed limit is held back until the auto-mode voices have stopped.
    if (wait.time && std::int32_t(m_now - wait.deadline) >= 0 &&
        (!m_autoMode || m_subsystems.sound->autoModeVoicesStopped())) {
        endWait();
        return;
    }
    // Any single condition that holds ends the wait.
    const bool conditionHolds = (wait.text && messages.isTextComplete()) ||
                                (wait.tween && m_subsystems.display->tweensComplete()) ||
                                (wait.sound && !m_subsystems.sound->isChannelPlaying(wait.channel)) ||
                                (wait.video && !m_subsystems.display->isVideoPlaying(wait.videoLayer));
    if (conditionHolds) endWait();
}

// The backlog's message-layer view, page by page; a click that turns no
// page says the shown page's voices again.
void CSelvane::updateBacklog() {
    auto& messages = *m_subsystems.messages;
    const bool back = m_keyConfig->isRoleTriggered(kRoleBacklogBack);
    const bool forward = m_keyConfig->isRoleTriggered(kRoleBacklogForward);
    // A true result from stepBacklog closes the backlog the same way the close role does.
    if (m_keyConfig->isRoleTriggered(kRoleCloseBacklog) || messages.stepBacklog(back, forward)) {
        leaveMode();
        return;
    }
    if (!back && !forward && m_keyConfig->isRoleTriggered(kRoleAdvance)) messages.replayBacklogVoice();
}

// Auto mode waits while any listed channel is still playing.
bool CSelvane::syncSoundPlaying() {
    for (const std::string& channel : m_syncSounds) {
        if (m_subsystems.sound->isChannelPlaying(channel)) return true;
    }
    return false;
}

void CSelvane::endWait() {
    m_autoDeadline.reset();
    setMode(kRunning);
}

// ---------------------------------------------------------------- modes

void CSelvane::setMode(int mode) {
    // Ignored while loading. m_previousMode keeps only one step, so leaveMode returns to the mode
    // that was current before this call.
    if (m_mode == kLoading) return;
    m_previousMode = m_mode;
    m_mode = mode;
    setTouchHold();
    switch (mode) {
    case kRunning:
        m_subsystems.messages->hideClickGlyph();
        m_caret.clearWait();
        m_autoDeadline.reset();
        if (m_previousMode == kClickWait) callLua(m_luaHandlers.clickWaitOut, "[Lua] onClickWaitOut %s: %s");
        break;
    case kClickWait:
    case kStop:
        m_autoDeadline.reset();
        if (mode == kClickWait) callLua(m_luaHandlers.clickWaitIn, "[Lua] onClickWaitIn %s: %s");
        // The click-wait save is skipped while skipping, so skipping past many waits does not save
        // at each of them.
        if (!isSkipping()) m_subsystems.saveData->clickWaitSave();
        break;
    case kHidden:
        m_subsystems.messages->setHidden(true);
        callHandler(m_globalHandlers[kHideIn]);
        break;
    case kBacklog: callHandler(m_globalHandlers[kBacklogIn]); break;
    case kExit: m_subsystems.saveData->writeSystemData(); break;
    default: break;
    }
}

// Swaps the current and previous modes, so leaving twice in a row returns to the mode just left.
// None of the entry work of the mode returned to runs, so a wait's conditions stay as they were.
// Blocks held for a mode change are queued as interrupts.
void CSelvane::leaveMode() {
    const int left = m_mode;
    m_mode = m_previousMode;
    m_previousMode = left;
    setTouchHold();
    for (CScriptBlock& block : m_modeChangeBlocks) m_caret.interrupts.push_back(std::move(block));
    m_modeChangeBlocks.clear();
    if (left == kHidden) {
        m_subsystems.messages->setHidden(false);
        callHandler(m_globalHandlers[kHideOut]);
    } else if (left == kBacklog) {
        m_subsystems.messages->closeBacklog();
        callHandler(m_globalHandlers[kBacklogOut]);
    }
}

// Touch hold is on only in a click wait with auto mode allowed, and it is recomputed on each mode
// change.
void CSelvane::setTouchHold() { m_subsystems.touch->setUseTouchHold(m_mode == kClickWait && m_autoModeAllowed); }

// Returns 0 when the handler took effect and 1 when it did nothing (an empty block, no target, or
// a failed call or jump). With no file, label or call attribute, only a handler attribute acts,
// through a call that keeps the position. A call value other than "0" calls file and label;
// otherwise the handler jumps. The queued block is the event block renamed to the handler, so its
// attributes reach that tag.
int CSelvane::callHandler(const CScriptBlock& block) {
    if (isEmptyBlock(block)) return 1;
    std::string error;
    const bool handled = m_subsystems.lua->filterEvent(block.name(), block, error);
    if (!error.empty()) log(1, "[Lua] EventFilter %s: %s", block.name(), error);
    else if (handled) return 0;
    const std::string* handler = block.find("handler");
    if (!block.has("file") && !block.has("label") && !block.has("call")) {
        if (!handler) return 1;
        call("", "", true);
    } else {
        const std::string* callFlag = block.find("call");
        if (callFlag && *callFlag != "0") {
            if (call(block.get("file"), block.get("label"))) return 1;
        } else if (jump(block.get("label"), block.get("file"))) {
            return 1;
        }
    }
    if (handler) {
        CScriptBlock queued = block;
        queued.setName(*handler);
        m_caret.interrupts.push_back(std::move(queued));
    }
    // A handler continues the script: a stop can only be left this way, and
    // a wait must not hold the handler's blocks back until the next click.
    if (m_mode == kClickWait || m_mode == kStop || m_mode == kTimedWait) setMode(kRunning);
    return 0;
}

// ---------------------------------------------------------------- status

bool CSelvane::isSkipping() const { return (m_skipEnabled && (m_commandSkip || m_controlSkip)) || m_debugSkip; }

// ---------------------------------------------------------------- debug fast-forward

bool CSelvane::debugSkipTo(int index) {
    // Records a target in the current file; isSkipping reports true until executeNext or
    // updateWait reaches it. Returns true when there is no such block.
    const Scenario* scenario = findScenario(m_caret.file);
    if (!scenario || index < 0 || std::size_t(index) >= scenario->blocks.size()) return true;
    m_debugSkip = DebugSkipTarget{m_caret.file, index};
    return false;
}

bool CSelvane::debugSkipToIndex(int index) { return debugSkipTo(index); }

bool CSelvane::debugSkipToLine(int line) {
    const Scenario* scenario = findScenario(m_caret.file);
    if (!scenario) return true;
    const auto& blocks = scenario->blocks;
    // The first block on that line is the target; a line with no block of its own fails.
    const auto found = std::find_if(blocks.begin(), blocks.end(), [line](const CScriptBlock& b) { return b.line() == line; });
    return found == blocks.end() || debugSkipTo(int(found - blocks.begin()));
}

bool CSelvane::debugSkipToLabel(std::string_view label) {
    const Scenario* scenario = findScenario(m_caret.file);
    if (!scenario) return true;
    const auto found = scenario->labels.find(label);
    return found == scenario->labels.end() || debugSkipTo(found->second);
}

void CSelvane::endDebugSkip() {
    m_debugSkip.reset();
    callLua(m_luaHandlers.debugSkipOut, "[Lua] luaOnDebugSkipOut %s: %s");
}

// force turns auto mode on even when it is not allowed. A call that changes nothing fires no
// handler.
void CSelvane::setAutoMode(bool on, bool force) {
    if (on && !m_autoModeAllowed && !force) return;
    if (on == m_autoMode) return;
    m_autoMode = on;
    m_autoDeadline.reset();
    m_subsystems.messages->showAutoModeIcon(on);
    m_variables.setInt("s.status.automode", on ? 1 : 0);
    callHandler(m_globalHandlers[on ? kAutoModeIn : kAutoModeOut]);
}

// Disabling also turns both kinds of skip off, which fires their out handlers; enabling turns
// neither on.
void CSelvane::setSkipEnabled(bool on) {
    m_skipEnabled = on;
    if (on) return;
    setCommandSkip(false, false);
    setControlSkip(false);
}

void CSelvane::setCommandSkip(bool on, bool force) {
    if (on && !m_skipEnabled && !force) return;
    if (on == m_commandSkip) return;
    m_commandSkip = on;
    m_variables.setInt("s.status.commandskip", on ? 1 : 0);
    callHandler(m_globalHandlers[on ? kCommandSkipIn : kCommandSkipOut]);
}

// Connects the avoid state driven from skipActions to the display, the sound and s.status.avoid.
void CSelvane::AvoidActions::enterAvoid(const std::string& image) {
    m_engine.m_subsystems.display->showAvoid(image);
    m_engine.m_subsystems.sound->setAvoid(true);
    m_engine.m_variables.setInt("s.status.avoid", 1);
}

void CSelvane::AvoidActions::leaveAvoid() {
    m_engine.m_subsystems.display->hideAvoid();
    m_engine.m_subsystems.sound->setAvoid(false);
    m_engine.m_variables.setInt("s.status.avoid", 0);
}

void CSelvane::setControlSkip(bool on) {
    if (on && !m_skipEnabled) return;
    if (on == m_controlSkip) return;
    m_controlSkip = on;
    m_variables.setInt("s.status.controlskip", on ? 1 : 0);
    callHandler(m_globalHandlers[on ? kControlSkipIn : kControlSkipOut]);
}

// ---------------------------------------------------------------- window

void CSelvane::shutdown() { m_subsystems.saveData->shutdownSave(); }

// A per-button handler wins over the default one. When neither is set, this returns false and
// changes nothing. Otherwise a dialog is cancelled and modal states are left, so the handler runs
// in the mode underneath. True is returned even if callHandler then did nothing.
bool CSelvane::queryWindowButton(WindowButton button) {
    const int reason = int(button);
    const auto found = m_windowButtonHandlers.find(reason);
    const CScriptBlock* handler = found != m_windowButtonHandlers.end() && !isEmptyBlock(found->second)
                                      ? &found->second
                                      : &m_defaultWindowButtonHandler;
    if (isEmptyBlock(*handler)) return false;
    if (m_mode == kDialog && m_dialogCancel) m_dialogCancel();
    if (m_mode == kBacklog || m_mode == kHidden || m_mode == kVideo || m_mode == kTransition || m_mode == kDialog) {
        leaveMode();
    }
    m_variables.setInt("s.status.windowbutton", reason);
    callHandler(*handler);
    return true;
}

void CSelvane::resize(int clientWidth, int clientHeight) { m_subsystems.display->resize(clientWidth, clientHeight); }

bool CSelvane::usesSoftwareRenderer() const { return m_subsystems.display->usesSoftwareRenderer(); }

// An absent variable counts as off.
bool CSelvane::keepsMaximizedWindow() const {
    const auto found = m_variables.variables().find(std::string_view("s.enablemaximizedwindow"));
    return found != m_variables.variables().end() && found->second.toInt() != 0;
}

void CSelvane::onMouseMove() {
    if (CMouseCursor* cursor = m_subsystems.window->cursor()) cursor->onMouseMove(m_now);
}

void CSelvane::onWheel(int notches) {
    // Only the direction is kept, and zero notches are ignored.
    if (notches != 0) m_input.setWheel(notches > 0);
}

void CSelvane::present() { m_subsystems.display->present(); }

void CSelvane::onExpose() { m_subsystems.display->redraw(); }

// ---------------------------------------------------------------- debug output

bool CSelvane::logs(int level) const {
    // A forced level overrides debug mode; otherwise nothing is logged outside debug mode. For
    // example, debug level 2 lets levels 1 and 2 through but not tag traces at level 3.
    if (m_forcedLogLevel) return level <= *m_forcedLogLevel;
    return m_debugMode != 0 && level <= m_debugLevel;
}

std::string CSelvane::formatLine(const char* format, ...) {
    char buffer[kLogLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the full length while writing only what fits, so the result is cut to
    // kLogLimit; a formatting error gives an empty line.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    if (length < 0) return std::string();
    return std::string(buffer, std::min<std::size_t>(std::size_t(length), kLogLimit));
}

void CSelvane::writeLog(std::string line) {
    // A script's log filter may take the line; the filter's own failure is
    // written without asking it again.
    if (!m_inLogFilter) {
        m_inLogFilter = true;
        std::string error;
        const bool consumed = m_subsystems.lua->filterLog(line, error);
        if (!error.empty()) writeLog(formatLine("[Lua] LogFilter: %s", error.c_str()));
        m_inLogFilter = false;
        if (consumed && error.empty()) return;
    }
    // Indented two spaces per saved call frame, so nested calls show their depth.
    std::string out(2 * m_callStack.size(), ' ');
    out += m_encoding == TextEncoding::Utf8 ? std::move(line) : engineToUtf8(line, m_encoding);
    out += '\n';
    // Mode 2 also hands the log to the debugger, once a frame.
    if (m_debugMode == 2 && m_debugChannelLog.size() < kDebugChannelLimit) m_debugChannelLog += out;
    std::FILE* output = m_logOutput ? m_logOutput : stderr;
    std::fwrite(out.data(), 1, out.size(), output);
    std::fflush(output);
}

std::string CSelvane::location(const CScriptBlock& block) const {
    // Engine-made blocks have negative lines and report their source name with the line made
    // positive; for example, line -12 prints as "name(12): ".
    if (block.line() < 0) return formatLine("%s(%d): ", block.sourceName().c_str(), -block.line());
    return formatLine("%s(%d): ", m_executingFile.c_str(), block.line());
}

std::string CSelvane::blockText(const CScriptBlock& block) const {
    std::string text = "[" + block.name();
    for (const auto& [name, value] : block.attributes()) {
        if (isInternalName(name)) continue;
        // Secret attribute values are masked.
        text += " " + name + "=\"" + std::string(isSecretAttribute(name) ? kMaskedValue : std::string_view(value)) + "\"";
    }
    return text + "]";
}

void CSelvane::scriptError(int level, const CScriptBlock& block, std::string_view utf8Message) {
    // The level is checked first, so no text is built for a message that would not be logged.
    if (!logs(level)) return;
    writeLog(location(block) + blockText(block) + " " + engineMessage(utf8Message, m_encoding));
}

void CSelvane::logTag(const CScriptBlock& block, const CScriptBlock& expanded) {
    std::string attributes;
    for (const auto& [name, value] : block.attributes()) {
        if (isInternalName(name)) continue;
        const bool secret = isSecretAttribute(name);
        attributes += " " + name + "=\"" + std::string(secret ? kMaskedValue : std::string_view(value)) + "\"";
        // A "$" value is followed by its expanded form in parentheses; secret values are not
        // expanded into the log.
        if (!secret && !value.empty() && value.front() == '$') attributes += "(" + expanded.get(name) + ")";
    }
    if (block.line() > 0) log(3, "%s(%d): [%s%s]", m_executingFile, block.line(), block.name(), attributes);
    else if (block.line() == 0) log(3, "[%s%s]", block.name(), attributes);
    else log(3, "%s(%d): [%s%s]", block.sourceName(), -block.line(), block.name(), attributes);
}

}  // namespace selvane
