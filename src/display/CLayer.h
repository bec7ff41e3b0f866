#pragma once

#include <array>

#include "display/CDisplayObject.h"
#include "display/ILayer.h"

namespace selvane {

class IGraphicsRenderer;

// An image layer drawn by the software compositor: each draw prepares a
// screen-aligned copy of the layer (transform, clip, mask, resampling) into a
// cached surface and blits it into the renderer's current target.
class CLayer : public ILayer, public CDisplayObject {
public:
    explicit CLayer(std::weak_ptr<IGraphicsRenderer> renderer);

    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    float getWidth() const override;
    float getHeight() const override;
    float getRight() const override { return getLeft() + getWidth() - 1; }
    float getBottom() const override { return getTop() + getHeight() - 1; }

    std::shared_ptr<ISurface> getSurface() const override { return m_surface; }
    std::shared_ptr<ISurface> getMask() const override { return m_mask; }
    std::uint32_t getColorKey() const override { return m_colorKey; }
    void getMaskTransition(int& vague, int& step) const override { vague = m_maskVague, step = m_maskStep; }
    int getClickableThreshold() const override { return m_clickableThreshold; }
    bool isDraggable() const override { return m_draggable; }
    TRect<float> getDragArea() const override { return m_dragArea; }
    LayerEventHandler getEventHandler(int kind) const override;
    bool isEventEnabled(int kind) const override;
    void setSurface(std::shared_ptr<ISurface> surface) override;
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setColorKey(std::uint32_t key) override;
    void setMaskTransition(int vague, int step) override;
    void setClickableThreshold(int threshold) override { m_clickableThreshold = threshold; }
    void setDraggable(bool on) override { m_draggable = on; }
    void setDragArea(const TRect<float>& area) override { m_dragArea = area; }
    void setEventHandler(int kind, LayerEventHandler handler) override;
    void setEventEnabled(int kind, bool on) override;
    void startDrag(float mouseX, float mouseY) override;
    bool hitTest(float mouseX, float mouseY) override;

    std::shared_ptr<ISurface> getCachedSurface() const { return m_cached; }
    void setRuleAlpha(std::shared_ptr<ISurface> plane);
    // The screen rectangle of the last draw (inclusive).
    const TRect<int>& getDrawnRect() const { return m_drawn; }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool on) { m_hovered = on; }
    TPoint<float> getDragMouseStart() const { return m_dragMouseStart; }
    TPoint<float> getDragLayerStart() const { return m_dragLayerStart; }

protected:
    CLayer(const CLayer& other, bool copyState);
    void updateMatrix() override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;
    // The layer events of one frame: click, rollover, rollout and dragging.
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;
    // The per-frame preparation; false when nothing is to be drawn.
    bool prepare(std::uint32_t dirty);
    void blit(float alpha);
    // The 0..255 opacity the blend formulas use (alpha rounded; NaN and
    // out-of-range values clamped).
    static int alphaByte(float alpha);
    void dropCached() { m_cached.reset(); }
    // The rule-alpha plane of a rule transition from the mask, the vague and
    // the step, recomputed at every draw. True when it cannot be made.
    bool computeRuleAlpha();

    std::weak_ptr<IGraphicsRenderer> m_renderer;

private:
    bool hasPointerHandler() const;
    bool pointerInParent(float x, float y, TPoint<float>& out) const;
    void drag(float mouseX, float mouseY);

    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_mask;
    std::shared_ptr<ISurface> m_ruleAlpha;
    std::uint32_t m_colorKey = 0;
    int m_maskVague = -1, m_maskStep = 0;
    int m_clickableThreshold = 0;
    bool m_draggable = false;
    TRect<float> m_dragArea;
    std::array<LayerEventHandler, kEventKinds> m_handlers;
    std::array<bool, kEventKinds> m_enabled{true, true, true, true, true, true};
    bool m_hovered = false;
    TPoint<float> m_dragMouseStart{-1, -1};
    TPoint<float> m_dragLayerStart;
    CMatrix2D m_inverse;
    bool m_inverseValid = false;
    TRect<int> m_drawn;
    std::shared_ptr<ISurface> m_cached;
    bool m_needsPreparation = true;
    bool m_matrixChanged = true;
    bool m_drawable = false;  // the last preparation left something to blit
    int m_sourceX = 0, m_sourceY = 0;  // origin of the drawn rectangle inside m_cached
};

}  // namespace selvane
