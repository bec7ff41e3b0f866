#include <gtest/gtest.h>

#include "MixingAudioDevice.h"
#include "MovieWriter.h"
#include "VideoTestSupport.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CGpuRenderer.h"
#include "platform/IGlContext.h"
#include "display/CSelvaneLayer.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundPlayer.h"
#include "video/CVideo.h"

namespace selvane {
namespace {

using namespace test;

// The greys of luma 40 and 200 once video levels (16 … 235) are spread to
// full range.
constexpr int kDark = 28, kLight = 214;

// Ten frames at 25 per second: five dark, then five light, with a tone.
MovieRecipe darkThenLight(const char* container, const char* videoCodec, const char* audioCodec) {
    MovieRecipe recipe;
    recipe.container = container, recipe.videoCodec = videoCodec, recipe.audioCodec = audioCodec;
    recipe.lumas = {40, 40, 40, 40, 40, 200, 200, 200, 200, 200};
    return recipe;
}

class CVideoTest : public ::testing::Test {
protected:
    CVideoTest() {
        auto owned = std::make_unique<MixingAudioDevice>();
        mixer = owned.get();
        device = std::make_shared<CSoundDevice>(std::move(owned));
        video.setSound(std::make_shared<CSoundPlayerFactory>(device));
    }

    std::string put(const std::string& name, const Bytes& bytes) {
        return dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).string();
    }
    std::string movie(const std::string& name, const MovieRecipe& recipe) {
        const std::string path = (dir.path() / name).string();
        std::string why;
        EXPECT_FALSE(writeMovie(path, recipe, why)) << name << ": " << why;
        return path;
    }

    // What a fixed-step run of 20 ms frames sees and hears of a video.
    struct Run {
        int firstGrey = -1, lateGrey = -1;  // at the first frame and at 300 ms
        std::uint32_t endMs = 0;
        int peak = 0;
        bool voiceWhilePlaying = false;
    };
    Run playThrough(const std::string& path, int volume) {
        Run run;
        mixer->peak = 0;
        if (video.play(path, volume, 1, error)) return run;
        const std::uint32_t start = clock.now;
        while (video.isPlaying() && clock.now - start < 3000) {
            device->pump(clock.now);
            video.update();
            if (!video.isPlaying()) break;
            if (mixer->voiceCount() > 0) run.voiceWhilePlaying = true;
            const int shown = grey(video.frame()->getPixel(8, 8));
            if (run.firstGrey < 0) run.firstGrey = shown;
            if (clock.now - start == 300) run.lateGrey = shown;
            clock.now += 20;
        }
        run.endMs = clock.now - start;
        run.peak = mixer->peak;
        return run;
    }

