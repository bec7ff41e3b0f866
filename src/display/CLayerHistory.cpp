/*
 * Keeps an ordered list of executed tags for each layer path in a map. start resets a path's list
 * and append grows it, while move, removeTags and removeTagsWhere rewrite it when layers are
 * renamed or tags are superseded.
 */
#include "display/CLayerHistory.h"

#include <algorithm>

namespace selvane {

void CLayerHistory::start(std::string_view path, HistoryTag tag) {
    // operator[] creates the entry when the path is new, and any earlier tags of the path are
    // discarded.
    auto& tags = m_paths[std::string(path)];
    tags.clear();
    tags.push_back(std::move(tag));
}

void CLayerHistory::append(std::string_view path, HistoryTag tag) { m_paths[std::string(path)].push_back(std::move(tag)); }

void CLayerHistory::erase(std::string_view path) {
    if (auto it = m_paths.find(path); it != m_paths.end()) m_paths.erase(it);
}

// A missing source does nothing. An existing list at the destination is overwritten, not merged.
// Only tags that already carry an id get it rewritten.
void CLayerHistory::move(std::string_view from, std::string_view to) {
    auto it = m_paths.find(from);
    if (it == m_paths.end()) return;
    auto tags = std::move(it->second);
    m_paths.erase(it);
    for (auto& tag : tags) {
        if (auto id = tag.attributes.find("id"); id != tag.attributes.end()) id->second = std::string(to);
    }
    m_paths[std::string(to)] = std::move(tags);
}

void CLayerHistory::removeTags(std::string_view path, std::string_view tagName) {
    auto it = m_paths.find(path);
    if (it == m_paths.end()) return;
    std::erase_if(it->second, [&](const HistoryTag& tag) { return tag.name == tagName; });
}

void CLayerHistory::removeTagsWhere(std::string_view path, const std::function<bool(const HistoryTag&)>& predicate) {
    auto it = m_paths.find(path);
    if (it != m_paths.end()) std::erase_if(it->second, predicate);
}

const std::vector<HistoryTag>* CLayerHistory::find(std::string_view path) const {
    auto it = m_paths.find(path);
    return it == m_paths.end() ? nullptr : &it->second;
}

}  // namespace selvane
