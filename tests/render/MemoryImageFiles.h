#pragma once

#include "render/IImageFileSource.h"

#include <map>
#include <string>
#include <vector>

namespace selvane::test {

// Image files from memory, named as the game data names them.
class MemoryImageFiles : public IImageFileSource {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    bool readFile(const std::string& name, std::size_t, std::vector<std::uint8_t>& bytes) override
    {
        const auto it = files.find(name);
        if (it == files.end())
            return true;
        bytes = it->second;
        return false;
    }
};

}  // namespace selvane::test
