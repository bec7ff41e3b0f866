#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selvane {

class CMouseCursor;
class CScriptBlock;
class CSelvaneVariables;

// The runner drives subsystems that are built later (message layers, sound,
// save data, Lua, the display tree, the window's desktop services). Each is
// reached through one of these interfaces; the null forms below stand in
// until the real ones replace them, and they answer the way an idle
// subsystem would (text complete, channels silent, nothing to load), so
// that scenarios of pure logic run unchanged.

class IRunnerMessageLayers {
public:
    virtual ~IRunnerMessageLayers() = default;
    // Boot: the layer table is cleared and the layers "" and "backlog" made.
    virtual void reset() {}
    virtual bool isTextComplete() { return true; }
    virtual void completeText() {}
    // A click wait, stop or wait begins: the text added since the last one
    // is revealed (at once while skipping).
    virtual void revealText(bool /*skipping*/) {}
    // The click-wait glyph (also while skipping), and its end.
    virtual void showClickGlyph(bool /*skipping*/) {}
    virtual void hideClickGlyph() {}
    virtual void setHidden(bool /*hidden*/) {}
    // The hide window list of the hide tag.
    virtual void setHideWindows(std::vector<std::string> /*layers*/) {}
    // The automode tag's icon for the current layer (null: none), and auto
    // mode going on or off.
    virtual void setAutoModeIcon(const std::string* /*layer*/) {}
    virtual void showAutoModeIcon(bool /*on*/) {}
    virtual bool backlogHasPages() { return false; }
    // The backlog's message-layer view (the runner's backlog mode). Opening
    // is refused (true) while the backlog is not allowed or empty; each frame
    // of the view may move it a page older or newer and reports true once
    // it has closed by itself; closing brings the message windows back. A
    // click replays the voices of the page shown.
    virtual bool openBacklog() { return true; }
    virtual bool stepBacklog(bool /*back*/, bool /*forward*/) { return true; }
    virtual void closeBacklog() {}
    virtual void replayBacklogVoice() {}
    // get_backlog_size and get_backlog_tags: the page count (-1: no
    // backlog), and a page's record texts with its fonts first when asked
    // (false when there is no such page).
    virtual std::int32_t backlogPageCount() { return -1; }
    virtual bool backlogPageTags(std::uint32_t /*page*/, bool /*withFonts*/, std::vector<std::string>& /*texts*/) {
        return false;
    }
    // Once a frame: the pointer over the links of the current layer; a
    // clicked link queues its event. True when a link took the click.
    virtual bool updateLinks() { return false; }
    // The current layer's text extent (widest line, height, last line);
    // false when there is no current layer.
    virtual bool textExtent(float& /*width*/, float& /*height*/, float& /*lastLine*/) { return false; }
    // The record texts of a layer's page, its page-start fonts first when
    // asked; false when the layer has no page record.
    virtual bool pageTags(std::string_view /*layer*/, bool /*withFonts*/, std::vector<std::string>& /*texts*/) {
        return false;
    }
};

class IRunnerSound {
public:
    virtual ~IRunnerSound() = default;
    virtual void reset() {}
    virtual void update(std::uint32_t /*now*/) {}
    // Thousandths, from s.bgmvol and s.sevol.
    virtual void setVolumes(int /*music*/, int /*effects*/) {}
    // The named effect channels; each takes its gain from s.segain.<name>.
    virtual const std::vector<std::string>& channelNames() {
        static const std::vector<std::string> none;
        return none;
    }
    virtual void setChannelGain(std::string_view /*channel*/, int /*gain*/) {}
    virtual bool isChannelKnown(std::string_view /*channel*/) { return false; }
    virtual bool isChannelPlaying(std::string_view /*channel*/) { return false; }
    // Milliseconds left on the channel (0 when silent).
    virtual std::uint32_t channelRemaining(std::string_view /*channel*/) { return 0; }
    // Every voice listed for auto mode has stopped.
    virtual bool autoModeVoicesStopped() { return true; }
    // The avoid state pauses both managers and resumes them when it ends.
    virtual void setAvoid(bool /*paused*/) {}
    // Called with the effect id whenever an effect ends by itself (the
    // layer events' sound-finish handlers bind to it).
    virtual void setSoundFinishHandler(std::function<void(const std::string& id)> /*handler*/) {}
    // get_sound_info: the state of the effect `id` (or of the music and every
    // effect when null) as variables under `name`. True when there is no
    // sound subsystem to ask.
    virtual bool reportInfo(const std::string* /*id*/, const std::string& /*name*/, CSelvaneVariables& /*variables*/) {
        return true;
    }
};

