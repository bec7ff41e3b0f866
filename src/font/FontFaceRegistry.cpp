/*
 * Shares parsed faces by name through weak references, loading a face only when no live copy
 * exists.
 */
#include "font/FontFaceRegistry.h"

namespace selvane {

std::shared_ptr<COneFont> FontFaceRegistry::acquire(const std::string& name, const Loader& load) {
    if (auto it = m_faces.find(name); it != m_faces.end()) {
        // A dead entry is dropped and the face loaded again.
        if (auto face = it->second.lock()) return face;
        m_faces.erase(it);
    }
    auto face = load();
    if (face) m_faces.emplace(name, face);
    return face;
}

void FontFaceRegistry::prune() {
    // Called by size, so it counts only faces still held.
    std::erase_if(m_faces, [](const auto& entry) { return entry.second.expired(); });
}

std::size_t FontFaceRegistry::size() {
    prune();
    return m_faces.size();
}

long FontFaceRegistry::useCount(const std::string& name) {
    auto it = m_faces.find(name);
    // Not pruned: an expired entry reads 0, like an absent one.
    return it == m_faces.end() ? 0 : it->second.use_count();
}

FontFaceRegistry& FontFaceRegistry::files() {
    static FontFaceRegistry registry;
    return registry;
}

FontFaceRegistry& FontFaceRegistry::installed() {
    static FontFaceRegistry registry;
    return registry;
}

}  // namespace selvane
