// The software compositor's side of an image layer: prepare a screen-aligned
// copy, then blit it with the layer's mode and alpha.
#include <algorithm>
#include <cmath>

#include "display/CLayer.h"
#include "render/CSurface.h"
#include "render/GdiBlit.h"
#include "render/GdiResample.h"
#include "render/IGraphicsRenderer.h"

namespace selvane {
namespace {

std::int32_t toFixed(float v) {
    // Rounded, not truncated: an inverse element a hair below a whole or half
    // pixel must not move every sample into the neighbouring pixel.
    const double scaled = std::nearbyint(static_cast<double>(v) * 65536.0);
    // Degenerate matrices (huge inverse elements) saturate instead of
    // overflowing the conversion; NaN becomes 0.
    if (std::isnan(scaled)) return 0;
    return static_cast<std::int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

// A clip coordinate as a pixel index; huge or non-finite values saturate.
int clipPixel(float v) { return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1e9f, 1e9f)); }

}  // namespace

void CLayer::render(const CMatrix2D&, float alpha, std::uint32_t dirty) {
    if (m_surface && m_mask && m_maskVague >= 0 && !computeRuleAlpha()) dirty |= DirtyAppearance;
    if (prepare(dirty)) blit(alpha);
}

bool CLayer::prepare(std::uint32_t dirty) {
    const auto renderer = m_renderer.lock();
    if (!renderer || !m_surface || m_surface->getFormat() == SurfaceFormatPlane) return m_drawable = false;
    const auto target = renderer->getRenderTarget();
    if (!target || target->getFormat() == SurfaceFormatPlane) return false;
    const bool appearance = (dirty & DirtyAppearance) != 0;
    if (!m_matrixChanged && !appearance && m_cached) return m_drawable;

    // The part of the surface the layer shows.
    const int surfaceWidth = m_surface->getWidth(), surfaceHeight = m_surface->getHeight();
    const TRect<float> clip = getClip();
    const bool hasClip = clip.width() != 0 && clip.height() != 0;
    int originX = 0, originY = 0, width = surfaceWidth, height = surfaceHeight;
    if (hasClip) {
        originX = clipPixel(clip.left());
        originY = clipPixel(clip.top());
        width = std::min(clipPixel(clip.width()), surfaceWidth);
        height = std::min(clipPixel(clip.height()), surfaceHeight);
    }
    if (width <= 0 || height <= 0) return m_drawable = false;

    // A whole-pixel layer's drawn rectangle spans its mapped pixel centres,
    // floored, not truncated toward zero: a layer at x = −10.3 starts at −10,
    // exactly as one at 10.3 starts at 10. A turned or scaled layer spans its
    // mapped corners: the centres alone would cut half a source pixel times
    // the scale off every edge of an enlarged image.
    const bool linearIdentity = m_world.isLinearIdentity();
    const float inset = linearIdentity ? 0.5f : 0.0f;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto& [x, y] : {std::pair{inset, inset}, {width - inset, inset}, {inset, height - inset}, {width - inset, height - inset}}) {
        const TPoint<float> p = m_world.apply(x, y);
        minX = first ? p.x() : std::min(minX, p.x());
        maxX = first ? p.x() : std::max(maxX, p.x());
        minY = first ? p.y() : std::min(minY, p.y());
        maxY = first ? p.y() : std::max(maxY, p.y());
        first = false;
    }
    m_matrixChanged = false;
    const double left = std::floor(minX), top = std::floor(minY);
    const double right = linearIdentity ? std::floor(maxX) : std::ceil(maxX) - 1;
    const double bottom = linearIdentity ? std::floor(maxY) : std::ceil(maxY) - 1;
    const bool reuse = !m_needsPreparation && !appearance && m_cached;
    const std::shared_ptr<ISurface> mask = m_maskVague >= 0 && m_ruleAlpha ? m_ruleAlpha : m_mask;
    const bool direct = linearIdentity && !hasClip && !mask;

    const int targetWidth = target->getWidth(), targetHeight = target->getHeight();
    if (right < 0 || bottom < 0 || left > targetWidth - 1 || top > targetHeight - 1 || !std::isfinite(left + top + right + bottom)) {
        m_needsPreparation = true;
        return m_drawable = false;
    }
    const int visibleLeft = static_cast<int>(std::max(left, 0.0)), visibleTop = static_cast<int>(std::max(top, 0.0));
    const int visibleRight = static_cast<int>(std::min(right, targetWidth - 1.0));
    const int visibleBottom = static_cast<int>(std::min(bottom, targetHeight - 1.0));
    const bool clamped = visibleLeft != left || visibleTop != top || visibleRight != right || visibleBottom != bottom;
    m_drawn = TRect<int>(visibleLeft, visibleTop, visibleRight - visibleLeft + 1, visibleBottom - visibleTop + 1);

    if (direct) {
        m_cached = m_surface;
        m_sourceX = visibleLeft - static_cast<int>(left);
        m_sourceY = visibleTop - static_cast<int>(top);
        m_needsPreparation = false;
        return m_drawable = true;
    }
    m_sourceX = m_sourceY = 0;
    if (reuse && !clamped && m_cached != m_surface && m_cached->getWidth() == m_drawn.width() &&
        m_cached->getHeight() == m_drawn.height())
        return m_drawable = true;
    m_needsPreparation = clamped;

    // The previous cached surface is refilled when it has the same shape,
    // which saves an allocation (and its page faults) per moving frame.
    const int cachedFormat = mask ? SurfaceFormatAlpha : m_surface->getFormat();
    std::shared_ptr<ISurface> cached = m_cached;
    if (!cached || cached == m_surface || cached->getWidth() != m_drawn.width() ||
        cached->getHeight() != m_drawn.height() || cached->getFormat() != cachedFormat) {
        cached = std::make_shared<CSurface>();
        if (cached->create(m_drawn.width(), m_drawn.height(), cachedFormat, 0)) {
            m_cached.reset();
            return m_drawable = false;
        }
    }
    CMatrix2D inverse;
    if (m_world.inverse(inverse)) return m_drawable = false;
    m_surface->lock();
    gdi::ResampleSource source;
    source.pixels = m_surface->getLine(0);
    source.pitch = m_surface->getPitch();
    source.left = std::max(originX, 0);
    source.top = std::max(originY, 0);
    source.right = std::min(originX + width, surfaceWidth) - 1;
    source.bottom = std::min(originY + height, surfaceHeight) - 1;
    source.opaque = m_surface->getFormat() == SurfaceFormatOpaque;
    // Whole-pixel maps are sampled nearest, which reproduces every source
    // pixel exactly and in place; any other transform interpolates.
    source.bilinear = !linearIdentity && !m_world.isPixelAligned();
    if (mask) {
        mask->lock();
        source.mask = mask->getLine(0);
        source.maskPitch = mask->getPitch();
    }
    if (!source.pixels || (mask && !source.mask)) return m_drawable = false;
    // Destination pixel centres map back through the inverse in 16.16 fixed
    // point, stepping by the inverse's columns.
    const std::int64_t ia = toFixed(inverse.a), ib = toFixed(inverse.b), ic = toFixed(inverse.c);
    const std::int64_t id = toFixed(inverse.d), ie = toFixed(inverse.e), iff = toFixed(inverse.f);
    for (int row = 0; row < m_drawn.height(); ++row) {
        const std::int64_t x2 = 2 * static_cast<std::int64_t>(visibleLeft) + 1;
        const std::int64_t y2 = 2 * static_cast<std::int64_t>(visibleTop + row) + 1;
        const std::int64_t u = ((ia * x2 + ib * y2) >> 1) + ic + (static_cast<std::int64_t>(originX) << 16);
        const std::int64_t v = ((id * x2 + ie * y2) >> 1) + iff + (static_cast<std::int64_t>(originY) << 16);
        gdi::resampleRow(source, u, v, ia, id, reinterpret_cast<std::uint32_t*>(cached->getLine(row)), m_drawn.width());
    }
    m_cached = std::move(cached);
    return m_drawable = true;
}

