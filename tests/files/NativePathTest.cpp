/*
 * Tests how engine file names become paths on disk. nativePath converts the name from the engine's
 * text encoding to UTF-8, turns backslashes into slashes, joins the result to a base folder and
 * matches each existing component ignoring case. Folder listings are cached, and the engine's own
 * create and delete calls refresh that cache. Each test gets a ProcessStateGuard, which restores
 * the process-wide encoding and default base and clears the cache, and a fresh TempDir to work in.
 */
#include <fstream>
#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include "ProcessStateGuard.h"
#include "files/CharacterSet.h"
#include "files/FileSystem.h"
#include "files/NativePath.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

class NativePathTest : public ::testing::Test {
protected:
    // Builds the exact expected path inside the temporary folder; the relative part is always
    // written with slashes.
    std::string path(std::string_view relative) const { return dir.str() + "/" + std::string(relative); }
    // Resolves against the temporary folder as base, reading the name as UTF-8 unless a test names
    // another encoding.
    std::string resolve(std::string_view name, TextEncoding encoding = TextEncoding::Utf8) const {
        return nativePath(name, encoding, dir.str());
    }

    test::ProcessStateGuard guard;
    test::TempDir dir;
};

TEST_F(NativePathTest, BackslashesBecomeSlashesButTrailBytesStay) {
    // Only a 0x5C that stands alone is a separator; in the multibyte cases below, a 0x5C trail
    // byte stays inside its character.
    EXPECT_EQ(resolve("a\\b\\c.txt"), path("a/b/c.txt"));
    // 表\ソ.txt in Shift_JIS: 95 5C 5C 83 5C 2E ...
    EXPECT_EQ(resolve("\x95\x5C\\\x83\x5C.txt", TextEncoding::ShiftJis), path("表/ソ.txt"));
    EXPECT_EQ(resolve("\xC9\xBD\\x", TextEncoding::EucJp), path("表/x"));
}

TEST_F(NativePathTest, ShiftJisNamesReachTheDiskAsUtf8) {
    dir.write("画像/背景.png", "png");
    // The name is given as Shift_JIS bytes with a backslash separator, but the file exists only
    // under its UTF-8 name, so a match shows the conversion happens before the disk lookup.
    const std::string sjis = "\x89\xE6\x91\x9C\\\x94\x77\x8C\x69.png";
    EXPECT_EQ(resolve(sjis, TextEncoding::ShiftJis), path("画像/背景.png"));
}

// é has no Shift_JIS form: the engine's name of the folder comes out lossy,
// and a registered folder maps that form, its ancestors and what lies below
// it back to the folder on disk.
TEST_F(NativePathTest, RegisteredFoldersMapTheirLossyEngineFormBack) {
    dir.write("josé/game/Data/a.txt", "x");
    const std::string native = path("josé/game");
    // Converting to Shift_JIS cannot keep é, so converting back gives a different string; the
    // assertion stops the test if that round trip ever became exact, since nothing below would
    // then be checked.
    const std::string engine = utf8ToEngine(native, TextEncoding::ShiftJis);
    ASSERT_NE(engineToUtf8(engine, TextEncoding::ShiftJis), native) << "the fixture needs a lossy name";
    registerNativeFolder(engine, TextEncoding::ShiftJis, native);
    EXPECT_EQ(nativePath(engine, TextEncoding::ShiftJis, ""), native);
    // Below the registered folder, the rest of the name is still matched ignoring case, so
    // data\A.TXT finds Data/a.txt.
    EXPECT_EQ(nativePath(engine + "\\data\\A.TXT", TextEncoding::ShiftJis, ""), native + "/Data/a.txt");
    // Cutting at the last slash gives the lossy form of the parent folder, and that ancestor maps
    // back to the real josé folder.
    EXPECT_EQ(nativePath(engine.substr(0, engine.rfind('/')), TextEncoding::ShiftJis, ""), path("josé"));
    // A name outside any registered folder passes through unchanged.
    EXPECT_EQ(nativePath(path("other"), TextEncoding::ShiftJis, ""), path("other"));
    // createDirectories returns false on success; the new folder lands under the real é name, not
    // the lossy one.
    EXPECT_EQ(createDirectories(engine + "/save", TextEncoding::ShiftJis), false);
    EXPECT_TRUE(dir.exists("josé/game/save"));
    clearNativeFolders();
    // Once the registrations are cleared, the lossy form no longer maps back.
    EXPECT_NE(nativePath(engine, TextEncoding::ShiftJis, ""), native);
}

TEST_F(NativePathTest, AbsoluteNamesIgnoreTheBase) {
    dir.write("File.txt", "x");
    EXPECT_EQ(nativePath(path("File.txt"), TextEncoding::Utf8, "/elsewhere"), path("File.txt"));
    // An absolute name still has each of its components matched ignoring case.
    EXPECT_EQ(nativePath(path("file.TXT"), TextEncoding::Utf8, "/elsewhere"), path("File.txt"));
}

