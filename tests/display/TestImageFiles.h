#pragma once

#include <map>
#include <string>
#include <vector>

#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/IImageFileSource.h"

namespace selvane::test {

// Image files held in memory, written as PNG by our own encoder.
class ImageFiles : public IImageFileSource {
public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    bool readFile(const std::string& name, std::size_t, std::vector<std::uint8_t>& bytes) override {
        const auto it = files.find(name);
        if (it == files.end()) return true;
        bytes = it->second;
        return false;
    }
    void addPng(const std::string& name, int width, int height, int format, std::uint32_t fill) {
        CSurface surface;
        surface.create(width, height, format, 0);
        surface.fill(fill);
        CPng::save(surface, files[name], 6);
    }
    // A grey plane whose pixel (x, y) is value(x, y).
    template <class Value> void addPlane(const std::string& name, int width, int height, Value value) {
        CSurface surface;
        surface.create(width, height, 0, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) surface.getLine(y)[x] = static_cast<std::uint8_t>(value(x, y));
        CPng::save(surface, files[name], 6);
    }
};

}  // namespace selvane::test
