// A tiny game with sound run headless on the virtual clock: the effect's
// wait ends when the sound has ended (the null device moves with the frame
// clock), the music's intro and loop parts come from a pack archive,
// get_sound_info reads the states back, and a missing file is reported
// without stopping the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "files/CPackFile.h"
#include "files/NativePath.h"
#include "files/PackWriter.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// 16-bit mono PCM of `frames` frames at 8 kHz.
std::string wave(int frames) {
    std::string out = "RIFF";
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    };
    put(static_cast<std::uint32_t>(36 + 2 * frames), 4);
    out += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    out += "data";
    put(static_cast<std::uint32_t>(2 * frames), 4);
    for (int i = 0; i < frames; ++i) put(static_cast<std::uint32_t>(i * 37 % 2000), 2);
    return out;
}

TEST(SoundGame, EffectWaitEndsWithTheSoundAndMusicLoopsFromAnArchive) {
    test::TempDir folder;
    const std::string savedBase = defaultBaseDirectory();
    folder.write("se/click.wav", wave(800));       // 100 ms
    // The music comes from an archive beside the scenario: an intro part
    // and its loop part.
    {
        const std::string archive = (folder.path() / "bgm.pfs").string();
        FILE* out = std::fopen(archive.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::string error;
        ASSERT_FALSE(writePackArchive(out, 0, {{"theme_a.wav", wave(4000), ""}, {"theme_b.wav", wave(16000), ""}}, 0, error))
            << error;
        std::fclose(out);
    }
    folder.write("main.svt",
                 "*start\n"
                 "[seplay file=se/click id=a]\n"
                 "[var name=before system=get_sound_info id=a]\n"
                 "[wait se=a]\n"
                 "[var name=after system=get_sound_info id=a]\n"
                 "[splay file=bgm/theme_a gain=600]\n"
                 "[seplay file=se/missing id=b]\n"
                 "[wait time=100]\n"
                 "[var name=music system=get_sound_info]\n"
                 // An effect's end runs its finish handler from the stop.
                 "[setonsoundfinish id=c label=rang call=1]\n"
                 "[seplay file=se/click id=c]\n"
                 "*idle\n"
                 "[stop]\n"
                 "[jump label=idle]\n"
                 "*rang\n"
                 "[var name=rang data=$rang+1]\n"
                 "[return]\n");
    auto& store = CDynamicVariables::instance();
    store.clear();
    store.setString("ini.Boot", (folder.path() / "main.svt").string());
    setDefaultBaseDirectory(folder.str());
    RuntimeOptions options;
    options.headless = true;
    options.fixedStep = true;
    options.frames = 600;
    options.dumpVarsPath = (folder.path() / "vars.json").string();
    options.logPath = (folder.path() / "trace.txt").string();
    options.logLevel = 1;
    EXPECT_EQ(runMainWindow(options), 0);
    store.clear();
    setDefaultBaseDirectory(savedBase);
    CPackFile::clearCaches();

    // Only the missing effect is reported.
    const std::string trace = folder.read("trace.txt");
    EXPECT_NE(trace.find("[seplay file=\"se/missing\" id=\"b\"] 指定されたファイルは見つからないか、非対応形式です。"),
              std::string::npos) << trace;
    EXPECT_EQ(trace.find("[splay"), std::string::npos) << trace;

    const std::string vars = folder.read("vars.json");
    for (const char* expected : {"\"before.playing\": \"1\"", "\"before.gain\": \"1000\"", "\"after.playing\": \"0\"",
                                 "\"music.playing\": \"2\"", "\"music.gain\": \"600\"", "\"music.size\": \"0\"",
                                 "\"rang\": \"1\""})
        EXPECT_NE(vars.find(expected), std::string::npos) << expected << "\n" << vars;
}

}  // namespace
}  // namespace selvane
