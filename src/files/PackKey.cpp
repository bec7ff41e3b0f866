/*
 * Keeps one process-wide index key behind a mutex and parses 40-digit hex text into keys. The key
 * is built from the build option the first time packIndexKey or setPackIndexKey runs. After that,
 * reads return a copy and writes overwrite it, both under the lock.
 */
#include "files/PackKey.h"

#include <mutex>

#ifndef SELVANE_PACK_INDEX_KEY
#define SELVANE_PACK_INDEX_KEY "53656c76616e652d5061636b496e6465784b6579"
#endif

namespace selvane {
namespace {

// A function-local static is constructed on its first call, so the mutex exists even when a caller
// uses it during static initialisation in another file.
std::mutex& keyMutex() {
    static std::mutex mutex;
    return mutex;
}

PackKey defaultKey() {
    PackKey key{};
    // A malformed build option falls back to all zero bytes: a build error
    // would be friendlier, but the key must never be half-parsed.
    if (parsePackKeyHex(SELVANE_PACK_INDEX_KEY, key)) key.fill(0);
    return key;
}

PackKey& currentKey() {
    // Initialised once, on first use; callers hold keyMutex around every access.
    static PackKey key = defaultKey();
    return key;
}

// Gives -1 for any character that is not a hex digit, which makes the parse fail.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parsePackKeyHex(std::string_view hex, PackKey& key) {
    // Parsing into a local copy keeps `key` untouched when a bad digit turns up midway; "0a"
    // becomes byte 0x0A, high digit first.
    if (hex.size() != 2 * key.size()) return true;
    PackKey parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return true;
        parsed[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    key = parsed;
    return false;
}

PackKey packIndexKey() {
    std::lock_guard lock(keyMutex());
    return currentKey();
}

void setPackIndexKey(const PackKey& key) {
    std::lock_guard lock(keyMutex());
    currentKey() = key;
}

// True on failure, and then the current key is left as it was.
bool setPackIndexKeyHex(std::string_view hex) {
    PackKey key{};
    if (parsePackKeyHex(hex, key)) return true;
    setPackIndexKey(key);
    return false;
}

}  // namespace selvane
