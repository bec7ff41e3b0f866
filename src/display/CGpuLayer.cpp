/*
 * Draws an image layer on the GL compositor by filling a GpuQuad from the layer's state and
 * handing it to CGpuRenderer::drawQuad, or uses the CLayer software path once the renderer has
 * fallen back. A same-size alpha-format mask is held beside CLayer's own mask. In colour-key mode
 * the quad reads a private keyed copy of the surface, which sourceTexture rebuilds only when the
 * source, the key or the dirty flags change.
 */
#include "display/CGpuLayer.h"

#include <cstring>

#include "display/CGpuRenderer.h"
#include "display/CGpuSurface.h"

namespace selvane {

CGpuLayer::CGpuLayer(std::weak_ptr<CGpuRenderer> renderer) : CLayer(renderer), m_gpu(std::move(renderer)) {}

// The keyed copy is not shared with the clone; the clone builds its own at its first draw.
CGpuLayer::CGpuLayer(const CGpuLayer& other, bool copyState) : CLayer(other, copyState), m_gpu(other.m_gpu) {
    if (copyState) m_gpuMask = other.m_gpuMask;
}

std::shared_ptr<IDisplayObject> CGpuLayer::clone(bool copyState) const {
    // Built with new because the copying constructor is protected and std::make_shared cannot
    // reach it.
    return std::shared_ptr<CGpuLayer>(new CGpuLayer(*this, copyState));
}

void CGpuLayer::setMask(std::shared_ptr<ISurface> mask) {
    const auto surface = getSurface();
    // Only a same-size alpha-format mask is kept here, and CLayer's mask is dropped so getMask
    // returns this one; any other mask, including null, goes to CLayer.
    if (mask && surface && mask->getFormat() == SurfaceFormatAlpha && mask->getWidth() == surface->getWidth() &&
        mask->getHeight() == surface->getHeight()) {
        CLayer::setMask(nullptr);
        // Setting the current mask again adds no dirty flag.
        if (mask != m_gpuMask) addDirtyFlags(DirtyAppearance);
        m_gpuMask = std::move(mask);
        return;
    }
    m_gpuMask.reset();
    CLayer::setMask(std::move(mask));
}

unsigned CGpuLayer::sourceTexture(std::uint32_t dirty) {
    auto* surface = dynamic_cast<CGpuSurface*>(getSurface().get());
    if (!surface) return 0;
    // Outside colour-key mode, and for planes, the keyed copy is freed and the surface's own
    // texture is drawn.
    if (getLayerMode() != LayerModeColorKey || surface->getFormat() == SurfaceFormatPlane) {
        m_keyed.reset();
        return surface->getTexture();
    }
    // The key is applied to a private copy, not to the shared surface that
    // other layers may draw without it.
    const bool stale = !m_keyed || m_keyedFrom.lock().get() != surface || m_keyedWith != getColorKey() ||
                       (dirty & (DirtyColorKey | DirtyAppearance)) != 0;
    // Rebuilt when no copy exists, the source surface was swapped, the key changed, or the colour
    // key or appearance was marked dirty.
    if (stale) {
        const auto renderer = m_gpu.lock();
        if (!renderer) return 0;
        if (!m_keyed) m_keyed = std::static_pointer_cast<CGpuSurface>(renderer->createSurface());
        const int width = surface->getWidth(), height = surface->getHeight();
        if (m_keyed->getWidth() != width || m_keyed->getHeight() != height)
            if (m_keyed->create(width, height, SurfaceFormatAlpha, 0)) return 0;
        const std::uint32_t key = getColorKey() & 0x00FFFFFFu;
        for (int y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(surface->getLine(y));
            auto* out = reinterpret_cast<std::uint32_t*>(m_keyed->getLine(y));
            if (!in || !out) return 0;
            // Pixels whose RGB equals the key's RGB get alpha 0, and all others 0xFF, with their
            // colour kept: with key 0x00FF00FF, 0x80FF00FF becomes 0x00FF00FF and 0x80FF00FE
            // becomes 0xFFFF00FE.
            for (int x = 0; x < width; ++x) out[x] = (in[x] & 0x00FFFFFFu) == key ? in[x] & 0x00FFFFFFu : in[x] | 0xFF000000u;
        }
        // Kept as a weak reference and compared by address at the next call.
        m_keyedFrom = getSurface();
        m_keyedWith = getColorKey();
    }
    return m_keyed->getTexture();
}

void CGpuLayer::render(const CMatrix2D& world, float alpha, std::uint32_t dirty) {
    const auto renderer = m_gpu.lock();
    // Without a GL context the layer composes as a software one; its
    // surfaces' memory copies hold the pixels.
    if (renderer && renderer->isSoftwareFallback()) return CLayer::render(world, alpha, dirty);
    const auto surface = getSurface();
    if (!renderer || !surface || surface->getWidth() <= 0 || surface->getHeight() <= 0) return;
    GpuQuad quad;
    quad.texture = sourceTexture(dirty);
    if (!quad.texture) return;
    quad.world = world;
    const TRect<float> clip = getClip();
    // A clip with no area means the whole surface.
    quad.source = clip.width() > 0 && clip.height() > 0
                      ? clip
                      : TRect<float>(0, 0, static_cast<float>(surface->getWidth()), static_cast<float>(surface->getHeight()));
    quad.sourceWidth = surface->getWidth();
    quad.sourceHeight = surface->getHeight();
    if (const auto mask = getMask()) {
        // Only a CGpuSurface mask gives a texture, but the transition values are read for any
        // mask.
        if (auto* gpuMask = dynamic_cast<CGpuSurface*>(mask.get())) quad.mask = gpuMask->getTexture();
        getMaskTransition(quad.maskVague, quad.maskStep);
    }
    quad.alphaByte = alphaByte(alpha);
    quad.mode = getLayerMode();
    // Set only in colour-key mode with a non-plane source, because sourceTexture frees the copy
    // otherwise.
    quad.keyed = m_keyed != nullptr;
    quad.sourceFormat = surface->getFormat();
    quad.negative = getNegative();
    quad.grayscale = getGrayscale();
    // Only RGB is passed; zero turns multiplication off in drawQuad.
    quad.colorMultiply = getColorMultiply() & 0x00FFFFFFu;
    renderer->drawQuad(quad);
}

}  // namespace selvane
