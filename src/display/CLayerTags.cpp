/*
 * Carries out the layer script tags: each handler reads its attribute map, changes layers found by
 * dotted id through the display root ("!" is the root itself), and returns true only after
 * reporting a message through fail. Edits go to a layer's back page, and each successful layer tag
 * is recorded in CLayerHistory under its path unless the host is replaying. Deleting or renaming a
 * layer erases or moves the history of its whole subtree. Tweens are added to CTweenRegistry, and
 * m_tweenInfo keeps each one's targets and its endless and sync flags so that deletions can stop
 * them. A takess capture is kept for later savess calls, and tags between tweenset and /tweenset
 * gather into one queue that is registered at the closing tag.
 */
#include "display/CLayerTags.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "display/CAnimationLayer.h"
#include "display/CDisplayManager.h"
#include "display/CTweenRegistry.h"
#include "display/LayerEventPass.h"
#include "display/LayerPixels.h"
#include "display/TTween.h"
#include "files/FileSystem.h"
#include "render/CPng.h"
#include "render/CSurfaceManager.h"
#include "render/GdiBlit.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

// The messages handed to the host by fail; each handler picks the one that matches its failure
// case.
constexpr std::string_view kLayerNotFound = "指定されたレイヤーが見つかりません。";
constexpr std::string_view kFileNotFound = "指定されたファイルは見つからないか、非対応形式です。";
constexpr std::string_view kNoSurface = "このレイヤーにはサーフェイスがありません。";
constexpr std::string_view kNoPixels = "このレイヤーはピクセル操作できません。";
constexpr std::string_view kFrameWithoutSurface = "このアニメーションレイヤーにはサーフェイスが含まれていないフレームがあります。";
constexpr std::string_view kFrameWithoutPixels = "このアニメーションレイヤーにはピクセル操作できないフレームがあります。";
constexpr std::string_view kEconomized = "この画像は別のレイヤーに economize=\"1\" で読み込まれているため、使用できません。";
constexpr std::string_view kBadParameter = "不正なパラメータです。";
constexpr std::string_view kNoCapture = "takessタグを実行せずにsavessタグが実行されました。";
constexpr std::string_view kCannotWrite = "書き込み先ファイルが作成できません。";
constexpr std::string_view kTooDeep = "レイヤーIDの階層が深すぎます。";

// A pointer, so callers can tell an absent attribute (nullptr) from one given with an empty value.
const std::string* attribute(const LayerAttributes& a, std::string_view name) {
    auto it = a.find(name);
    return it == a.end() ? nullptr : &it->second;
}
std::string text(const LayerAttributes& a, std::string_view name) {
    const std::string* v = attribute(a, name);
    return v ? *v : std::string();
}
// atoi reads leading digits only, so text that is not a number reads as 0 and "12px" reads as 12;
// real behaves the same with atof.
int number(const LayerAttributes& a, std::string_view name) { return std::atoi(text(a, name).c_str()); }
double real(const LayerAttributes& a, std::string_view name) { return std::atof(text(a, name).c_str()); }
// Any value other than "0" counts as on, including an empty one; only an absent attribute or "0"
// is off.
bool flag(const LayerAttributes& a, std::string_view name) {
    const std::string* v = attribute(a, name);
    return v && *v != "0";
}

