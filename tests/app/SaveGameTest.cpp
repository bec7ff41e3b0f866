// A whole game run in-process twice: the first run builds layers, lets a
// tween finish, saves and stops at a click wait; the second boots a scenario
// that only loads that save. Both screens must be the same, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/InProcessRun.h"
#include "app/Process.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

bool loadPng(const std::string& path, CSurface& surface) {
    const std::string bytes = test::readFile(path);
    return bytes.empty() ||
           CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Runs the game in `folder` headless for `frames` frames (with the scripted
// `input`) and writes the last frame to `screenshot`.
void runGame(const test::TempDir& dir, const std::string& screenshot, int frames, const std::string& input = "") {
    const std::string savedBase = defaultBaseDirectory();
    RuntimeOptions options;
    options.gamePath = dir.str() + "/game";
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = frames;
    options.screenshotPath = screenshot;
    if (!input.empty()) {
        std::ofstream(dir.str() + "/input.txt") << input;
        options.inputFile = dir.str() + "/input.txt";
    }
    {
        SingleInstanceLock lock;
        ASSERT_TRUE(startUp(options, "/nonexistent/selvane", lock).proceed);
        EXPECT_EQ(runMainWindow(options), 0);
    }
    CDynamicVariables::release();
    setTextEncoding(TextEncoding::Utf8);
    setDefaultBaseDirectory(savedBase);
    setMainPackPath("");
    CPackFile::clearCaches();
}

TEST(SaveGame, LayersAndFinishedTweensLoadIntoTheSameScreen) {
    test::TempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\n");
    dir.write("game/main.svt",
              "[lyc id=bg width=160 height=120 color=0x336699]\n"
              "[lyc id=sprites.box width=20 height=10 color=0xff8800]\n"
              "[lyprop id=sprites.box left=10 top=30 alpha=200]\n"
              "[lyc id=sprites.dot width=6 height=6 color=0x00ff00]\n"
              "[lytween id=sprites.dot param=left from=0 to=120 time=200]\n"
              "[lytween id=sprites.box param=rotate from=0 to=30 time=200]\n"
              "[flip]\n[wait time=400]\n[save file=slot.dat]\n@\n");
    runGame(dir, dir.str() + "/saved.png", 60);
    ASSERT_TRUE(dir.exists("save/slot.dat"));

    dir.write("game/main.svt", "[lyc id=other width=160 height=120 color=0xffffff][flip]\n"
                               "[load file=slot.dat]\n[var name=never data=1]\n");
    runGame(dir, dir.str() + "/loaded.png", 10);

    CSurface saved, loaded;
    ASSERT_FALSE(loadPng(dir.str() + "/saved.png", saved));
    ASSERT_FALSE(loadPng(dir.str() + "/loaded.png", loaded));
    ASSERT_EQ(saved.getWidth(), loaded.getWidth());
    ASSERT_EQ(saved.getHeight(), loaded.getHeight());
    int differing = 0, coloured = 0;
    for (int y = 0; y < saved.getHeight(); ++y) {
        for (int x = 0; x < saved.getWidth(); ++x) {
            if (saved.getPixel(x, y) != loaded.getPixel(x, y)) ++differing;
            if (saved.getPixel(x, y) != saved.getPixel(0, 0)) ++coloured;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, 100);  // the sprites are there
}

// Pixels where any channel differs by more than a few levels: the edges of
// the click-wait mark may blend a level or two apart in a game that drew it
// at other places before; a missing or misplaced piece differs by far more.
int differingPixels(const std::string& a, const std::string& b);

// A load tag with a transition type shows the restored screen through that
// transition: half-way it is neither the screen before nor the saved one.
TEST(SaveGame, LoadWithATransitionTypeCrossFadesIntoTheSavedScreen) {
    test::TempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\n");
    dir.write("game/main.svt", "[lyc id=bg width=160 height=120 color=0x336699]\n[flip]\n[save file=slot.dat]\n@\n");
    runGame(dir, dir.str() + "/saved.png", 10);
    dir.write("game/main.svt", "[lyc id=other width=160 height=120 color=0xffffff][flip]\n"
                               "[load file=slot.dat type=1 time=1000]\n");
    runGame(dir, dir.str() + "/before.png", 1);
    runGame(dir, dir.str() + "/halfway.png", 32);
    runGame(dir, dir.str() + "/after.png", 90);
    EXPECT_GT(differingPixels(dir.str() + "/halfway.png", dir.str() + "/before.png"), 1000);
    EXPECT_GT(differingPixels(dir.str() + "/halfway.png", dir.str() + "/saved.png"), 1000);
    EXPECT_EQ(differingPixels(dir.str() + "/after.png", dir.str() + "/saved.png"), 0);
}

// A layer the player dragged has no tag for where it stands: the save keeps
// its position, and the loaded screen shows it there.
TEST(SaveGame, DraggedLayerLoadsWhereThePlayerLeftIt) {
    test::TempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\n");
    dir.write("game/main.svt", "[lyc id=bg width=160 height=120 color=0x336699]\n"
                               "[lyc id=knob width=20 height=20 color=0xff8800]\n"
                               "[lyprop id=knob left=10 top=10 draggable=1]\n"
                               "[flip]\n[wait time=600]\n[save file=slot.dat]\n@\n");
    runGame(dir, dir.str() + "/saved.png", 50, "5 move 20 20\n6 down 01\n8 move 60 50\n10 move 100 80\n12 up 01\n");
    ASSERT_TRUE(dir.exists("save/slot.dat"));
    dir.write("game/main.svt", "[load file=slot.dat]\n");
    runGame(dir, dir.str() + "/loaded.png", 10);
    CSurface saved;
    ASSERT_FALSE(loadPng(dir.str() + "/saved.png", saved));
    EXPECT_NE(saved.getPixel(95, 75), saved.getPixel(0, 0)) << "the knob was dragged";
    EXPECT_EQ(differingPixels(dir.str() + "/saved.png", dir.str() + "/loaded.png"), 0);
}

int differingPixels(const std::string& a, const std::string& b) {
    constexpr int kTolerance = 8;
    const auto channelsApart = [](std::uint32_t p, std::uint32_t q) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
            if (d > kTolerance || d < -kTolerance) return true;
        }
        return false;
    };
    CSurface first, second;
    if (loadPng(a, first) || loadPng(b, second) || first.getWidth() != second.getWidth() ||
        first.getHeight() != second.getHeight())
        return -1;
    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            if (channelsApart(first.getPixel(x, y), second.getPixel(x, y))) ++differing;
    return differing;
}

// The demo game copied so that a test can save it at chosen places of the
// story and boot a second engine from a save. The copy's story starts a
// looping bell with the night music and a voice on its first page; the S
// key calls a handler that writes the sound state into "probe".
class DemoCopy {
public:
    DemoCopy() {
        std::filesystem::copy(std::string(SELVANE_SOURCE_DIR) + "/examples/demo", game(),
                              std::filesystem::copy_options::recursive);
        edit("story.svt", "[hide window=name,msg]\n", "[hide window=name,msg]\n[seplay file=sound/chime id=bell loop=1 gain=300]\n");
        edit("story.svt", "灯台の明かりが", "[voice file=sound/chime id=v]灯台の明かりが");
        edit("main.svt", "*start\n", "*start\n[setonpush key=83 file=probe.svt label=probe call=1]\n");
        m_dir.write("game/probe.svt", "*probe\n[var name=probe system=get_sound_info]\n[return]\n");
        m_ini = test::readFile(game() + "/system.ini");
    }
    std::string game() const { return m_dir.str() + "/game"; }
    std::string path(const std::string& name) const { return m_dir.str() + "/" + name; }
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        std::string text = test::readFile(game() + "/" + file);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        m_dir.write("game/" + file, text);
    }
    // Runs the game headless for `frames` frames with the scripted `input`,
    // from its own start or (`save` not empty) from a scenario that only
    // loads that save. The variables at the end; the last frame goes to
    // `screenshot`.
    std::map<std::string, std::string> run(const std::string& input, int frames, const std::string& screenshot,
                                           const std::string& save = "") {
        m_dir.write("game/boot.svt", "[load file=" + save + "]\n");
        m_dir.write("game/system.ini", save.empty() ? m_ini : m_ini + "BOOT=boot.svt\n");
        m_dir.write("input.txt", input);
        RuntimeOptions options;
        options.gamePath = game();
        options.saveDirectory = path("save");
        options.headless = true;
        options.fixedStep = true;
        options.frames = frames;
        options.inputFile = path("input.txt");
        options.dumpVarsPath = path("vars.json");
        options.screenshotPath = path(screenshot);
        EXPECT_EQ(test::runInProcess(options), 0);
        std::map<std::string, std::string> vars;
        const auto json = nlohmann::json::parse(test::readFile(options.dumpVarsPath), nullptr, false);
        if (json.is_object())
            for (const auto& [name, value] : json.items()) vars[name] = value.is_string() ? value.get<std::string>() : value.dump();
        return vars;
    }

private:
    test::TempDir m_dir;
    std::string m_ini;
};

