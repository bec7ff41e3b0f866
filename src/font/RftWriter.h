#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "font/RftLayout.h"

namespace selvane {

class CFont;

// Assembles a rendered font file: magic, the full directory of the version's
// ranges, then the images. `images` maps codes to complete image files;
// codes outside the ranges are left out, codes without an image get an empty
// entry (offset 0, size 0). For rft3 `header` becomes the image of code 0.
// True on failure (a file past 2 GiB).
bool writeRft(RftVersion version, bool utf8, const std::string& header,
              const std::map<std::uint32_t, std::vector<std::uint8_t>>& images, std::vector<std::uint8_t>& out);

struct RftMakeOptions {
    RftVersion version = RftVersion::Rft1;
    bool utf8 = false;                 // rft3 only: UTF-16 codes instead of Shift_JIS
    bool colour = false;               // 32-bit images (always for rft2)
    std::uint32_t colourValue = 0xFFFFFF;
    std::vector<RftRange> codes;       // empty: every code of the version's ranges
    // Skips codes the face has no character for (the back-end would draw its
    // missing-glyph box); null renders every code the back-end accepts.
    std::function<bool(std::uint16_t)> hasCharacter;
};

// Renders the selected codes with a font whose face and size are already set
// (its encoding is switched to match the file) into an .rft: each image is
// the whole character cell, the ink placed at the glyph's offsets. True on
// failure.
bool makeRft(CFont& font, const RftMakeOptions& options, std::vector<std::uint8_t>& out);

}  // namespace selvane
