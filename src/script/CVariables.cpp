/*
 * Keeps named CVariant values in one map: find returns a pointer into it or nullptr, and the
 * getters turn a missing name into 0 or the empty string. The setters create the entry on first
 * write and then overwrite it unconditionally. Removal works on an exact name or on a whole dotted
 * group through removeNames.
 */
#include "script/CVariables.h"

namespace selvane {

CVariant* CVariables::find(std::string_view name) {
    const auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : &found->second;
}

std::int32_t CVariables::getInt(std::string_view name) {
    const CVariant* variable = find(name);
    return variable ? variable->toInt() : 0;
}

std::string CVariables::getString(std::string_view name) {
    const CVariant* variable = find(name);
    return variable ? variable->toString() : std::string();
}

CVariant& CVariables::create(std::string_view name) {
    const auto found = m_variables.find(name);
    if (found != m_variables.end()) return found->second;
    // A new entry starts as a default CVariant before the caller sets it.
    return m_variables.emplace(std::string(name), CVariant()).first->second;
}

bool CVariables::setInt(std::string_view name, std::int32_t value) {
    create(name).setInt(value);
    return false;
}

bool CVariables::setString(std::string_view name, std::string_view value) {
    create(name).setString(value);
    return false;
}

void CVariables::remove(std::string_view name) {
    // keep never spares a name and nothing is watched, so the empty name erases the whole map.
    removeNames(name, [](std::string_view) { return false; }, {});
}

bool CVariables::removeNames(std::string_view name, const std::function<bool(std::string_view)>& keep,
                             std::string_view watchPrefix) {
    bool watched = false;
    auto erase = [&](Map::iterator at) {
        if (!watchPrefix.empty() && at->first.starts_with(watchPrefix)) watched = true;
        return m_variables.erase(at);
    };
    if (!name.empty()) {
        const auto exact = m_variables.find(name);
        if (exact != m_variables.end()) {
            // An exact match erases only that name, so removing "a" while both "a" and "a.size"
            // exist leaves "a.size" in place.
            erase(exact);
            return watched;
        }
    }
    for (auto at = m_variables.begin(); at != m_variables.end();) {
        const std::string_view candidate = at->first;
        // Otherwise only names under name + "." go, so "a" erases "a.size" and "a.0" but not "ab";
        // the empty name erases every name that keep rejects.
        const bool matches = name.empty() ? !keep(candidate)
                                          : candidate.size() > name.size() && candidate.starts_with(name) &&
                                                candidate[name.size()] == '.';
        at = matches ? erase(at) : std::next(at);
    }
    return watched;
}

}  // namespace selvane
