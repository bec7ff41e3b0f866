/*
 * Declares the abstract base of every drawn object in the display tree, along with the layer-mode
 * numbers and the dirty bits it reports. Properties come as pairs of pure virtual getters and
 * setters, so a caller reads and changes an object without knowing its class. A parent hands its
 * matrix and alpha down through update and draw, and the bounding-box and outline queries take a
 * matrix the same way. Changes are tracked as DirtyFlags bits that are added, read and cleared
 * through the three dirty-flag methods.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/CMatrix2D.h"
#include "display/TRect.h"

namespace selvane {

// Held as a plain int by getLayerMode and setLayerMode, so the int type itself does not restrict a
// value to these five.
enum LayerMode : int { LayerModeNormal = 0, LayerModeAdd = 1, LayerModeMultiply = 2, LayerModeColorKey = 3, LayerModeScreen = 4 };

// Dirty bits: what changed since the object was last handled.
enum DirtyFlags : std::uint32_t {
    // One bit per kind of change, so several combine in one std::uint32_t, e.g. DirtyMatrix |
    // DirtyVisible is 0x21.
    DirtyMatrix = 0x01,
    DirtyAlpha = 0x02,
    DirtyAppearance = 0x04,
    DirtyLayerMode = 0x08,
    DirtyColorKey = 0x10,
    DirtyVisible = 0x20,
};

using Polygon = std::vector<TPoint<float>>;

// Everything drawn in the display tree.
class IDisplayObject {
public:
    // Virtual so that destroying an object through an IDisplayObject pointer runs its own class's
    // destructor.
    virtual ~IDisplayObject() = default;
    // A fresh object of the same class; with copyState every property too.
    virtual std::shared_ptr<IDisplayObject> clone(bool copyState) const = 0;
    virtual void update(const CMatrix2D& parentMatrix, float parentAlpha) = 0;
    virtual void draw(const CMatrix2D& parentMatrix, float parentAlpha) = 0;
    virtual float getLeft() const = 0;
    virtual float getTop() const = 0;
    virtual float getRight() const = 0;
    virtual float getBottom() const = 0;
    virtual float getWidth() const = 0;
    virtual float getHeight() const = 0;
    virtual float getAlpha() const = 0;
    virtual float getAnchorX() const = 0;
    virtual float getAnchorY() const = 0;
    virtual float getXScale() const = 0;
    virtual float getYScale() const = 0;
    virtual float getRotate() const = 0;
    virtual bool getReverseX() const = 0;
    virtual bool getReverseY() const = 0;
    virtual TRect<float> getClip() const = 0;
    virtual int getLayerMode() const = 0;
    virtual bool getNegative() const = 0;
    virtual bool getGrayscale() const = 0;
    virtual std::uint32_t getColorMultiply() const = 0;
    virtual bool getVisible() const = 0;
    virtual std::uint32_t getDirtyFlags() const = 0;
    virtual void setLeft(float v) = 0;
    virtual void setTop(float v) = 0;
    virtual void setAlpha(float v) = 0;
    virtual void setAnchorX(float v) = 0;
    virtual void setAnchorY(float v) = 0;
    virtual void setXScale(float v) = 0;
    virtual void setYScale(float v) = 0;
    virtual void setRotate(float v) = 0;
    virtual void setReverseX(bool v) = 0;
    virtual void setReverseY(bool v) = 0;
    virtual void setClip(const TRect<float>& v) = 0;
    virtual void setLayerMode(int v) = 0;
    virtual void setNegative(bool v) = 0;
    virtual void setGrayscale(bool v) = 0;
    virtual void setColorMultiply(std::uint32_t v) = 0;
    virtual void setVisible(bool v) = 0;
    // bits is a mask of DirtyFlags values, e.g. DirtyMatrix | DirtyAlpha is 0x03.
    virtual void addDirtyFlags(std::uint32_t bits) = 0;
    // Widens rect to the object's transformed corners; matrixIsWorld says the
    // matrix already includes the object's own transform.
    virtual void addBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix, bool matrixIsWorld) const = 0;
    // Takes the same matrix and matrixIsWorld pair as addBoundingBox and writes into the caller's
    // vector of polygons.
    virtual void addOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool matrixIsWorld) const = 0;
    virtual void clearDirtyFlags() = 0;
};

}  // namespace selvane