bool isHexDigits(std::string_view s) {
    return s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// A file name with ".png" added when its last component has no extension.
std::string withPngExtension(std::string name) {
    // Only a dot after the last slash counts as an extension: "img/a.b/c" becomes "img/a.b/c.png",
    // while "bg.jpg" is unchanged.
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".png";
    return name;
}

// The property a tween moves, with its attribute units.
struct TweenProperty {
    std::string_view name;
    // Attribute values are divided by this to get the property value, so alpha 255 becomes 1.0 and
    // xscale 100 becomes 1.0.
    double unit;
    void (IDisplayObject::*set)(float);
};
// lytween looks up its param in this table; a param missing here makes the tag do nothing.
const TweenProperty kTweenProperties[] = {
    {"left", 1, &IDisplayObject::setLeft},       {"top", 1, &IDisplayObject::setTop},
    {"alpha", 255, &IDisplayObject::setAlpha},   {"xscale", 100, &IDisplayObject::setXScale},
    {"yscale", 100, &IDisplayObject::setYScale}, {"rotate", 1, &IDisplayObject::setRotate},
};

// The shortest text that reads back as the same double.
std::string shortestText(double value) {
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back exactly, and 32 chars is
    // enough for any double; the result is not null-terminated, hence the range constructor.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Six hex digits, optionally after "0x", give an opaque colour: "ff8000" becomes 0xFFFF8000 with
// hasAlpha false. Any other text is read whole as hex with its own top byte, so "80ff0000" becomes
// 0x80FF0000 with hasAlpha true.
HexColour parseHexColour(std::string_view text) {
    std::string_view digits = text;
    if (digits.size() == 8 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.size() == 6 && isHexDigits(digits)) {
        return {static_cast<std::uint32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 16)) | 0xFF000000u, false};
    }
    return {static_cast<std::uint32_t>(std::strtoul(std::string(text).c_str(), nullptr, 16)), true};
}

CLayerTags::CLayerTags(CDisplayManager& display, CTweenRegistry& tweens, CLayerHistory& history, ILayerTagHost& host)
    : m_display(display), m_tweens(tweens), m_history(history), m_host(host) {}

// onFinish callbacks capture this, so every tween this object registered is stopped with it, along
// with the transition tween when one is running.
CLayerTags::~CLayerTags() {
    for (const auto& [id, info] : m_tweenInfo) m_tweens.stop(id);
    if (m_transitionTween >= 0) m_tweens.stop(m_transitionTween);
}

// Tag name to member handler; "/tweenset" is the closing tag of tweenset. The table is built once,
// on first use.
const std::vector<std::pair<std::string_view, CLayerTags::Handler>>& CLayerTags::handlers() {
    static const std::vector<std::pair<std::string_view, Handler>> kHandlers{
        {"lyc", &CLayerTags::lyc},           {"lydel", &CLayerTags::lydel},
        {"lyrename", &CLayerTags::lyrename}, {"lyprop", &CLayerTags::lyprop},
        {"lydrag", &CLayerTags::lydrag},     {"lyedit", &CLayerTags::lyedit},
        {"lysave", &CLayerTags::lysave},     {"flip", &CLayerTags::flip},
        {"takess", &CLayerTags::takess},     {"savess", &CLayerTags::savess},
        {"lytween", &CLayerTags::lytween},   {"lytweendel", &CLayerTags::lytweendel},
        {"tweenset", &CLayerTags::tweenset}, {"/tweenset", &CLayerTags::endTweenset},
        {"trans", &CLayerTags::trans},
    };
    return kHandlers;
}

// Handlers write "return fail(...)", so a report and a true (failed) result always go together.
bool CLayerTags::fail(std::string_view message) {
    m_host.reportError(message);
    return true;
}

// An empty id yields nullptr without a lookup; any other id is a dotted path looked up from the
// root.
std::shared_ptr<CSelvaneLayer> CLayerTags::findTarget(const std::string& id) const {
    if (id == "!") return m_display.getRoot();
    if (id.empty()) return nullptr;
    return m_display.getRoot()->findLayer(id);
}

// Nothing is recorded while replaying, so replayed tags do not add to history again. Only lyc
// passes start; every other tag appends to the layer's record.
void CLayerTags::record(const std::string& path, std::string_view tag, const LayerAttributes& a, bool start) {
    if (m_host.isReplaying()) return;
    HistoryTag entry{std::string(tag), a};
    if (start) m_history.start(path, std::move(entry));
    else m_history.append(path, std::move(entry));
}

// Pre-order walk over the back children: the node's own path comes first. For "a" with child "b"
// that has child "c", paths become a, a.b, a.b.c. nodes gets the descendants only, so the caller
// seeds it with the node itself.
void CLayerTags::collectPaths(const std::string& path, const CLayerSet& node, std::vector<std::string>& paths,
                              std::vector<std::shared_ptr<CSelvaneLayer>>* nodes) const {
    paths.push_back(path);
    for (const auto& [id, child] : node.backChildren()) {
        if (nodes) nodes->push_back(std::static_pointer_cast<CSelvaneLayer>(child));
        collectPaths(path + "." + id, *child, paths, nodes);
    }
}