int CLayer::alphaByte(float alpha) {
    // Clamped before the conversion: a NaN or huge alpha must not overflow it.
    const float scaled = std::floor(alpha * 255.0f + 0.5f);
    return scaled >= 0 ? static_cast<int>(std::min(scaled, 255.0f)) : 0;
}

void CLayer::blit(float alpha) {
    const auto renderer = m_renderer.lock();
    const auto target = renderer ? renderer->getRenderTarget() : nullptr;
    if (!target || !m_cached) return;
    const bool masked = m_cached != m_surface && m_cached->getFormat() == SurfaceFormatAlpha &&
                        (m_mask || (m_maskVague >= 0 && m_ruleAlpha));
    gdi::BlendParams params;
    params.sourceFormat = masked ? SurfaceFormatAlpha : m_cached->getFormat();
    params.targetFormat = target->getFormat();
    if (params.sourceFormat == SurfaceFormatPlane || params.targetFormat == SurfaceFormatPlane) return;
    const int mode = getLayerMode();
    params.mode = mode >= LayerModeNormal && mode <= LayerModeScreen ? mode : LayerModeNormal;
    params.alpha = alphaByte(alpha);
    params.colorKey = m_colorKey;
    // A resampled opaque image carries its coverage in the alpha byte: the
    // corners of a rotated picture are not painted black.
    params.coverage = m_cached != m_surface && params.sourceFormat == SurfaceFormatOpaque;
    gdi::BlitRect rect{m_sourceX, m_sourceY, m_drawn.left(), m_drawn.top(), m_drawn.width(), m_drawn.height()};
    if (renderer->isClearPending()) {
        // The first layer in a fresh target is copied, not blended.
        if (m_drawn.left() != 0 || m_drawn.top() != 0 || m_drawn.width() != target->getWidth() ||
            m_drawn.height() != target->getHeight())
            target->clear();
        gdi::copyRect(*target, *m_cached, rect);
        renderer->setClearPending(false);
        return;
    }
    gdi::blendRect(*target, *m_cached, rect, params);
}

}  // namespace selvane
