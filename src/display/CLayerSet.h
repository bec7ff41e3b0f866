#pragma once

#include <array>
#include <map>
#include <string>

#include "display/CDisplayObject.h"
#include "display/ChildOrder.h"
#include "display/ILayer.h"

namespace selvane {

class IGraphicsRenderer;

enum NodeKind : int { NodeContainer = 0, NodeDisplay = 1, NodeImage = 2 };

// A node of the display tree. It names its content, orders its children and
// keeps every change on a back page until flip makes it the fore page. Fore
// and back share one page object and one children map until the first
// change (copy on write); flip joins them again with the back state winning.
class CLayerSet : public ILayer, public virtual IDisplayObject {
public:
    using ChildMap = std::map<std::string, std::shared_ptr<CLayerSet>, ChildOrder>;

    ~CLayerSet() override;

    // The page object of a container: it carries the node's transform, alpha
    // and modes, and draws the node's children with them.
    class CPropertyHolder : public CDisplayObject {
    public:
        explicit CPropertyHolder(CLayerSet* owner) : m_owner(owner) {}
        std::shared_ptr<IDisplayObject> clone(bool copyState) const override;

    protected:
        void processEvents(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;
        void render(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;

    private:
        friend class CLayerSet;
        CLayerSet* m_owner;
    };

    // IDisplayObject: getters read the fore page, setters write the editable page.
    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    float getLeft() const override { return fore().getLeft(); }
    float getTop() const override { return fore().getTop(); }
    float getRight() const override { return fore().getRight(); }
    float getBottom() const override { return fore().getBottom(); }
    float getWidth() const override { return fore().getWidth(); }
    float getHeight() const override { return fore().getHeight(); }
    float getAlpha() const override { return fore().getAlpha(); }
    float getAnchorX() const override { return fore().getAnchorX(); }
    float getAnchorY() const override { return fore().getAnchorY(); }
    float getXScale() const override { return fore().getXScale(); }
    float getYScale() const override { return fore().getYScale(); }
    float getRotate() const override { return fore().getRotate(); }
    bool getReverseX() const override { return fore().getReverseX(); }
    bool getReverseY() const override { return fore().getReverseY(); }
    TRect<float> getClip() const override { return fore().getClip(); }
    int getLayerMode() const override { return fore().getLayerMode(); }
    bool getNegative() const override { return fore().getNegative(); }
    bool getGrayscale() const override { return fore().getGrayscale(); }
    std::uint32_t getColorMultiply() const override { return fore().getColorMultiply(); }
    bool getVisible() const override { return fore().getVisible(); }
    std::uint32_t getDirtyFlags() const override { return fore().getDirtyFlags(); }
    void setLeft(float v) override { getEditablePage()->setLeft(v); }
    void setTop(float v) override { getEditablePage()->setTop(v); }
    void setAlpha(float v) override { getEditablePage()->setAlpha(v); }
    void setAnchorX(float v) override { getEditablePage()->setAnchorX(v); }
    void setAnchorY(float v) override { getEditablePage()->setAnchorY(v); }
    void setXScale(float v) override { getEditablePage()->setXScale(v); }
    void setYScale(float v) override { getEditablePage()->setYScale(v); }
    void setRotate(float v) override { getEditablePage()->setRotate(v); }
    void setReverseX(bool v) override { getEditablePage()->setReverseX(v); }
    void setReverseY(bool v) override { getEditablePage()->setReverseY(v); }
    void setClip(const TRect<float>& v) override { getEditablePage()->setClip(v); }
    void setLayerMode(int v) override { getEditablePage()->setLayerMode(v); }
    void setNegative(bool v) override { getEditablePage()->setNegative(v); }
    void setGrayscale(bool v) override { getEditablePage()->setGrayscale(v); }
    void setColorMultiply(std::uint32_t v) override { getEditablePage()->setColorMultiply(v); }
    void setVisible(bool v) override { getEditablePage()->setVisible(v); }
    void addDirtyFlags(std::uint32_t bits) override { getEditablePage()->addDirtyFlags(bits); }
    void addBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix, bool matrixIsWorld) const override;
    void addOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool matrixIsWorld) const override;
    void clearDirtyFlags() override { clearDirtyFlags(false); }
    void clearDirtyFlags(bool useBack);

