#pragma once

#include <memory>

#include "render/RendererChoice.h"

namespace selvane {

class CDisplayManager;
class CLayerDisplay;
class CMainWindow;
class CSelvane;
class CSoundDevice;
class CVideo;
class CVideoTag;
class IRunnerVideo;

// The display of a running game: the display manager on the main window and
// the layer display that serves the layer and tween tags. Made with the
// engine, before it boots.
struct EngineDisplay {
    std::shared_ptr<CDisplayManager> manager;
    std::shared_ptr<CLayerDisplay> layers;
    // The `video` tag: video layers in the tree, read at the engine clock.
    std::shared_ptr<CVideoTag> video;
    // The full-window player (the runner's video), drawn instead of the game
    // while it plays; its sound goes to the engine's sound device.
    std::shared_ptr<CVideo> fullWindowVideo;
};

// Builds the display for the window (the renderer is chosen from the
// configuration), hands it to the engine's subsystems through `layers`, and
// connects the runner's services to it. Call `connectEngineDisplay` once the
// engine exists: it registers the layer and tween tags in its tag table.
// A request for the GPU renderer that cannot be met leaves both members null
// (the reason is on stderr).
EngineDisplay makeEngineDisplay(CMainWindow& window, RendererRequest renderer = RendererRequest::Automatic);
void connectEngineDisplay(EngineDisplay& display, CSelvane& engine);
// Makes the full-window player for the display, with its sound on `sound`
// (none: silent); the result is the runner's video subsystem. Call before
// connectEngineDisplay.
std::shared_ptr<IRunnerVideo> attachFullWindowVideo(EngineDisplay& display, std::shared_ptr<CSoundDevice> sound);

}  // namespace selvane
