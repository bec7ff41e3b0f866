#pragma once

#include <string>
#include <string_view>

namespace selvane {

// Keeps a second process of the same game from running: an exclusive lock on
// a file in the user's runtime folder, named after the hex digits of the
// configured name (never the raw name, which could hold separators). The lock
// lives as long as the object.
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process holds the lock of this name. A lock file that
    // cannot be created at all does not keep the game from running.
    bool anotherInstanceRuns(std::string_view name);

    // The lock file used for a name (for tests and diagnostics).
    static std::string lockFilePath(std::string_view name);

private:
    int m_descriptor = -1;
};

}  // namespace selvane
