/*
 * Joins the frame loop and the game window around one engine. create() builds the window, makes
 * the engine through the factory and boots it, and records which step failed. Each frame,
 * pumpMessages() feeds scripted input, drains desktop events through dispatch into onMessage, and
 * acts on a pending destroy only after the drain; update() and the event handlers request that
 * destroy through postDestroy(). onMessage turns window events into engine calls and lets the
 * engine veto close, minimise and maximise. Once m_quit is set, update and render do nothing and
 * the next pump ends run().
 */
#include "app/CMainWindow.h"

#include <cstdio>

#include "config/CDynamicVariables.h"
#include "input/CInputBase.h"
#include "input/CScriptedInput.h"
#include "platform/MessageBox.h"
#include "platform/TerminationSignal.h"

namespace selvane {

namespace {
constexpr int kVirtualKeyReturn = 13;
constexpr int kVirtualKeyMenu = 18;
constexpr int kVirtualKeyF4 = 115;
}  // namespace

CMainWindow::CMainWindow(std::unique_ptr<IPlatformWindow> platform, std::shared_ptr<CFps> fps)
    : CGameApplication(std::move(fps)), CGameWindow(std::move(platform)) {}

CMainWindow::~CMainWindow() {
    // The engine goes before the window it draws into.
    m_engine.reset();
    destroyWindow();
}

bool CMainWindow::create(int x, int y, int width, int height, std::string_view title, const PlatformWindowStyle& style,
                         const EngineFactory& engineFactory) {
    if (!platform().hasDisplay()) {
        m_createFailure = CreateFailure::NoDisplay;
        return true;
    }
    // This is set before the window step, so a failure there, or a null engine from the factory,
    // is reported as Window.
    m_createFailure = CreateFailure::Window;
    if (CGameWindow::create(x, y, width, height, title, style)) return true;
    const auto& store = CDynamicVariables::instance();
    setFixedAspect(store.getBool("ini.FixedAspectRatio"));
    m_screenSaver = store.getBool("ini.ScreenSaver");
    m_engine = engineFactory(*this);
    if (!m_engine) return true;
    if (m_engine->usesSoftwareRenderer()) {
        // The software renderer draws at the game's size only: a window that
        // had to shrink cannot show the game, and the window must not be
        // resized or maximised.
        if (getWidth() != width || getHeight() != height) {
            m_createFailure = CreateFailure::DesktopTooSmall;
            std::fprintf(stderr, "%s\n", kDesktopTooSmallMessage);
            showMessageBox("", kDesktopTooSmallMessage, MessageBoxIcon::None);
            return true;
        }
        PlatformWindowStyle fixed = style;
        fixed.resizable = false;
        // The position and size stay the same and only the style changes; resize() hands a style
        // to the platform only when it differs from the current one.
        resize(CWindow::getX(), CWindow::getY(), getWidth(), getHeight(), fixed);
    }
    if (m_engine->boot()) {
        m_createFailure = CreateFailure::Boot;
        return true;
    }
    m_createFailure = CreateFailure::None;
    return false;
}

// The actions are chosen by m_frameCount, the number of updates done so far. Actions in game
// coordinates are mapped to client coordinates through the engine's input; without an input their
// coordinates pass through unchanged.
void CMainWindow::injectScriptedInput() {
    if (!m_script) return;
    CInputBase* input = m_engine ? m_engine->getInput() : nullptr;
    for (const auto& action : m_script->actionsAt(m_frameCount)) {
        PlatformEvent event = action.event;
        if (action.gameCoordinates && input) {
            const ClientPoint client = input->clientFromGame({float(event.x), float(event.y)});
            event.x = client.x;
            event.y = client.y;
        }
        platform().injectEvent(event);
    }
}

// A destroy requested by any event in this drain, or by the termination signal, is handled once
// after the drain. The same call then returns false, which ends run().
bool CMainWindow::pumpMessages() {
    if (m_quit) return false;
    injectScriptedInput();
    if (terminationRequested()) postDestroy();
    PlatformEvent event;
    while (platform().pollEvent(event)) dispatch(event);
    if (m_destroyPending) onDestroy();
    return !m_quit;
}

// The engine is shut down at most once. This is skipped when the engine is already exiting on its
// own, but the window still quits.
void CMainWindow::onDestroy() {
    m_destroyPending = false;
    if (m_engine && !m_shutdownDone && !m_engine->isExiting()) m_engine->shutdown();
    m_shutdownDone = true;
    m_quit = true;
}

// Example: with a frame limit of 100, the 100th update posts the destroy and the next pump ends
// the loop. A limit of 0 stops after the first update, because 1 >= 0.
void CMainWindow::update() {
    if (!m_engine || m_quit) return;
    m_engine->update(getFps().getFrameTime());
    ++m_frameCount;
    if (m_engine->isExiting()) postDestroy();
    if (m_frameLimit && m_frameCount >= *m_frameLimit) postDestroy();
    // While the engine skips, the pacer runs frames back to back.
    getFps().setNoWait(m_engine->isSkipping());
}

void CMainWindow::render() {
    if (m_engine && !m_quit) m_engine->present();
}

// A software-rendered engine is never maximised. From the desktop's maximise, full screen is
// toggled only when the engine does not keep a maximised window. m_toggling makes onMessage ignore
// Resized events during the toggle, so the engine gets a single resize with the final client size.
void CMainWindow::maximizeEngine(bool fromToggle) {
    if (m_engine->usesSoftwareRenderer()) return;
    if (fromToggle || !m_engine->keepsMaximizedWindow()) {
        m_toggling = true;
        toggleFullscreen();
        m_toggling = false;
    }
    m_engine->resize(getWidth(), getHeight());
}

// Returning false marks the key as handled. In screen-saver mode any key ends the program.
// Otherwise only Alt combinations are handled, with Alt read from the device state rather than
// from the event.
bool CMainWindow::onKeyDown(const PlatformEvent& event) {
    if (m_screenSaver) {
        postDestroy();
        return false;
    }
    if (!platform().devices().isKeyDown(kVirtualKeyMenu)) return true;
    if (event.code == kVirtualKeyReturn) {
        // Alt+Enter; auto-repeat of a held Enter does not toggle again.
        if (!event.repeat && !m_engine->queryWindowButton(WindowButton::Maximize)) maximizeEngine(true);
        return false;
    }
    if (event.code == kVirtualKeyF4) {
        if (!m_engine->queryWindowButton(WindowButton::Close)) postDestroy();
        return false;
    }
    return true;
}

// The base handler runs first for every event, so its size and aspect bookkeeping happens even
// before an engine exists; its result is ignored.
bool CMainWindow::onMessage(const PlatformEvent& event) {
    CGameWindow::onMessage(event);
    if (!m_engine) return true;
    switch (event.type) {
    case PlatformEventType::CloseRequested:
        if (!m_engine->queryWindowButton(WindowButton::Close)) postDestroy();
        return false;
    case PlatformEventType::KeyDown:
        return onKeyDown(event);
    case PlatformEventType::MouseButtonDown:
        if (m_screenSaver) postDestroy();
        return true;
    case PlatformEventType::MouseMove:
        if (m_screenSaver) {
            // The first move only records the pointer position. A later move ends the screen saver
            // only once the pointer is somewhere else.
            if (!m_screenSaverStart) m_screenSaverStart = std::make_pair(event.x, event.y);
            else if (*m_screenSaverStart != std::make_pair(event.x, event.y)) postDestroy();
        }
        m_engine->onMouseMove();
        return true;
    case PlatformEventType::MouseWheel:
        if (m_screenSaver) postDestroy();
        // Only single notches count; larger deltas (several notches merged,
        // fine-grained wheels) are ignored as the engine always did.
        if (event.wheelDelta == 120 || event.wheelDelta == -120) m_engine->onWheel(event.wheelDelta > 0 ? 1 : -1);
        return true;
    case PlatformEventType::Resized:
        // Resizes caused by the full-screen toggle are left to maximizeEngine. While the window is
        // minimised, its size is not passed to the engine.
        if (!m_toggling && !platform().isMinimized()) m_engine->resize(event.x, event.y);
        return true;
    case PlatformEventType::Minimized:
        // The desktop has already minimised the window; a veto undoes it.
        if (m_engine->queryWindowButton(WindowButton::Minimize)) platform().restore();
        return true;
    case PlatformEventType::Maximized:
        if (isFullscreen()) return true;
        // A software renderer, or the engine's veto, undoes the desktop's maximise.
        if (m_engine->usesSoftwareRenderer() || m_engine->queryWindowButton(WindowButton::Maximize)) {
            platform().restore();
            return true;
        }
        maximizeEngine(false);
        return true;
    case PlatformEventType::Exposed:
        m_engine->onExpose();
        return true;
    case PlatformEventType::TouchDown:
    case PlatformEventType::TouchMove:
    case PlatformEventType::TouchUp:
    // Loss of focus goes down the touch path too, alongside the touch events.
    case PlatformEventType::FocusLost:
        m_engine->onTouch(event);
        return true;
    default:
        return true;
    }
}

}  // namespace selvane
