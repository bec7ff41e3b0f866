#include "display/CAnimeTags.h"

#include "display/CAnimationLayer.h"
#include "display/CDisplayManager.h"
#include "display/TagAttributes.h"
#include "render/CSurfaceManager.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

namespace {
constexpr std::string_view kFileNotFound = "指定されたファイルは見つからないか、非対応形式です。";
constexpr std::string_view kNoAnimation = "指定されたアニメーションが見つかりません。";
constexpr std::string_view kBadMode = "modeパラメータが不正です。";
}  // namespace

CAnimeTags::CAnimeTags(CDisplayManager& display, CLayerHistory& history, ILayerTagHost& host, Handler deleteLayer)
    : m_display(display), m_history(history), m_host(host), m_deleteLayer(std::move(deleteLayer)) {}

bool CAnimeTags::fail(std::string_view message) {
    m_host.reportError(message);
    return true;
}

std::shared_ptr<ILayer> CAnimeTags::makeFrame(const LayerAttributes& a) {
    // Images are held through handles, so that a frame gives its image back
    // to the manager when the last animation page showing it goes.
    const auto& manager = m_display.getSurfaceManager();
    const auto hold = [&](const std::string& name) {
        return CSurfaceManager::holdUntilDropped(manager, manager->getSurface(name));
    };
    auto surface = hold(tagattr::text(a, "file"));
    if (!surface) {
        fail(kFileNotFound);
        return nullptr;
    }
    std::shared_ptr<ISurface> mask;
    if (tagattr::find(a, "mask")) {
        mask = hold(tagattr::text(a, "mask"));
        if (!mask) {
            fail(kFileNotFound);
            return nullptr;
        }
    }
    auto frame = m_display.getRenderer()->createLayer();
    frame->setSurface(surface);
    if (mask) frame->setMask(mask);  // a mask of the wrong size or kind leaves the frame unmasked
    frame->setAnchorX(frame->getWidth() * 0.5f);
    frame->setAnchorY(frame->getHeight() * 0.5f);
    CSelvaneLayer::applyProperties(*frame, a);
    return frame;
}

bool CAnimeTags::anime(const LayerAttributes& a) {
    const std::string id = tagattr::text(a, "id");
    const std::string mode = tagattr::text(a, "mode");
    if (mode != "init" && mode != "add" && mode != "end") return fail(kBadMode);
    if (m_host.isDebugSkipping()) return fastForward(id, mode, a);
    std::shared_ptr<ILayer> frame;
    if (mode != "end" && !(frame = makeFrame(a))) return true;
    if (mode == "init") {
        auto animation = std::make_shared<CAnimationLayer>(m_display.getClock());
        animation->setFirstFrame(frame);
        if (tagattr::find(a, "loop")) animation->setLoopCount(tagattr::integer(a, "loop"));
        m_deleteLayer(a);
        auto node = std::make_shared<CSelvaneLayer>(m_display.getRenderer(), m_display.getSurfaceManager(), NodeDisplay,
                                                    animation);
        if (id.empty() || m_display.getRoot()->setNode(id, node)) return fail(kNoAnimation);
        if (!m_host.isReplaying()) m_history.start(id, HistoryTag{"anime", a});
        return false;
    }
    auto node = id.empty() ? nullptr : m_display.getRoot()->findLayer(id);
    auto animation = node ? std::dynamic_pointer_cast<CAnimationLayer>(node->peekBackPage()) : nullptr;
    if (!animation) return fail(kNoAnimation);
    animation->setFrame(frame, tagattr::integer(a, "time"));
    if (!m_host.isReplaying()) m_history.append(id, HistoryTag{"anime", a});
    return false;
}

// A debug fast-forward loads no image: "init" leaves an empty image layer
// where the animation would be, "add" and "end" change nothing, and the
// history is kept as usual, so a save made afterwards still builds the
// whole animation.
bool CAnimeTags::fastForward(const std::string& id, const std::string& mode, const LayerAttributes& a) {
    if (mode == "init") {
        m_deleteLayer(a);
        auto node = CSelvaneLayer::createImage(m_display.getRenderer(), m_display.getSurfaceManager());
        if (id.empty() || m_display.getRoot()->setNode(id, node)) return fail(kNoAnimation);
        if (!m_host.isReplaying()) m_history.start(id, HistoryTag{"anime", a});
    } else if (!id.empty() && !m_host.isReplaying() && m_history.find(id)) {
        // Only onto an animation begun: a load must not replay a frame
        // before its init.
        m_history.append(id, HistoryTag{"anime", a});
    }
    return false;
}

}  // namespace selvane