void CLayerTags::deletePath(const std::string& id) {
    auto node = findTarget(id);
    // The root and unknown ids are ignored, so deleting never fails.
    if (!node || id == "!") return;
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<CSelvaneLayer>> nodes{node};
    // Paths are gathered before setNode detaches the subtree, and the history of each of them is
    // then erased.
    collectPaths(id, *node, paths, &nodes);
    m_display.getRoot()->setNode(id, nullptr);
    for (const auto& path : paths) m_history.erase(path);
    stopEndlessTweens(nodes);
}

// Finite tweens of a deleted layer run to their end on the detached page, as
// games expect; an endless one would run for ever and keep the page alive, so
// it stops with its layer unless it also moves a layer that is still there.
void CLayerTags::stopEndlessTweens(const std::vector<std::shared_ptr<CSelvaneLayer>>& deleted) {
    auto isDeleted = [&](const std::weak_ptr<CSelvaneLayer>& target) {
        auto layer = target.lock();
        // A target whose layer is already gone counts as deleted.
        if (!layer) return true;
        for (const auto& node : deleted)
            if (node == layer) return true;
        return false;
    };
    for (const auto& node : deleted) {
        for (int id : node->getTweens()) {
            auto it = m_tweenInfo.find(id);
            // Ids a layer still lists may already have finished and lost their info; those, and
            // finite tweens, are left alone.
            if (it == m_tweenInfo.end() || !it->second.endless) continue;
            // A tween that also moves any layer outside the deleted set keeps running.
            if (!std::all_of(it->second.targets.begin(), it->second.targets.end(), isDeleted)) continue;
            // Stopped tweens run no action, so a waiting script is woken here.
            if (m_tweens.stop(id) && it->second.sync) m_host.resumeFromTween();
        }
    }
    // Drops the info of every tween the registry no longer holds: those stopped above and any that
    // ended earlier.
    std::erase_if(m_tweenInfo, [&](const auto& entry) { return !m_tweens.contains(entry.first); });
}

bool CLayerTags::lyc(const LayerAttributes& a) {
    const std::string id = text(a, "id");
    // "~" ids name message layers, which cannot be made here; the root cannot be replaced.
    if (id.empty() || id == "!" || id[0] == '~') return fail(kBadParameter);
    // The depth is checked before any image is loaded or anything changes.
    if (CLayerSet::pathDepth(id) > CLayerSet::kMaxDepth) return fail(kTooDeep);
    const auto& manager = m_display.getSurfaceManager();
    auto& renderer = *m_display.getRenderer();
    // Images are held through handles, so that the layer's pages give them
    // back to the manager when the last of them goes.
    const auto hold = [&](const std::string& name) {
        return CSurfaceManager::holdUntilDropped(manager, manager->getSurface(name));
    };
    std::shared_ptr<ISurface> surface;
    // An empty file attribute counts as absent. A file that cannot be loaded falls through to the
    // solid-colour path, which fails unless width, height and color are all given.
    if (const std::string* file = attribute(a, "file"); file && !file->empty()) surface = hold(*file);
    if (!surface) {
        const std::string *width = attribute(a, "width"), *height = attribute(a, "height"), *color = attribute(a, "color");
        if (!width || !height || !color) return fail(kFileNotFound);
        // The colour decides the format: "ff0000" makes an opaque surface, "80ff0000" a surface
        // with alpha.
        const HexColour colour = parseHexColour(*color);
        surface = renderer.createSurface();
        // A size the renderer cannot make is reported like a missing image.
        if (!surface || surface->create(std::atoi(width->c_str()), std::atoi(height->c_str()),
                                        colour.hasAlpha ? SurfaceFormatAlpha : SurfaceFormatOpaque, 0))
            return fail(kFileNotFound);
        // The surface is locked before its pixels are filled, and padEdges runs after the write,
        // as in lyedit.
        surface->lock();
        surface->fill(colour.value);
        surface->padEdges();
    }
    std::shared_ptr<ISurface> mask;
    // A mask attribute, even an empty one, must name a plane-format image; otherwise the tag fails
    // before anything is deleted.
    if (const std::string* maskName = attribute(a, "mask")) {
        mask = hold(*maskName);
        if (!mask || mask->getFormat() != SurfaceFormatPlane) return fail(kFileNotFound);
    }
    // The old layer at id, its subtree, its history and its endless tweens go only after every
    // image has loaded.
    deletePath(id);
    auto node = CSelvaneLayer::createImage(m_display.getRenderer(), m_display.getSurfaceManager());
    node->setSurface(surface);
    if (mask) node->setMask(mask);
    // The anchor starts at the centre: a 200×100 surface gets anchor (100, 50).
    node->setAnchorX(static_cast<float>(surface->getWidth()) * 0.5f);
    node->setAnchorY(static_cast<float>(surface->getHeight()) * 0.5f);
    // setNode reports failure when the path cannot be made, for example when it descends through a
    // non-container.
    if (m_display.getRoot()->setNode(id, node)) return fail(kLayerNotFound);
    record(id, "lyc", a, true);
    return false;
}

