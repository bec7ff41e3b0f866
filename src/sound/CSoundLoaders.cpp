/*
 * Resolves a script's sound name to a decoded sound through an ordered chain of loaders, where
 * false means success. loadByName opens the name as written and offers that file first to the
 * loaders that claim its extension, then to the whole chain through load. If that yields nothing,
 * it retries the name with extensions appended, taking a fresh file from the factory for each
 * attempt.
 */
#include "sound/CSoundLoaders.h"

#include <algorithm>
#include <string>

namespace selvane {

namespace {

// The text after the last dot of the final path component, with either slash ending a directory:
// "se/door.wav" gives "wav", while "a.b/c" and "c." give an empty view.
std::string_view extensionOf(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : file.substr(dot + 1);
}

}  // namespace

std::shared_ptr<CSoundLoaders> CSoundLoaders::makeDefault(std::shared_ptr<CFileFactory> files) {
    auto chain = std::make_shared<CSoundLoaders>(std::move(files));
    chain->addLoader(std::make_shared<CVorbisLoader>());
    chain->addLoader(std::make_shared<CWaveLoader>());
    return chain;
}

// The first loader that reports success ends the walk with out set; when every loader fails, or
// the chain is empty, out is cleared and true returned.
bool CSoundLoaders::load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) {
    for (const auto& loader : m_loaders)
        if (!loader->load(out, file)) return false;
    out.reset();
    return true;
}

bool CSoundLoaders::addLoader(std::shared_ptr<ISoundLoader> loader) {
    if (!loader) return true;
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end()) m_loaders.push_back(std::move(loader));
    return false;
}

bool CSoundLoaders::loadByName(std::shared_ptr<ISound>& out, std::string_view name) {
    std::vector<std::string> extensions;
    std::shared_ptr<CFile> file = m_files->create();
    if (!file) return true;
    if (!file->open(name)) {
        const std::string_view extension = extensionOf(name);
        if (!extension.empty()) {
            for (const auto& loader : m_loaders) {
                loader->getExtensions(extensions);
                if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
                if (!loader->load(out, file)) return false;
            }
        }
        if (!load(out, file)) return false;
    }
    for (const auto& loader : m_loaders) {
        loader->getExtensions(extensions);
        for (const std::string& candidate : extensions) {
            // A fresh file object each time: the sources keep theirs.
            std::shared_ptr<CFile> next = m_files->create();
            if (!next || next->open(std::string(name) + "." + candidate)) continue;
            if (!loader->load(out, next)) return false;
        }
    }
    out.reset();
    return true;
}

}  // namespace selvane
