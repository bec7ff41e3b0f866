/*
 * Binds the dialog, caption and openbrowser script tags to CDialog and CDesktopServices. dialogTag
 * stores the tag's variables, clears input, suppresses touch, switches the engine into dialog mode
 * and opens the dialog. From then on the window's events reach the dialog through onEvent until it
 * finishes; complete then writes the variables and undoes those steps. After every change
 * refreshOverlay keeps the platform's text input and the display overlay in step with the dialog,
 * and it repaints only when the dialog's revision has moved.
 */
#include "desktop/CDesktopTags.h"

#include <cstdlib>

#include "desktop/CDesktopServices.h"
#include "desktop/CDialogPainter.h"
#include "display/CDisplayManager.h"
#include "display/ILayer.h"
#include "files/CharacterSet.h"
#include "platform/IPlatformWindow.h"
#include "platform/PlatformEvent.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"
#include "script/CSelvane.h"

namespace selvane {

namespace {

// Virtual-key codes for Control and V, used to tell the paste shortcut from a typed key.
constexpr int kKeyControl = 17, kKeyV = 'V';

// The first `count` characters of an engine text.
std::string firstCharacters(const std::string& text, int count, TextEncoding encoding) {
    std::size_t pos = 0;
    // Steps by whole characters in the given encoding, so a limit of 2 on a Shift_JIS text of two
    // double-byte characters keeps 4 bytes; a count past the end keeps the whole text.
    for (int n = 0; n < count && pos < text.size(); ++n) pos += characterLength(text, pos, encoding);
    return text.substr(0, pos);
}

}  // namespace

CDesktopTags::CDesktopTags(CSelvane& engine, std::shared_ptr<CDesktopServices> services,
                           std::shared_ptr<CDisplayManager> display, IPlatformWindow* window)
    : m_engine(engine), m_services(std::move(services)), m_display(std::move(display)), m_window(window),
      m_painter(std::make_unique<CDialogPainter>()) {}

CDesktopTags::~CDesktopTags() {
    // Takes the dialog's layer off the display so it is not drawn after this object is gone.
    if (m_display) m_display->setOverlay(nullptr);
}

void CDesktopTags::registerTags() {
    m_engine.registerTag("dialog", [this](const CScriptBlock& block, bool) { dialogTag(block); });
    m_engine.registerTag("caption", [this](const CScriptBlock& block, bool) {
        if (m_services) m_services->setCaption(block.get("data"));
    });
    m_engine.registerTag("openbrowser", [this](const CScriptBlock& block, bool) {
        // Nothing reaches the script: a refused or failed address is logged.
        if (m_services) m_services->openBrowser(block.get("url"));
    });
    // A cancel from the engine closes an open dialog with result 0 and no text, through the same
    // completion as an answer.
    m_engine.setDialogCancel([this] { m_dialog.cancel(); });
}

void CDesktopTags::dialogTag(const CScriptBlock& block) {
    // While the debugger skips, no dialog opens and the tag's variables keep their values.
    if (m_engine.isDebugSkipping()) return;
    m_resultVariable = block.has("varname") ? block.get("varname") : std::string();
    const bool textField = block.has("textfield");
    m_textVariable = textField ? block.get("textfield") : std::string();
    // atoi of a missing or non-numeric size gives 0, which complete treats as no limit.
    m_textLimit = textField ? std::atoi(block.get("textfieldsize").c_str()) : 0;

    m_engine.input().clearStatesKeepingHeld();
    m_engine.subsystems().touch->setSuppressed(true);
    // A dialog raised during loading leaves the loading mode in place.
    if (m_engine.mode() != CSelvane::kLoading) m_engine.setMode(CSelvane::kDialog);

    const TextEncoding encoding = m_engine.encoding();
    const std::string title = engineToUtf8(block.get("title"), encoding);
    const std::string message = engineToUtf8(block.get("message"), encoding);
    const int width = m_display ? m_display->getGameWidth() : 0;
    const int height = m_display ? m_display->getGameHeight() : 0;
    // show returns true when it cannot open: another dialog is already open, or the game area is
    // missing or too small, as with a null display whose size is 0.
    const bool failed = m_dialog.show(
        title, message, block.has("varname"), textField, [this](int result, const std::string& text) { complete(result, text); },
        m_engine.now(), width, height, [this](std::string_view line) { return m_painter->measure(line); });
    if (failed) {
        // The runner is already waiting for this dialog: it answers Cancel
        // with no text rather than leaving the script waiting for ever.
        m_engine.log(1, "%s", utf8ToEngine("dialog: the dialog cannot be shown", encoding));
        complete(0, std::string());
        return;
    }
    refreshOverlay();
}

void CDesktopTags::complete(int result, const std::string& text) {
    CSelvaneVariables& variables = m_engine.variables();
    // Only variables the tag named are written; the result is 1 for OK and 0 for Cancel, Escape or
    // a cancel.
    if (!m_resultVariable.empty()) variables.setInt(m_resultVariable, result);
    if (!m_textVariable.empty()) {
        std::string value = utf8ToEngine(text, m_engine.encoding());
        // The text goes back to the engine encoding before the limit is applied, so textfieldsize
        // counts characters, not bytes.
        if (m_textLimit > 0) value = firstCharacters(value, m_textLimit, m_engine.encoding());
        variables.setString(m_textVariable, value);
    }
    m_engine.input().clearStatesKeepingHeld();
    m_engine.subsystems().touch->setSuppressed(false);
    // Leaves only the dialog mode it entered, so a dialog answered during loading changes no mode.
    if (m_engine.mode() == CSelvane::kDialog) m_engine.leaveMode();
    refreshOverlay();
}

GamePoint CDesktopTags::gamePoint(int clientX, int clientY) const {
    return m_engine.input().gameFromClient({clientX, clientY});
}

void CDesktopTags::onEvent(const PlatformEvent& event) {
    // The pointer is followed even while no dialog is open: a click that
    // opens one leaves it where the next click starts.
    if (event.type == PlatformEventType::MouseMove) m_pointer = {event.x, event.y};
    // With no dialog open, recorded fingers are dropped, so a touch begun outside a dialog leaves
    // no stale position behind.
    if (!m_dialog.isOpen()) {
        m_fingers.clear();
        return;
    }
    const std::uint32_t now = m_engine.now();
    switch (event.type) {
    case PlatformEventType::MouseButtonDown:
    case PlatformEventType::MouseButtonUp: {
        // Only the left button acts; the press and release use the last MouseMove position, not
        // the button event's own coordinates.
        if (event.code != kVirtualKeyLeftButton) break;
        const GamePoint point = gamePoint(m_pointer.x, m_pointer.y);
        if (event.type == PlatformEventType::MouseButtonDown) m_dialog.pointerDown(point.x, point.y);
        else m_dialog.pointerUp(point.x, point.y, now);
        break;
    }
    case PlatformEventType::TouchDown:
    case PlatformEventType::TouchMove: {
        // Each finger's latest client position is kept for a TouchUp that arrives without one.
        m_fingers[event.finger] = {event.x, event.y};
        if (event.type == PlatformEventType::TouchDown) {
            const GamePoint point = gamePoint(event.x, event.y);
            m_dialog.pointerDown(point.x, point.y);
        }
        break;
    }
    case PlatformEventType::TouchUp: {
        // A lift may come without a position: the finger's last one counts.
        ClientPoint at{event.x, event.y};
        const auto finger = m_fingers.find(event.finger);
        if (finger != m_fingers.end()) {
            // A negative coordinate marks a lift without a position; a finger never seen keeps the
            // coordinates it came with.
            if (at.x < 0 || at.y < 0) at = finger->second;
            m_fingers.erase(finger);
        }
        const GamePoint point = gamePoint(at.x, at.y);
        m_dialog.pointerUp(point.x, point.y, now);
        break;
    }
    case PlatformEventType::KeyDown:
        // Control+V pastes the window's clipboard text; every other key, V without Control
        // included, goes to the dialog's key handling.
        if (event.code == kKeyV && m_window && m_window->devices().isKeyDown(kKeyControl))
            m_dialog.paste(m_window->clipboardText());
        else m_dialog.keyDown(event.code, now);
        break;
    case PlatformEventType::TextInput: m_dialog.typeText(event.text); break;
    case PlatformEventType::TextEditing: m_dialog.compose(event.text); break;
    default: break;
    }
    // Runs after every event, even ignored ones; the revision check inside avoids repainting an
    // unchanged dialog.
    refreshOverlay();
}

void CDesktopTags::refreshOverlay() {
    // Text input is on exactly while a text field is open.
    const bool textInput = m_dialog.isOpen() && m_dialog.isTextField();
    // The platform text input is started or stopped only when its state changes.
    if (m_window && textInput != m_textInput) {
        if (textInput) {
            // The input method's candidate window opens under the text box.
            const CDialog::Rect& box = m_dialog.textBox();
            CMatrix2D screen;
            if (m_display) screen = m_display->getScreenMatrix();
            // The text box's two corners are mapped through the screen matrix, and the rectangle
            // between them is passed to the window.
            const auto from = screen.apply(static_cast<float>(box.x), static_cast<float>(box.y));
            const auto to = screen.apply(static_cast<float>(box.x + box.width), static_cast<float>(box.y + box.height));
            m_window->startTextInput(PlatformRect{static_cast<int>(from.x()), static_cast<int>(from.y()),
                                                  static_cast<int>(to.x() - from.x()), static_cast<int>(to.y() - from.y())});
        } else {
            m_window->stopTextInput();
        }
    }
    m_textInput = textInput;
    if (!m_display) return;
    if (!m_dialog.isOpen()) {
        m_display->setOverlay(nullptr);
        m_overlay.reset();
        return;
    }
    // An unchanged revision with a layer already in place needs no new picture.
    if (m_overlay && m_paintedRevision == m_dialog.revision()) return;
    if (!m_overlay) m_overlay = m_display->getRenderer()->createLayer();
    std::shared_ptr<ISurface> surface = m_display->getRenderer()->createSurface();
    // When paint returns true, the old picture and painted revision stay as they were, so the next
    // refresh tries again.
    if (m_painter->paint(m_dialog, *surface)) return;
    m_overlay->setSurface(std::move(surface));
    // The layer sits at the frame's corner, which includes the title bar.
    m_overlay->setLeft(float(m_dialog.frame().x));
    m_overlay->setTop(float(m_dialog.frame().y));
    m_paintedRevision = m_dialog.revision();
    m_display->setOverlay(m_overlay);
}

}  // namespace selvane
