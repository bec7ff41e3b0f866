#include "platform/SpecialFolders.h"

#include <atomic>
#include <cstdlib>

namespace selvane {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::atomic<int> g_windowsMajor{10};
std::atomic<int> g_windowsMinor{0};

}  // namespace

std::string userDataFolder() {
    std::string data = environment("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (!data.empty() && data.front() == '/') return withoutTrailingSeparator(data);
    const std::string home = environment("HOME");
    return home.empty() ? std::string() : withoutTrailingSeparator(home) + "/.local/share";
}

std::string getSpecialFolder(int csidl) {
    switch (csidl) {
    case 0x1A:  // application data
    case 0x1C:  // local application data
    case 0x23:  // common application data: per user here, never a shared folder
        return userDataFolder();
    case 0x00:  // desktop
    case 0x05:  // documents
    case 0x0D:  // music
    case 0x0E:  // videos
    case 0x10:  // desktop folder
    case 0x19:  // common desktop
    case 0x27:  // pictures
    case 0x28:  // profile
    case 0x2E:  // common documents
        return withoutTrailingSeparator(environment("HOME"));
    default:
        return {};
    }
}

std::pair<int, int> getWindowsVersion() { return {g_windowsMajor.load(), g_windowsMinor.load()}; }

void setWindowsVersion(int major, int minor) {
    g_windowsMajor = major;
    g_windowsMinor = minor;
}

}  // namespace selvane