bool CLayerTags::lydel(const LayerAttributes& a) {
    deletePath(text(a, "id"));
    return false;
}

bool CLayerTags::lyrename(const LayerAttributes& a) {
    const std::string id = text(a, "id"), to = text(a, "to");
    auto node = id == "!" ? nullptr : findTarget(id);
    if (!node) return fail(kLayerNotFound);
    // Renaming to the same id succeeds with no change; an empty target fails.
    if (to.empty() || to == id) return to.empty() ? fail(kBadParameter) : false;
    // Moving a node below itself would detach it for good.
    if (to.starts_with(id + ".")) return fail(kBadParameter);
    // The node sits at the depth of to, so only the levels below it (subtreeDepth minus one) add
    // to that depth.
    if (CLayerSet::pathDepth(to) + node->subtreeDepth() - 1 > CLayerSet::kMaxDepth) return fail(kTooDeep);
    std::vector<std::string> paths;
    collectPaths(id, *node, paths, nullptr);
    auto& root = *m_display.getRoot();
    // The node is detached first, so when to is one of its ancestors (renaming "a.b" to "a"),
    // deletePath(to) cannot reach the node or erase its history.
    root.setNode(id, nullptr);
    deletePath(to);
    // When the new path cannot be made, the node goes back under its old id.
    if (root.setNode(to, node)) {
        root.setNode(id, node);
        return fail(kLayerNotFound);
    }
    // Each path keeps its tail after the old prefix: with id "a.b" and to "x", "a.b.c" becomes
    // "x.c".
    for (const auto& path : paths) m_history.move(path, to + path.substr(id.size()));
    return false;
}

bool CLayerTags::lyprop(const LayerAttributes& a) {
    const std::string id = text(a, "id");
    auto node = findTarget(id);
    if (!node) {
        // An id with "~" goes to the host only when no layer has that id; the history entry keeps
        // the full id.
        if (id.starts_with("~") && m_host.applyMessageLayerProperties(std::string_view(id).substr(1), a)) {
            record(id, "lyprop", a);
            return false;
        }
        return fail(kLayerNotFound);
    }
    // The general properties are applied first; the layer-only attributes below come after them.
    node->applyProperties(a);
    if (attribute(a, "clickablethreshold")) node->setClickableThreshold(number(a, "clickablethreshold"));
    if (attribute(a, "draggable")) node->setDraggable(flag(a, "draggable"));
    if (const std::string* area = attribute(a, "dragarea")) {
        std::vector<std::string> fields(1);
        // dragarea is four comma-separated fields in which a backslash makes the next char
        // literal. Right and bottom are inclusive, so "10,20,109,69" gives left 10, top 20, width
        // 100, height 50.
        for (std::size_t i = 0; i < area->size(); ++i) {
            const char c = (*area)[i];
            if (c == '\\' && i + 1 < area->size()) fields.back() += (*area)[++i];
            else if (c == ',') fields.emplace_back();
            else fields.back() += c;
        }
        // Any other field count leaves the drag area unchanged.
        if (fields.size() == 4) {
            const float left = static_cast<float>(std::atof(fields[0].c_str()));
            const float top = static_cast<float>(std::atof(fields[1].c_str()));
            const float right = static_cast<float>(std::atof(fields[2].c_str()));
            const float bottom = static_cast<float>(std::atof(fields[3].c_str()));
            node->setDragArea(TRect<float>(left, top, right - left + 1, bottom - top + 1));
        }
    }
    if (const std::string* mode = attribute(a, "intermediate_render")) {
        // Any value but "0" turns intermediate rendering on. "1" maps to mode 2 and "2" to mode 1;
        // other values keep the current mode.
        node->setIntermediateRender(*mode != "0");
        if (*mode == "1") node->setIntermediateRenderMode(2);
        else if (*mode == "2") node->setIntermediateRenderMode(1);
    }
    if (const std::string* mask = attribute(a, "intermediate_render_mask"))
        node->setIntermediateMask(CSurfaceManager::holdUntilDropped(m_display.getSurfaceManager(),
                                                                    m_display.getSurfaceManager()->getSurface(*mask)));
    // The alpha attribute is in 0–255 units, so setSecondAlpha gets it scaled to 0–1: 128 gives
    // about 0.502.
    if (attribute(a, "alpha")) node->setSecondAlpha(static_cast<float>(real(a, "alpha") / 255.0));
    record(id, "lyprop", a);
    return false;
}

