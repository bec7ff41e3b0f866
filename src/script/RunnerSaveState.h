#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/CCaret.h"
#include "script/CScriptBlock.h"
#include "script/CSelvaneVariables.h"

namespace selvane {

// The runner's part of a game save, as plain data: taken from the engine
// when saving, and filled from a save file and checked completely before a
// load lets it touch the engine.
struct RunnerSaveState {
    static constexpr int kGlobalHandlerCount = 10;

    bool autoModeAllowed = false;
    bool autoMode = false;
    bool skipEnabled = true;
    bool commandSkip = false;
    bool controlSkip = false;
    std::vector<std::string> macroFiles{"macro.svt"};
    bool skipReadOnly = false;
    CCaret caret;
    std::deque<CCaret> callStack;  // oldest first
    bool rightClickEnabled = true;
    std::string rightClickFile = "rclick.svt";
    bool rightClickRunning = false;
    std::int32_t rightClickDepth = 0;
    std::int32_t debugMode = 0;
    std::int32_t debugLevel = 0;
    bool autoStopByClick = true;
    bool autoStopsAtStop = true;
    // The key handlers of setonpush by key code ("repeat" attribute "1" when
    // the key's repeats fire it too) and the window-button handlers by reason.
    std::map<std::int32_t, CScriptBlock> keyHandlers;
    std::map<std::int32_t, CScriptBlock> windowButtonHandlers;
    std::array<CScriptBlock, kGlobalHandlerCount> globalHandlers;
    CScriptBlock directionHandler;
    CScriptBlock defaultWindowButtonHandler;
    // The setonsoundfinish and setonvideofinish tags as installed (their
    // name tells which, their "id" whose end they wait for).
    std::vector<CScriptBlock> finishHandlers;
    // The automode tag's "syncse" channels, the alreadyread tag's tracking,
    // the avoid tag's picture and window button, the hide tag's "allow", the
    // mouse tag's auto-hide delay.
    std::vector<std::string> syncSounds;
    bool alreadyReadTracking = true;
    std::string avoidImage;
    std::int32_t avoidWindowButton = 0;
    bool hideAllowed = true;
    std::int32_t mouseHideDelay = 0;
    // onEnterFrame, onClickWaitIn, onClickWaitOut, onSave, onLoad,
    // onInputEvent, onDebugSkipOut.
    std::array<std::string, 7> luaHandlers;
    // The key configuration: per role its input codes, the wheel notches as
    // their codes (absent: the reset's defaults stay).
    std::optional<std::map<std::int32_t, std::set<std::int32_t>>> keyBindings;
    // The save-slot variables (text forms) and the local frames.
    std::map<std::string, std::string> variables;
    std::deque<std::unique_ptr<CSelvaneVariables>> frames;
};

// Where a saved position is in a scenario that may have been edited since:
// the saved index when the block there is the saved copy, else the first
// equal block (name, line, attributes), else the block with the same name and
// attributes nearest to the saved index; nothing when there is none.
std::optional<std::size_t> findSavedBlock(const std::vector<CScriptBlock>& blocks, std::int32_t index,
                                          const CScriptBlock& saved);

}  // namespace selvane
