/*
 * Keeps tweens by id in two ordered maps and updates them on each advance, erasing each one whose
 * update reports it is done. A flag held for the length of advance sends new tweens to the pending
 * map. The same flag turns stop, finish and clear into plain calls on the tween, so no entry
 * leaves a map while the loop walks it. Pending tweens join the main map when the loop ends.
 */
#include "display/CTweenRegistry.h"

#include <algorithm>

namespace selvane {

CTweenRegistry& CTweenRegistry::instance() {
    static CTweenRegistry registry;
    return registry;
}

int CTweenRegistry::add(std::unique_ptr<ITween> tween) {
    const int id = m_nextId++;
    (m_advancing ? m_pending : m_tweens).emplace(id, std::move(tween));
    return id;
}

void CTweenRegistry::advance(std::uint32_t now) {
    m_advancing = true;
    for (auto it = m_tweens.begin(); it != m_tweens.end();) {
        if (it->second->update(now)) it = m_tweens.erase(it);
        else ++it;
    }
    m_advancing = false;
    // Ids are unique, so merge moves every pending entry across.
    m_tweens.merge(m_pending);
}

ITween* CTweenRegistry::find(int id) const {
    if (auto it = m_tweens.find(id); it != m_tweens.end()) return it->second.get();
    if (auto it = m_pending.find(id); it != m_pending.end()) return it->second.get();
    return nullptr;
}

bool CTweenRegistry::hasRunningFiniteTweens() const {
    const auto finite = [](const auto& entry) { return !entry.second->isEndless(); };
    return std::any_of(m_tweens.begin(), m_tweens.end(), finite) ||
           std::any_of(m_pending.begin(), m_pending.end(), finite);
}

bool CTweenRegistry::contains(int id) const { return find(id) != nullptr; }

template <class Action>
bool CTweenRegistry::end(int id, Action action) {
    if (m_advancing) {
        // Marked only; the advance loop removes it.
        ITween* tween = find(id);
        if (tween) action(*tween);
        return tween != nullptr;
    }
    // Extracting first takes the tween out of both maps before its action runs, so a stop of the
    // same id made from inside that action returns false. The node handle frees the tween when it
    // leaves scope.
    auto node = m_tweens.extract(id);
    if (node.empty()) node = m_pending.extract(id);
    if (node.empty()) return false;
    action(*node.mapped());
    return true;
}

bool CTweenRegistry::stop(int id) {
    return end(id, [](ITween& tween) { tween.stop(); });
}

bool CTweenRegistry::finish(int id) {
    return end(id, [](ITween& tween) { tween.finish(); });
}

void CTweenRegistry::clear() {
    if (m_advancing) {
        for (auto& [id, tween] : m_tweens) tween->stop();
        for (auto& [id, tween] : m_pending) tween->stop();
        return;
    }
    // Moved out before stopping, so stop callbacks see an empty registry. m_nextId is not reset,
    // so later ids keep counting up.
    Map tweens = std::move(m_tweens), pending = std::move(m_pending);
    m_tweens.clear();
    m_pending.clear();
    for (auto& [id, tween] : tweens) tween->stop();
    for (auto& [id, tween] : pending) tween->stop();
}

}  // namespace selvane