TEST_F(NativePathTest, FindsFilesAndNestedFoldersIgnoringCase) {
    dir.write("Data/Image/BG.png", "x");
    dir.write("Data/Image/bg2.png", "x");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"data\\image\\bg.PNG", "Data/Image/BG.png"},
        {"DATA/IMAGE/BG2.png", "Data/Image/bg2.png"},
        {"Data\\Image\\BG.png", "Data/Image/BG.png"},
        {"data\\.\\image\\..\\IMAGE\\bg.png", "Data/Image/../Image/BG.png"},
        // Missing parts are kept as written, below the folders that exist.
        {"data\\new\\File.txt", "Data/new/File.txt"},
        {"data\\image\\", "Data/Image/"},
    };
    // Per these cases, "." components vanish, ".." is kept as written while the next component is
    // still matched in the folder it names, and a trailing separator survives.
    for (const auto& c : cases) EXPECT_EQ(resolve(c.name), path(c.expected)) << c.name;
}

TEST_F(NativePathTest, FoldsFullWidthAndAccentedLettersLikeWindows) {
    dir.write("Ｆｉｌｅ_Été.txt", "x");
    // Full-width letters match their lowercase forms and É matches é, the way Windows compares
    // names.
    EXPECT_EQ(resolve("ｆｉｌｅ_été.TXT"), path("Ｆｉｌｅ_Été.txt"));
    // Folding uppercases ASCII and accented letters; the byte 0xFF, which is not valid UTF-8,
    // passes through unchanged.
    EXPECT_EQ(foldCase("aZé\xFF"), "AZÉ\xFF");
}

TEST_F(NativePathTest, NamesDifferingOnlyInCaseResolveToTheSmallest) {
    dir.write("readme.TXT", "1");
    dir.write("README.txt", "2");
    // Both names fold to README.TXT, and the bytewise smaller one wins: 'R' is 0x52 and 'r' is
    // 0x72, so README.txt is chosen over readme.TXT.
    EXPECT_EQ(resolve("Readme.txt"), path("README.txt"));
}

TEST_F(NativePathTest, CacheIsRefreshedAfterOurOwnCreateAndDelete) {
    // The relative names given to createFileWithDirectories and deleteFile below resolve against
    // this process-wide base.
    setDefaultBaseDirectory(dir.str());
    dir.write("save/other.dat", "x");
    EXPECT_EQ(resolve("SAVE/SLOT.DAT"), path("save/SLOT.DAT"));  // lists save/ without slot.dat

    // Creating the file through the engine (false means success) refreshes the cached listing of
    // save/, so the same lookup now finds slot.dat instead of keeping SLOT.DAT as written.
    ASSERT_FALSE(createFileWithDirectories("save\\slot.dat", nullptr, TextEncoding::Utf8));
    EXPECT_EQ(resolve("SAVE/SLOT.DAT"), path("save/slot.dat"));

    // The delete refreshes the listing too; without that, the file written next outside the engine
    // would not be seen.
    ASSERT_FALSE(deleteFile("SAVE\\SLOT.DAT", TextEncoding::Utf8));
    EXPECT_FALSE(dir.exists("save/slot.dat"));
    dir.write("save/Slot.Dat", "y");  // written behind the engine's back
    EXPECT_EQ(resolve("SAVE/SLOT.DAT"), path("save/Slot.Dat"));
}

TEST_F(NativePathTest, ThreadsResolveWhileTheCacheIsCleared) {
    dir.write("Data/Image/BG.png", "x");
    const std::string expected = path("Data/Image/BG.png");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Thread 0 clears the cache on every tenth pass, 30 times in all, while all three
                // threads keep resolving; any result other than the real path is counted.
                if (t == 0 && i % 10 == 0) invalidateNameCache();
                if (resolve("data\\IMAGE\\bg.png") != expected) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(NativePathTest, DefaultBaseIsProcessWide) {
    // The setting is shared by the whole process, which is why ProcessStateGuard puts it back; an
    // empty string is stored and read back as is.
    setDefaultBaseDirectory("/games/one");
    EXPECT_EQ(defaultBaseDirectory(), "/games/one");
    setDefaultBaseDirectory("");
    EXPECT_EQ(defaultBaseDirectory(), "");
}

TEST_F(NativePathTest, FindPathIgnoringCaseWorksOnOperatingSystemPaths) {
    dir.write("Patch/Root.PFS.000", "x");
    // Takes an operating-system path as it is, with no encoding conversion or base, and corrects
    // the case of each component.
    EXPECT_EQ(findPathIgnoringCase(path("patch/root.pfs.000")), path("Patch/Root.PFS.000"));
    EXPECT_EQ(findPathIgnoringCase("/"), "/");
}

}  // namespace
}  // namespace selvane
