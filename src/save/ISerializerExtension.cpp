/*
 * Keeps a process-wide list of serializer extensions behind one mutex: registration appends,
 * unregistration removes every matching pointer, and readers get a copy of the list. Both the
 * mutex and the list are function-local statics, so each is built on first use.
 */
#include "save/ISerializerExtension.h"

#include <algorithm>
#include <mutex>

namespace selvane {
namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<ISerializerExtension>>& registry() {
    static std::vector<std::shared_ptr<ISerializerExtension>> extensions;
    return extensions;
}

}  // namespace

void registerSerializerExtension(std::shared_ptr<ISerializerExtension> extension) {
    if (!extension) return;
    std::lock_guard lock(registryMutex());
    registry().push_back(std::move(extension));
}

void unregisterSerializerExtension(const std::shared_ptr<ISerializerExtension>& extension) {
    std::lock_guard lock(registryMutex());
    auto& list = registry();
    list.erase(std::remove(list.begin(), list.end(), extension), list.end());
}

// Returning a copy lets the caller run extensions without holding the lock, so an extension may
// register or unregister others meanwhile.
std::vector<std::shared_ptr<ISerializerExtension>> serializerExtensions() {
    std::lock_guard lock(registryMutex());
    return registry();
}

}  // namespace selvane