bool CLayerTags::lydrag(const LayerAttributes& a) {
    auto node = findTarget(text(a, "id"));
    if (!node) return fail(kLayerNotFound);
    // The drag starts from the latest pointer position the event pass has seen; the attributes
    // carry no coordinates.
    const PointerState& pointer = LayerEventPass::latestPointer();
    node->startDrag(pointer.x, pointer.y);
    return false;
}

namespace {

// A surface whose 32-bit pixels can be edited.
bool hasPixels(ISurface& surface) {
    surface.lock();
    return surface.getLine(0) && surface.getBytesPerPixel() == 4;
}

}  // namespace

bool CLayerTags::lyedit(const LayerAttributes& a) {
    const std::string id = text(a, "id");
    auto node = findTarget(id);
    if (!node) return fail(kLayerNotFound);
    // The image layers to edit: the node's own, or every frame of an
    // animation, all checked before any of them changes.
    std::vector<std::shared_ptr<ILayer>> frames;
    // lyedit works on the back page, as every setter does.
    const auto animation = std::dynamic_pointer_cast<CAnimationLayer>(node->peekBackPage());
    if (animation) {
        for (const auto& [key, object] : animation->getFrames()) {
            if (!object) continue;  // the end marker
            auto frame = std::dynamic_pointer_cast<ILayer>(object);
            const std::shared_ptr<ISurface> surface = frame ? frame->getSurface() : nullptr;
            if (!surface) return fail(kFrameWithoutSurface);
            if (!hasPixels(*surface)) return fail(kFrameWithoutPixels);
            frames.push_back(std::move(frame));
        }
    } else {
        auto page = std::dynamic_pointer_cast<ILayer>(node->peekBackPage());
        // Only image nodes have a surface to edit; display and container nodes fail with
        // kNoSurface.
        const std::shared_ptr<ISurface> surface = node->getKind() == NodeImage && page ? page->getSurface() : nullptr;
        if (!surface) return fail(kNoSurface);
        if (!hasPixels(*surface)) return fail(kNoPixels);
    }

    const std::string mode = text(a, "mode");
    auto& surfaces = *m_display.getSurfaceManager();
    PixelOperation operation{};
    std::shared_ptr<ISurface> blendSource;
    // The blend source is taken from the surface manager and must be given back through release on
    // every path that follows.
    if (mode == "blend") {
        blendSource = surfaces.getSurface(text(a, "file"));
        if (!blendSource) return fail(kFileNotFound);
        if (!hasPixels(*blendSource)) {
            surfaces.release(blendSource);
            return fail(kEconomized);
        }
    } else if (!pixelOperationFromName(mode, operation)) {
        return false;  // an unknown mode changes nothing
    }

    // Other layers showing the same image must not change with this one (the
    // pages of a layer, and of an animation its frames, share one handle, so
    // one count is this layer's). Frames sharing an image each get their own:
    // the first takes a copy, which gives its count back, the last edits the
    // image itself.
    const auto edit = [&](std::shared_ptr<ISurface> surface, const std::function<void(std::shared_ptr<ISurface>)>& set) {
        if (surfaces.getUseCount(surface) > 1) {
            auto copy = copySurface(*m_display.getRenderer(), *surface);
            // When a copy cannot be made, the edit stops there; frames already edited keep their
            // change.
            if (!copy) return true;
            surface = copy;
        } else {
            surfaces.detach(surface);
        }
        set(surface);
        if (blendSource) {
            gdi::BlitRect rect;
            // The source is placed at left/top and clipped to the target; when nothing overlaps,
            // the surface is left unchanged and the tag still succeeds.
            if (gdi::clipBlit(number(a, "left"), number(a, "top"), blendSource->getWidth(), blendSource->getHeight(),
                              surface->getWidth(), surface->getHeight(), rect)) {
                gdi::BlendParams params;
                params.sourceFormat = blendSource->getFormat();
                params.targetFormat = surface->getFormat();
                gdi::blendRect(*surface, *blendSource, rect, params);
            }
        } else {
            applyPixelOperation(*surface, operation, parseHexColour(text(a, "color")).value);
        }
        surface->padEdges();
        return false;
    };
    bool failed = false;
    // Without an animation, frames is empty and only the node's own surface is edited.
    if (!animation) {
        auto page = std::dynamic_pointer_cast<ILayer>(node->peekBackPage());
        failed = edit(page->getSurface(), [&node](std::shared_ptr<ISurface> s) { node->setSurface(std::move(s)); });
    }
    for (const auto& frame : frames) {
        // The loop stops at the first frame that fails.
        if ((failed = edit(frame->getSurface(), [&frame](std::shared_ptr<ISurface> s) { frame->setSurface(std::move(s)); })))
            break;
    }
    if (blendSource) surfaces.release(blendSource);
    if (failed) return fail(kNoPixels);
    // The layer is marked so that its changed pixels are drawn again.
    node->addDirtyFlags(DirtyAppearance);
    record(id, "lyedit", a);
    return false;
}

