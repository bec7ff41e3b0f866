/*
 * Holds one process-wide store of named values behind a lazily created instance. A global mutex
 * guards creating and releasing the instance. A per-instance shared mutex lets readers run in
 * parallel while setters and clear hold it exclusively. References from instance() stay valid only
 * until release().
 */
#include "config/CDynamicVariables.h"

#include <memory>
#include <mutex>

namespace selvane {

namespace {
std::mutex g_instanceMutex;
std::unique_ptr<CDynamicVariables> g_instance;
}  // namespace

CDynamicVariables& CDynamicVariables::instance() {
    std::lock_guard lock(g_instanceMutex);
    // Created on first use under the lock, so two threads calling first cannot make two stores.
    if (!g_instance) g_instance = std::make_unique<CDynamicVariables>();
    return *g_instance;
}

void CDynamicVariables::release() {
    std::lock_guard lock(g_instanceMutex);
    g_instance.reset();
}

void CDynamicVariables::set(std::string_view name, Value value) {
    std::unique_lock lock(m_mutex);
    // The transparent hash and equal_to<> let a string_view look up a name without building a
    // std::string. A string is allocated only when a new name is inserted.
    auto found = m_values.find(name);
    if (found != m_values.end()) {
        found->second = std::move(value);
    } else {
        m_values.emplace(std::string(name), std::move(value));
    }
}

template <typename T>
T CDynamicVariables::get(std::string_view name) const {
    std::shared_lock lock(m_mutex);
    auto found = m_values.find(name);
    // An absent name and a name holding another kind both give T{}, so getInt on a string value
    // returns 0.
    if (found == m_values.end()) return T{};
    if (const T* value = std::get_if<T>(&found->second)) return *value;
    return T{};
}

void CDynamicVariables::setBool(std::string_view name, bool value) { set(name, value); }
void CDynamicVariables::setInt(std::string_view name, int value) { set(name, value); }
void CDynamicVariables::setString(std::string_view name, std::string value) { set(name, std::move(value)); }
void CDynamicVariables::setMap(std::string_view name, StringMap value) { set(name, std::move(value)); }

bool CDynamicVariables::getBool(std::string_view name) const { return get<bool>(name); }
int CDynamicVariables::getInt(std::string_view name) const { return get<int>(name); }
std::string CDynamicVariables::getString(std::string_view name) const { return get<std::string>(name); }
CDynamicVariables::StringMap CDynamicVariables::getMap(std::string_view name) const { return get<StringMap>(name); }

bool CDynamicVariables::has(std::string_view name) const {
    std::shared_lock lock(m_mutex);
    return m_values.find(name) != m_values.end();
}

void CDynamicVariables::clear() {
    std::unique_lock lock(m_mutex);
    m_values.clear();
}

}  // namespace selvane