    TempDir dir;
    ManualClock clock;
    MixingAudioDevice* mixer = nullptr;
    std::shared_ptr<CSoundDevice> device;
    CVideo video{clock.reader()};
    std::string error;
};

TEST_F(CVideoTest, FramesAdvanceWithTheEngineClockAndTheLastOneHasItsTime) {
    TheoraRecipe recipe;
    recipe.width = 64, recipe.height = 48;
    recipe.lumas = {20, 60, 100, 140, 180, 220};
    ASSERT_FALSE(video.play(put("op.ogv", writeTheora(recipe)), 500, 2, error)) << error;
    EXPECT_TRUE(video.isPlaying());
    EXPECT_EQ(video.skipSetting(), 2);
    ASSERT_TRUE(video.frame());
    EXPECT_EQ(video.frame()->getWidth(), 64);
    video.update();
    EXPECT_EQ(video.shownFrames(), 1);
    const int first = grey(video.frame()->getPixel(8, 8));
    clock.now += 39;
    video.update();
    EXPECT_EQ(video.shownFrames(), 1);
    clock.now += 81;  // 120 ms: frame 3 is due, 1 and 2 pass unseen
    video.update();
    EXPECT_EQ(video.shownFrames(), 4);
    EXPECT_GT(grey(video.frame()->getPixel(8, 8)), first + 60);
    clock.now += 80;  // 200 ms: the last frame shows for its 40 ms
    video.update();
    EXPECT_EQ(video.shownFrames(), 6);
    EXPECT_TRUE(video.isPlaying());
    clock.now += 39;
    video.update();
    EXPECT_TRUE(video.isPlaying());
    clock.now += 1;
    video.update();
    EXPECT_FALSE(video.isPlaying());
}

// The containers and codecs Windows games ship their openings in, each with
// its usual sound codec.
TEST_F(CVideoTest, EachShippedFormatPlaysItsPictureAndItsSoundReachesTheMixer) {
    struct Case { const char* file; MovieRecipe recipe; };
    const Case cases[] = {
        {"op.mpg", darkThenLight("mpeg", "mpeg1video", "mp2")},
        {"op.wmv", darkThenLight("asf", "wmv2", "wmav2")},
        {"op.avi", darkThenLight("avi", "msmpeg4", "mp2")},
        {"op.mp4", darkThenLight("mp4", "mpeg4", "aac")},
        {"h264.mp4", darkThenLight("mp4", "libx264", "aac")},
        {"op.ogv", darkThenLight("ogg", "libtheora", "libvorbis")},
    };
    for (const Case& c : cases) {
        const Run run = playThrough(movie(c.file, c.recipe), 1000);
        EXPECT_TRUE(error.empty()) << c.file << ": " << error;
        EXPECT_NEAR(run.firstGrey, kDark, 6) << c.file;
        EXPECT_NEAR(run.lateGrey, kLight, 6) << c.file;
        EXPECT_GE(run.endMs, 400u) << c.file;
        EXPECT_LE(run.endMs, 520u) << c.file;  // the container may count the last sound frame
        EXPECT_TRUE(run.voiceWhilePlaying) << c.file;
        EXPECT_GT(run.peak, 10000) << c.file;  // the tone is at half of full scale
        EXPECT_EQ(mixer->voiceCount(), 0u) << c.file << ": the sound ends with the picture";
    }
}

TEST_F(CVideoTest, TheVolumeScalesTheSoundAndZeroOrLessIsSilent) {
    const std::string path = movie("op.mpg", darkThenLight("mpeg", "mpeg1video", "mp2"));
    const int full = playThrough(path, 1000).peak;
    const int louder = playThrough(path, 3000).peak;
    const int half = playThrough(path, 500).peak;
    EXPECT_NEAR(louder, full, full / 50);
    EXPECT_NEAR(half, full / 2, full / 20);
    for (int volume : {0, -5}) {
        const Run run = playThrough(path, volume);
        EXPECT_FALSE(run.voiceWhilePlaying) << volume;
        EXPECT_EQ(run.peak, 0) << volume;
        EXPECT_NEAR(run.lateGrey, kLight, 6) << volume;  // the picture plays all the same
    }
    // A movie without sound plays silent.
    MovieRecipe mute = darkThenLight("mpeg", "mpeg1video", "");
    const Run run = playThrough(movie("mute.mpg", mute), 1000);
    EXPECT_NEAR(run.lateGrey, kLight, 6);
    EXPECT_FALSE(run.voiceWhilePlaying);
}

TEST_F(CVideoTest, TheEndAndASkipReportOnceButAReplacedVideoDoesNot) {
    int finished = 0;
    video.setFinishCallback([&] { ++finished; });
    const std::string path = movie("op.mpg", darkThenLight("mpeg", "mpeg1video", "mp2"));
    playThrough(path, 1000);
    EXPECT_EQ(finished, 1);
    ASSERT_FALSE(video.play(path, 1000, 1, error));
    ASSERT_FALSE(video.play(path, 1000, 1, error));  // replaces the first
    video.update();
    EXPECT_EQ(mixer->voiceCount(), 1u);
    EXPECT_EQ(finished, 1);
    video.stop();  // the runner's skip
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(mixer->voiceCount(), 0u);
    video.stop();
    EXPECT_EQ(finished, 2);
}

TEST_F(CVideoTest, UnplayableFilesEndAtOnceWithAReason) {
    // A playlist naming a playable movie: the libraries would open the other
    // file (or a URL) on the playlist's say-so, so such formats are refused.
    const std::string real = movie("real.mpg", darkThenLight("mpeg", "mpeg1video", "mp2"));
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + real + "\n#EXT-X-ENDLIST\n";
    struct Case { const char* name; Bytes bytes; };
    const Case cases[] = {{"text.mpg", Bytes(300, 'x')},
                          {"empty.wmv", {}},
                          {"list.m3u8", Bytes(playlist.begin(), playlist.end())},
                          {"concat.mpg", Bytes{}}};
    const std::string concat = "ffconcat version 1.0\nfile '" + real + "'\n";
    for (const Case& c : cases) {
        error.clear();
        const Bytes& bytes = std::string(c.name) == "concat.mpg" ? Bytes(concat.begin(), concat.end()) : c.bytes;
        EXPECT_TRUE(video.play(put(c.name, bytes), 1000, 1, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(video.isPlaying()) << c.name;
        EXPECT_EQ(mixer->voiceCount(), 0u) << c.name;
    }
    EXPECT_TRUE(video.play((dir.path() / "missing.mp4").string(), 1000, 1, error));
    // A name that reads like another protocol is only ever a file name.
    EXPECT_TRUE(video.play("concat:" + real + "|" + real, 1000, 1, error));
}

// The picture takes the whole window: nothing of the game is composed while
// it shows, its aspect is kept with black borders, each new picture reaches
// the screen (on the GPU: the texture is uploaded again), and the game comes
// back once it ends.
void showsFittedOverTheGame(IGraphicsRenderer& renderer, bool software, CDisplayManager& display, ManualClock& clock,
                            const std::string& path) {
    const auto shared = display.getRenderer();
    auto video = std::make_shared<CVideo>(clock.reader());
    CVideo& player = *video;
    display.setFullWindowPicture(video);
    player.setSurfaceFactory([shared] { return shared->createSurface(); });
    auto surface = renderer.createSurface();
    surface->create(64, 48, SurfaceFormatOpaque, 0);
    surface->fill(0xFFFFFFFFu);
    auto image = renderer.createLayer();
    image->setSurface(surface);
    display.getRoot()->setNode("bg", std::make_shared<CSelvaneLayer>(shared, display.getSurfaceManager(), NodeImage, image));
    display.flip();

    std::string error;
    ASSERT_FALSE(player.play(path, 1000, 1, error)) << error;
    CSurface shot;
    const auto at = [&](int x, int y) { return shot.getPixel(x, y) & 0xFFFFFFu; };
    display.renderFrame();
    renderer.captureScreen(shot);
    EXPECT_EQ(at(32, 0), 0u) << software;
    EXPECT_EQ(at(32, 5), 0u) << software;
    EXPECT_NEAR(grey(at(32, 6)), kDark, 6) << software;
    EXPECT_NEAR(grey(at(32, 41)), kDark, 6) << software;
    EXPECT_EQ(at(32, 42), 0u) << software;
    EXPECT_EQ(at(32, 47), 0u) << software;
    clock.now += 300;
    display.renderFrame();
    renderer.captureScreen(shot);
    EXPECT_NEAR(grey(at(32, 24)), kLight, 6) << software;
    clock.now += 1000;
    display.renderFrame();  // the video has ended: the game shows again
    renderer.captureScreen(shot);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(at(32, 0), 0xFFFFFFu) << software;
}

TEST_F(CVideoTest, ThePictureReplacesTheGameFittedWithBlackBorders) {
    MovieRecipe wide = darkThenLight("mpeg", "mpeg1video", "");
    wide.width = 64, wide.height = 36;  // 16:9 in a 4:3 window
    const std::string path = movie("wide.mpg", wide);
    DisplaySettings settings;
    settings.width = 64, settings.height = 48;

    auto gdi = std::make_shared<CGdiRenderer>();
    gdi->initializeWithSize(64, 48);
    CDisplayManager software(gdi, true, nullptr, settings);
    showsFittedOverTheGame(*gdi, true, software, clock, path);

    std::string why;
    auto context = createSurfacelessGlContext(why);
    if (!context) GTEST_SKIP() << "no OpenGL for the GPU renderer: " << why;
    auto gpu = std::make_shared<CGpuRenderer>(std::move(context), nullptr);
    ASSERT_FALSE(gpu->initializeWithSize(64, 48));
    CDisplayManager hardware(gpu, false, nullptr, settings);
    showsFittedOverTheGame(*gpu, false, hardware, clock, path);
}

}  // namespace
}  // namespace selvane
