#pragma once

#include <functional>
#include <memory>

#include "display/IDisplayObject.h"

namespace selvane {

class ISurface;

enum EventKind : int { EventClick = 0, EventRollover = 1, EventRollout = 2, EventDragIn = 3, EventDrag = 4, EventDragOut = 5 };
inline constexpr int kEventKinds = 6;

using LayerEventHandler = std::function<void()>;

// An image in the display tree: surface, mask, colour key, and what the
// layer events need (handlers, hit threshold, dragging).
class ILayer : public virtual IDisplayObject {
public:
    virtual std::shared_ptr<ISurface> getSurface() const = 0;
    virtual std::shared_ptr<ISurface> getMask() const = 0;
    virtual std::uint32_t getColorKey() const = 0;
    virtual void getMaskTransition(int& vague, int& step) const = 0;
    virtual int getClickableThreshold() const = 0;
    virtual bool isDraggable() const = 0;
    virtual TRect<float> getDragArea() const = 0;
    virtual LayerEventHandler getEventHandler(int kind) const = 0;
    virtual bool isEventEnabled(int kind) const = 0;
    virtual void setSurface(std::shared_ptr<ISurface> surface) = 0;
    virtual void setMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void setColorKey(std::uint32_t key) = 0;
    virtual void setMaskTransition(int vague, int step) = 0;
    virtual void setClickableThreshold(int threshold) = 0;
    virtual void setDraggable(bool on) = 0;
    virtual void setDragArea(const TRect<float>& area) = 0;
    virtual void setEventHandler(int kind, LayerEventHandler handler) = 0;
    virtual void setEventEnabled(int kind, bool on) = 0;
    // Remembers the mouse position (window client pixels) and the layer's
    // position (draggable only).
    virtual void startDrag(float mouseX, float mouseY) = 0;
    // Whether the mouse position (window client pixels) hits the layer.
    virtual bool hitTest(float mouseX, float mouseY) = 0;
};

}  // namespace selvane
