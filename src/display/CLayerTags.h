#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/CLayerHistory.h"
#include "display/CSelvaneLayer.h"
#include "display/CTweenQueue.h"
#include "display/ILayerTagHost.h"

namespace selvane {

class CDisplayManager;
class CTweenRegistry;
class ISurface;

// The scenario tags that build, change, export and animate the layers of the
// display tree. Each handler takes the tag's attributes, reports failures
// through the host and returns true on failure. Changes go to the back pages;
// the tag history records what a load must replay.
class CLayerTags {
public:
    CLayerTags(CDisplayManager& display, CTweenRegistry& tweens, CLayerHistory& history, ILayerTagHost& host);
    // Stops the tweens this object started: their actions point back here.
    ~CLayerTags();
    CLayerTags(const CLayerTags&) = delete;
    CLayerTags& operator=(const CLayerTags&) = delete;

    bool lyc(const LayerAttributes& a);
    bool lydel(const LayerAttributes& a);
    bool lyrename(const LayerAttributes& a);
    bool lyprop(const LayerAttributes& a);
    bool lydrag(const LayerAttributes& a);
    bool lyedit(const LayerAttributes& a);
    bool lysave(const LayerAttributes& a);
    bool flip(const LayerAttributes& a);
    bool takess(const LayerAttributes& a);
    bool savess(const LayerAttributes& a);
    bool lytween(const LayerAttributes& a);
    bool lytweendel(const LayerAttributes& a);
    bool tweenset(const LayerAttributes& a);
    bool endTweenset(const LayerAttributes& a);
    bool trans(const LayerAttributes& a);

    // The running transition's tween ends now (a click or skipping in the
    // runner's transition wait); nothing when none runs.
    void finishTransition();

    // Every tag name above with its handler, for the runner's tag table.
    using Handler = bool (CLayerTags::*)(const LayerAttributes&);
    static const std::vector<std::pair<std::string_view, Handler>>& handlers();

    bool isTweenSetOpen() const { return m_openSet != nullptr; }
    const std::shared_ptr<ISurface>& getCapture() const { return m_capture; }

private:
    struct TweenInfo {
        bool endless = false;
        bool sync = false;  // the runner waits for it
        std::vector<std::weak_ptr<CSelvaneLayer>> targets;
    };

    std::shared_ptr<CSelvaneLayer> findTarget(const std::string& id) const;
    bool fail(std::string_view message);
    void record(const std::string& path, std::string_view tag, const LayerAttributes& a, bool start = false);
    void deletePath(const std::string& id);
    void collectPaths(const std::string& path, const CLayerSet& node, std::vector<std::string>& paths,
                      std::vector<std::shared_ptr<CSelvaneLayer>>* nodes) const;
    void stopEndlessTweens(const std::vector<std::shared_ptr<CSelvaneLayer>>& deleted);
    void attachTween(const std::string& id, int tweenId);
    int registerTween(std::unique_ptr<ITween> tween, bool endless, const std::vector<std::string>& ids);
    bool writePng(ISurface& surface, std::string file);
    bool loadRule(const std::string& name);
    std::function<void()> transitionFinish(std::shared_ptr<int> id);
    void startTransitionTween(std::unique_ptr<ITween> tween, const std::shared_ptr<int>& id, const std::string* input);

    CDisplayManager& m_display;
    CTweenRegistry& m_tweens;
    CLayerHistory& m_history;
    ILayerTagHost& m_host;
    std::map<int, TweenInfo> m_tweenInfo;
    std::unique_ptr<CTweenQueue> m_openSet;
    bool m_openSetEndless = false;
    std::vector<std::string> m_openSetIds;
    std::shared_ptr<ISurface> m_capture;
    int m_transitionTween = -1;
    int m_captureX = 0, m_captureY = 0, m_captureWidth = 0, m_captureHeight = 0;
};

// "0x"/"0X" + six digits or exactly six digits: opaque (alpha 0xFF added);
// anything else is read whole as hexadecimal, alpha byte included.
struct HexColour {
    std::uint32_t value = 0;
    bool hasAlpha = false;
};
HexColour parseHexColour(std::string_view text);

}  // namespace selvane
