#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display/CSelvaneLayer.h"

namespace selvane {

// One remembered tag: its name and its attributes as executed.
struct HistoryTag {
    std::string name;
    LayerAttributes attributes;
    bool operator==(const HistoryTag&) const = default;
};

// The tags that built each layer path, in order, so that loading a game can
// replay them and show the same screen.
class CLayerHistory {
public:
    using Paths = std::map<std::string, std::vector<HistoryTag>, std::less<>>;

    // Starts the history of path with this tag (lyc).
    void start(std::string_view path, HistoryTag tag);
    void append(std::string_view path, HistoryTag tag);
    void erase(std::string_view path);
    // Moves a history to another path and rewrites the `id` attribute of its
    // tags to the new path.
    void move(std::string_view from, std::string_view to);
    void removeTags(std::string_view path, std::string_view tagName);
    void removeTagsWhere(std::string_view path, const std::function<bool(const HistoryTag&)>& predicate);
    const std::vector<HistoryTag>* find(std::string_view path) const;
    const Paths& paths() const { return m_paths; }
    void clear() { m_paths.clear(); }

private:
    Paths m_paths;
};

}  // namespace selvane
