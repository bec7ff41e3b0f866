// The sound sources: WAVE parsing with its intro-and-loop pairs, Ogg Vorbis
// through our file objects (loose and from pack archives), the loader chain's
// name order, and the silence source.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "files/CPackFile.h"
#include "files/CSelvanePackFile.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "sound/CSoundLoaders.h"
#include "sound/CSoundPlayer.h"
#include "sound/SoundContinuation.h"
#include "sound/SoundFixtures.h"
#include "files/PackFixtures.h"
#include "files/ProcessStateGuard.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

using test::WavLayout;

// Opens name relative to dir with a fresh CFile and returns nullptr when open fails, so a missing
// file reaches the decoder's open as a null file.
std::shared_ptr<CFile> openFile(const test::TempDir& dir, const std::string& name) {
    auto file = std::make_shared<CFile>();
    file->setBaseDirectory(dir.str());
    // CFile::open returns true on failure, the same convention as every open, load and addLoader
    // in these tests, where false means success.
    if (file->open(name)) return nullptr;
    return file;
}

// Reads the whole sound in chunk-byte pieces and keeps only the n bytes each read reports. A small
// or odd chunk makes reads end in the middle of a sample or at the seam between intro and loop.
std::string readAll(ISound& sound, int chunk = 1000) {
    std::string out;
    std::string buffer(static_cast<std::size_t>(chunk), '\0');
    // The loop stops on the first read that returns 0 (end) or a negative value (error), so a
    // failing decoder gives back what was read up to that point.
    for (int n; (n = sound.read(buffer.data(), chunk)) > 0;) out.append(buffer, 0, static_cast<std::size_t>(n));
    return out;
}

// Each case starts from a default 8-byte PCM layout, and a lambda changes one field. Refused cases
// expect open to return true. Accepted ones must keep the layout's default rate of 22050 Hz and
// its bits and channels, and give back exactly the PCM bytes, first in 5-byte reads and then in
// one read after rewind.
TEST(Wave, AcceptsAndRefusesTheLayoutsGamesShip) {
    const std::string pcm = test::ramp16(8);
    struct Case {
        const char* what;
        WavLayout layout;
        bool refused;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* what, bool refused, auto change) {
        WavLayout layout;
        layout.pcm = pcm;
        change(layout);
        cases.push_back({what, layout, refused});
    };
    add("16-bit mono", false, [](WavLayout&) {});
    add("16-bit stereo", false, [](WavLayout& s) { s.channels = 2; });
    add("8-bit mono", false, [](WavLayout& s) { s.bits = 8; });
    add("8-bit stereo", false, [](WavLayout& s) { s.bits = 8; s.channels = 2; });
    // The LIST chunk sits between fmt and data and must be stepped over by its size.
    add("LIST between fmt and data", false, [](WavLayout& s) { s.betweenFmtAndData = test::chunk("LIST", "INFOxxxx"); });
    add("18-byte fmt", false, [](WavLayout& s) { s.fmtExtra = 2; });
    // "abc" gives an odd chunk size with no pad byte after it, yet data must still be found.
    add("odd chunk before data, no pad byte", false, [](WavLayout& s) { s.betweenFmtAndData = test::chunk("junk", "abc"); });
    // The cases from here on must fail: a wrong chunk order, a missing chunk, a non-PCM format
    // tag, or fields that disagree.
    add("data before fmt", true, [](WavLayout& s) { s.dataFirst = true; });
    add("no data chunk", true, [](WavLayout& s) { s.noData = true; });
    add("float format", true, [](WavLayout& s) { s.formatTag = 3; s.bits = 32; });
    add("three channels", true, [](WavLayout& s) { s.channels = 3; });
    // The byte rate and block align must agree with rate, channels and bits; 1234 and 7 contradict
    // a 16-bit mono layout.
    add("inconsistent byte rate", true, [](WavLayout& s) { s.byteRate = 1234; });
    add("inconsistent block align", true, [](WavLayout& s) { s.blockAlign = 7; });
    add("rate 0", true, [](WavLayout& s) { s.rate = 0; });
    add("24-bit", true, [](WavLayout& s) { s.bits = 24; });
    // In integer arithmetic, 4-bit mono gives a block align of 1 × 4 / 8 = 0.
    add("4-bit (block align 0)", true, [](WavLayout& s) { s.bits = 4; });

    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file name is rewritten for each case and opened by a new CWave, so no case sees
        // another's state.
        dir.write("s.wav", test::wavBytes(c.layout));
        CWave wave;
        EXPECT_EQ(wave.open(openFile(dir, "s.wav")), c.refused);
        if (c.refused) continue;
        EXPECT_EQ(wave.getSampleRate(), 22050u);
        EXPECT_EQ(wave.getBitsPerSample(), c.layout.bits);
        EXPECT_EQ(wave.getChannels(), c.layout.channels);
        EXPECT_EQ(readAll(wave, 5), pcm);
        wave.rewind();
        EXPECT_EQ(readAll(wave), pcm);
    }
}

