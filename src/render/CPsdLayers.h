#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace selvane {

class ISurface;

// One layer of a Photoshop file as the display tree builds it: placement,
// blend mode, opacity and its pixels.
struct CPsdLayerRecord {
    std::string name;        // the stored bytes (Photoshop's legacy name)
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int mode = 0;            // layer mode: 0 normal, 2 multiply ("mul "), 4 screen ("scrn")
    float alpha = 1.0f;      // opacity ÷ 255
    std::shared_ptr<ISurface> surface;   // format 1 for 3 channels, 2 otherwise; empty layers keep an empty surface
};

// Reads the layers of an 8-bit RGB Photoshop file. `createSurface` makes each
// layer's surface (the renderer's createSurface). True on failure, with the
// list empty: damaged data, or a layer with a user mask channel (id -2).
// With removeWhiteMatte, layers with four channels get the merged image's
// matte and opacity rules.
bool readPsdLayers(std::span<const std::uint8_t> bytes,
                   const std::function<std::shared_ptr<ISurface>()>& createSurface, bool removeWhiteMatte,
                   std::vector<CPsdLayerRecord>& layers, int& canvasWidth, int& canvasHeight);

}  // namespace selvane
