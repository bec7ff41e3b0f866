#pragma once

#include "display/CLayer.h"

namespace selvane {

class CGpuRenderer;
class CGpuSurface;

// An image layer drawn by the GPU compositor: one quad of its surface's
// texture through the world matrix. Hit tests and pixel access stay those of
// CLayer (they read the surface's memory copy).
class CGpuLayer : public CLayer {
public:
    explicit CGpuLayer(std::weak_ptr<CGpuRenderer> renderer);

    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    // GPU layers also take masks of format 2 (their alpha is the mask).
    void setMask(std::shared_ptr<ISurface> mask) override;
    std::shared_ptr<ISurface> getMask() const override { return m_gpuMask ? m_gpuMask : CLayer::getMask(); }

protected:
    CGpuLayer(const CGpuLayer& other, bool copyState);
    void render(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;

private:
    // The texture to draw: the surface's, or for the colour-key mode a
    // private copy whose alpha says which pixels are kept.
    unsigned sourceTexture(std::uint32_t dirty);

    std::weak_ptr<CGpuRenderer> m_gpu;
    std::shared_ptr<ISurface> m_gpuMask;  // a format-2 mask CLayer would refuse
    std::shared_ptr<CGpuSurface> m_keyed;
    std::weak_ptr<ISurface> m_keyedFrom;
    std::uint32_t m_keyedWith = 0;
};

}  // namespace selvane