// Every declared size exceeds the 23 PCM bytes written, up to 0xFFFFFFFF at the top of the 32-bit
// range. Each must shrink to 20 bytes, the five whole 4-byte stereo frames present, and the 3-byte
// torn frame is dropped.
TEST(Wave, DataSizeBeyondTheFileIsClampedToWholeBlocksPresent) {
    test::TempDir dir;
    WavLayout layout;
    layout.channels = 2;
    layout.pcm = test::ramp16(10) + "\x01\x02\x03";  // five frames and a torn one
    for (std::uint32_t declared : {1000u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        layout.dataSize = declared;
        dir.write("cut.wav", test::wavBytes(layout));
        CWave wave;
        ASSERT_FALSE(wave.open(openFile(dir, "cut.wav")));
        EXPECT_EQ(wave.getDataSize(), 20u);
        EXPECT_EQ(readAll(wave), test::ramp16(10));
    }
}

// The loop part is the file with "_b" in place of "_a". getDataSize counts only the intro (6
// samples, 12 bytes) and getLoopDataSize only the loop (4 samples, 8 bytes).
TEST(Wave, IntroRunsIntoItsLoopPartAndRewindRestartsOnlyTheLoop) {
    test::TempDir dir;
    WavLayout intro, loop;
    intro.pcm = test::ramp16(6, 100);
    loop.pcm = test::ramp16(4, 200);
    dir.write("bgm/theme_a.wav", test::wavBytes(intro));
    dir.write("bgm/theme_b.wav", test::wavBytes(loop));
    CWave wave;
    ASSERT_FALSE(wave.open(openFile(dir, "bgm/theme_a.wav")));
    EXPECT_EQ(wave.getDataSize(), 12u);
    EXPECT_EQ(wave.getLoopDataSize(), 8u);
    // Reading 7 bytes at a time, the second read covers bytes 7 to 13 and crosses the intro's end
    // at byte 12.
    EXPECT_EQ(readAll(wave, 7), intro.pcm + loop.pcm);  // odd reads straddle the seam
    // Rewind returns to the start of the loop part rather than the intro, so a looping sound
    // repeats only the loop.
    wave.rewind();
    EXPECT_EQ(readAll(wave), loop.pcm);

    // Without its loop part the intro plays alone; a broken loop part is ignored.
    dir.write("solo_a.wav", test::wavBytes(intro));
    // broken_b.wav holds only "RIFF" and cannot parse. The intro must still open on its own with a
    // loop size of 0 rather than failing as a whole.
    dir.write("broken_a.wav", test::wavBytes(intro));
    dir.write("broken_b.wav", "RIFF");
    for (const char* name : {"solo_a.wav", "broken_a.wav"}) {
        CWave single;
        ASSERT_FALSE(single.open(openFile(dir, name))) << name;
        EXPECT_EQ(single.getLoopDataSize(), 0u);
        EXPECT_EQ(readAll(single), intro.pcm);
    }
}

// continuationName turns a stem ending in lowercase "_a" into "_b" and keeps the extension. With
// no extension it adds a trailing dot ("theme_a" gives "theme_b."). A bare "_a" stem is accepted.
// Uppercase "_A", an "_a" followed by a directory separator, and a name without "_a" give no
// result.
TEST(Wave, ContinuationNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"bgm\\theme_a.ogg", "bgm\\theme_b.ogg"}, {"theme_a", "theme_b."}, {"a_a.wav", "a_b.wav"},
        {"_a.wav", "_b.wav"}, {"theme_A.wav", nullptr}, {"x_a.d\\y.wav", nullptr}, {"a.wav", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        const auto result = continuationName(name);
        if (expected) EXPECT_EQ(result.value_or("<none>"), expected) << name;
        else EXPECT_FALSE(result) << name;
    }
}

// The silence is CD quality: 44100 Hz × 2 channels × 2 bytes is 176400 bytes, one second, with no
// loop part.
TEST(Silence, IsOneSecondOfCdQualityZeros) {
    CSoundPlayer::CSilence silence;
    EXPECT_TRUE(silence.open(nullptr));
    EXPECT_EQ(silence.getSampleRate(), 44100u);
    EXPECT_EQ(silence.getBitsPerSample(), 16);
    EXPECT_EQ(silence.getChannels(), 2);
    EXPECT_EQ(silence.getDataSize(), 176400u);
    EXPECT_EQ(silence.getLoopDataSize(), 0u);
    // The buffer starts filled with 'x', so the check shows that read overwrote all 8 bytes with
    // zeros and returned the count asked for.
    std::string buffer(8, 'x');
    EXPECT_EQ(silence.read(buffer.data(), 8), 8);
    EXPECT_EQ(buffer, std::string(8, '\0'));
}

