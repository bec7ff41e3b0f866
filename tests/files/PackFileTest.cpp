/*
 * Tests reading game data through CPackFile. An entry can come from the main archive set with
 * setMainPackPath, from numbered patch archives beside it, from a nested archive named after a
 * folder, or from a loose file on disk. Each of the ten archive versions may scramble its index,
 * its data or both. Archives are written into a temporary folder with the tool's own writer, and
 * that folder is the default base, so relative archive names resolve inside it. Index and lookup
 * caches are shared by the whole process; tests clear them between archives, and the two guards
 * restore caches, main archive, encoding and base afterward.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "PackFixtures.h"
#include "ProcessStateGuard.h"
#include "files/CSelvanePackFile.h"
#include "files/FileTag.h"
#include "files/MagicPath.h"
#include "files/NativePath.h"
#include "files/PackIndex.h"
#include "files/PackKey.h"

namespace selvane {
namespace {

using test::Entries;
using test::readGameFile;
using test::writeArchive;

class PackFileTest : public ::testing::Test {
protected:
    // Runs after the guard and TempDir members are constructed, so dir already exists; making it
    // the base lets the archive names below resolve inside it.
    PackFileTest() {
        setTextEncoding(TextEncoding::Utf8);
        setDefaultBaseDirectory(dir.str());
    }
    test::ProcessStateGuard process;
    test::PackStateGuard packs;
    test::TempDir dir;
};

// Gives every position a different byte, so a wrong offset or key shows up in comparisons: byte i
// is (i*31 + seed*7) & 0xFF, so with seed 1, byte 2 is 62 + 7 = 69.
std::string pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
    return bytes;
}

// Covers a backslash path, a 1000-byte pattern much longer than the key, and an empty entry.
const Entries kGameFiles = {
    {"system.ini", "[WINDOWS]\nTITLE=test\n"},
    {"main.svt", "*start\nHello@\n"},
    {"image\\bg\\room.png", pattern(1000, 1)},
    {"empty.dat", ""},
};

TEST_F(PackFileTest, EveryVersionReadsBackWhatWasStored) {
    for (int version = 0; version <= 9; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        // Cleared for each version; otherwise the index cached for the previous archive could
        // answer the lookups.
        CPackFile::clearCaches();
        const std::string name = "v" + std::to_string(version) + ".pfs";
        writeArchive(dir, name, version, kGameFiles);
        setMainPackPath(name);
        for (const auto& [entry, bytes] : kGameFiles) EXPECT_EQ(readGameFile(entry), bytes) << entry;
        // Entries are stored with backslashes, and a forward-slash name is converted before the
        // lookup.
        EXPECT_EQ(readGameFile("image/bg/room.png"), kGameFiles[2].second) << "slashes become backslashes";
        // Unlike names on disk, entry names inside an archive are matched exactly, so the wrong
        // case finds nothing.
        EXPECT_EQ(readGameFile("MAIN.SVT"), "<missing>") << "entry names are exact";

        // Scrambled parts must not show their plain bytes in the file.
        const std::string file = dir.read(name);
        // Versions 3, 5, 7 and 9 scramble the index and 4, 5, 8 and 9 scramble the data, so 5 and
        // 9 do both.
        const bool indexScrambled = version == 3 || version == 5 || version == 7 || version == 9;
        const bool dataScrambled = version == 4 || version == 5 || version == 8 || version == 9;
        // A plain index contains the entry name as bytes; a scrambled one must not.
        EXPECT_EQ(file.find("system.ini") == std::string::npos, indexScrambled);
        EXPECT_EQ(file.find(kGameFiles[1].second) == std::string::npos, dataScrambled);
        // open returns false on success; the probe then reports which archive served the entry and
        // under what name.
        CPackFile probe;
        ASSERT_FALSE(probe.open("main.svt"));
        EXPECT_EQ(probe.getArchiveName(), name);
        EXPECT_EQ(probe.getName(), "main.svt");
    }
}

TEST_F(PackFileTest, ReadingFromPosition25StartsWithDataKeyByte5) {
    const std::string plain = pattern(100, 3);
    writeArchive(dir, "root.pfs", 5, {{"a.bin", plain}});
    setMainPackPath("root.pfs");
    const std::string file = dir.read("root.pfs");
    test::TempDir unused;
    MemoryPackSource source(file.data(), file.size());
    // The data key is the SHA-1 digest of these index bytes, as the XOR check below confirms.
    const std::string index = readPackIndexBlock(source);
    ASSERT_FALSE(index.empty());
    PackKey key{};
    SHA1(reinterpret_cast<const unsigned char*>(index.data()), index.size(), key.data());

    CPackFile entry;
    ASSERT_FALSE(entry.open("a.bin"));
    // Reading can start mid-entry because the key byte depends on the offset inside the entry:
    // offset 25 with the 20-byte digest uses key byte 25 mod 20 = 5.
    ASSERT_EQ(entry.seek(25, SEEK_SET), 0);
    char bytes[10];
    ASSERT_EQ(entry.read(bytes, sizeof bytes), sizeof bytes);
    EXPECT_EQ(std::string(bytes, 10), plain.substr(25, 10));
    // Stored byte 25 of the entry is plain byte 25 XOR key byte 5.
    const std::size_t start = file.size() - plain.size();
    EXPECT_EQ(static_cast<std::uint8_t>(file[start + 25]), static_cast<std::uint8_t>(plain[25]) ^ key[5]);
    // In raw mode the same read returns the stored scrambled byte without undoing the XOR.
    entry.setRaw(true);
    ASSERT_EQ(entry.seek(25, SEEK_SET), 0);
    ASSERT_EQ(entry.read(bytes, 1), 1u);
    EXPECT_EQ(bytes[0], file[start + 25]);
}

TEST_F(PackFileTest, PatchOverridesArchiveEvenAfterAGap) {
    writeArchive(dir, "root.pfs", 0, {{"a.txt", "base"}, {"b.txt", "only in base"}});
    writeArchive(dir, "root.pfs.000", 2, {{"a.txt", "patch 0"}});
    // .001 is missing; .002 is scrambled with its own data key.
    writeArchive(dir, "root.pfs.002", 9, {{"a.txt", "patch 2"}, {"c.txt", "new in patch 2"}});
    // Suffixes that are not exactly three digits, such as .0003 and .01, are not taken as patches.
    writeArchive(dir, "root.pfs.0003", 0, {{"a.txt", "not a patch name"}});
    writeArchive(dir, "root.pfs.01", 0, {{"a.txt", "not a patch name"}});
    setMainPackPath("root.pfs");
    // The missing .001 does not stop the search for patches: the highest-numbered patch holding
    // a.txt wins, and the base still supplies b.txt.
    EXPECT_EQ(readGameFile("a.txt"), "patch 2");
    EXPECT_EQ(readGameFile("b.txt"), "only in base");
    EXPECT_EQ(readGameFile("c.txt"), "new in patch 2");
    CPackFile file;
    ASSERT_FALSE(file.open("c.txt"));
    EXPECT_EQ(file.getArchiveName(), "root.pfs.002");
    std::vector<std::string> names;
    // Lists the base and its patches together, each name once, in the order a, b, c.
    EXPECT_FALSE(file.listEntries("root.pfs", names));
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(PackFileTest, PatchesAreFoundIgnoringCaseLikeEveryGameFile) {
    writeArchive(dir, "Root.PFS", 0, {{"a.txt", "base"}});
    writeArchive(dir, "root.pfs.001", 0, {{"a.txt", "patch 1"}});
    writeArchive(dir, "ROOT.Pfs.002", 0, {{"b.txt", "patch 2"}});
    setMainPackPath("Root.PFS");
    // The base and its patches are all found ignoring case, so root.pfs.001 and ROOT.Pfs.002 both
    // count as patches of Root.PFS.
    EXPECT_EQ(readGameFile("a.txt"), "patch 1");
    EXPECT_EQ(readGameFile("b.txt"), "patch 2");
}

TEST_F(PackFileTest, ProbingAnArchiveAloneDoesNotHideItsPatches) {
    writeArchive(dir, "game.exe", 6, {{"a.txt", "base"}});
    writeArchive(dir, "game.exe.000", 6, {{"a.txt", "patched"}});
    CPackFile probe;
    // Loading the archive alone gives only its own entries. Reading through the main archive
    // afterwards still sees the patch, so that standalone result does not take the place of the
    // merged index.
    const auto alone = probe.loadIndex("game.exe", true);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->find("a.txt")->info.archivePath, "game.exe");
    setMainPackPath("game.exe");
    EXPECT_EQ(readGameFile("a.txt"), "patched");
}

TEST_F(PackFileTest, ClonesKeepTheEntryAndItsKey) {
    writeArchive(dir, "root.pfs", 9, {{"a.txt", "first entry"}, {"b.txt", "second entry"}});
    setMainPackPath("root.pfs");
    CSelvanePackFile file;
    ASSERT_FALSE(file.open("b.txt"));
    ASSERT_EQ(file.seek(7, SEEK_SET), 0);
    // clone(true) copies the open entry along with its position and data key; "second entry" is 12
    // bytes long and bytes 7 to 11 spell "entry".
    const auto copy = file.clone(true);
    ASSERT_TRUE(dynamic_cast<CSelvanePackFile*>(copy.get()));
    EXPECT_EQ(copy->getSize(), 12);
    EXPECT_EQ(copy->tell(), 7);
    char bytes[5];
    ASSERT_EQ(copy->read(bytes, sizeof bytes), 5u);
    EXPECT_EQ(std::string(bytes, 5), "entry");
    // clone(false) gives an unopened file of the same kind, with size -1, that can still open
    // other entries.
    const auto fresh = file.clone(false);
    EXPECT_EQ(fresh->getSize(), -1);
    EXPECT_EQ(readGameFile(static_cast<CPackFile&>(*fresh), "a.txt"), "first entry");
}

TEST_F(PackFileTest, LooseFileWinsOverArchiveAndIsFoundIgnoringCase) {
    writeArchive(dir, "root.pfs", 7, {{"Data\\Config.txt", "archived"}});
    dir.write("DATA/config.TXT", "loose");
    setMainPackPath("root.pfs");
    CPackFile file;
    // The loose file under the base is found ignoring case and wins over the archived entry of the
    // same name.
    EXPECT_EQ(readGameFile(file, "Data\\Config.txt"), "loose");
    ASSERT_FALSE(file.open("data/config.txt"));
    // An empty archive name marks a loose file, and its size is that of the file on disk, the 5
    // bytes of "loose".
    EXPECT_EQ(file.getArchiveName(), "");
    EXPECT_EQ(file.getSize(), 5);
}

TEST_F(PackFileTest, NestedArchiveServesItsFolderWithItsOwnPatch) {
    writeArchive(dir, "root.pfs", 4, {{"main.svt", "main"}});
    writeArchive(dir, "bg.pfs", 8, {{"sky.png", "sky"}, {"sea\\wave.png", "wave"}});
    writeArchive(dir, "bg.pfs.000", 5, {{"sky.png", "patched sky"}});
    setMainPackPath("root.pfs");
    // The first component, bg, selects bg.pfs beside the main archive; that archive's own patch
    // bg.pfs.000 overrides sky.png, while sea\wave.png still comes from bg.pfs.
    EXPECT_EQ(readGameFile("bg\\sky.png"), "patched sky");
    EXPECT_EQ(readGameFile("bg/sea/wave.png"), "wave");
    EXPECT_EQ(readGameFile("bg\\cloud.png"), "<missing>");
    EXPECT_EQ(readGameFile("sky.png"), "<missing>") << "nested entries only by their folder";
    // Reached as a prefix or by path, the archive is loaded once.
    CPackFile file;
    // Both spellings return the same index object.
    EXPECT_EQ(file.getIndex("bg.pfs"), file.getIndex("./bg.pfs"));
}

TEST_F(PackFileTest, MissingNamesAreRememberedUntilTheCacheIsCleared) {
    // No root.pfs exists at this point.
    setMainPackPath("root.pfs");
    EXPECT_EQ(readGameFile("se\\click.ogg"), "<missing>");
    writeArchive(dir, "se.pfs", 6, {{"click.ogg", "click"}});
    // se.pfs exists now, but the remembered miss still answers first.
    EXPECT_EQ(readGameFile("se\\click.ogg"), "<missing>");
    // Clearing the file-tag cache drops the remembered misses, so the nested archive is searched
    // again.
    fileTagClearCache();
    EXPECT_EQ(readGameFile("se\\click.ogg"), "click");
    EXPECT_EQ(mainPackPath(), "") << "a main archive that cannot be loaded is not tried again";
}

TEST_F(PackFileTest, OpenFilesKeepTheirIndexAcrossACacheClear) {
    writeArchive(dir, "root.pfs", 9, {{"a.txt", "scrambled text"}});
    setMainPackPath("root.pfs");
    CPackFile file;
    ASSERT_FALSE(file.open("a.txt"));
    // The open file keeps the index and key it was opened with, so after the clear all 14 bytes
    // still come back descrambled.
    CPackFile::clearCaches();
    std::string bytes(14, '\0');
    EXPECT_EQ(file.read(bytes.data(), bytes.size()), 14u);
    EXPECT_EQ(bytes, "scrambled text");
}

TEST_F(PackFileTest, SeeksOutsideTheEntryAreRefusedAndKeepThePosition) {
    writeArchive(dir, "root.pfs", 0, {{"first", "0123456789"}, {"second", "abcdefghij"}});
    setMainPackPath("root.pfs");
    CPackFile file;
    ASSERT_FALSE(file.open("second"));
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.getSize(), 10);
    struct Case {
        std::int64_t offset;
        int whence;
        int result;
        std::int64_t position;
    };
    // Entry size 10, starting at 0: valid targets run from 0 to 10, the end included. From 4,
    // SEEK_CUR -5 would give -1, and from 7, +4 would give 11, so both return -1 and leave the
    // position alone. SEEK_END -2 gives 8, and SEEK_END 0 gives 10.
    const Case cases[] = {
        {4, SEEK_SET, 0, 4},  {-5, SEEK_CUR, -1, 4}, {3, SEEK_CUR, 0, 7},   {4, SEEK_CUR, -1, 7},
        {11, SEEK_SET, -1, 7}, {-1, SEEK_SET, -1, 7}, {1, SEEK_END, -1, 7}, {-11, SEEK_END, -1, 7},
        {-2, SEEK_END, 0, 8}, {0, SEEK_END, 0, 10},  {0, SEEK_SET, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.seek(c.offset, c.whence), c.result) << c.offset << " from " << c.whence;
        EXPECT_EQ(file.tell(), c.position) << c.offset << " from " << c.whence;
    }
    char bytes[32];
    ASSERT_EQ(file.seek(-3, SEEK_END), 0);
    EXPECT_EQ(file.read(bytes, sizeof bytes), 3u) << "reads stop at the entry's end";
    EXPECT_EQ(std::string(bytes, 3), "hij");
    EXPECT_EQ(file.read(bytes, sizeof bytes), 0u);
    file.close();
    // After close, tell and getSize both return -1 and seek fails.
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.getSize(), -1);
    EXPECT_EQ(file.seek(0, SEEK_SET), -1);
}

TEST_F(PackFileTest, ArchivesAppendedToExecutablesAreFound) {
    // Minimal 64-byte stubs starting with the DOS "MZ" signature and the ELF signature.
    const std::string mz = "MZ" + std::string(62, '\0');
    const std::string elf = "\x7F" "ELF" + std::string(60, '\x01');
    for (const auto& [kind, stub] : {std::pair{"mz", mz}, std::pair{"elf", elf}}) {
        for (int version : {0, 1, 5, 8}) {
            SCOPED_TRACE(std::string(kind) + " version " + std::to_string(version));
            CPackFile::clearCaches();
            dir.write("stub", stub);
            const std::string game = std::string("game-") + kind + std::to_string(version);
            std::string error;
            // Copies the stub to the output and appends the archive after it; returns false on
            // success, otherwise fills error.
            ASSERT_FALSE(appendPackArchive((dir.path() / "stub").string(), (dir.path() / game).string(), version,
                                           test::packInputs(kGameFiles), error))
                << error;
            // The stub's bytes stay untouched at the start of the file, and the archive is still
            // found behind them.
            EXPECT_EQ(dir.read(game).substr(0, stub.size()), stub);
            setMainPackPath(game);
            for (const auto& [entry, bytes] : kGameFiles) EXPECT_EQ(readGameFile(entry), bytes) << entry;
        }
    }
    dir.write("not-mz", "MX" + std::string(100, 'p'));
    // A file starting with MX instead of MZ is not taken as an executable carrying an archive.
    EXPECT_FALSE(isPackArchive((dir.path() / "not-mz").string()));
}

TEST_F(PackFileTest, DamagedArchivesContributeNothingAndNeverCrash) {
    writeArchive(dir, "good.pfs", 6, {{"a", "aaaa"}, {"b", "bbbb"}});
    const std::string good = dir.read("good.pfs");
    std::string longIndex = good;
    // The bad-magic case below shows that the magic takes bytes 0 to 2, so byte 3 belongs to the
    // index length.
    longIndex[3] = '\xFF';  // index length beyond the file
    std::string shortV0 = "pf0" + std::string("\x02\0\0\0", 4) + std::string(268, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t entries;  // -1: no archive
    };
    const Case cases[] = {
        {"index length beyond the file", longIndex, 0},
        {"truncated data", good.substr(0, good.size() - 2), 1},
        {"version 0 table cut short", shortV0, 0},
        {"bad magic", "pg6" + good.substr(3), 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPackSource source(c.bytes.data(), c.bytes.size());
        std::vector<std::string> problems;
        // readPackIndex gives null when there is no usable archive; otherwise it returns an index
        // holding the entries whose data are complete and adds a message for each dropped entry to
        // problems.
        const auto index = readPackIndex(source, "x.pfs", &problems);
        EXPECT_EQ(index ? index->entries.size() : 0u, c.entries);
    }
    // The truncated archive keeps the entry whose bytes are all there.
    const std::string cut = good.substr(0, good.size() - 2);
    MemoryPackSource source(cut.data(), cut.size());
    std::vector<std::string> problems;
    const auto index = readPackIndex(source, "x.pfs", &problems);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->find("a"));
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(PackFileTest, AnotherIndexKeyHidesTheIndex) {
    // The key is process-wide, so it is saved here and put back at the end.
    const PackKey original = packIndexKey();
    writeArchive(dir, "root.pfs", 7, {{"a.txt", "text"}});
    setMainPackPath("root.pfs");
    // Returns true when the key is refused: 8 hex digits are too few, and g is not a hex digit.
    EXPECT_TRUE(setPackIndexKeyHex("00112233"));
    EXPECT_TRUE(setPackIndexKeyHex(std::string(40, 'g')));
    EXPECT_EQ(packIndexKey(), original) << "a refused key changes nothing";
    // 40 hex digits make a 20-byte key; the digits 0A become byte 10.
    ASSERT_FALSE(setPackIndexKeyHex("000102030405060708090A0B0C0D0E0F10111213"));
    EXPECT_EQ(packIndexKey()[10], 0x0A);
    // The archive was written with the original key, so its index cannot be read with the new one
    // and a.txt is missing.
    EXPECT_EQ(readGameFile("a.txt"), "<missing>");
    setPackIndexKey(original);
}

TEST_F(PackFileTest, MagicPathsOpenBelowTheirBase) {
    writeArchive(dir, "root.pfs", 3, {{"voice\\ch1\\001.ogg", "voice"}});
    setMainPackPath("root.pfs");
    // Registers the magic name v for the base folder voice\ch1.
    setMagicPath("v", "voice\\ch1");
    CSelvanePackFileFactory factory;
    const auto file = factory.create();
    // A leading colon, the magic name and either separator open the entry below that base; false
    // means success.
    EXPECT_FALSE(file->open(":v\\001.ogg"));
    EXPECT_FALSE(file->open(":v/001.ogg"));
    // An unknown magic name or an empty one makes open fail.
    EXPECT_TRUE(file->open(":unknown\\001.ogg"));
    EXPECT_TRUE(file->open(":\\001.ogg"));
    EXPECT_TRUE(file->open(":/001.ogg"));
    removeMagicPath("v");
}

TEST_F(PackFileTest, CopyTagWritesThePatchedEntryDescrambled) {
    writeArchive(dir, "root.pfs", 4, {{"save\\template.dat", "old"}});
    writeArchive(dir, "root.pfs.000", 9, {{"save\\template.dat", pattern(3000, 5)}});
    setMainPackPath("root.pfs");
    CSelvanePackFileFactory factory;
    // The version 9 patch entry overrides the base, and the copy written under the base holds its
    // plain 3000 bytes.
    EXPECT_EQ(fileTagCopy(factory, "save\\template.dat", "out/copy.dat", TextEncoding::Utf8), FileCopyResult::Copied);
    EXPECT_EQ(dir.read("out/copy.dat"), pattern(3000, 5));
}

TEST_F(PackFileTest, TwoThreadsOpenEntriesAtOnce) {
    Entries entries;
    // Fifty entries of different sizes and contents; f\7 is overridden by patch .001 even though
    // no .000 exists.
    for (int i = 0; i < 50; ++i) entries.emplace_back("f\\" + std::to_string(i), pattern(200 + i, i));
    writeArchive(dir, "root.pfs", 9, entries);
    writeArchive(dir, "root.pfs.001", 8, {{"f\\7", "patched"}});
    setMainPackPath("root.pfs");
    std::atomic<int> wrong{0};
    // Each worker walks all 50 entries starting at its own offset, so the two threads open
    // different entries at once. Each also clears the caches in rounds 0, 5, 10 and 15, forcing
    // reloads while the other thread reads.
    auto worker = [&](int offset) {
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 50; ++i) {
                const int n = (i + offset) % 50;
                const std::string expected = n == 7 ? "patched" : pattern(200 + n, n);
                if (readGameFile("f\\" + std::to_string(n)) != expected) ++wrong;
            }
            if (round % 5 == 0) CPackFile::clearCaches();
        }
    };
    std::thread a(worker, 0), b(worker, 25);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace selvane