class IRunnerSaveData {
public:
    virtual ~IRunnerSaveData() = default;
    // "saveg.dat" and "system.dat", at the first boot only.
    virtual void loadGlobalAndSystem() {}
    virtual void clearSlotTables() {}
    virtual void writeSystemData() {}
    // Entering a click wait or stop while not skipping.
    virtual void clickWaitSave() {}
    // The window goes away for another reason than the exit state.
    virtual void shutdownSave() {}
    // Once per frame: reports what the background writes could not do.
    virtual void poll() {}
    // The save, load and autosave tags.
    virtual void saveTag(const CScriptBlock& /*block*/) {}
    virtual void loadTag(const CScriptBlock& /*block*/) {}
    virtual void autosaveTag(const CScriptBlock& /*block*/) {}
};

class IRunnerLua {
public:
    virtual ~IRunnerLua() = default;
    // Runs a chunk of a scenario's lua block. True on failure, with the
    // message in `error`.
    virtual bool runChunk(std::string_view /*script*/, std::string& /*error*/) { return false; }
    // Calls a function named by a dotted path, with the engine object as its
    // only argument. True on failure, with the message in `error`.
    virtual bool callFunction(std::string_view /*name*/, std::string& /*error*/) { return false; }
    // Calls a function named by a dotted path with one table argument made
    // of these string fields (the onSave and onLoad hooks). True on failure.
    virtual bool callHook(std::string_view /*name*/, const std::map<std::string, std::string>& /*fields*/,
                          std::string& /*error*/) {
        return false;
    }
    // The filters scripts may install. Each returns true when the script
    // handled the tag, the event or the log line, so the engine skips it; a
    // failing filter leaves `error` non-empty and the engine goes on.
    virtual bool filterTag(const CScriptBlock& /*block*/, std::string& /*error*/) { return false; }
    virtual bool filterEvent(std::string_view /*event*/, const CScriptBlock& /*block*/, std::string& /*error*/) {
        return false;
    }
    virtual bool filterLog(std::string_view /*line*/, std::string& /*error*/) { return false; }
    // The body a script set for the debug server's current request (its
    // setHttpResponse), handed over once and then cleared.
    virtual std::string takeHttpResponse() { return {}; }
};

// One display node's properties as the `var` function get_layer_info reports
// them: integers, alpha in 0-255, scales in percent.
struct LayerInfo {
    int left = 0, top = 0, width = 0, height = 0, alpha = 0, xscale = 0, yscale = 0, rotate = 0;
    int layermode = 0, negative = 0, grayscale = 0, colormultiply = 0, visible = 0;
};

