#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace selvane {

// Where the image loaders get a file's bytes by name: the game data through
// the pack file class (loose file first, then archives), never the current
// directory. Implementations are used from the engine thread and the surface
// manager's loader thread at once, so each call opens its own file.
class IImageFileSource {
public:
    virtual ~IImageFileSource() = default;
    // True on failure: no such file, a read error, or more than maxBytes.
    virtual bool readFile(const std::string& name, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace selvane
