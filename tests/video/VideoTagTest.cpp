/*
 * Tests the video tag on a real layer display drawn by a 32×24 GDI renderer, reading game files
 * from a temporary folder while a hand-moved clock gives the time. The fixture constructor builds
 * the renderer, display manager, layer display and tag in that order, and encodes two clips: three
 * flat MJA frames (grey 60, 120, 180 at 10 fps) and two Theora frames. Each test writes the bytes
 * it needs with put, runs the tag with key-value arguments, then checks the node found by id.
 * Errors and notes sent through the layer display's hooks are collected, and debugSkipping sets
 * what the skip hook answers.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "VideoTestSupport.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"
#include "files/FileFactory.h"
#include "video/CMja.h"
#include "video/CTheora.h"
#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundPlayer.h"
#include "sound/ISoundPlayer.h"
#include "video/CVideo.h"
#include "video/CVideoTag.h"
#include "MovieWriter.h"

namespace selvane {
namespace {

using namespace test;

// Game files from the test's folder.
class FolderFiles : public CFileFactory {
public:
    explicit FolderFiles(std::string folder) : m_folder(std::move(folder)) {}
    // Each file reads UTF-8 with the test folder as its base directory, so the tag resolves plain
    // names such as "clip" inside that folder.
    std::shared_ptr<CFile> create() override {
        auto file = std::make_shared<CFile>();
        file->setEncoding(TextEncoding::Utf8);
        file->setBaseDirectory(m_folder);
        return file;
    }

private:
    std::string m_folder;
};

class VideoTagTest : public ::testing::Test {
protected:
    // The renderer is sized before the manager is built with the same 32×24 settings, and the
    // layer display must exist before the tag, which is built on it.
    VideoTagTest() {
        renderer->initializeWithSize(32, 24);
        DisplaySettings settings;
        settings.width = 32, settings.height = 24;
        manager = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
        CLayerDisplay::Hooks hooks;
        // The hooks capture this, so they feed the fixture's own vectors and flag for as long as
        // the fixture lives.
        hooks.reportError = [this](std::string_view m) { errors.emplace_back(m); };
        hooks.note = [this](std::string_view m) { notes.emplace_back(m); };
        hooks.isDebugSkipping = [this] { return debugSkipping; };
        layers = std::make_unique<CLayerDisplay>(manager, hooks, registry);
        tag = std::make_unique<CVideoTag>(*layers, std::make_shared<FolderFiles>(dir.str()), clock.reader());
        std::vector<MjaFrame> frames;
        for (std::uint8_t v : {60, 120, 180}) frames.push_back({flatJpeg(8, 6, v, v, v), {}});
        // At 10 fps each MJA frame lasts 100 ms, which is why the tests below move the clock in
        // steps of 100.
        mja = writeMja(10, frames, false);
        TheoraRecipe recipe;
        recipe.lumas = {50, 90};
        theora = writeTheora(recipe);
    }
    void put(const std::string& name, const Bytes& bytes) {
        dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // Searches the whole tree from the root and yields null when no layer has that id.
    std::shared_ptr<CSelvaneLayer> node(const std::string& id) { return manager->getRoot()->findLayer(id); }

    TempDir dir;
    ManualClock clock;
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<CDisplayManager> manager;
    CTweenRegistry registry;
    std::unique_ptr<CLayerDisplay> layers;
    std::unique_ptr<CVideoTag> tag;
    std::vector<std::string> errors, notes;
    bool debugSkipping = false;
    Bytes mja, theora;
};

// "a" opens as given, "b" as b.mja and "c" as c.ogv; "d" is found as d.mja but holds Theora bytes,
// so a CTheora plays it.
TEST_F(VideoTagTest, TheNameIsTriedAsGivenThenWithMjaThenWithOgv) {
    put("a", mja);
    put("b.mja", mja);
    put("c.ogv", theora);
    put("d.mja", theora);  // the content decides, not the extension
    struct Case { const char* file; bool theora; };
    for (const Case c : {Case{"a", false}, {"b", false}, {"c", true}, {"d", true}}) {
        EXPECT_FALSE(tag->run({{"id", c.file}, {"file", c.file}})) << c.file;
        auto layer = node(c.file);
        ASSERT_TRUE(layer) << c.file;
        ASSERT_TRUE(layer->getVideo());
        EXPECT_EQ(dynamic_cast<CTheora*>(layer->getVideo().get()) != nullptr, c.theora) << c.file;
        EXPECT_TRUE(layer->isVideoPlaying());
    }
    EXPECT_TRUE(errors.empty());
}

// The layer already exists as a 4×4 colour box moved to left 3; the video replaces its content on
// the same node.
TEST_F(VideoTagTest, ANewNodeIsCentredRecordedAloneAndDrawnAsChangedEveryFrame) {
    put("clip.mja", mja);
    layers->tags().lyc({{"id", "v"}, {"width", "4"}, {"height", "4"}, {"color", "FF0000"}});
    layers->tags().lyprop({{"id", "v"}, {"left", "3"}});
    ASSERT_FALSE(tag->run({{"id", "v"}, {"file", "clip"}, {"loop", "1"}}));
    auto layer = node("v");
    ASSERT_TRUE(layer && layer->getVideo());
    // The anchor becomes the centre of the 8×6 video: 8 / 2 = 4 and 6 / 2 = 3.
    EXPECT_FLOAT_EQ(layer->peekBackPage()->getAnchorX(), 4.0f);
    EXPECT_FLOAT_EQ(layer->peekBackPage()->getAnchorY(), 3.0f);
    const auto* history = layers->history().find("v");
    ASSERT_TRUE(history);
    // Only one history entry remains, so the earlier lyc and lyprop records are dropped when the
    // video is recorded.
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ((*history)[0].name, "video");

    // The flip shows the back page; each call of frame then processes events, renders and reads
    // the top-left pixel.
    manager->flip();
    const auto frame = [&] {
        manager->processEvents();
        manager->renderFrame();
        return grey(renderer->getBackBuffer().getPixel(0, 0));
    };
    EXPECT_NEAR(frame(), 60, 3);  // starts the clock
    // The video keeps its subtree dirty, so it is drawn again every frame even when nothing else
    // changes.
    EXPECT_TRUE(manager->getRoot()->isSubtreeDirty(false));
    clock.now += 100;
    EXPECT_NEAR(frame(), 120, 3);
    clock.now += 100;
    EXPECT_NEAR(frame(), 180, 3);
    EXPECT_TRUE(layer->isVideoPlaying());  // looping
}

// A failing run must leave the node of the earlier video in place, which the pointer comparison at
// the end checks.
TEST_F(VideoTagTest, MissingAndForeignFilesAreScriptErrorsAndKeepTheOldNode) {
    put("old.mja", mja);
    put("text.ogv", Bytes(200, 'x'));
    ASSERT_FALSE(tag->run({{"id", "v"}, {"file", "old"}}));
    const auto old = node("v");
    EXPECT_TRUE(tag->run({{"id", "v"}, {"file", "missing"}}));
    EXPECT_TRUE(tag->run({{"id", "v"}, {"file", "text"}}));
    // The missing file is reported first and the foreign bytes second, in the order of the two
    // runs.
    EXPECT_EQ(errors, (std::vector<std::string>{"指定されたファイルは見つかりません。", "指定されたファイルは非対応形式です。"}));
    EXPECT_EQ(node("v"), old);
}

TEST_F(VideoTagTest, AFinishedLayerVideoCallsItsHandlerOnceAndStopsPlaying) {
    put("clip.mja", mja);
    ASSERT_FALSE(tag->run({{"id", "v"}, {"file", "clip"}}));
    auto layer = node("v");
    int calls = 0;
    layer->getVideo()->setFinishCallback([&] { ++calls; });
    manager->flip();
    // Ten renders 50 ms apart cover 450 ms, well past the 300 ms of three frames, yet the handler
    // counts only one call.
    for (int i = 0; i < 10; ++i) {
        manager->processEvents();
        manager->renderFrame();
        clock.now += 50;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(layer->isVideoPlaying());
}

// No full-window player is set here, so the tag returns at once and leaves only a note naming the
// file, with no error.
TEST_F(VideoTagTest, WithoutAnIdTheVideoEndsAtOnceWithALogLine) {
    EXPECT_FALSE(tag->run({{"file", "opening.mpg"}}));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("opening.mpg"), std::string::npos);
}

TEST_F(VideoTagTest, WithoutAnIdTheGameFileIsPlayedFullWindowWhileTheRunnerWaits) {
    auto player = std::make_shared<CVideo>(clock.reader());
    player->setSound(std::make_shared<CSoundPlayerFactory>(std::make_shared<CSoundDevice>(std::make_unique<CNullAudioDevice>())));
    int waits = 0;
    std::vector<std::string> finishedIds;
    tag->setFinishHandler([&](const std::string& id) { finishedIds.push_back(id); });
    // The volume callback gives 700 and the wait callback counts how often the runner was told to
    // wait.
    tag->setFullWindow({player, [] { return 700; }, [&] { ++waits; }});
    MovieRecipe recipe;
    recipe.lumas = {60, 60, 60};
    std::string why;
    std::filesystem::create_directories(dir.path() / "movie");
    ASSERT_FALSE(writeMovie((dir.path() / "movie" / "op.mpg").string(), recipe, why)) << why;

    // Named the Windows way: backslashes, another case.
    EXPECT_FALSE(tag->run({{"file", dir.str() + "\\MOVIE\\Op.MPG"}, {"skip", "2"}}));
    EXPECT_EQ(waits, 1);
    ASSERT_TRUE(player->isPlaying());
    // The skip argument "2" is passed to the player unchanged.
    EXPECT_EQ(player->skipSetting(), 2);
    ASSERT_TRUE(player->soundPlayer());
    EXPECT_EQ(player->soundPlayer()->getVolume(), 700);
    player->stop();
    // Stopping the player runs the tag's finish handler with an empty id.
    EXPECT_EQ(finishedIds, std::vector<std::string>{""});  // setonvideofinish without an id

    // A file that cannot play: a log line naming it, and no wait.
    EXPECT_FALSE(tag->run({{"file", dir.str() + "/missing.mpg"}}));
    // The count stays at 1: a file that does not open neither waits nor plays.
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(player->isPlaying());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("missing.mpg"), std::string::npos);
    EXPECT_TRUE(errors.empty());

    // A debug fast-forward passes over the tag.
    debugSkipping = true;
    // With the debug fast-forward on, the playable opening is passed over without a wait or
    // playback.
    EXPECT_FALSE(tag->run({{"file", dir.str() + "/movie/op.mpg"}}));
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(player->isPlaying());
}

}  // namespace
}  // namespace selvane
