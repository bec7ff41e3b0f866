#pragma once

#include "render/IImageFileSource.h"
#include "render/IImageLoader.h"

#include <memory>
#include <vector>

namespace selvane {

class CFileFactory;

// The registered image loaders, picked by file extension. The engine registers
// PNG, JPEG and PSD in that order, so "bg01" finds bg01.png before bg01.PNG,
// bg01.jpg and bg01.psd.
class CImageLoaders : public IImageLoader {
public:
    // No image file larger than this is read into memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t(256) << 20;

    // Files are opened through the factory's file objects (the game data's
    // pack file class in the engine), never by path from the current folder.
    explicit CImageLoaders(std::shared_ptr<CFileFactory> factory);
    explicit CImageLoaders(std::shared_ptr<IImageFileSource> source);

    std::vector<std::string> getExtensions() const override { return {}; }
    // Each loader in order until one succeeds.
    bool load(ISurface& surface, std::span<const std::uint8_t> bytes) override;
    // Every registered loader's extensions, in search order.
    std::vector<std::string> allExtensions() const;
    // Appends the loader unless already present; true for an empty loader.
    bool addLoader(std::shared_ptr<IImageLoader> loader);
    // True on failure. A file called exactly `name` is tried with the loaders
    // of its extension, then with every loader; otherwise name + "." + each
    // extension of each loader in order. Safe on several threads at once.
    virtual bool loadFile(ISurface& surface, const std::string& name);

private:
    std::shared_ptr<IImageFileSource> m_source;
    std::vector<std::shared_ptr<IImageLoader>> m_loaders;
};

}  // namespace selvane
