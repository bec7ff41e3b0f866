#pragma once

#include "render/IImageLoader.h"

namespace selvane {

// JPEG images through libjpeg(-turbo). A colour JPEG decodes to format 1, or
// to format 2 when a second, greyscale JPEG of the same size supplies the
// alpha plane (the .mja video frames); a greyscale JPEG alone decodes to
// format 0; anything else (CMYK, greyscale with alpha) fails. Each call keeps
// its own decoder state and alpha plane, so one CJpg serves the engine thread
// and the surface manager's loader thread at once.
class CJpg : public IImageLoader {
public:
    std::vector<std::string> getExtensions() const override { return {"jpg", "jpeg", "JPG", "JPEG"}; }
    bool load(ISurface& surface, std::span<const std::uint8_t> bytes) override;

    // True on failure. An empty `alpha` decodes the colour image alone. A file
    // cut short is a failure, not a half-grey picture.
    bool decode(ISurface& surface, std::span<const std::uint8_t> colour, std::span<const std::uint8_t> alpha);
};

}  // namespace selvane