// Ogg Vorbis from a pack archive: names without extension, the loop part
// found next to the intro inside the archive, streaming and preloaded
// decoding giving the same samples.
TEST(Vorbis, PlaysFromAPackArchiveWithItsLoopPart) {
    // The guards restore the process-wide settings that setDefaultBaseDirectory and
    // setMainPackPath change, along with the pack state, once the test ends.
    test::ProcessStateGuard process;
    test::PackStateGuard packs;
    test::TempDir dir;
    // The intro has 5000 frames and the loop 3000, both at 22050 Hz stereo. A 16-bit stereo frame
    // is 4 bytes, which gives the × 4 sizes below. The loop tone is 880 Hz, so the two parts
    // differ.
    const std::string intro = test::vorbisTone(22050, 2, 5000);
    const std::string loop = test::vorbisTone(22050, 2, 3000, 880.0f);
    // Both parts live only inside root.pfs under backslash names, and that archive is made the
    // main pack, so the loaders must look inside it.
    test::writeArchive(dir, "root.pfs", 0, {{"bgm\\theme_a.ogg", intro}, {"bgm\\theme_b.ogg", loop}});
    setDefaultBaseDirectory(dir.str());
    setMainPackPath("root.pfs");

    auto loaders = CSoundLoaders::makeDefault(std::make_shared<CSelvanePackFileFactory>());
    std::shared_ptr<ISound> sound;
    // The name has no extension: the chain must find the .ogg in the archive, then the "_b" loop
    // part beside it.
    ASSERT_FALSE(loaders->loadByName(sound, "bgm\\theme_a"));
    auto* vorbis = dynamic_cast<CVorbis*>(sound.get());
    ASSERT_NE(vorbis, nullptr);
    EXPECT_EQ(vorbis->getSampleRate(), 22050u);
    EXPECT_EQ(vorbis->getChannels(), 2);
    EXPECT_EQ(vorbis->getDataSize(), 5000u * 4);
    EXPECT_EQ(vorbis->getLoopDataSize(), 3000u * 4);
    const std::string streamed = readAll(*vorbis, 999);
    // A streaming read from the start yields intro then loop, (5000 + 3000) × 4 = 32000 bytes. The
    // 999-byte reads never line up with a 4-byte frame.
    EXPECT_EQ(streamed.size(), 8000u * 4);

    std::shared_ptr<ISound> again;
    ASSERT_FALSE(loaders->loadByName(again, "bgm\\theme_a.ogg"));
    // The same sound, loaded by its full name and decoded in advance, must give byte-for-byte the
    // streamed data.
    again->preload();
    EXPECT_TRUE(dynamic_cast<CVorbis&>(*again).isPreloaded());
    EXPECT_EQ(readAll(*again, 4096), streamed);
    // After rewind, the data is the streamed bytes from offset 5000 × 4 = 20000 onward.
    again->rewind();  // past the intro: only the loop again
    EXPECT_EQ(readAll(*again), streamed.substr(5000 * 4));
}

// Only the first of six channels (front left) carries a sine. After mixdown there must be two
// channels of 4000 frames, with the left's summed magnitude more than 50 times the right's.
TEST(Vorbis, MoreThanTwoChannelsAreMixedDownToStereo) {
    test::TempDir dir;
    std::vector<float> samples;
    for (int i = 0; i < 4000; ++i)
        for (int c = 0; c < 6; ++c) samples.push_back(c == 0 ? 0.5f * std::sin(i * 0.05f) : 0.0f);  // front left only
    dir.write("six.ogg", test::vorbisBytes(44100, 6, samples));
    CVorbis vorbis;
    ASSERT_FALSE(vorbis.open(openFile(dir, "six.ogg")));
    EXPECT_EQ(vorbis.getChannels(), 2);
    EXPECT_EQ(vorbis.getDataSize(), 4000u * 4);
    const std::string pcm = readAll(vorbis);
    ASSERT_EQ(pcm.size(), 4000u * 4);
    double left = 0, right = 0;
    for (std::size_t i = 0; i + 3 < pcm.size(); i += 4) {
        // Each 4-byte frame holds the left then the right 16-bit little-endian sample. The bytes
        // are joined by hand and cast to int16_t to restore the sign.
        left += std::abs(static_cast<std::int16_t>(std::uint8_t(pcm[i]) | std::uint8_t(pcm[i + 1]) << 8));
        right += std::abs(static_cast<std::int16_t>(std::uint8_t(pcm[i + 2]) | std::uint8_t(pcm[i + 3]) << 8));
    }
    EXPECT_GT(left, 50 * right);  // the front left channel stays on the left
}

