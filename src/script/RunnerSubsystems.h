#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace selvane {

class CMouseCursor;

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
    // The click-wait glyph (the skip glyph while skipping).
    virtual void showClickGlyph(bool /*skipping*/) {}
    virtual void setHidden(bool /*hidden*/) {}
    virtual bool backlogHasPages() { return false; }
};

class IRunnerSound {
public:
    virtual ~IRunnerSound() = default;
    virtual void reset() {}
    virtual void update(std::uint32_t /*now*/) {}
    // Thousandths, from s.bgmvol and s.sevol.
    virtual void setVolumes(int /*music*/, int /*effects*/) {}
    virtual void setChannelGain(std::string_view /*channel*/, int /*gain*/) {}
    virtual bool isChannelKnown(std::string_view /*channel*/) { return false; }
    virtual bool isChannelPlaying(std::string_view /*channel*/) { return false; }
    // Milliseconds left on the channel (0 when silent).
    virtual std::uint32_t channelRemaining(std::string_view /*channel*/) { return 0; }
    // Every voice listed for auto mode has stopped.
    virtual bool autoModeVoicesStopped() { return true; }
    // The avoid state pauses both managers and resumes them when it ends.
    virtual void setAvoid(bool /*paused*/) {}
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
};

class IRunnerLua {
public:
    virtual ~IRunnerLua() = default;
    // Runs a chunk of a scenario's lua block. True on failure, with the
    // message in `error`.
    virtual bool runChunk(std::string_view /*script*/, std::string& /*error*/) { return false; }
};

class IRunnerDisplay {
public:
    virtual ~IRunnerDisplay() = default;
    virtual void reset() {}
    // Tweens, animations and transitions.
    virtual void update(std::uint32_t /*now*/) {}
    virtual bool tweensComplete() { return true; }
    virtual bool isVideoPlaying(std::string_view /*layer*/) { return false; }
    virtual void present() {}
    virtual void resize(int /*width*/, int /*height*/) {}
    // The desktop asked for the window's content again (power saving may
    // have skipped composing): show the last frame.
    virtual void redraw() {}
    virtual bool usesSoftwareRenderer() const { return false; }
    // The avoid picture over the whole display, and its removal.
    virtual void showAvoid(const std::string& /*image*/) {}
    virtual void hideAvoid() {}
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
};

}  // namespace selvane