// The PNG is encoded in memory first (at level 6), so a surface that cannot be encoded never
// creates or touches the file. The reserve only sets starting capacity.
bool CLayerTags::writePng(ISurface& surface, std::string file) {
    std::vector<std::uint8_t> png;
    png.reserve(102400);
    if (CPng::save(surface, png, 6)) return fail(kNoPixels);
    FILE* handle = nullptr;
    file = withPngExtension(std::move(file));
    if (createFileWithDirectories(file, &handle, m_host.encoding())) return fail(kCannotWrite);
    // fclose runs even after a short write; either a short write or a close error counts as a
    // failed write.
    const bool short_ = std::fwrite(png.data(), 1, png.size(), handle) != png.size();
    const bool failed = std::fclose(handle) != 0 || short_;
    // Even a failed write may have changed the file: what was decoded from it
    // is stale either way.
    m_display.getSurfaceManager()->fileChanged(file);
    return failed ? fail(kCannotWrite) : false;
}

bool CLayerTags::lysave(const LayerAttributes& a) {
    auto node = findTarget(text(a, "id"));
    if (!node) return fail(kLayerNotFound);
    auto page = std::dynamic_pointer_cast<ILayer>(node->peekBackPage());
    // Like lyedit, only an image node's back-page surface can be saved.
    std::shared_ptr<ISurface> surface = node->getKind() == NodeImage && page ? page->getSurface() : nullptr;
    if (!surface) return fail(kNoSurface);
    surface->lock();
    return writePng(*surface, text(a, "file"));
}

bool CLayerTags::flip(const LayerAttributes&) {
    // flip does nothing during replay. While a transition runs, flip ends the transition instead
    // of flipping the pages.
    if (m_host.isReplaying()) return false;
    if (m_display.getTransitionState() != TransitionNone) m_display.endTransition();
    else m_display.flip();
    return false;
}

