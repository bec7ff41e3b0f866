#pragma once

#include "render/IImageLoader.h"

#include <map>
#include <string>

namespace selvane {

// PNG images through libpng. Surface formats by colour type: grey → 0 (masks
// and rule images rely on the plane), RGB → 1, palette → 2 with a
// transparency chunk and 1 without, grey with alpha and RGBA → 2. 16-bit
// channels keep their high byte; sub-byte grey is scaled to 8 bits.
class CPng : public IImageLoader {
public:
    std::vector<std::string> getExtensions() const override { return {"png", "PNG"}; }
    bool load(ISurface& surface, std::span<const std::uint8_t> bytes) override;

    // The tEXt comments of a PNG (a later keyword replaces an earlier one).
    // True on failure: no PNG signature or a chunk cut short before IEND.
    static bool readComments(std::span<const std::uint8_t> bytes, std::map<std::string, std::string>& comments);

    // Appends a PNG of the surface to `out`: RGB for format 1, RGBA for 2, grey
    // for 0; depth 8, no interlace, filter "none"; each comment becomes an
    // uncompressed tEXt chunk. True on failure.
    static bool save(ISurface& surface, std::vector<std::uint8_t>& out, int level,
                     const std::map<std::string, std::string>& comments);
    static bool save(ISurface& surface, std::vector<std::uint8_t>& out, int level);
};

}  // namespace selvane
