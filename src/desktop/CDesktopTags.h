#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "desktop/CDialog.h"
#include "input/InputPoint.h"

namespace selvane {

class CDesktopServices;
class CDialogPainter;
class CDisplayManager;
class CScriptBlock;
class CSelvane;
class ILayer;
class IPlatformWindow;
struct PlatformEvent;

// The desktop tags of the runner: `dialog` with the engine's one CDialog,
// `caption` and `openbrowser`. While the dialog is open the runner is in its
// dialog mode, reads no input itself and lets no touch through; the dialog
// takes the window's pointer, finger and key events (scripted ones too) from
// onEvent, and it is shown over the finished frame through the display's
// overlay, so captures and saves never hold it.
class CDesktopTags {
public:
    // display may be null (no picture: the dialog cannot be shown, and
    // answers at once with 0); window (may be null) delivers typed text while
    // a text field is open.
    CDesktopTags(CSelvane& engine, std::shared_ptr<CDesktopServices> services, std::shared_ptr<CDisplayManager> display,
                 IPlatformWindow* window = nullptr);
    ~CDesktopTags();
    CDesktopTags(const CDesktopTags&) = delete;
    CDesktopTags& operator=(const CDesktopTags&) = delete;

    void registerTags();
    // An event of the game window (client coordinates; typed text).
    void onEvent(const PlatformEvent& event);

    CDialog& dialog() { return m_dialog; }

private:
    void dialogTag(const CScriptBlock& block);
    void complete(int result, const std::string& text);
    void refreshOverlay();
    GamePoint gamePoint(int clientX, int clientY) const;

    CSelvane& m_engine;
    std::shared_ptr<CDesktopServices> m_services;
    std::shared_ptr<CDisplayManager> m_display;
    IPlatformWindow* m_window;
    bool m_textInput = false;
    std::unique_ptr<CDialogPainter> m_painter;
    CDialog m_dialog;
    // The open dialog tag's variables.
    std::string m_resultVariable;
    std::string m_textVariable;
    int m_textLimit = 0;
    ClientPoint m_pointer{-1, -1};
    std::map<std::int64_t, ClientPoint> m_fingers;
    std::shared_ptr<ILayer> m_overlay;
    std::uint64_t m_paintedRevision = 0;
};

}  // namespace selvane
