#pragma once

#include <cstdint>

namespace selvane {

class CInputBase;
struct PlatformEvent;

// Why the window asks the game before acting on one of its buttons.
enum class WindowButton : int { Close = 0, Maximize = 1, Minimize = 2 };

// The engine core as the main window sees it. The window creates it, boots it,
// calls one update per frame and one present per drawn frame, and passes the
// desktop's window notifications on; the engine owns everything else (input,
// display, sound, scenario runner).
class IGameEngine {
public:
    virtual ~IGameEngine() = default;

    // Loads the boot scenario. Returns true on failure (start-up then ends
    // with the boot diagnostic).
    virtual bool boot() = 0;
    // One frame: input, time-driven state, scenario execution.
    virtual void update(std::uint32_t frameTime) = 0;
    // The time-driven part of a frame only (display state, sound, debug
    // server; no scenario execution), for drawing while the window is busy.
    virtual void reducedUpdate(std::uint32_t frameTime) = 0;
    // The scenario has ended: the window closes without another shutdown.
    virtual bool isExiting() const = 0;
    // Skipping or fast-forwarding: the pacer stops waiting.
    virtual bool isSkipping() const = 0;
    // Writes what must survive the session (system data, automatic save).
    // Runs once, when the window goes away for any other reason than the
    // exit state.
    virtual void shutdown() = 0;
    // Returns true to veto the button's action.
    virtual bool queryWindowButton(WindowButton button) = 0;

    // The client area changed size (restored, resized, full screen).
    virtual void resize(int clientWidth, int clientHeight) = 0;
    // With the software renderer the window keeps its size: no full screen,
    // no maximising, no resizing.
    virtual bool usesSoftwareRenderer() const = 0;
    // A maximised window stays maximised instead of going full screen
    // (the game variable s.enablemaximizedwindow).
    virtual bool keepsMaximizedWindow() const = 0;

    // The mouse moved: re-show a hidden cursor and restart its hide timer.
    virtual void onMouseMove() = 0;
    // One wheel notch: +1 away from the user, -1 towards.
    virtual void onWheel(int notches) = 0;
    // The desktop asks for the window's content again (power-saving redraw).
    virtual void onExpose() = 0;
    // Shows the frame drawn by the last update.
    virtual void present() = 0;

    // The input layer, for coordinate conversion of scripted input (null
    // before it exists).
    virtual CInputBase* getInput() = 0;
    // A finger event, or the focus lost (every finger ends).
    virtual void onTouch(const PlatformEvent& /*event*/) {}
};

}  // namespace selvane
