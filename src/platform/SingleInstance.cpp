#include "platform/SingleInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

namespace {

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return runtime;
    // Without a runtime folder, a private folder under /tmp: created 0700 and
    // used only when it is ours, so no other user can plant the lock file.
    std::string folder = "/tmp/selvane-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return {};
    return folder;
}

std::string hexName(std::string_view name) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : name) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // File names are limited to 255 bytes: keep a prefix and a hash of the whole.
    if (hex.size() > 160) {
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        char tail[20];
        std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
        hex = hex.substr(0, 160) + tail;
    }
    return hex;
}

}  // namespace

SingleInstanceLock::~SingleInstanceLock() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

std::string SingleInstanceLock::lockFilePath(std::string_view name) {
    const std::string folder = runtimeFolder();
    if (folder.empty()) return {};
    return folder + "/selvane-" + hexName(name) + ".lock";
}

bool SingleInstanceLock::anotherInstanceRuns(std::string_view name) {
    const std::string path = lockFilePath(name);
    if (path.empty()) return false;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return false;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return true;
    }
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = descriptor;
    return false;
}

}  // namespace selvane
