#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "font/COneFont.h"

namespace selvane {

// Parsed faces by name, so a face is read and parsed once however many font
// objects select it. An entry lives while some font holds it: the registry
// keeps only weak references, and a face whose last user lets go leaves it.
class FontFaceRegistry {
public:
    using Loader = std::function<std::shared_ptr<COneFont>()>;

    // The registered face, or the one `load` makes (registered only when it
    // is not null).
    std::shared_ptr<COneFont> acquire(const std::string& name, const Loader& load);
    // Faces currently in use.
    std::size_t size();
    // How many font objects use the face (0 when absent).
    long useCount(const std::string& name);

    // Game font files by face name.
    static FontFaceRegistry& files();
    // Installed families by file path and face index.
    static FontFaceRegistry& installed();

private:
    void prune();
    std::map<std::string, std::weak_ptr<COneFont>, std::less<>> m_faces;
};

}  // namespace selvane