class IRunnerDisplay {
public:
    virtual ~IRunnerDisplay() = default;
    virtual void reset() {}
    // Tweens, animations and transitions.
    virtual void update(std::uint32_t /*now*/) {}
    virtual bool tweensComplete() { return true; }
    virtual bool isVideoPlaying(std::string_view /*layer*/) { return false; }
    // The running screen transition, which a click or skipping finishes.
    virtual void finishTransition() {}
    virtual void present() {}
    virtual void resize(int /*width*/, int /*height*/) {}
    // The desktop asked for the window's content again (power saving may
    // have skipped composing): show the last frame.
    virtual void redraw() {}
    virtual bool usesSoftwareRenderer() const { return false; }
    // The avoid picture over the whole display, and its removal.
    virtual void showAvoid(const std::string& /*image*/) {}
    virtual void hideAvoid() {}
    // The node at a dotted path (false when there is none), and every node
    // below the root with its dotted path.
    virtual bool layerInfo(std::string_view /*path*/, LayerInfo& /*info*/) { return false; }
    virtual std::vector<std::pair<std::string, LayerInfo>> allLayerInfo() { return {}; }
};

// The desktop services the runner's tags reach through the window.
class IRunnerWindow {
public:
    virtual ~IRunnerWindow() = default;
    // exec command="fullscreen": the window's maximize-with-toggle.
    virtual void toggleMaximize() {}
    // exec command="minimize": minimize, or restore when minimized.
    virtual void minimizeOrRestore() {}
    // The system cursor of the mouse tag and its auto-hiding (null: no
    // window, nothing to show or hide).
    virtual CMouseCursor* cursor() { return nullptr; }
    // The screen's orientation: 0 landscape, 1 portrait, 2 landscape upside
    // down, 3 portrait upside down.
    virtual int screenDirection() { return 0; }
};

// The touch layer's touch-hold gesture is wanted only at a click wait that
// auto mode could follow.
class IRunnerTouch {
public:
    // A finger on the screen now: its id and where it is (client pixels).
    struct Finger {
        std::int64_t id = 0;
        int x = 0, y = 0;
    };

    virtual ~IRunnerTouch() = default;
    virtual std::vector<Finger> fingers() { return {}; }
    // At most this many fingers count (-1: no limit).
    virtual void setUseMultiTouch(int /*maxFingers*/) {}
    // Pixels a finger must travel to flick (negative: no flicks).
    virtual void setFlickSensitivity(int /*pixels*/) {}
    virtual void update(std::uint32_t /*now*/) {}
    virtual void setUseTouchHold(bool /*on*/) {}
    // While a modal dialog is open, touches inject no input codes.
    virtual void setSuppressed(bool /*on*/) {}
    // A touch screen is attached (s.windowstouch).
    virtual bool isAvailable() { return false; }
    // A finger from the window: kind 0 down, 1 move, 2 up (client pixels),
    // 3 lifts every finger (the window lost the focus).
    virtual void touchEvent(int /*kind*/, std::int64_t /*device*/, std::int64_t /*finger*/, int /*x*/, int /*y*/,
                            std::uint32_t /*now*/) {}
};

// The full-window video the runner waits for.
class IRunnerVideo {
public:
    virtual ~IRunnerVideo() = default;
    virtual bool isPlaying() { return false; }
    // 0 cannot be skipped, 1 a click or skipping ends it, 2 the cancel action.
    virtual int skipSetting() { return 1; }
    virtual void stop() {}
};

// The scripts' HTTP request the runner waits for.
class IRunnerHttp {
public:
    virtual ~IRunnerHttp() = default;
    // Drops the running request (s.http.cancel was set).
    virtual void cancel() {}
    // True once the answer is complete or the request failed.
    virtual bool isFinished() { return true; }
};

// The debugger link: a channel that receives the log in debug mode 2 and
// the debug HTTP server.
class IRunnerDebugger {
public:
    virtual ~IRunnerDebugger() = default;
    virtual void openChannel() {}
    virtual void sendLog(std::string_view /*text*/) {}
    // True on failure.
    virtual bool startServer(int /*port*/, std::string_view /*documentRoot*/) { return false; }
    virtual void poll() {}
};

// The ime tag's entries (a text field, the in-game entry), which the runner
// waits for.
class IRunnerTextEntry {
public:
    virtual ~IRunnerTextEntry() = default;
    // Boot: an open entry is dropped.
    virtual void reset() {}
};

}  // namespace selvane
