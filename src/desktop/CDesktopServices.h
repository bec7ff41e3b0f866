#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/IDesktopServices.h"
#include "files/TextEncoding.h"

namespace selvane {

class IDesktopShell;
class IPlatformWindow;

// The window caption, the browser, programs and the clipboard. Engine texts
// are converted to UTF-8 here, on their way to the desktop. Names that are
// not addresses are game files, resolved like every game file below the game
// folder.
class CDesktopServices final : public IDesktopServices {
public:
    // window: where the caption goes (null: nowhere). log receives each
    // refusal or failure as a UTF-8 line.
    CDesktopServices(std::shared_ptr<IDesktopShell> shell, IPlatformWindow* window, TextEncoding encoding,
                     std::string gameFolder, std::function<void(const std::string&)> log = {});

    void setCaption(std::string_view text);
    // http, https and mailto addresses, and files inside the game folder
    // (opened as file:// addresses); anything else is refused. True when
    // refused or when the desktop could not open it.
    bool openBrowser(std::string_view url);

    bool shellExecute(std::string_view file, std::string_view parameters, bool wait, int& exitCode) override;
    void writeClipboard(std::string_view text) override;

    // The file:// address of an absolute native path, percent-encoded.
    static std::string fileUrl(std::string_view nativePath);

private:
    // What a name is: an address the desktop may open, an existing file
    // inside or outside the game folder, nothing that exists, or refused.
    enum class Target { Address, GameFile, OtherFile, Missing, Refused };
    Target classify(const std::string& utf8, std::string& nativePath) const;
    void report(std::string line) const;

    std::shared_ptr<IDesktopShell> m_shell;
    IPlatformWindow* m_window;
    TextEncoding m_encoding;
    std::string m_gameFolder;
    std::function<void(const std::string&)> m_log;
};

}  // namespace selvane
