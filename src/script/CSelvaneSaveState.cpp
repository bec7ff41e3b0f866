/*
 * Converts the runner's live state into a RunnerSaveState and back, and finds each saved position
 * again once the scenario files are loaded. captureSaveState copies modes, switches, handlers, key
 * bindings and variables, and stores with every caret frame a copy of the block its index points
 * at. applySaveState moves those values back, reloads the macro files and sets the mode to
 * kLoading. loadSavedPositions loads each frame's file and lets repairPosition, through
 * findSavedBlock, move an index whose block no longer matches. finishRestore clamps the modes,
 * clears waits and refreshes the status variables and the message display.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "input/CMouseCursor.h"
#include "input/InputCodes.h"
#include "script/CSelvane.h"
#include "script/EngineMessage.h"
#include "script/RunnerSaveState.h"

namespace selvane {

namespace {

// The copy of the block a frame resumes at, or an empty block when the index
// is outside the file: a load compares it to find its place again.
CScriptBlock blockAt(const CSelvane::Scenario* scenario, std::int32_t index) {
    // A null scenario (file not loaded) or an index such as -1 or blocks.size() gives a default
    // block, so the comparison on load cannot match by accident at that index.
    if (!scenario || index < 0 || std::size_t(index) >= scenario->blocks.size()) return CScriptBlock{};
    return scenario->blocks[std::size_t(index)];
}

}  // namespace

RunnerSaveState CSelvane::captureSaveState() const {
    RunnerSaveState state;
    state.autoModeAllowed = m_autoModeAllowed;
    state.autoMode = m_autoMode;
    state.skipEnabled = m_skipEnabled;
    state.commandSkip = m_commandSkip;
    state.controlSkip = m_controlSkip;
    state.macroFiles = m_macroFiles;
    state.skipReadOnly = m_skipReadOnly;
    state.caret.file = m_caret.file;
    state.caret.index = m_caret.index;
    state.caret.interrupts = m_caret.interrupts;
    // The block copy is what lets a load recognise its place after the scenario file has been
    // edited.
    state.caret.blockAtIndex = blockAt(findScenario(m_caret.file), m_caret.index);
    // A busy runner resumes by running on: its waits are not saved, so the
    // load must not stop in a wait it cannot end. Modes past the timed wait
    // (hidden, backlog, video, dialogs...) belong to the moment; the load
    // resumes in the mode they were entered from.
    if (m_caret.wait.any()) {
        state.caret.resumeMode = kRunning;
        state.caret.previousMode = m_mode;
    } else if (m_mode >= kRunning && m_mode <= kTimedWait) {
        state.caret.resumeMode = m_mode;
        state.caret.previousMode = m_previousMode;
    } else {
        state.caret.resumeMode = m_previousMode;
        state.caret.previousMode = m_previousMode;
    }
    // Call frames are saved in stack order like the caret, but with no mode or wait, only file,
    // index, interrupts and block copy.
    for (const CCaret& frame : m_callStack) {
        CCaret saved;
        saved.file = frame.file;
        saved.index = frame.index;
        saved.interrupts = frame.interrupts;
        saved.blockAtIndex = blockAt(findScenario(frame.file), frame.index);
        state.callStack.push_back(std::move(saved));
    }
    state.rightClickEnabled = m_rightClick.enabled;
    state.rightClickFile = m_rightClick.file;
    state.rightClickRunning = m_rightClick.inScript;
    state.rightClickDepth = m_rightClick.depth;
    state.debugMode = m_debugMode;
    state.debugLevel = m_debugLevel;
    state.autoStopByClick = m_autoStopByClick;
    state.autoStopsAtStop = m_autoStopsAtStop;
    // The repeat flag has no field of its own: it rides in the block as repeat="1", and
    // applySaveState reads it and erases it again.
    for (const auto& [key, handler] : m_keyHandlers) {
        CScriptBlock block = handler.block;
        if (handler.repeat) block.set("repeat", "1");
        state.keyHandlers.emplace(key, std::move(block));
    }
    for (const auto& [reason, handler] : m_windowButtonHandlers) state.windowButtonHandlers.emplace(reason, handler);
    for (int i = 0; i < kGlobalHandlerCount; ++i) state.globalHandlers[std::size_t(i)] = m_globalHandlers[std::size_t(i)];
    state.directionHandler = m_screenDirectionHandler;
    // Sound and video finish handlers go into one list; applySaveState sorts them back by the
    // block name setonvideofinish.
    for (const CFinishHandlers* handlers : {&m_soundFinishHandlers, &m_videoFinishHandlers})
        for (const auto& [id, handler] : handlers->table()) state.finishHandlers.push_back(handler);
    state.syncSounds = m_syncSounds;
    state.alreadyReadTracking = m_alreadyReadTracking;
    state.avoidImage = m_avoid.getImage();
    state.avoidWindowButton = m_avoid.getWindowButton();
    state.hideAllowed = m_hideAllowed;
    // Without a cursor, mouseHideDelay keeps the state's default value.
    if (CMouseCursor* cursor = m_subsystems.window->cursor())
        state.mouseHideDelay = std::int32_t(cursor->getAutoHideDelay());
    state.defaultWindowButtonHandler = m_defaultWindowButtonHandler;
    // The order of these seven strings must match the pointer array in applySaveState, which
    // restores them by position.
    state.luaHandlers = {m_luaHandlers.enterFrame, m_luaHandlers.clickWaitIn, m_luaHandlers.clickWaitOut,
                         m_luaHandlers.save,       m_luaHandlers.load,        m_luaHandlers.inputEvent,
                         m_luaHandlers.debugSkipOut};
    // Wheel bindings are kept by the key config apart from the ordinary codes, so they are folded
    // into each role's set as the kWheelUp and kWheelDown codes.
    auto& keys = state.keyBindings.emplace();
    for (const auto& [role, codes] : m_keyConfig->bindings()) keys[role].insert(codes.begin(), codes.end());
    for (int role = 0; role < CKeyConfig::kRoleCount; ++role) {
        if (m_keyConfig->isBoundToWheelUp(role)) keys[role].insert(inputcode::kWheelUp);
        if (m_keyConfig->isBoundToWheelDown(role)) keys[role].insert(inputcode::kWheelDown);
    }
    state.variables = m_variables.saveSlotVariables();
    // Each variable frame is copied as text: every value goes through toString, so a restored
    // frame holds string values.
    for (const auto& frame : m_variables.frames()) {
        auto copy = std::make_unique<CSelvaneVariables>(m_encoding);
        for (const auto& [name, value] : frame->variables()) copy->setString(name, value.toString());
        state.frames.push_back(std::move(copy));
    }
    return state;
}

// Everything is replaced rather than merged: handler tables are cleared first, so nothing
// registered before the load survives it.
void CSelvane::applySaveState(RunnerSaveState&& state) {
    m_autoModeAllowed = state.autoModeAllowed;
    m_autoMode = state.autoMode;
    m_skipEnabled = state.skipEnabled;
    m_commandSkip = state.commandSkip;
    m_controlSkip = state.controlSkip;
    m_macroFiles = std::move(state.macroFiles);
    m_skipReadOnly = state.skipReadOnly;
    m_caret = std::move(state.caret);
    // Waits are never saved, so any wait carried in the moved caret is dropped.
    m_caret.clearWait();
    m_callStack = std::move(state.callStack);
    // Resetting to a default RightClick clears every field the save does not hold before the four
    // saved ones are copied in.
    m_rightClick = RightClick{};
    m_rightClick.enabled = state.rightClickEnabled;
    m_rightClick.file = std::move(state.rightClickFile);
    m_rightClick.inScript = state.rightClickRunning;
    m_rightClick.depth = state.rightClickDepth;
    m_debugMode = state.debugMode;
    m_debugLevel = state.debugLevel;
    m_autoStopByClick = state.autoStopByClick;
    m_autoStopsAtStop = state.autoStopsAtStop;
    m_keyHandlers.clear();
    for (auto& [key, block] : state.keyHandlers) {
        KeyHandler handler;
        handler.repeat = block.get("repeat") == "1";
        block.attributes().erase("repeat");
        handler.block = std::move(block);
        m_keyHandlers.emplace(key, std::move(handler));
    }
    m_windowButtonHandlers.clear();
    for (auto& [reason, block] : state.windowButtonHandlers) m_windowButtonHandlers.emplace(reason, std::move(block));
    for (int i = 0; i < kGlobalHandlerCount; ++i)
        m_globalHandlers[std::size_t(i)] = std::move(state.globalHandlers[std::size_t(i)]);
    m_screenDirectionHandler = std::move(state.directionHandler);
    m_soundFinishHandlers.clear();
    m_videoFinishHandlers.clear();
    for (CScriptBlock& handler : state.finishHandlers) {
        // Any finish handler not named setonvideofinish lands in the sound table.
        CFinishHandlers& table = handler.name() == "setonvideofinish" ? m_videoFinishHandlers : m_soundFinishHandlers;
        std::string id = handler.get("id");
        table.set(std::move(id), std::move(handler));
    }
    m_syncSounds = std::move(state.syncSounds);
    m_alreadyReadTracking = state.alreadyReadTracking;
    // The saved button is an integer, while applyTag takes attribute-style strings, so it is
    // turned back into text.
    const std::string avoidButton = std::to_string(state.avoidWindowButton);
    m_avoid.applyTag(&state.avoidImage, &avoidButton, m_avoidActions);
    m_hideAllowed = state.hideAllowed;
    if (CMouseCursor* cursor = m_subsystems.window->cursor())
        cursor->setAutoHideDelay(std::uint32_t(std::max(state.mouseHideDelay, 0)), m_now);
    m_defaultWindowButtonHandler = std::move(state.defaultWindowButtonHandler);
    std::string* const lua[] = {&m_luaHandlers.enterFrame, &m_luaHandlers.clickWaitIn, &m_luaHandlers.clickWaitOut,
                                &m_luaHandlers.save,       &m_luaHandlers.load,        &m_luaHandlers.inputEvent,
                                &m_luaHandlers.debugSkipOut};
    for (std::size_t i = 0; i < state.luaHandlers.size(); ++i) *lua[i] = std::move(state.luaHandlers[i]);
    // Only roles present in the saved map are unbound and rebound; codes outside 0 to kCount are
    // dropped.
    if (state.keyBindings) {
        for (const auto& [role, codes] : *state.keyBindings) {
            m_keyConfig->unbindRole(role);
            for (std::int32_t code : codes)
                if (code >= 0 && code < inputcode::kCount) m_keyConfig->bind(role, code);
        }
    }
    m_variables.restoreSaveSlot(state.variables, std::move(state.frames));
    // Macro files named in the save are loaded again here.
    for (const std::string& file : m_macroFiles) loadScript(file);
    m_previousMode = m_mode;
    m_mode = kLoading;
}

// Searches in three steps: the block at the saved index if it still equals the copy, then the
// first equal block anywhere, then the block with the same name and attributes but any line
// nearest the saved index. With savedIndex 10 and candidates at 7 and 13, both at distance 3, the
// strict comparison keeps 7. A negative index counts as 0; no candidate gives nullopt.
std::optional<std::size_t> findSavedBlock(const std::vector<CScriptBlock>& blocks, std::int32_t index,
                                          const CScriptBlock& saved) {
    if (index >= 0 && std::size_t(index) < blocks.size() && blocks[std::size_t(index)] == saved) return std::size_t(index);
    // The same block (name, line and attributes) first; an edit that moved
    // lines changes every line below it, so then the same tag with the same
    // attributes nearest to the saved place (the earlier one of two).
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] == saved) return i;
    const std::size_t savedIndex = std::size_t(std::max(index, 0));
    const auto distance = [savedIndex](std::size_t i) { return i > savedIndex ? i - savedIndex : savedIndex - i; };
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].name() != saved.name() || !(blocks[i].attributes() == saved.attributes())) continue;
        if (!found || distance(i) < distance(*found)) found = i;
    }
    return found;
}

// An unchanged index is left silently; a moved one is logged at level 1 and rewritten; when
// nothing matches the failure is logged and the index stays as saved.
void CSelvane::repairPosition(CCaret& frame) {
    const Scenario* scenario = findScenario(frame.file);
    if (!scenario) return;
    const std::optional<std::size_t> found = findSavedBlock(scenario->blocks, frame.index, frame.blockAtIndex);
    if (found && std::int32_t(*found) == frame.index) return;
    if (found) {
        log(1, "%s file:%s index:%d->%d", engineMessage("ロードデータを自己修復しました", m_encoding), frame.file,
            int(frame.index), int(*found));
        frame.index = std::int32_t(*found);
        return;
    }
    log(1, "%s file:%s index:%d", engineMessage("ロードデータの自己修復に失敗しました", m_encoding), frame.file,
        int(frame.index));
}

// Returns true as soon as loadScript returns true for a file, leaving later frames and the caret
// unrepaired. Call frames are repaired only when their saved block has a line of 1 or more; the
// caret is always repaired.
bool CSelvane::loadSavedPositions() {
    for (CCaret& frame : m_callStack) {
        if (loadScript(frame.file)) return true;
        // resolveLoaded is dereferenced without a check, so this depends on the file having been
        // loaded just above.
        frame.file = *resolveLoaded(frame.file);
        if (frame.blockAtIndex.line() >= 1) repairPosition(frame);
    }
    if (loadScript(m_caret.file)) return true;
    m_caret.file = *resolveLoaded(m_caret.file);
    repairPosition(m_caret);
    return false;
}

void CSelvane::finishRestore(int mode, int previousMode) {
    // Any mode outside kRunning to kTimedWait, such as kLoading or a dialog mode, becomes
    // kRunning, and likewise for the previous mode.
    m_mode = mode >= kRunning && mode <= kTimedWait ? mode : int(kRunning);
    m_previousMode = previousMode >= kRunning && previousMode <= kTimedWait ? previousMode : int(kRunning);
    m_caret.clearWait();
    m_autoDeadline.reset();
    // These status variables mirror the restored flags so scripts read them as 1 or 0.
    m_variables.setInt("s.status.automode", m_autoMode ? 1 : 0);
    m_variables.setInt("s.status.commandskip", m_commandSkip ? 1 : 0);
    m_variables.setInt("s.status.controlskip", m_controlSkip ? 1 : 0);
    m_subsystems.messages->setHidden(false);
    if (m_mode == kClickWait || m_mode == kStop) m_subsystems.messages->showClickGlyph(isSkipping());
    // A timed wait's deadline is not saved: the load resumes running.
    if (m_mode == kTimedWait) m_mode = kRunning;
    setTouchHold();
}

}  // namespace selvane
