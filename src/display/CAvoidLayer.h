#pragma once

#include <memory>
#include <string>

namespace selvane {

class CDisplayManager;
class ILayer;
class ISurface;

// The picture of the avoid ("boss key") state: one layer over everything,
// stretched over the whole game screen. A missing picture shows black, so
// the state still hides the game.
class CAvoidLayer {
public:
    explicit CAvoidLayer(CDisplayManager& display) : m_display(display) {}
    ~CAvoidLayer() { hide(); }
    CAvoidLayer(const CAvoidLayer&) = delete;
    CAvoidLayer& operator=(const CAvoidLayer&) = delete;

    // True when the picture could not be loaded (black is shown instead).
    bool show(const std::string& image);
    void hide();
    bool isShown() const { return m_layer != nullptr; }

private:
    CDisplayManager& m_display;
    std::shared_ptr<ILayer> m_layer;
    std::shared_ptr<ISurface> m_managed;  // held from the surface manager
};

}  // namespace selvane
