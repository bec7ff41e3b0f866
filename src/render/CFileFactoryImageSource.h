#pragma once

#include "render/IImageFileSource.h"

#include <memory>

namespace selvane {

class CFileFactory;

// Image bytes through the game's file factory: a new file object per read, so
// the engine thread and the loader thread never share one.
class CFileFactoryImageSource : public IImageFileSource {
public:
    explicit CFileFactoryImageSource(std::shared_ptr<CFileFactory> factory) : m_factory(std::move(factory)) {}
    bool readFile(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;

private:
    std::shared_ptr<CFileFactory> m_factory;
};

}  // namespace selvane
