#include "render/CImageLoaders.h"

#include "render/CFileFactoryImageSource.h"

#include <algorithm>

namespace selvane {

CImageLoaders::CImageLoaders(std::shared_ptr<CFileFactory> factory)
    : m_source(std::make_shared<CFileFactoryImageSource>(std::move(factory)))
{
}

CImageLoaders::CImageLoaders(std::shared_ptr<IImageFileSource> source)
    : m_source(std::move(source))
{
}

bool CImageLoaders::load(ISurface& surface, std::span<const std::uint8_t> bytes)
{
    for (const auto& loader : m_loaders) {
        if (!loader->load(surface, bytes))
            return false;
    }
    return true;
}

std::vector<std::string> CImageLoaders::allExtensions() const
{
    std::vector<std::string> extensions;
    for (const auto& loader : m_loaders) {
        for (auto& extension : loader->getExtensions())
            extensions.push_back(std::move(extension));
    }
    return extensions;
}

bool CImageLoaders::addLoader(std::shared_ptr<IImageLoader> loader)
{
    if (!loader)
        return true;
    if (std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end())
        m_loaders.push_back(std::move(loader));
    return false;
}

bool CImageLoaders::loadFile(ISurface& surface, const std::string& name)
{
    if (!m_source)
        return true;
    std::vector<std::uint8_t> bytes;
    if (!m_source->readFile(name, kMaxFileBytes, bytes)) {
        // The extension is what follows the last "." of the whole name, as the
        // original engine takes it (a dot in a folder name counts too).
        const std::size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
        // The loaders of the extension first, then the others; a loader that
        // already failed on these bytes would fail again, so each decodes at
        // most once.
        std::vector<const IImageLoader*> tried;
        if (!extension.empty()) {
            for (const auto& loader : m_loaders) {
                const auto extensions = loader->getExtensions();
                if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                    continue;
                if (!loader->load(surface, bytes))
                    return false;
                tried.push_back(loader.get());
            }
        }
        for (const auto& loader : m_loaders) {
            if (std::find(tried.begin(), tried.end(), loader.get()) == tried.end() && !loader->load(surface, bytes))
                return false;
        }
        return true;
    }
    for (const auto& loader : m_loaders) {
        for (const auto& extension : loader->getExtensions()) {
            bytes.clear();
            if (!m_source->readFile(name + "." + extension, kMaxFileBytes, bytes) && !loader->load(surface, bytes))
                return false;
        }
    }
    return true;
}

}  // namespace selvane
