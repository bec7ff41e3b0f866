/*
 * Guards one path string with a mutex; the getter returns a copy taken under the lock.
 */
#include "files/MainPackPath.h"

#include <mutex>

namespace selvane {

namespace {
std::mutex g_mutex;
std::string g_path;
}  // namespace

std::string mainPackPath() {
    std::lock_guard lock(g_mutex);
    return g_path;
}

void setMainPackPath(std::string path) {
    std::lock_guard lock(g_mutex);
    g_path = std::move(path);
}

}  // namespace selvane
