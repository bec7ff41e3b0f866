// The tags the runner handles itself, and the tag table that maps all 149
// names to their handlers.

#include <cassert>
#include <filesystem>
#include <map>

#include "files/CharacterSet.h"
#include "files/FileTag.h"
#include "files/NativePath.h"
#include "input/CKeyConfig.h"
#include "input/CMouseCursor.h"
#include "script/CSelvane.h"
#include "script/EngineMessage.h"
#include "script/EventHandlerTags.h"
#include "script/Explode.h"
#include "script/NativeCall.h"
#include "script/TagTable.h"
#include "script/VarTagHandler.h"
#include "script/WindowsNumbers.h"

namespace selvane {

namespace {

// Messages passed to scriptError below: for a jump or call target not found, for a tag whose data
// has an even number of items, and for tags with no handler.
constexpr const char* kPlaceNotFound = "指定された場所は見つかりません。";
constexpr const char* kBadParameter = "パラメータが不正です。";
constexpr const char* kUnbuilt = "未実装のタグです。";

// Numeric attributes read like C atoi; an absent one reads as "" and so 0.
int number(const CScriptBlock& block, std::string_view name) {
    const std::string* value = block.find(name);
    // Reads base-10 digits through strtolWindows, so text that is not a number gives whatever that
    // parser yields for it.
    return value ? strtolWindows(*value, 10) : 0;
}

// A switch is on when present and not "0".
bool isOn(const CScriptBlock& block, std::string_view name) {
    const std::string* value = block.find(name);
    return value && *value != "0";
}

// A null result means the call is not reported as an error.
const char* nativeMessage(CNativeLibraries::Failure failure) {
    switch (failure) {
    case CNativeLibraries::Failure::BadName: return "モジュール名が不正です。ゲームフォルダ内の相対パスを指定してください。";
    case CNativeLibraries::Failure::NotLoaded: return "モジュールを読み込めません。";
    case CNativeLibraries::Failure::NoMethod: return "関数が見つかりません。";
    default: return nullptr;  // a null result or no Delete: an empty result, no message
    }
}

}  // namespace

// Builds a name-to-handler map, then walks kTagNames so every listed name is registered exactly
// once: as the unbuilt error handler, as a no-op, or with its built handler.
void CSelvane::registerTags() {
    using Handler = TagHandler;
    std::map<std::string_view, Handler> built;

    // The compiled jump block sends the caret straight to its stored index.
    built["\vgoto"] = [this](const CScriptBlock& block, bool) { m_caret.index = number(block, kJumpIndexName); };
    // When estimate reads as 0 (absent, "0" or not a number) the caret jumps to the compiled
    // index; any other value goes on with the next block.
    const Handler conditional = [this](const CScriptBlock& block, bool) {
        if (number(block, "estimate") == 0) m_caret.index = number(block, kJumpIndexName);
    };
    built["if"] = conditional;
    built["elseif"] = conditional;
    built["loop"] = conditional;

    built["@"] = [this](const CScriptBlock&, bool) {
        m_subsystems.messages->revealText(isSkipping());
        m_subsystems.messages->showClickGlyph(isSkipping());
        setMode(kClickWait);
    };
    built["stop"] = [this](const CScriptBlock&, bool) {
        m_subsystems.messages->revealText(isSkipping());
        m_subsystems.messages->showClickGlyph(isSkipping());
        setMode(kStop);
        // Reaching stop also ends auto mode when the automode tag's stopbystop switch was turned
        // on.
        if (m_autoStopsAtStop) setAutoMode(false, false);
    };
    built["jump"] = [this](const CScriptBlock& block, bool) {
        // A true result from jump means the place was not found.
        if (jump(block.get("label"), block.get("file"))) scriptError(1, block, kPlaceNotFound);
    };
    built["call"] = [this](const CScriptBlock& block, bool) {
        if (refuseDeepCall(block)) return;
        if (call(block.get("file"), block.get("label"))) scriptError(1, block, kPlaceNotFound);
    };
    built["return"] = [this](const CScriptBlock&, bool) {
        // When returnFromCall reports true, the runner exits.
        if (returnFromCall()) setMode(kExit);
    };
    built["exit"] = [this](const CScriptBlock&, bool) { setMode(kExit); };
    built["lua"] = [](const CScriptBlock&, bool) {};

    // input=2 while skipping waits for nothing. With a known se channel and no time attribute, the
    // wait lasts until that sound ends; with time, a channel not playing skips the wait, else the
    // deadline is now plus the remaining sound plus time, e.g. 1000 + 300 + 200 = 1500. Otherwise
    // video, scenario=1 (text), scenario=2 (tween) or a plain time wait; input=1 makes it a click
    // wait, any other value a timed wait.
    built["wait"] = [this](const CScriptBlock& block, bool) {
        const int input = number(block, "input");
        m_subsystems.messages->revealText(isSkipping());
        if (input == 2 && isSkipping()) return;
        CCaret::Wait wait;
        const std::string* channel = block.find("se");
        auto& sound = *m_subsystems.sound;
        if (channel && sound.isChannelKnown(*channel)) {
            if (!block.has("time")) {
                wait.sound = true;
                wait.channel = *channel;
            } else {
                if (!sound.isChannelPlaying(*channel)) return;
                wait.time = true;
                wait.deadline = m_now + sound.channelRemaining(*channel) + std::uint32_t(number(block, "time"));
            }
        } else if (const std::string* video = block.find("video")) {
            wait.video = true;
            wait.videoLayer = *video;
        } else if (number(block, "scenario") == 1) {
            wait.text = true;
        } else if (number(block, "scenario") == 2) {
            wait.tween = true;
        } else {
            wait.time = true;
            wait.deadline = m_now + std::uint32_t(number(block, "time"));
        }
        m_caret.wait = std::move(wait);
        setMode(input == 1 ? kClickWait : kTimedWait);
    };

    built["exec"] = [this](const CScriptBlock& block, bool) {
        const std::string command = block.get("command");
        const std::string* mode = block.find("mode");
        // The requests are served by the wait handling, which a wait whose
        // deadline is now reaches within this same frame.
        const auto request = [this](bool& flag) {
            flag = true;
            CCaret::Wait wait;
            wait.time = true;
            wait.deadline = m_now;
            m_caret.wait = wait;
            setMode(kTimedWait);
        };
        // A command not listed here does nothing.
        if (command == "rclick") request(m_rightClick.requested);
        else if (command == "hide") request(m_hideRequested);
        else if (command == "backlog") request(m_backlogRequested);
        else if (command == "automode") setAutoMode(!(mode && *mode == "0"), true);
        else if (command == "skip") {
            // Without mode, skip toggles; with mode, anything but "0" turns it on.
            if (!mode) setCommandSkip(!m_commandSkip, false);
            else setCommandSkip(*mode != "0", true);
        } else if (command == "fullscreen") m_subsystems.window->toggleMaximize();
        else if (command == "minimize") m_subsystems.window->minimizeOrRestore();
    };

    // data is split at commas, a backslash escaping one; it must hold a tag name then name,value
    // pairs, so an odd count. "bg,file,a.png" gives three items and runs the tag bg with
    // file=a.png; an even count is reported and nothing runs.
    built["tag"] = [this](const CScriptBlock& block, bool replay) {
        const std::vector<std::string> items = explode(block.get("data"), ",", "\\", m_encoding);
        if (items.size() % 2 == 0) {
            scriptError(1, block, kBadParameter);
            return;
        }
        CScriptBlock built(items[0], {}, block.line());
        built.setSourceName(block.sourceName());
        for (std::size_t i = 1; i + 1 < items.size(); i += 2) built.set(items[i], items[i + 1]);
        executeTag(built, replay);
    };

    // System data is written before boot, and the variables are cleared for a load whether or not
    // boot asks to exit.
    built["reset"] = [this](const CScriptBlock&, bool) {
        m_subsystems.saveData->writeSystemData();
        if (boot(true)) setMode(kExit);
        m_variables.clearForLoad();
    };
    // A file already listed is not added twice; macrodel removes only the first match.
    built["macroadd"] = [this](const CScriptBlock& block, bool) {
        const std::string file = block.get("file");
        if (std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end()) m_macroFiles.push_back(file);
    };
    built["macrodel"] = [this](const CScriptBlock& block, bool) {
        const auto found = std::find(m_macroFiles.begin(), m_macroFiles.end(), block.get("file"));
        if (found != m_macroFiles.end()) m_macroFiles.erase(found);
    };

    built["debug"] = [this](const CScriptBlock& block, bool) {
        if (block.has("mode")) m_debugMode = number(block, "mode");
        if (block.has("level")) m_debugLevel = number(block, "level");
        if (m_debugMode == 2) m_subsystems.debugger->openChannel();
        const int port = number(block, "server");
        // Only ports from 1024 to 49151 start the debug server; 0 from an absent attribute starts
        // none.
        if (port >= 1024 && port <= 49151) m_subsystems.debugger->startServer(port, block.get("server_root"));
    };
    built["debugprint"] = [this](const CScriptBlock& block, bool) {
        log(number(block, "level"), "%s(%d): %s", m_executingFile, block.line(), block.get("data"));
    };
    built["debugreload"] = [this](const CScriptBlock& block, bool) {
        reloadScripts();
        // The dialog shows unless dialog is exactly "0", so an absent attribute shows it.
        if (block.get("dialog") != "0") showReloadMessage();
    };

    built["callnative"] = [this](const CScriptBlock& block, bool) {
        std::string result;
        std::string detail;
        // An empty base directory is replaced by "." so the module is looked up relative to the
        // working folder.
        const std::string folder = defaultBaseDirectory().empty() ? std::string(".") : defaultBaseDirectory();
        const auto failure = m_native->call(folder, block.get("module"), block.get("method"), block.get("param"),
                                            m_encoding, result, detail);
        // The result variable is written even when the call failed, then the error is reported.
        if (const std::string* name = block.find("result")) m_variables.setString(*name, result);
        if (const char* message = nativeMessage(failure)) {
            std::string text = message;
            if (!detail.empty()) text += " (" + engineToUtf8(detail, TextEncoding::Utf8) + ")";
            scriptError(1, block, text);
        }
    };

    built["var"] = makeVarTagHandler(*this);

    // An unknown command is ignored, and the outcome of delete is not checked.
    built["file"] = [this](const CScriptBlock& block, bool) {
        const std::string command = block.get("command");
        if (command == "copy") {
            const FileCopyResult result =
                fileTagCopy(*m_subsystems.files, block.get("src"), block.get("dst"), m_encoding);
            if (result != FileCopyResult::Copied) {
                scriptError(1, block, engineToUtf8(fileTagMessage(result, m_encoding), m_encoding));
            }
        } else if (command == "delete") {
            fileTagDelete(block.get("target"), m_encoding);
        } else if (command == "clear_cache") {
            fileTagClearCache();
        }
    };

    built["keyconfig"] = [this](const CScriptBlock& block, bool) {
        std::string error;
        // applyKeyConfigTag returns true on failure and fills error with the text to report.
        if (applyKeyConfigTag(*m_keyConfig, block.find("role"), block.find("keys"), error)) scriptError(1, block, error);
    };
    built["mouse"] = [this](const CScriptBlock& block, bool) {
        CMouseCursor* cursor = m_subsystems.window->cursor();
        if (!cursor) return;
        const MouseTagAttributes attributes{block.find("left"), block.find("top"), block.find("hide"),
                                            block.find("autohide")};
        applyMouseTag(*cursor, m_input, attributes, m_now);
    };
    built["rclick"] = [this](const CScriptBlock& block, bool) {
        // An absent allow enables right click; the file is replaced only when given.
        m_rightClick.enabled = !block.has("allow") || isOn(block, "allow");
        if (const std::string* file = block.find("file")) m_rightClick.file = *file;
    };

    built["save"] = [this](const CScriptBlock& block, bool) { m_subsystems.saveData->saveTag(block); };
    built["load"] = [this](const CScriptBlock& block, bool) { m_subsystems.saveData->loadTag(block); };
    built["autosave"] = [this](const CScriptBlock& block, bool) { m_subsystems.saveData->autosaveTag(block); };

    built["avoid"] = [this](const CScriptBlock& block, bool) {
        m_avoid.applyTag(block.find("file"), block.find("windowbutton"), m_avoidActions);
    };

    // An absent switch of these tags reads as on.
    const auto onUnlessZero = [](const CScriptBlock& block, std::string_view name) {
        return !block.has(name) || isOn(block, name);
    };
    const auto commaList = [this](const std::string& text) { return explode(text, ",", "", m_encoding); };
    built["automode"] = [this, onUnlessZero, commaList](const CScriptBlock& block, bool) {
        m_subsystems.messages->setAutoModeIcon(block.find("layer"));
        if (block.has("stopbyclick")) m_autoStopByClick = isOn(block, "stopbyclick");
        if (block.has("stopbystop")) m_autoStopsAtStop = isOn(block, "stopbystop");
        if (const std::string* sounds = block.find("syncse")) m_syncSounds = commaList(*sounds);
        // Each automode tag resets allow, so an automode tag without allow re-enables auto mode
        // even after allow=0.
        m_autoModeAllowed = onUnlessZero(block, "allow");
        if (!m_autoModeAllowed) {
            setAutoMode(false, false);
            m_subsystems.touch->setUseTouchHold(false);
        }
    };
    built["skip"] = [this](const CScriptBlock& block, bool) {
        if (block.has("allow")) setSkipEnabled(isOn(block, "allow"));
        // unread=0 restricts skipping to read text; any other value allows unread text.
        if (block.has("unread")) m_skipReadOnly = !isOn(block, "unread");
    };
    built["alreadyread"] = [this, onUnlessZero](const CScriptBlock& block, bool) {
        m_alreadyReadTracking = onUnlessZero(block, "mode");
    };
    built["hide"] = [this, onUnlessZero, commaList](const CScriptBlock& block, bool) {
        m_hideAllowed = onUnlessZero(block, "allow");
        if (const std::string* windows = block.find("window")) m_subsystems.messages->setHideWindows(commaList(*windows));
    };
    // Event handler tags are added to the map before the walk, so they count as built.
    addEventHandlerTags(*this, built);

    const Handler unbuilt = [this](const CScriptBlock& block, bool) { scriptError(1, block, kUnbuilt); };
    const Handler ignored = [](const CScriptBlock&, bool) {};
    // The unbuilt and ignored lists win over the map; a name in neither must have a handler here,
    // and with asserts off a missing one makes at() throw.
    for (const std::string_view name : kTagNames) {
        if (isUnbuiltTag(name) || isDisplayTag(name) || isSubsystemTag(name) || isMessageTag(name)) registerTag(std::string(name), unbuilt);
        else if (isIgnoredTag(name)) registerTag(std::string(name), ignored);
        else {
            assert(built.count(name) && "a tag that is neither built nor listed as unbuilt");
            registerTag(std::string(name), built.at(name));
        }
    }
}

}  // namespace selvane
