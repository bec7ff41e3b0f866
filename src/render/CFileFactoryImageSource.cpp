#include "render/CFileFactoryImageSource.h"

#include "files/FileFactory.h"

namespace selvane {

bool CFileFactoryImageSource::readFile(const std::string& name, std::size_t maxBytes,
                                       std::vector<std::uint8_t>& bytes)
{
    if (!m_factory)
        return true;
    std::shared_ptr<CFile> file = m_factory->create();
    if (!file || file->open(name))
        return true;
    const std::int64_t size = file->getSize();
    if (size < 0 || std::uint64_t(size) > maxBytes)
        return true;
    bytes.resize(std::size_t(size));
    // A file that shrank while being read is a read error, not a short image.
    return file->read(bytes.data(), bytes.size()) != bytes.size();
}

}  // namespace selvane
