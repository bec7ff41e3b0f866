/*
 * Tests the tool-side functions that collect a folder into pack inputs, write, verify and extract
 * archives, and turn entry names into safe relative paths. A folder with nested, empty and
 * Japanese-named files is packed with every version in both Shift_JIS and UTF-8, unpacked, and
 * read back by the engine by name. Further tests check that names escaping the output folder are
 * refused, that verify reports entries cut off by truncation, and that version 0 names and the
 * version number are bounded.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "PackFixtures.h"
#include "ProcessStateGuard.h"
#include "files/CharacterSet.h"
#include "files/NativePath.h"
#include "files/PackFolder.h"

namespace selvane {
namespace {

namespace fs = std::filesystem;

// A game folder with nested folders, an empty file and Japanese names; 表 is
// 0x95 0x5C in Shift_JIS, its trail byte equal to the separator.
const std::vector<std::pair<std::string, std::string>> kFolder = {
    {"system.ini", "[WINDOWS]\nCHARSET=SJIS\n"},
    {"main.svt", "*start\n"},
    {"image/bg/room.png", std::string(3000, '\x89')},
    {"表/台詞.txt", "こんにちは"},
    {"empty.dat", ""},
};

// Converts a UTF-8 literal to the Shift_JIS bytes the engine would see.
std::string sjis(const char* utf8) { return utf8ToEngine(utf8, TextEncoding::ShiftJis); }

TEST(PackFolder, FolderRoundTripsThroughEveryVersionAndEncoding) {
    test::ProcessStateGuard process;
    test::PackStateGuard packs;
    test::TempDir source;
    for (const auto& [name, bytes] : kFolder) source.write(name, bytes);
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8}) {
        std::vector<PackInput> inputs;
        std::string error;
        // Returns false on success and yields one input per file, the empty one included.
        ASSERT_FALSE(collectPackInputs(source.str(), encoding, inputs, error)) << error;
        ASSERT_EQ(inputs.size(), kFolder.size());
        for (int version = 0; version <= 9; ++version) {
            SCOPED_TRACE("version " + std::to_string(version));
            test::TempDir work;
            const std::string archive = (work.path() / "root.pfs").string();
            FILE* out = std::fopen(archive.c_str(), "wb");
            ASSERT_FALSE(writePackArchive(out, version, inputs, 0, error)) << error;
            std::fclose(out);
            std::vector<std::string> problems;
            // verifyPackArchive returns false when it finds no problems.
            EXPECT_FALSE(verifyPackArchive(archive, problems));
            ASSERT_FALSE(extractPackArchive(archive, (work.path() / "out").string(), encoding, error)) << error;
            // Every file, including the empty one and the Japanese name, must come back byte for
            // byte.
            for (const auto& [name, bytes] : kFolder) EXPECT_EQ(work.read("out/" + name), bytes) << name;

            // The engine finds the entries by their names in its encoding.
            setTextEncoding(encoding);
            setDefaultBaseDirectory(work.str());
            CPackFile::clearCaches();
            setMainPackPath("root.pfs");
            // The engine spells the Japanese entry in its own encoding with a backslash; in
            // Shift_JIS the first character's trail byte is 0x5C, so this checks that the name is
            // not split inside that character.
            const std::string line = encoding == TextEncoding::Utf8 ? "表\\台詞.txt" : sjis("表\\台詞.txt");
            EXPECT_EQ(test::readGameFile(line), "こんにちは");
            EXPECT_EQ(test::readGameFile("image/bg/room.png"), kFolder[2].second);
        }
    }
}

TEST(PackFolder, ExtractionRefusesNamesThatLeaveTheFolder) {
    struct Case {
        std::string name;
        bool refused;
        std::string path;
    };
    // Names are refused for a .. component, an absolute path with either separator, a drive
    // letter, an empty component from a doubled separator, a . component, or when empty; true
    // means refused.
    const Case cases[] = {
        {"a\\b.txt", false, "a/b.txt"},  {sjis("表\\a.txt"), false, "表/a.txt"},
        {"..\\evil.txt", true, ""},       {"a\\..\\..\\evil", true, ""},
        {"\\etc\\passwd", true, ""},      {"/etc/passwd", true, ""},
        {"C:\\windows", true, ""},        {"a\\\\b", true, ""},
        {".\\a", true, ""},               {"", true, ""},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(packEntryToRelativePath(c.name, TextEncoding::ShiftJis, path), c.refused) << c.name;
        if (!c.refused) {
            EXPECT_EQ(path, c.path);
        }
    }
    test::TempDir work;
    test::writeArchive(work, "evil.pfs", 6, {{"ok.txt", "fine"}, {"..\\escape.txt", "bad"}});
    std::string error;
    // Extracting the archive fails when one entry would leave the output folder, and nothing is
    // written above out/.
    EXPECT_TRUE(extractPackArchive((work.path() / "evil.pfs").string(), (work.path() / "out").string(),
                                   TextEncoding::ShiftJis, error));
    EXPECT_FALSE(work.exists("escape.txt"));
}

TEST(PackFolder, VerifyReportsEntriesOutsideTheFile) {
    test::TempDir work;
    test::writeArchive(work, "full.pfs", 8, {{"a", "aaaa"}, {"b", "bbbbbbbb"}});
    const std::string whole = work.read("full.pfs");
    // Dropping the last 3 bytes cuts into b, the last stored entry.
    work.write("cut.pfs", whole.substr(0, whole.size() - 3));
    std::vector<std::string> problems;
    EXPECT_FALSE(verifyPackArchive((work.path() / "full.pfs").string(), problems));
    EXPECT_TRUE(verifyPackArchive((work.path() / "cut.pfs").string(), problems));
    // Only the damaged entry is reported, and the message names it.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("b"), std::string::npos);
}

TEST(PackFolder, Version0NamesMustFitTheirFixedField) {
    std::string error;
    test::TempDir work;
    FILE* out = std::fopen((work.path() / "v0.pfs").c_str(), "wb");
    // A 259-character name fits the fixed version 0 field, 260 characters are refused, and version
    // 10 lies outside 0 to 9.
    EXPECT_FALSE(writePackArchive(out, 0, {{std::string(259, 'n'), "x", ""}}, 0, error)) << error;
    EXPECT_TRUE(writePackArchive(out, 0, {{std::string(260, 'n'), "x", ""}}, 0, error));
    EXPECT_TRUE(writePackArchive(out, 10, {}, 0, error));
    std::fclose(out);
}

}  // namespace
}  // namespace selvane
