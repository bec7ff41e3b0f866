#pragma once

#include <map>
#include <set>
#include <string>

#include "display/CLayerSet.h"
#include "display/IVideoLayer.h"

namespace selvane {

class CSurfaceManager;

// Tag attributes as the scenario parser hands them over.
using LayerAttributes = std::map<std::string, std::string, std::less<>>;

// The engine's node class: a CLayerSet that knows the surface manager, reads
// tag attributes, and remembers the tweens attached to it.
class CSelvaneLayer : public CLayerSet {
public:
    // A container node.
    CSelvaneLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaces);
    // An image node (page is an ILayer) or a display node (any display object).
    CSelvaneLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaces, NodeKind kind,
                  std::shared_ptr<IDisplayObject> page);

    // An image node holding a fresh layer of the renderer.
    static std::shared_ptr<CSelvaneLayer> createImage(std::shared_ptr<IGraphicsRenderer> renderer,
                                                      std::shared_ptr<CSurfaceManager> surfaces);

    std::shared_ptr<CSelvaneLayer> findLayer(std::string_view path) const {
        return std::static_pointer_cast<CSelvaneLayer>(findNode(path));
    }

    // Applies the transform, alpha, mode and effect attributes that are
    // present to the editable page.
    void applyProperties(const LayerAttributes& attributes);
    // The same for any display object (the frames of an animation).
    static void applyProperties(IDisplayObject& object, const LayerAttributes& attributes);

    float getSecondAlpha() const { return m_secondAlpha; }
    void setSecondAlpha(float v) { m_secondAlpha = v; }
    const std::shared_ptr<CSurfaceManager>& getSurfaceManager() const { return m_surfaces; }
    // A video node's frame source. While one is attached the node refreshes
    // its surface before every draw and counts as changed every frame.
    const std::shared_ptr<IVideoLayer>& getVideo() const { return m_video; }
    void setVideo(std::shared_ptr<IVideoLayer> video) { m_video = std::move(video); }
    bool isVideoPlaying() const { return m_video && m_video->isPlaying(); }
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void drawBack(const CMatrix2D& parentMatrix, float parentAlpha) override;
    bool isSubtreeDirty(bool useBack) const override;
    void setSinglePage(bool on) { m_singlePage = on; }
    bool isSinglePage() const { return m_singlePage; }
    std::shared_ptr<IDisplayObject> getEditablePage() override;
    // Takes effect at once: on a container for every descendant of both
    // pages, on an image node for both of its pages.
    void setEventEnabled(int kind, bool on) override;

    void attachTween(int id) { m_tweens.insert(id); }
    const std::set<int>& getTweens() const { return m_tweens; }
    void stopTweens() { m_tweens.clear(); }
    void finishTweens() { m_tweens.clear(); }
    void suspendDrag(bool on) { m_dragSuspended[usingBackPage() ? 1 : 0] = on; }
    bool isDragSuspended() const { return m_dragSuspended[0]; }

protected:
    std::shared_ptr<CLayerSet> makeContainer() const override;

private:
    std::shared_ptr<CSurfaceManager> m_surfaces;
    float m_secondAlpha = 1.0f;
    bool m_singlePage = false;
    std::set<int> m_tweens;
    std::shared_ptr<IVideoLayer> m_video;
    bool m_dragSuspended[2] = {false, false};
};

}  // namespace selvane
