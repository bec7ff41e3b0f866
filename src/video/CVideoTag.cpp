/*
 * Carries out the video tag: with an id it finds the file under its name or with ".mja" or ".ogv"
 * added, tries the CMja player and then the CTheora player on it, and puts the player on a fresh
 * image node under that id; without an id it hands a file-system path to the full-window CVideo
 * and starts the runner's wait. Both paths pass a video's end to the one finish handler, the
 * full-window end with the empty id.
 */
#include "video/CVideoTag.h"

#include <cstdlib>

#include "display/CDisplayManager.h"
#include "display/CLayerDisplay.h"
#include "files/File.h"
#include "files/FileFactory.h"
#include "files/NativePath.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"
#include "video/CMja.h"
#include "video/CTheora.h"
#include "video/CVideo.h"

namespace selvane {
namespace {

constexpr const char* kFileNotFound = "指定されたファイルは見つかりません。";
constexpr const char* kUnsupportedFormat = "指定されたファイルは非対応形式です。";

const std::string* find(const LayerAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it == a.end() ? nullptr : &it->second;
}

}  // namespace

CVideoTag::CVideoTag(CLayerDisplay& layers, std::shared_ptr<CFileFactory> files, VideoClock clock)
    : m_layers(layers), m_files(std::move(files)), m_clock(std::move(clock)) {}

bool CVideoTag::run(const LayerAttributes& attributes) {
    const std::string* id = find(attributes, "id");
    if (id) return playLayer(*id, attributes);
    return playFullWindow(attributes);
}

bool CVideoTag::playLayer(const std::string& id, const LayerAttributes& a) {
    const std::string* fileName = find(a, "file");
    const std::string name = fileName ? *fileName : std::string();
    auto file = m_files->create();
    // Each open returns true on failure, so the chain goes on only while a name fails and stops at
    // the first that opens.
    if (!file || (file->open(name) && file->open(name + ".mja") && file->open(name + ".ogv"))) {
        m_layers.reportError(kFileNotFound);
        return true;
    }
    CDisplayManager& display = m_layers.display();
    const auto renderer = display.getRenderer();
    std::shared_ptr<ISurface> surface = renderer->createSurface();
    const std::string* loopValue = find(a, "loop");
    // A missing loop attribute plays once; any value but "0" loops.
    const bool loop = loopValue && *loopValue != "0";
    // The format is told by the content, not by the extension.
    std::shared_ptr<IVideoLayer> player = std::make_shared<CMja>(m_clock);
    // open returns true when the content is not that player's format; both players get the same
    // surface and file.
    if (player->open(surface, file, loop)) {
        player = std::make_shared<CTheora>(m_clock);
        if (player->open(surface, file, loop)) {
            m_layers.reportError(kUnsupportedFormat);
            return true;
        }
    }
    // atoi turns text that is not a number into 0.
    if (const std::string* margin = find(a, "delaymargin")) player->setDelayMargin(std::atoi(margin->c_str()));
    // The callback captures this, so it relies on the tag still existing when the layer's video
    // ends.
    player->setFinishCallback([this, id] {
        if (m_finish) m_finish(id);
    });

    auto layer = renderer->createLayer();
    layer->setSurface(surface);
    // The anchor is the centre of the surface, whose size open has already set from the video.
    layer->setAnchorX(static_cast<float>(surface->getWidth()) * 0.5f);
    layer->setAnchorY(static_cast<float>(surface->getHeight()) * 0.5f);
    m_layers.tags().lydel(a);
    auto node = std::make_shared<CSelvaneLayer>(renderer, display.getSurfaceManager(), NodeImage, std::move(layer));
    node->setVideo(std::move(player));
    // A failed setNode fails the tag before anything goes into the history.
    if (display.getRoot()->setNode(id, node)) return true;
    // A restored game replays this one tag, so the video starts over.
    if (!m_layers.isReplaying()) m_layers.history().start(id, HistoryTag{"video", a});
    return false;
}

void CVideoTag::setFullWindow(FullWindow fullWindow) {
    m_fullWindow = std::move(fullWindow);
    // Installed once on the player, so every full-window end reaches the handler set at that time
    // with the empty id.
    if (m_fullWindow.player) m_fullWindow.player->setFinishCallback([this] {
        if (m_finish) m_finish(std::string());
    });
}

// The platform opens the file itself, so it is a file of the file system
// (not an archive entry), named like every game file. A video that cannot
// play ends at once with a log line, so the runner never waits for it.
bool CVideoTag::playFullWindow(const LayerAttributes& a) {
    // While debug skipping the video is neither played nor reported as finished.
    if (m_layers.isDebugSkipping()) return false;
    const std::string* fileName = find(a, "file");
    const std::string name = fileName ? *fileName : std::string();
    if (!m_fullWindow.player) {
        m_layers.note("video: full-window playback is not available; skipped " + name);
        return false;
    }
    const std::string* skipValue = find(a, "skip");
    // A missing skip attribute gives 1.
    const int skip = skipValue ? std::atoi(skipValue->c_str()) : 1;
    // Without a volume source the video plays at 1000, full volume.
    const int volume = m_fullWindow.volume ? m_fullWindow.volume() : 1000;
    std::string error;
    // A failed play is only logged and the tag still succeeds, so the script goes on without
    // waiting.
    if (m_fullWindow.player->play(nativePath(name, m_layers.encoding(), defaultBaseDirectory()), volume, skip, error)) {
        std::string line("video: cannot play ");
        line.append(name).append(": ").append(error);
        m_layers.note(line);
        return false;
    }
    if (m_fullWindow.waitForVideo) m_fullWindow.waitForVideo();
    return false;
}

}  // namespace selvane