std::string var(const std::map<std::string, std::string>& vars, const std::string& name) {
    const auto it = vars.find(name);
    return it == vars.end() ? "(none)" : it->second;
}

// The variables a player's game holds: everything but the engine's status,
// the temporary "t." ones, which no save keeps, and the sound probe.
std::map<std::string, std::string> gameVariables(std::map<std::string, std::string> vars) {
    std::erase_if(vars, [](const auto& entry) {
        return entry.first.starts_with("s.") || entry.first.starts_with("t.") || entry.first.starts_with("probe");
    });
    return vars;
}

// Saved in the middle of the first page (just before its click wait), with
// the music, a looping effect and a voice that has played: a fresh engine
// loads the same picture and variables, the music and the bell play on, the
// voice does not start again, and the S handler still answers. A scenario
// edited above the save's position since then loads at the moved position.
TEST(SaveGame, DemoStorySavedMidPageLoadsIntoTheSamePictureAndSound) {
    DemoCopy demo;
    demo.edit("story.svt", "撫[/ruby]でている。@", "撫[/ruby]でている。[save file=mid.dat]@");
    // Frame 900: the picture show is over and the page waits for a click.
    const auto played = demo.run("900 press S\n", 1100, "played.png");
    ASSERT_TRUE(std::filesystem::exists(demo.path("save/mid.dat")));
    ASSERT_EQ(played.count("probe.playing"), 1u) << "the S handler ran";

    // S right after the load: a voice started again would still be playing.
    const auto loaded = demo.run("5 press S\n", 205, "loaded.png", "mid.dat");
    EXPECT_EQ(differingPixels(demo.path("played.png"), demo.path("loaded.png")), 0);
    EXPECT_EQ(gameVariables(loaded), gameVariables(played));
    EXPECT_EQ(var(loaded, "probe.playing"), "2") << "the music loops on";
    EXPECT_EQ(var(loaded, "probe.size"), "1") << "the bell alone: the voice did not start again";
    EXPECT_EQ(var(loaded, "probe.0.id"), "bell");
    EXPECT_EQ(var(loaded, "probe.0.playing"), "2");

    // Lines added above the saved position move every block below them.
    demo.edit("story.svt", "*story\n", "*story\n; A note added after the save.\n[var name=edited data=1]\n\n");
    const auto repaired = demo.run("5 press S\n", 205, "repaired.png", "mid.dat");
    EXPECT_EQ(repaired.count("edited"), 0u) << "resumed below the new lines";
    EXPECT_EQ(differingPixels(demo.path("played.png"), demo.path("repaired.png")), 0);
}