bool CLayerTags::takess(const LayerAttributes&) {
    auto& renderer = *m_display.getRenderer();
    auto capture = renderer.createSurface();
    // When no capture surface can be made, the tag succeeds and any earlier capture is kept.
    if (!capture) return false;
    renderer.captureScreen(*capture);
    m_capture = std::move(capture);
    // The game area without the borders of the window's layout.
    m_captureX = std::clamp(static_cast<int>(m_display.getOffsetX() + 0.5f), 0, m_capture->getWidth());
    m_captureY = std::clamp(static_cast<int>(m_display.getOffsetY() + 0.5f), 0, m_capture->getHeight());
    // The width is the game width times the scale, rounded and limited to what lies right of the
    // offset: 1280 at scale 0.75 gives 960.
    m_captureWidth = std::min(m_capture->getWidth() - m_captureX,
                              static_cast<int>(static_cast<float>(m_display.getGameWidth()) * m_display.getScale() + 0.5f));
    m_captureHeight = std::min(m_capture->getHeight() - m_captureY,
                               static_cast<int>(static_cast<float>(m_display.getGameHeight()) * m_display.getScale() + 0.5f));
    // An empty game area falls back to the whole capture.
    if (m_captureWidth <= 0 || m_captureHeight <= 0) {
        m_captureX = m_captureY = 0;
        m_captureWidth = m_capture->getWidth();
        m_captureHeight = m_capture->getHeight();
    }
    return false;
}

bool CLayerTags::savess(const LayerAttributes& a) {
    const int width = number(a, "width"), height = number(a, "height");
    // The size is checked before the capture, so bad sizes fail with kBadParameter even when
    // takess never ran.
    if (width < 1 || height < 1) return fail(kBadParameter);
    if (!m_capture) return fail(kNoCapture);
    // Only the game area found by takess is scaled to width×height.
    auto scaled = scaleSurface(*m_display.getRenderer(), *m_capture, m_captureX, m_captureY, m_captureWidth,
                               m_captureHeight, width, height);
    if (!scaled) return fail(kBadParameter);
    return writePng(*scaled, text(a, "file"));
}

void CLayerTags::attachTween(const std::string& id, int tweenId) {
    // "~" ids are handed to the host, and m_tweenInfo gets no target for them; unknown ids are
    // skipped silently.
    if (id.starts_with("~")) {
        m_host.attachMessageLayerTween(std::string_view(id).substr(1), tweenId);
        return;
    }
    auto node = findTarget(id);
    if (!node) return;
    node->attachTween(tweenId);
    m_tweenInfo[tweenId].targets.push_back(node);
}

int CLayerTags::registerTween(std::unique_ptr<ITween> tween, bool endless, const std::vector<std::string>& ids) {
    const int tweenId = m_tweens.add(std::move(tween));
    // Info is made even when no id attaches, so the tween is still stopped by the destructor and
    // tracked by stopEndlessTweens.
    m_tweenInfo[tweenId].endless = endless;
    for (const auto& id : ids) attachTween(id, tweenId);
    return tweenId;
}