// A file that starts with an Ogg page tag but holds no Vorbis stream fails to open, and a read on
// the unopened decoder returns -1.
TEST(Vorbis, RefusesWhatIsNotVorbisAndReportsNoFile) {
    test::TempDir dir;
    dir.write("fake.ogg", "OggS but not really");
    CVorbis vorbis;
    EXPECT_TRUE(vorbis.open(openFile(dir, "fake.ogg")));
    char buffer[16];
    EXPECT_EQ(vorbis.read(buffer, 16), -1);
}

// The Ogg files of Debian's sound-theme-freedesktop decode from start to end
// with the length their headers announce.
TEST(Vorbis, DecodesTheFreedesktopSoundTheme) {
    // Decodes every .oga file of the installed system sound theme with CVorbisLoader directly. The
    // test skips when the folder is absent and needs more than ten decoded files to pass.
    const std::filesystem::path folder = "/usr/share/sounds/freedesktop/stereo";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
    int decoded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".oga") continue;
        auto file = std::make_shared<CFile>();
        ASSERT_FALSE(file->open(entry.path().string())) << entry.path();
        std::shared_ptr<ISound> sound;
        CVorbisLoader loader;
        ASSERT_FALSE(loader.load(sound, file)) << entry.path();
        // The bytes read in 8192-byte chunks must add up to exactly getDataSize, the length the
        // headers announce.
        EXPECT_EQ(readAll(*sound, 8192).size(), sound->getDataSize()) << entry.path();
        ++decoded;
    }
    EXPECT_GT(decoded, 10);
}

// Each case uses a fresh folder, with Vorbis registered before WAVE. With a.ogg and a.wav both
// present, the bare name gives Ogg. g.ogg holding WAVE bytes fails as Vorbis, so g.wav is tried
// next. f.wav holding Ogg is refused by WAVE and taken by Vorbis. A text file gives failure and no
// sound.
TEST(SoundLoaders, NamesWithoutExtensionTryOggThenWave) {
    test::TempDir dir;
    WavLayout wav;
    wav.pcm = test::ramp16(4);
    const std::string ogg = test::vorbisTone(8000, 1, 800);
    // Files as name and kind of content.
    struct Case {
        std::vector<std::pair<std::string, const char*>> files;
        std::string name;
        const char* kind;  // what was decoded; nullptr: nothing
    };
    const Case cases[] = {
        {{{"a.ogg", "ogg"}, {"a.wav", "wav"}}, "a", "ogg"},
        {{{"c.WAV", "wav"}}, "c", "wav"},
        {{{"theme.Wav", "wav"}}, "theme.Wav", "wav"},  // no loader lists "Wav": every loader is asked
        {{{"f.wav", "ogg"}}, "f.wav", "ogg"},          // the WAVE loader refuses, the Vorbis one takes it
        {{{"g.ogg", "wav"}, {"g.wav", "wav"}}, "g", "wav"},
        {{{"e.txt", "txt"}}, "e", nullptr},
        {{{"e.txt", "txt"}}, "e.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProcessStateGuard process;
        test::TempDir folder;
        for (const auto& [file, kind] : c.files)
            folder.write(file, std::string(kind) == "ogg" ? ogg : std::string(kind) == "wav" ? test::wavBytes(wav) : "text");
        CSoundLoaders loaders(std::make_shared<CFileFactory>());
        loaders.addLoader(std::make_shared<CVorbisLoader>());
        loaders.addLoader(std::make_shared<CWaveLoader>());
        setDefaultBaseDirectory(folder.str());
        std::shared_ptr<ISound> sound;
        // loadByName returns true on failure, and the sound pointer must then stay empty.
        const bool failed = loaders.loadByName(sound, c.name);
        if (!c.kind) {
            EXPECT_TRUE(failed);
            EXPECT_FALSE(sound);
            continue;
        }
        ASSERT_FALSE(failed);
        // The decoded type shows which loader took the file: CVorbis for Ogg, anything else for
        // WAVE.
        EXPECT_EQ(dynamic_cast<CVorbis*>(sound.get()) != nullptr, std::string(c.kind) == "ogg");
    }
}

// A null loader is refused with true. Adding the same loader a second time also returns false, so
// a duplicate is not reported as an error.
TEST(SoundLoaders, AddLoaderRefusesNullAndDuplicates) {
    CSoundLoaders loaders(std::make_shared<CFileFactory>());
    auto wave = std::make_shared<CWaveLoader>();
    EXPECT_TRUE(loaders.addLoader(nullptr));
    EXPECT_FALSE(loaders.addLoader(wave));
    EXPECT_FALSE(loaders.addLoader(wave));
    // getExtensions must replace the vector's contents rather than append to them: "left over"
    // disappears, leaving "wav" and "WAV".
    std::vector<std::string> extensions{"left over"};
    wave->getExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"wav", "WAV"}));
}

}  // namespace
}  // namespace selvane