// Clicks on the picture away from the links and the buttons, every 20 frames.
std::string clicksBetween(int first, int last) {
    std::string input;
    for (int frame = first; frame <= last; frame += 20) input += std::to_string(frame) + " click 640 300\n";
    return input;
}

// Saved at the choice, on the third page: the window's geometry and font
// come from `font` tags of the first page, so the page is built over its
// saved page-start fonts. The loaded choice looks the same and its links
// still lead on to the end of the story.
TEST(SaveGame, DemoStorySavedAtTheChoiceLoadsItsLinksAndWindow) {
    DemoCopy demo;
    demo.edit("story.svt", "[stop]", "[save file=choice.dat][stop]");
    const auto played = demo.run(clicksBetween(900, 1240), 1300, "played.png");
    ASSERT_TRUE(std::filesystem::exists(demo.path("save/choice.dat")));
    demo.run("", 40, "loaded.png", "choice.dat");
    EXPECT_EQ(differingPixels(demo.path("played.png"), demo.path("loaded.png")), 0);

    // The second link, then clicks through the rest of the story; Return ends
    // the hero's name entry on the way.
    const auto chosen = demo.run("30 click 150 632\n" + clicksBetween(60, 400) + "200 press RETURN\n250 press RETURN\n",
                                 500, "chosen.png", "choice.dat");
    EXPECT_EQ(var(chosen, "demo.choice"), "hill");
    EXPECT_EQ(var(chosen, "demo.story"), "done");
    EXPECT_EQ(var(chosen, "demo.square"), var(played, "demo.square"));
}

}  // namespace
}  // namespace selvane
