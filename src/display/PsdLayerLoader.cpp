/*
 * Reads the layer records of a PSD image and turns each into a renderer layer, in record order,
 * with its surface, position, alpha and mode, named by the record. Returns true when readPsdLayers
 * fails, and since the list is cleared first it is then empty.
 */
#include "display/PsdLayerLoader.h"

#include "display/ILayer.h"
#include "render/CPsdLayers.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

bool loadPsdLayers(IGraphicsRenderer& renderer, std::span<const std::uint8_t> bytes, bool removeWhiteMatte,
                   NamedLayers& layers, int& canvasWidth, int& canvasHeight) {
    layers.clear();
    std::vector<CPsdLayerRecord> records;
    if (readPsdLayers(bytes, [&renderer] { return renderer.createSurface(); }, removeWhiteMatte, records, canvasWidth,
                      canvasHeight))
        return true;
    for (CPsdLayerRecord& record : records) {
        auto layer = renderer.createLayer();
        // The record's surface is moved into the layer, so the records end without their surfaces.
        layer->setSurface(std::move(record.surface));
        layer->setLeft(static_cast<float>(record.left));
        layer->setTop(static_cast<float>(record.top));
        layer->setAlpha(record.alpha);
        layer->setLayerMode(record.mode);
        layers.emplace_back(std::move(record.name), std::move(layer));
    }
    return false;
}

}  // namespace selvane
