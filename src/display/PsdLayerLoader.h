#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace selvane {

class IGraphicsRenderer;
class ILayer;

using NamedLayers = std::vector<std::pair<std::string, std::shared_ptr<ILayer>>>;

// The layers of a Photoshop file as image layers of the renderer, in record
// order, each placed at its left/top with the file's opacity and blend mode.
// True on failure, with the list empty (damaged data, a user mask channel).
// The canvas size is returned for the caller's container.
bool loadPsdLayers(IGraphicsRenderer& renderer, std::span<const std::uint8_t> bytes, bool removeWhiteMatte,
                   NamedLayers& layers, int& canvasWidth, int& canvasHeight);

}  // namespace selvane
