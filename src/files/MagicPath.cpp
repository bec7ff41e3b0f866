/*
 * Holds the process-wide alias-to-base-path table behind one mutex. Every function holds the lock
 * for its whole body, so each call sees and leaves a whole map. magicPaths hands back a copy that
 * the caller can then read without the lock.
 */
#include "files/MagicPath.h"

#include <mutex>

namespace selvane {

namespace {
std::mutex g_mutex;
// std::less<> lets find take a string_view directly, without first building a std::string key.
std::map<std::string, std::string, std::less<>> g_paths;
}  // namespace

void setMagicPath(std::string alias, std::string basePath) {
    std::lock_guard lock(g_mutex);
    g_paths[std::move(alias)] = std::move(basePath);
}

std::optional<std::string> getMagicPath(std::string_view alias) {
    std::lock_guard lock(g_mutex);
    const auto found = g_paths.find(alias);
    if (found == g_paths.end()) return std::nullopt;
    return found->second;
}

void removeMagicPath(std::string_view alias) {
    std::lock_guard lock(g_mutex);
    const auto found = g_paths.find(alias);
    if (found != g_paths.end()) g_paths.erase(found);
}

void clearMagicPaths() {
    std::lock_guard lock(g_mutex);
    g_paths.clear();
}

std::map<std::string, std::string> magicPaths() {
    std::lock_guard lock(g_mutex);
    return {g_paths.begin(), g_paths.end()};
}

}  // namespace selvane