    // ILayer: image nodes forward to the page's layer; other kinds answer
    // "none" (a container's surface and mask are its intermediate target's).
    std::shared_ptr<ISurface> getSurface() const override;
    std::shared_ptr<ISurface> getMask() const override;
    std::uint32_t getColorKey() const override { return foreLayer() ? foreLayer()->getColorKey() : 0; }
    void getMaskTransition(int& vague, int& step) const override;
    int getClickableThreshold() const override { return foreLayer() ? foreLayer()->getClickableThreshold() : 0; }
    bool isDraggable() const override { return foreLayer() && foreLayer()->isDraggable(); }
    TRect<float> getDragArea() const override { return foreLayer() ? foreLayer()->getDragArea() : TRect<float>(); }
    LayerEventHandler getEventHandler(int kind) const override;
    bool isEventEnabled(int kind) const override { return foreLayer() && foreLayer()->isEventEnabled(kind); }
    void setSurface(std::shared_ptr<ISurface> surface) override;
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setColorKey(std::uint32_t key) override;
    void setMaskTransition(int vague, int step) override;
    void setClickableThreshold(int threshold) override;
    void setDraggable(bool on) override;
    void setDragArea(const TRect<float>& area) override;
    void setEventHandler(int kind, LayerEventHandler handler) override;
    void setEventEnabled(int kind, bool on) override;
    void startDrag(float mouseX, float mouseY) override;
    bool hitTest(float mouseX, float mouseY) override;

    void updateBack(const CMatrix2D& parentMatrix, float parentAlpha);
    virtual void drawBack(const CMatrix2D& parentMatrix, float parentAlpha);
    NodeKind getKind() const { return m_kind; }
    std::shared_ptr<IDisplayObject> peekBackPage() const { return m_pages[m_backPage]; }
    std::shared_ptr<IDisplayObject> peekForePage() const { return m_pages[m_forePage]; }
    // The back page, separated from the fore page first when they are shared.
    virtual std::shared_ptr<IDisplayObject> getEditablePage();
    // A dotted path looked up through the back children maps; empty when a
    // component is missing or descends through a non-container.
    std::shared_ptr<CLayerSet> findNode(std::string_view path) const;
    const ChildMap& foreChildren() const { return m_maps[m_foreMap]; }
    const ChildMap& backChildren() const { return m_maps[m_backMap]; }
    virtual bool isSubtreeDirty(bool useBack) const;
    // Sets (or, with an empty node, removes) the node at a dotted path on the
    // back page, creating missing containers on the way. True on failure,
    // also when the tree would grow deeper than kMaxDepth levels.
    bool setNode(std::string_view path, std::shared_ptr<CLayerSet> node);
    // Every pass over the tree recurses once per level, so its depth is
    // bounded well below what the stack holds; no game nests nearly as deep.
    static constexpr int kMaxDepth = 256;
    static int pathDepth(std::string_view path);
    // Levels of the back tree from this node down (1 for a leaf).
    int subtreeDepth() const;
    void setIntermediateRender(bool on);
    void setIntermediateRenderMode(int mode);
    // Every intermediate-render target of this subtree, on both pages, is
    // drawn again at its next draw (its pixels went with a lost device).
    void markIntermediateStale();
    std::shared_ptr<ILayer> getIntermediateTarget(bool back) const { return m_intermediate[back ? 1 : 0]; }
    void setIntermediateMask(std::shared_ptr<ISurface> mask);
    void addBackBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix) const;
    void addBackOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix) const;
    void flip();
    void updateChildren(const CMatrix2D& world, float alpha);
    void drawChildren(const CMatrix2D& world, float alpha);
    // The union of the children's bounding boxes under matrix; false when empty.
    bool childrenBoundingBox(TRect<float>& rect, const CMatrix2D& matrix, bool useBack) const;
    void childrenOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool useBack) const;

    const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return m_renderer; }

protected:
    // page: for image nodes an ILayer, for display nodes any display object,
    // ignored for containers (which make their property holder).
    CLayerSet(std::shared_ptr<IGraphicsRenderer> renderer, NodeKind kind, std::shared_ptr<IDisplayObject> page);
    // A fresh empty container of the node's own class.
    virtual std::shared_ptr<CLayerSet> makeContainer() const = 0;

    bool usingBackPage() const { return m_usingBack; }
    IDisplayObject& fore() const { return *m_pages[m_forePage]; }
    ILayer* foreLayer() const { return m_layers[m_forePage].get(); }
    ILayer* editableLayer();

private:
    void renderIntermediate(const CMatrix2D& world, float alpha);
    void setPage(int index, std::shared_ptr<IDisplayObject> page);

    std::shared_ptr<IGraphicsRenderer> m_renderer;
    NodeKind m_kind;
    std::array<std::shared_ptr<IDisplayObject>, 2> m_pages;
    std::array<std::shared_ptr<ILayer>, 2> m_layers;
    std::array<ChildMap, 2> m_maps;
    int m_forePage = 0, m_backPage = 0, m_foreMap = 0, m_backMap = 0;
    std::array<std::shared_ptr<ILayer>, 2> m_intermediate;  // fore, back
    std::shared_ptr<ISurface> m_intermediateMask;
    int m_intermediateMode = 2;
    bool m_intermediateStale = true;
    bool m_usingBack = false;
};

}  // namespace selvane
