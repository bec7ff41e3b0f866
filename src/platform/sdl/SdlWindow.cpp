/*
 * Implements CSdlWindow on SDL2. The constructor sets SDL hints and starts video; open and close
 * create and destroy the single SDL window. pollNativeEvent drains SDL's queue through translate,
 * which turns each SDL event into at most one PlatformEvent and drops the rest, so one call may
 * consume many SDL events. A resize end is synthesised from a timestamp that translate records.
 * The joystick is opened lazily by samplePad and then tracked through device events.
 */
#include "platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <string>

#include "platform/sdl/SdlKeyMap.h"

namespace selvane {

CSdlWindow::CSdlWindow(bool openGl) : m_openGl(openGl) {
    // SDL opens libdbus (screen-saver inhibition, input methods) and closes it
    // again at SDL_Quit, but libdbus keeps allocations until the process
    // ends. Keeping the library mapped lets the leak checker of sanitizer
    // builds name them (scripts/lsan-suppressions.txt); it costs nothing, as
    // SDL would load it anyway.
    static void* const pinnedDbus = dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NODELETE);
    (void)pinnedDbus;
    // These hints are set before SDL_InitSubSystem at the end of the constructor, so they are in
    // place when video starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
    // Keeps a fullscreen window from minimising itself when focus moves to another window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Touch and mouse arrive each as themselves: a finger must not also come
    // as a mouse button (a tap would click twice), nor a mouse as a finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A composition longer than the plain editing event's 32 bytes (about
    // ten Japanese characters) arrives whole in SDL_TEXTEDITING_EXT instead
    // of cut short.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // On failure the object still works: hasDisplay reports false, and most methods return early
    // or give empty values.
    m_videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// close runs while video is still up, and the joystick is closed before its subsystem quits. Each
// subsystem is quit only if this object's own init of it succeeded.
CSdlWindow::~CSdlWindow() {
    close();
    if (m_pad) SDL_JoystickClose(m_pad);
    if (m_padReady) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (m_videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user also shuts down what SDL started besides its
    // subsystems (the D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

// Opens only when no pad is held, so a second device is ignored while the first stays open.
void CSdlWindow::openPad(int deviceIndex) {
    // Pad failures leave the pad absent without a message.
    if (!m_pad) m_pad = SDL_JoystickOpen(deviceIndex);
}

PlatformSize CSdlWindow::desktopSize() {
    if (!m_videoReady) return {};
    // Uses the display holding the window. It falls back to display 0 when there is no window or
    // SDL returns -1 for the index.
    const int display = m_window ? std::max(0, SDL_GetWindowDisplayIndex(m_window)) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
    return {mode.w, mode.h};
}

PlatformSize CSdlWindow::frameExtras(const PlatformWindowStyle& style) {
    // Only an existing window with this style can tell; the desktop decides
    // its decoration only once the window is on screen.
    if (!m_window || style.frameless || !(style == m_style)) return {};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0) return {};
    // For example, borders of 30 top, 1 left, 1 bottom and 1 right give extras of {2, 31}.
    return {left + right, top + bottom};
}

// Returns true on failure and false on success. Missing video, an empty client size or a failed
// SDL_CreateWindow all return true and leave no window. Any earlier window is closed first.
bool CSdlWindow::open(const PlatformRect& client, const PlatformWindowStyle& style, std::string_view titleUtf8) {
    close();
    if (!m_videoReady || client.width <= 0 || client.height <= 0) return true;
    // The window is created hidden and made visible only by SDL_ShowWindow at the end, after
    // creation succeeded and text input was stopped.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style.frameless) flags |= SDL_WINDOW_BORDERLESS;
    if (style.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (m_openGl) flags |= SDL_WINDOW_OPENGL;
    // kCentredPosition on either axis asks SDL to centre on that axis; any other value is used as
    // a screen position.
    const int x = client.x == kCentredPosition ? int(SDL_WINDOWPOS_CENTERED) : client.x;
    const int y = client.y == kCentredPosition ? int(SDL_WINDOWPOS_CENTERED) : client.y;
    m_window = SDL_CreateWindow(std::string(titleUtf8).c_str(), x, y, client.width, client.height, flags);
    if (!m_window) return true;
    // Recorded only on success, so frameExtras measures borders only against the style of a window
    // that exists.
    m_style = style;
    // SDL starts with text input on, which lets an input method catch game
    // keys; text entry turns it on while an edit field is open.
    SDL_StopTextInput();
    SDL_ShowWindow(m_window);
    return false;
}

// Also drops a pending resize end, so no ResizeEnded is reported for a destroyed window.
void CSdlWindow::close() {
    if (!m_window) return;
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    m_resizePending = false;
    devices().releaseAll();
}

// The style is recorded even with no window open; the SDL window itself is changed only if one
// exists.
void CSdlWindow::setStyle(const PlatformWindowStyle& style) {
    m_style = style;
    if (!m_window) return;
    SDL_SetWindowBordered(m_window, style.frameless ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(m_window, style.resizable ? SDL_TRUE : SDL_FALSE);
}

void CSdlWindow::setClientRect(const PlatformRect& client) {
    if (!m_window) return;
    // The size is set before the position, so a centred request centres the new size.
    SDL_SetWindowSize(m_window, client.width, client.height);
    const int x = client.x == kCentredPosition ? int(SDL_WINDOWPOS_CENTERED) : client.x;
    const int y = client.y == kCentredPosition ? int(SDL_WINDOWPOS_CENTERED) : client.y;
    SDL_SetWindowPosition(m_window, x, y);
}

// Gives a zero size while no window is open.
PlatformSize CSdlWindow::clientSize() const {
    PlatformSize size;
    if (m_window) SDL_GetWindowSize(m_window, &size.width, &size.height);
    return size;
}

PlatformRect CSdlWindow::outerRect() const {
    PlatformRect rect;
    if (!m_window) return rect;
    SDL_GetWindowPosition(m_window, &rect.x, &rect.y);
    // The size is the same SDL_GetWindowSize value that clientSize returns; frame borders are not
    // added to it.
    SDL_GetWindowSize(m_window, &rect.width, &rect.height);
    return rect;
}

void CSdlWindow::setFullscreen(bool on) {
    // Uses desktop fullscreen, a borderless window covering the display, with no video mode
    // change.
    if (m_window) SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool CSdlWindow::isFullscreen() const {
    // Also true in desktop fullscreen, because that flag includes the SDL_WINDOW_FULLSCREEN bit.
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void CSdlWindow::minimize() {
    if (m_window) SDL_MinimizeWindow(m_window);
}

void CSdlWindow::maximize() {
    if (m_window) SDL_MaximizeWindow(m_window);
}

void CSdlWindow::restore() {
    if (m_window) SDL_RestoreWindow(m_window);
}

bool CSdlWindow::isMaximized() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool CSdlWindow::isMinimized() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

// Returns 0 for landscape, 1 for portrait, 2 for flipped landscape and 3 for flipped portrait. A
// failed display index falls back to display 0.
int CSdlWindow::screenDirection() const {
    const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    switch (SDL_GetDisplayOrientation(display < 0 ? 0 : display)) {
    case SDL_ORIENTATION_LANDSCAPE: return 0;
    case SDL_ORIENTATION_PORTRAIT: return 1;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return 2;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED: return 3;
    default: break;
    }
    // Desktops that don't report an orientation: a screen taller than wide
    // stands upright.
    SDL_Rect bounds;
    // For example, bounds of 1080x1920 give 1; if the bounds query fails, the result is 0.
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 && bounds.h > bounds.w) return 1;
    return 0;
}

void CSdlWindow::setCursorVisible(bool visible) {
    // SDL's cursor visibility is global rather than tied to a window, so this works before open as
    // well.
    if (m_videoReady) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void CSdlWindow::warpMouse(int clientX, int clientY) {
    if (m_window) SDL_WarpMouseInWindow(m_window, clientX, clientY);
}

// Returns at most one event per call, and false once the queue is empty and no resize end is due.
// SDL events that translate rejects are consumed and lost.
bool CSdlWindow::pollNativeEvent(PlatformEvent& event) {
    if (!m_videoReady) return false;
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent)) {
        if (translate(&sdlEvent, event)) return true;
    }
    // The resize end is checked only after the queue is drained. For example, a size change at
    // tick 1000 ends on the first empty poll at tick 1200 or later. Unsigned subtraction keeps the
    // difference right across the 32-bit tick wraparound.
    if (m_resizePending && SDL_GetTicks() - m_lastResizeTicks >= kResizeSettleMilliseconds) {
        m_resizePending = false;
        // The size is read from the window now, not taken from the last Resized event.
        const PlatformSize size = clientSize();
        event = {.type = PlatformEventType::ResizeEnded, .x = size.width, .y = size.height};
        return true;
    }
    return false;
}

void CSdlWindow::startTextInput(const PlatformRect& caret) {
    if (!m_videoReady) return;
    // The desktop's candidate window opens at this rectangle, below the
    // caret of the entry.
    SDL_Rect rect{caret.x, caret.y, caret.width, caret.height};
    SDL_SetTextInputRect(&rect);
    // Calling again while text input is active only moves the rectangle.
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void CSdlWindow::stopTextInput() {
    if (m_videoReady && SDL_IsTextInputActive()) SDL_StopTextInput();
}

bool CSdlWindow::isTextInputActive() const { return m_videoReady && SDL_IsTextInputActive(); }

std::string CSdlWindow::clipboardText() {
    if (!m_videoReady || !SDL_HasClipboardText()) return {};
    // SDL returns a copy the caller must release with SDL_free, so it is copied into the string
    // before being freed.
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::string result(text);
    SDL_free(text);
    return result;
}

// Counts only direct devices (touch screens), leaving out the touchpads whose fingers translate
// drops.
int CSdlWindow::directTouchDevices() const {
    if (!m_videoReady) return 0;
    int count = 0;
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) ++count;
    return count;
}

bool CSdlWindow::translate(const void* raw, PlatformEvent& event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    // The event is reset before each translation, and only the fields a type uses are filled. A
    // false return means the engine ignores the SDL event, and the contents of event then carry no
    // meaning.
    event = {};
    switch (e.type) {
    case SDL_QUIT:
        event.type = PlatformEventType::CloseRequested;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const VirtualKey key = virtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
        // Keys with no virtual-key code are dropped; source keeps the raw SDL scancode.
        if (!key.code) return false;
        event.type = e.type == SDL_KEYDOWN ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
        event.code = key.code;
        event.sideCode = key.sideCode;
        event.source = e.key.keysym.scancode;
        event.repeat = e.key.repeat != 0;
        return true;
    }
    case SDL_TEXTINPUT:
        event.type = PlatformEventType::TextInput;
        event.text = e.text.text;
        // An empty committed string yields no event.
        return !event.text.empty();
    case SDL_TEXTEDITING:
        event.type = PlatformEventType::TextEditing;
        event.text = e.edit.text;
        // x carries the cursor position within the composition.
        event.x = e.edit.start;
        return true;
    case SDL_TEXTEDITING_EXT:
        // SDL hands the long composition over to us to free.
        event.type = PlatformEventType::TextEditing;
        if (e.editExt.text) {
            event.text = e.editExt.text;
            SDL_free(e.editExt.text);
        }
        event.x = e.editExt.start;
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touchpad fingers also move the pointer as a mouse; as touches they
        // would turn two-finger scrolling into the right-click role.
        if (SDL_GetTouchDeviceType(e.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT) return false;
        const PlatformSize size = clientSize();
        event.type = e.type == SDL_FINGERDOWN ? PlatformEventType::TouchDown
                     : e.type == SDL_FINGERUP ? PlatformEventType::TouchUp
                                              : PlatformEventType::TouchMove;
        event.touchDevice = e.tfinger.touchId;
        event.finger = e.tfinger.fingerId;
        // SDL reports finger positions normalised to 0..1 of the window; for example, x = 0.5 in
        // an 800-wide client gives 400.
        event.x = static_cast<int>(e.tfinger.x * static_cast<float>(size.width));
        event.y = static_cast<int>(e.tfinger.y * static_cast<float>(size.height));
        return true;
    }
    case SDL_MOUSEMOTION:
        // Mouse events that SDL synthesises from touch are dropped, a second guard beside the hint
        // set in the constructor.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        event.type = PlatformEventType::MouseMove;
        event.x = e.motion.x;
        event.y = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        const int code = virtualKeyFromSdlButton(e.button.button);
        if (!code) return false;
        event.type = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEventType::MouseButtonDown : PlatformEventType::MouseButtonUp;
        event.code = code;
        // Buttons get a source of their own above kSyntheticSourceBase; for example, the right
        // button gives code 2 and source kSyntheticSourceBase + 2.
        event.source = kSyntheticSourceBase + code;
        event.x = e.button.x;
        event.y = e.button.y;
        return true;
    }
    case SDL_MOUSEWHEEL: {
        // Only vertical motion counts, so a horizontal-only scroll (y = 0) is dropped.
        if (e.wheel.y == 0 || e.wheel.which == SDL_TOUCH_MOUSEID) return false;
        // Steps are scaled to the Windows unit of 120 per notch, and flipped scrolling is turned
        // back; for example, y = 1 with SDL_MOUSEWHEEL_FLIPPED gives -120.
        const int sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        event.type = PlatformEventType::MouseWheel;
        event.wheelDelta = e.wheel.y * sign * 120;
        return true;
    }
    case SDL_DISPLAYEVENT:
        event.type = PlatformEventType::DisplayChanged;
        return true;
    // A newly attached joystick is opened only if none is held. Neither device event reaches the
    // engine.
    case SDL_JOYDEVICEADDED:
        openPad(e.jdevice.which);
        return false;
    case SDL_JOYDEVICEREMOVED:
        // Removal carries an instance id rather than a device index, so it is matched through
        // SDL_JoystickInstanceID.
        if (m_pad && SDL_JoystickInstanceID(m_pad) == e.jdevice.which) {
            SDL_JoystickClose(m_pad);
            m_pad = nullptr;
        }
        return false;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: event.type = PlatformEventType::CloseRequested; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.type = PlatformEventType::Resized;
            event.x = e.window.data1;
            event.y = e.window.data2;
            // Each size change is passed on at once and also restarts the settle timer that
            // pollNativeEvent checks before reporting ResizeEnded.
            m_resizePending = true;
            m_lastResizeTicks = SDL_GetTicks();
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED: event.type = PlatformEventType::Maximized; return true;
        case SDL_WINDOWEVENT_MINIMIZED: event.type = PlatformEventType::Minimized; return true;
        case SDL_WINDOWEVENT_RESTORED: event.type = PlatformEventType::Restored; return true;
        case SDL_WINDOWEVENT_EXPOSED: event.type = PlatformEventType::Exposed; return true;
        case SDL_WINDOWEVENT_ENTER: event.type = PlatformEventType::MouseEnter; return true;
        case SDL_WINDOWEVENT_LEAVE: event.type = PlatformEventType::MouseLeave; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: event.type = PlatformEventType::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: event.type = PlatformEventType::FocusLost; return true;
        default: return false;
        }
    default:
        return false;
    }
}

void CSdlWindow::samplePad() {
    // The joystick subsystem starts when the input layer first reads the
    // pad, not with the window: a start that ends before its first frame
    // never touches the device enumeration.
    if (!m_padTried) {
        m_padTried = true;
        m_padReady = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (m_padReady && SDL_NumJoysticks() > 0) openPad(0);
    }
    // When no pad is attached, this state is handed on without present being set.
    GamePadState pad;
    if (m_pad && SDL_JoystickGetAttached(m_pad)) {
        pad.present = true;
        // Counts are clamped to the state's fixed arrays, so extra buttons, axes or hats are
        // ignored.
        const int buttons = std::min(SDL_JoystickNumButtons(m_pad), GamePadState::kButtons);
        for (int i = 0; i < buttons; ++i) pad.buttons[i] = SDL_JoystickGetButton(m_pad, i) != 0;
        const int axes = std::min(SDL_JoystickNumAxes(m_pad), GamePadState::kAxes);
        for (int i = 0; i < axes; ++i) pad.axes[i] = scaleAxis(SDL_JoystickGetAxis(m_pad, i));
        const int hats = std::min(SDL_JoystickNumHats(m_pad), GamePadState::kHats);
        for (int i = 0; i < hats; ++i) {
            const Uint8 mask = SDL_JoystickGetHat(m_pad, i);
            // The hat bitmask is split into its four directions; a diagonal such as up-right sets
            // two of them.
            pad.hats[i] = hatAngle(mask & SDL_HAT_UP, mask & SDL_HAT_RIGHT, mask & SDL_HAT_DOWN, mask & SDL_HAT_LEFT);
        }
    }
    devices().setPad(pad);
}

void CSdlWindow::setTitle(std::string_view titleUtf8) {
    if (m_window) SDL_SetWindowTitle(m_window, std::string(titleUtf8).c_str());
}


// Gives an empty string while no window is open.
std::string CSdlWindow::title() const { return m_window ? SDL_GetWindowTitle(m_window) : ""; }

}  // namespace selvane