bool CLayerTags::lytween(const LayerAttributes& a) {
    const std::string id = text(a, "id");
    std::shared_ptr<IDisplayObject> page;
    if (id.starts_with("~")) {
        page = m_host.messageLayerPage(std::string_view(id).substr(1));
    } else if (auto node = findTarget(id)) {
        // getEditablePage separates the back page first, so the tween moves the back page only.
        page = node->getEditablePage();
    }
    if (!page) return fail(kLayerNotFound);

    const std::string param = text(a, "param");
    const TweenProperty* property = nullptr;
    for (const auto& p : kTweenProperties)
        if (p.name == param) property = &p;
    // An unknown param succeeds with no effect and records nothing.
    if (!property) return false;

    const double from = real(a, "from"), to = real(a, "to");
    // time wins over msec when both are given.
    const int duration = attribute(a, "time") ? number(a, "time") : number(a, "msec");
    // The page is kept by the tween: values land on the object that was the
    // back page when the tween began, even after a flip or a deletion.
    auto tween = std::make_unique<TTween<float>>(from / property->unit, to / property->unit, duration,
                                                 [page, set = property->set](float v) { ((*page).*set)(v); });
    tween->ease = easeFromName(text(a, "ease"));
    tween->delay = std::max(0, number(a, "delay"));
    // loop wins over repeat, and yoyo is read only when neither is given. Values below -1 become
    // 0, while -1 itself is kept.
    if (attribute(a, "loop")) tween->repeat = number(a, "loop");
    else if (attribute(a, "repeat")) tween->repeat = number(a, "repeat");
    else tween->yoyo = number(a, "yoyo");
    if (tween->repeat < -1) tween->repeat = 0;
    if (tween->yoyo < -1) tween->yoyo = 0;
    tween->loopDelay = std::max(0, number(a, "loopdelay"));
    const bool endless = tween->isEndless();
    const bool remove = flag(a, "delete");
    // The final value goes back into attribute units so history can store it as an attribute.
    const double end = tween->finalValue() * property->unit;

    bool sync = flag(a, "sync");
    if (sync && m_openSet) {
        // The queue only starts at /tweenset, so nothing would ever wake the
        // script: the wait is left out.
        m_host.note("sync is ignored inside tweenset");
        sync = false;
    }
    // Only one finish action is set: sync wins, then delete, then a script event.
    if (sync) {
        tween->onFinish = [this] { m_host.resumeFromTween(); };
    } else if (remove) {
        // The id is captured by value, so whatever layer sits at that path when the tween ends is
        // deleted.
        tween->onFinish = [this, id] { deletePath(id); };
    } else if (attribute(a, "file") || attribute(a, "label") || attribute(a, "handler")) {
        tween->onFinish = [this, file = text(a, "file"), label = text(a, "label"), handler = text(a, "handler")] {
            m_host.callLayerEvent(file, label, handler);
        };
    }

    // Inside a set, the tween is only queued; its start value is not applied and nothing is
    // registered until /tweenset.
    if (m_openSet) {
        m_openSet->push(std::move(tween));
        m_openSetEndless = m_openSetEndless || endless;
        m_openSetIds.push_back(id);
    } else {
        ((*page).*(property->set))(static_cast<float>(from / property->unit));
        const int tweenId = registerTween(std::move(tween), endless, {id});
        // The sync flag lets stopEndlessTweens wake a waiting script when it stops this tween.
        m_tweenInfo[tweenId].sync = sync;
        if (sync) m_host.waitForTween();
    }

    // Endless and deleting tweens are recorded as the tween tag itself. A finite one is recorded
    // as an lyprop of its final value, so replay jumps to the end: an alpha tween ending at 128
    // records alpha="128".
    if (endless || remove) {
        record(id, "lytween", a);
    } else {
        record(id, "lyprop", LayerAttributes{{"id", id}, {param, shortestText(end)}});
    }
    return false;
}

bool CLayerTags::lytweendel(const LayerAttributes& a) {
    const std::string id = text(a, "id");
    std::set<int> ids;
    // A "~" id counts only when the host has a page for it; otherwise the id is looked up as a
    // layer.
    if (id.starts_with("~") && m_host.messageLayerPage(std::string_view(id).substr(1))) {
        ids = m_host.takeMessageLayerTweens(std::string_view(id).substr(1));
    } else if (auto node = findTarget(id)) {
        ids = node->getTweens();
        node->finishTweens();
    } else {
        return fail(kLayerNotFound);
    }
    // Tweens are finished rather than stopped, so they reach their end values and run their finish
    // actions.
    for (int tweenId : ids) m_tweens.finish(tweenId);
    // Only the lytween entries of this id are dropped; its other history stays.
    if (!m_host.isReplaying()) m_history.removeTags(id, "lytween");
    return false;
}

bool CLayerTags::tweenset(const LayerAttributes&) {
    // A tweenset inside an open set keeps the set already open.
    if (!m_openSet) {
        m_openSet = std::make_unique<CTweenQueue>();
        m_openSetEndless = false;
        m_openSetIds.clear();
    }
    return false;
}

bool CLayerTags::endTweenset(const LayerAttributes&) {
    // A /tweenset with no open set is ignored.
    if (!m_openSet) return false;
    auto queue = std::move(m_openSet);
    std::vector<std::string> ids;
    // Ids are deduplicated in first-seen order, so each layer is attached to the queue once.
    for (const auto& id : m_openSetIds)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    // The whole queue is registered as one tween, endless when any member is endless. Its sync
    // flag stays false, since sync is dropped inside a set.
    registerTween(std::move(queue), m_openSetEndless, ids);
    m_openSetIds.clear();
    return false;
}

}  // namespace selvane
