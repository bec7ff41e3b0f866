// The trans tag: the page flip shown at once, as a cross-fade or through a
// rule image, with the runner waiting for it.
#include <algorithm>
#include <cstdlib>

#include "display/CDisplayManager.h"
#include "display/CLayerTags.h"
#include "display/CTweenRegistry.h"
#include "display/RuleMask.h"
#include "display/TTween.h"
#include "render/CImageLoaders.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

constexpr std::string_view kRuleNotLoaded = "エクスターナルトランジション用のルール画像が読み込めません。";
constexpr std::string_view kRuleNotGrey = "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。";

const std::string* find(const LayerAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it == a.end() ? nullptr : &it->second;
}

int integer(const LayerAttributes& a, std::string_view name) {
    const std::string* value = find(a, name);
    return value ? std::atoi(value->c_str()) : 0;
}

}  // namespace

bool CLayerTags::trans(const LayerAttributes& a) {
    // A debug fast-forward passes over the tag entirely, flip included.
    if (m_host.isDebugSkipping()) return false;
    const std::string* type = find(a, "type");
    if (!type) return false;
    const int time = integer(a, "time");
    const std::string* input = find(a, "input");
    if (*type == "0") {
        m_display.flip();
        m_host.waitNextFrame();
    } else if (*type == "1") {
        m_display.beginTransition(TransitionCrossFade, nullptr, 0, 0);
        const auto layer = m_display.getTransitionLayer();
        auto id = std::make_shared<int>(-1);
        auto fade = std::make_unique<TTween<float>>(0.0, 1.0, time, [layer](float v) { layer->setAlpha(v); });
        fade->onFinish = transitionFinish(id);
        startTransitionTween(std::move(fade), id, input);
    } else if (*type == "2") {
        const std::string* rule = find(a, "rule");
        if (loadRule(rule ? *rule : std::string())) return true;
        // A negative vague would read as "no rule computation" and turn the
        // rule image into a plain mask.
        const int vague = std::max(0, integer(a, "vague"));
        m_display.beginTransition(TransitionRule, nullptr, vague, -vague);
        CDisplayManager* display = &m_display;
        auto id = std::make_shared<int>(-1);
        auto steps = std::make_unique<TTween<int>>(-vague, 255 + vague, time,
                                                   [display](int step) { display->setTransitionStep(step); });
        steps->onFinish = transitionFinish(id);
        startTransitionTween(std::move(steps), id, input);
    }
    return false;
}

bool CLayerTags::loadRule(const std::string& name) {
    const auto& loaders = m_display.getImageLoaders();
    auto image = m_display.getRenderer()->createSurface();
    if (!loaders || !image || loaders->loadFile(*image, name)) return fail(kRuleNotLoaded);
    if (image->getFormat() != SurfaceFormatPlane) return fail(kRuleNotGrey);
    const int width = m_display.getGameWidth(), height = m_display.getGameHeight();
    if (image->getWidth() == width && image->getHeight() == height) {
        m_display.beginTransition(m_display.getTransitionState(), image, 0, 0);
        return false;
    }
    // A smaller (or larger) rule is repeated over the game screen.
    const std::shared_ptr<ISurface>& plane = m_display.getRuleSurface();
    if (plane->getWidth() != width || plane->getHeight() != height || plane->getFormat() != SurfaceFormatPlane) {
        if (plane->create(width, height, SurfaceFormatPlane, 0)) return fail(kRuleNotLoaded);
    }
    tileRule(*image, *plane);
    return false;
}

// The id is known only after registering; the finish action of an older
// transition must not forget a newer one.
std::function<void()> CLayerTags::transitionFinish(std::shared_ptr<int> id) {
    return [this, id] {
        if (m_transitionTween == *id) m_transitionTween = -1;
        m_display.endTransition();
        m_host.endTransitionWait();
    };
}

void CLayerTags::startTransitionTween(std::unique_ptr<ITween> tween, const std::shared_ptr<int>& id,
                                      const std::string* input) {
    *id = m_transitionTween = m_tweens.add(std::move(tween));
    const bool clickable = !input || (*input != "0" && *input != "2") || (*input == "2" && m_host.isSkipping());
    m_host.beginTransitionWait(clickable);
}

void CLayerTags::finishTransition() {
    if (m_transitionTween >= 0) m_tweens.finish(m_transitionTween);
}

}  // namespace selvane
