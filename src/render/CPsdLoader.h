#pragma once

#include "render/IImageLoader.h"

namespace selvane {

// The merged (flattened) image of an 8-bit RGB Photoshop file, raw or
// PackBits, 3 channels → format 1, 4 → format 2. Layers are read by the
// display tree, which owns the layer objects they become.
class CPsdLoader : public IImageLoader {
public:
    // With the white matte removed, semi-transparent pixels that Photoshop
    // blended against white get their own colour back.
    explicit CPsdLoader(bool removeWhiteMatte = true) : m_removeWhiteMatte(removeWhiteMatte) {}

    std::vector<std::string> getExtensions() const override { return {"psd", "PSD"}; }
    bool load(ISurface& surface, std::span<const std::uint8_t> bytes) override;

private:
    bool m_removeWhiteMatte;
};

// The colour a pixel had before Photoshop blended it over white with alpha a
// (0 < a < 255): ((c - 255) × 256) ÷ a + 255, truncated toward zero, clamped.
std::uint8_t removeWhiteMatte(std::uint8_t colour, std::uint8_t alpha);

// Applies the matte removal (when asked) and the opacity rule to a decoded
// 32-bit surface: when no alpha byte is non-zero the image is made opaque.
void finishPsdPixels(class ISurface& surface, bool hasAlphaChannel, bool removeMatte);

}  // namespace selvane
