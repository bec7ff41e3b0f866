#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// What the desktop does for the game besides its window: hand an address to
// the user's browser or mail program, and take text for the clipboard. Both
// return true on failure. Texts are UTF-8.
class IDesktopShell {
public:
    virtual ~IDesktopShell() = default;
    virtual bool openUrl(std::string_view url) = 0;
    virtual bool setClipboardText(std::string_view text) = 0;
};

// The headless shell keeps what it was given instead of reaching a desktop,
// so automated runs never start a browser and tests can see the requests.
class CHeadlessDesktopShell final : public IDesktopShell {
public:
    bool openUrl(std::string_view url) override {
        m_openedUrls.emplace_back(url);
        return false;
    }
    bool setClipboardText(std::string_view text) override {
        m_clipboard = text;
        if (m_clipboardChanged) m_clipboardChanged(m_clipboard);
        return false;
    }
    // Told of every clipboard write, so that a headless window can paste
    // what the game copied, as on a desktop.
    void setClipboardListener(std::function<void(const std::string&)> listener) {
        m_clipboardChanged = std::move(listener);
    }
    const std::vector<std::string>& openedUrls() const { return m_openedUrls; }
    const std::string& clipboard() const { return m_clipboard; }

private:
    std::vector<std::string> m_openedUrls;
    std::string m_clipboard;
    std::function<void(const std::string&)> m_clipboardChanged;
};

std::unique_ptr<IDesktopShell> createDesktopShell(bool headless);

}  // namespace selvane
