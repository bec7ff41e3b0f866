#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace selvane {

class ISurface;

// Decodes one image format into a surface. Every loader reads the whole file
// (the image loaders read it once, bounded, and hand each loader the bytes),
// so loaders work on a byte view and never on a file position.
class IImageLoader {
public:
    virtual ~IImageLoader() = default;
    // The extensions this loader answers to, in search order (case-sensitive).
    virtual std::vector<std::string> getExtensions() const = 0;
    // True on failure. A failed load leaves the surface as create left it.
    virtual bool load(ISurface& surface, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace selvane
