/*
 * Display-tree nodes that add scenario behaviour to CLayerSet: a container with no page of its
 * own, or an image node whose fore and back pages come from the renderer. Scenario attribute maps
 * become page property setters, a video player marks a page's appearance dirty on each draw, and
 * event enabling is pushed down to every leaf layer. A single-page node sends its edits to the
 * fore page instead of the usual editable page.
 */
#include "display/CSelvaneLayer.h"

#include <cstdlib>
#include <vector>

#include "render/IGraphicsRenderer.h"

namespace selvane {
namespace {

float toFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }
bool isOn(const std::string& text) { return text != "0"; }

}  // namespace

CSelvaneLayer::CSelvaneLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaces)
    : CLayerSet(std::move(renderer), NodeContainer, nullptr), m_surfaces(std::move(surfaces)) {}

CSelvaneLayer::CSelvaneLayer(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CSurfaceManager> surfaces,
                             NodeKind kind, std::shared_ptr<IDisplayObject> page)
    : CLayerSet(std::move(renderer), kind, std::move(page)), m_surfaces(std::move(surfaces)) {}

std::shared_ptr<CSelvaneLayer> CSelvaneLayer::createImage(std::shared_ptr<IGraphicsRenderer> renderer,
                                                          std::shared_ptr<CSurfaceManager> surfaces) {
    // The page layer is created here, before renderer is moved into the new node.
    auto layer = renderer->createLayer();
    return std::make_shared<CSelvaneLayer>(std::move(renderer), std::move(surfaces), NodeImage, std::move(layer));
}

std::shared_ptr<CLayerSet> CSelvaneLayer::makeContainer() const {
    // The new container shares this node's renderer and surface manager.
    return std::make_shared<CSelvaneLayer>(getRenderer(), m_surfaces);
}

// Both pages share the one player; the surface it refreshes is the one both
// pages show, so the appearance of whichever page is drawn changed.
void CSelvaneLayer::draw(const CMatrix2D& parentMatrix, float parentAlpha) {
    if (m_video) {
        // The player is advanced before the base draw, so the frame just decoded is the one drawn.
        m_video->update();
        peekForePage()->addDirtyFlags(DirtyAppearance);
    }
    CLayerSet::draw(parentMatrix, parentAlpha);
}

void CSelvaneLayer::drawBack(const CMatrix2D& parentMatrix, float parentAlpha) {
    if (m_video) {
        m_video->update();
        peekBackPage()->addDirtyFlags(DirtyAppearance);
    }
    CLayerSet::drawBack(parentMatrix, parentAlpha);
}

bool CSelvaneLayer::isSubtreeDirty(bool useBack) const {
    // A node with a video reports its subtree as dirty on every frame, so a redraw is never
    // skipped while it plays.
    return m_video != nullptr || CLayerSet::isSubtreeDirty(useBack);
}

std::shared_ptr<IDisplayObject> CSelvaneLayer::getEditablePage() {
    if (m_singlePage) return peekForePage();
    return CLayerSet::getEditablePage();
}

void CSelvaneLayer::applyProperties(const LayerAttributes& attributes) { applyProperties(*getEditablePage(), attributes); }

// Setters run in this fixed order, whatever order the map holds, and only for attributes that are
// present. Numbers go through atof, so text that is not a number gives 0. Alpha goes from 0–255 to
// 0–1 (127.5 → 0.5), and scales go from percent to factors (150 → 1.5).
void CSelvaneLayer::applyProperties(IDisplayObject& object, const LayerAttributes& attributes) {
    IDisplayObject* const page = &object;
    auto with = [&](std::string_view name, auto apply) {
        if (auto it = attributes.find(name); it != attributes.end()) apply(it->second);
    };
    with("left", [&](const std::string& v) { page->setLeft(toFloat(v)); });
    with("top", [&](const std::string& v) { page->setTop(toFloat(v)); });
    with("alpha", [&](const std::string& v) { page->setAlpha(toFloat(v) / 255.0f); });
    with("anchorx", [&](const std::string& v) { page->setAnchorX(toFloat(v)); });
    with("anchory", [&](const std::string& v) { page->setAnchorY(toFloat(v)); });
    with("rotate", [&](const std::string& v) { page->setRotate(toFloat(v)); });
    with("xscale", [&](const std::string& v) { page->setXScale(toFloat(v) / 100.0f); });
    with("yscale", [&](const std::string& v) { page->setYScale(toFloat(v) / 100.0f); });
    // isOn treats any value except "0" as on, the empty string included.
    with("reversex", [&](const std::string& v) { page->setReverseX(isOn(v)); });
    with("reversey", [&](const std::string& v) { page->setReverseY(isOn(v)); });
    with("clip", [&](const std::string& v) {
        std::vector<float> fields;
        std::size_t start = 0;
        // Splits on commas: "10,20,30,40" gives four fields. An empty field reads as 0. On the
        // last field comma is npos, so substr takes the rest of the string.
        while (true) {
            const std::size_t comma = v.find(',', start);
            fields.push_back(toFloat(v.substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // Any count other than four leaves the clip unchanged.
        if (fields.size() == 4) page->setClip(TRect<float>(fields[0], fields[1], fields[2], fields[3]));
    });
    with("layermode", [&](const std::string& v) {
        static const std::map<std::string, int, std::less<>> modes{
            {"normal", LayerModeNormal}, {"add", LayerModeAdd}, {"screen", LayerModeScreen}, {"multiply", LayerModeMultiply}};
        // A mode name not in the table is ignored.
        if (auto it = modes.find(v); it != modes.end()) page->setLayerMode(it->second);
    });
    with("negative", [&](const std::string& v) { page->setNegative(isOn(v)); });
    with("grayscale", [&](const std::string& v) { page->setGrayscale(isOn(v)); });
    with("colormultiply", [&](const std::string& v) {
        // The text is read as hexadecimal and the top byte is cleared, so "FF102030" becomes
        // 0x102030.
        page->setColorMultiply(static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 16)) & 0x00FFFFFFu);
    });
    with("visible", [&](const std::string& v) { page->setVisible(isOn(v)); });
}

void CSelvaneLayer::setEventEnabled(int kind, bool on) {
    // A container has no page of its own, so the setting goes down to the children of both pages
    // and on to their leaves.
    if (getKind() == NodeContainer) {
        for (const ChildMap* children : {&foreChildren(), &backChildren()})
            for (const auto& [id, child] : *children) child->setEventEnabled(kind, on);
        return;
    }
    // Both pages receive it; a page that is not an ILayer is skipped.
    for (const auto& page : {peekForePage(), peekBackPage()})
        if (auto layer = std::dynamic_pointer_cast<ILayer>(page)) layer->setEventEnabled(kind, on);
}

}  // namespace selvane
