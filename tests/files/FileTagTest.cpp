/*
 * Tests file-tag helpers. fileTagCopy reads the source through a file made by the given factory
 * and writes the destination, making its folders, then returns a FileCopyResult that
 * fileTagMessage turns into text in the engine encoding. fileTagDelete removes files but not
 * folders and returns false on success. fileTagClearCache runs a registered hook and refreshes the
 * folder listings used to match names. The magic path table maps alias names to folder strings.
 */
#include <gtest/gtest.h>

#include "ProcessStateGuard.h"
#include "files/CharacterSet.h"
#include "files/FileTag.h"
#include "files/MagicPath.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// Stands in for a scrambled archive entry: reads come back XORed, so the copy
// proves it writes what the factory's file delivers, not the raw bytes.
class CXorFile : public CFile {
public:
    std::size_t read(void* buffer, std::size_t length) override {
        // The base read fills the buffer, then each byte it delivered is XORed with 0x5A.
        const std::size_t got = CFile::read(buffer, length);
        for (std::size_t i = 0; i < got; ++i) static_cast<unsigned char*>(buffer)[i] ^= 0x5A;
        return got;
    }
};

class CXorFileFactory : public CFileFactory {
public:
    // Each call gives a fresh CXorFile, so the copy reads through the XOR.
    std::shared_ptr<CFile> create() override { return std::make_shared<CXorFile>(); }
};

class FileTagTest : public ::testing::Test {
protected:
    void SetUp() override { setDefaultBaseDirectory(dir.str()); }

    test::ProcessStateGuard guard;
    test::TempDir dir;
    // The base factory, which makes plain CFile objects.
    CFileFactory plain;
};

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // i × 7 wraps every 256 bytes, and the i / 251 term shifts it so the pattern does not repeat
    // (i = 251 gives (1757 + 1) & 0xFF = 222), so a block copied to the wrong place is caught.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(FileTagTest, CopiesExactlyAcrossChunkBoundaries) {
    // Sizes: empty, one byte, exactly 1048576 bytes, and twice that plus 123.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1048576}, std::size_t{1048576 * 2 + 123}}) {
        const std::string content = pattern(size);
        dir.write("src.bin", content);
        // The source is matched regardless of case, and the destination's folders are made.
        ASSERT_EQ(fileTagCopy(plain, "SRC.bin", "out\\deep\\dst.bin", TextEncoding::Utf8), FileCopyResult::Copied);
        EXPECT_EQ(dir.read("out/deep/dst.bin"), content) << size;
    }
}

TEST_F(FileTagTest, CopyWritesWhatTheFactorysFileReads) {
    // 3B 38 39 XOR 5A gives 61 62 63, which is "abc".
    dir.write("entry.dat", std::string("\x3B\x38\x39", 3));
    CXorFileFactory factory;
    ASSERT_EQ(fileTagCopy(factory, "entry.dat", "plain.dat", TextEncoding::Utf8), FileCopyResult::Copied);
    EXPECT_EQ(dir.read("plain.dat"), "abc");
}

TEST_F(FileTagTest, CopyReportsMissingSourceAndUncreatableDestination) {
    EXPECT_EQ(fileTagCopy(plain, "missing.dat", "dst.dat", TextEncoding::Utf8), FileCopyResult::SourceNotFound);
    // A missing source leaves no destination behind.
    EXPECT_FALSE(dir.exists("dst.dat"));
    dir.write("src.dat", "x");
    dir.write("blocker", "x");
    // "blocker" is a file, so the folder for the destination cannot be made.
    EXPECT_EQ(fileTagCopy(plain, "src.dat", "blocker\\dst.dat", TextEncoding::Utf8),
              FileCopyResult::DestinationNotCreated);
}

TEST_F(FileTagTest, CopyOntoItsOwnSourceIsRefusedAndLosesNothing) {
    dir.write("Data/entry.dat", "precious");
    // Both names match the same file regardless of case, and the copy is refused without emptying
    // it.
    EXPECT_EQ(fileTagCopy(plain, "data\\entry.dat", "DATA/ENTRY.DAT", TextEncoding::Utf8),
              FileCopyResult::DestinationNotCreated);
    EXPECT_EQ(dir.read("Data/entry.dat"), "precious");
}

TEST_F(FileTagTest, CopyReportsAFailedWriteInsteadOfSuccess) {
    // /dev/full opens normally, but writes to it fail for lack of space.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // A small file only fails when the buffer is flushed at close; a large one
    // fails in the middle of the loop.
    for (std::size_t size : {std::size_t{10}, std::size_t{3 * 1048576}}) {
        dir.write("src.bin", pattern(size));
        EXPECT_EQ(fileTagCopy(plain, "src.bin", "/dev/full", TextEncoding::Utf8), FileCopyResult::CopyFailed) << size;
    }
}

TEST_F(FileTagTest, MessagesFollowTheEngineEncoding) {
    // Success has an empty message.
    EXPECT_EQ(fileTagMessage(FileCopyResult::Copied, TextEncoding::Utf8), "");
    EXPECT_EQ(fileTagMessage(FileCopyResult::SourceNotFound, TextEncoding::Utf8), "ファイルが見つかりません。");
    EXPECT_EQ(fileTagMessage(FileCopyResult::DestinationNotCreated, TextEncoding::ShiftJis),
              utf8ToSjis("書き込み先ファイルが作成できません。"));
    EXPECT_FALSE(fileTagMessage(FileCopyResult::CopyFailed, TextEncoding::Utf8).empty());
}

TEST_F(FileTagTest, DeleteRemovesFilesAndAcceptsMissingOnes) {
    dir.write("save/old.dat", "x");
    // Deleting returns false on success, and deleting a file that is already missing returns false
    // too.
    EXPECT_FALSE(fileTagDelete("SAVE\\old.dat", TextEncoding::Utf8));
    EXPECT_FALSE(dir.exists("save/old.dat"));
    EXPECT_FALSE(fileTagDelete("save\\old.dat", TextEncoding::Utf8));
    dir.write("save/full/x", "x");
    dir.write("save/empty/x", "x");
    // The file is removed to leave an empty folder behind.
    std::filesystem::remove(dir.path() / "save/empty/x");
    // Folders give true whether or not they are empty, and they remain.
    EXPECT_TRUE(fileTagDelete("save\\full", TextEncoding::Utf8));  // folders are never deleted
    EXPECT_TRUE(fileTagDelete("save\\empty", TextEncoding::Utf8));
    EXPECT_TRUE(dir.exists("save/empty"));
}

TEST_F(FileTagTest, ClearCacheRunsTheRegisteredHookAndRefreshesListings) {
    int calls = 0;
    setClearCacheHook([&] { ++calls; });
    fileTagClearCache();
    EXPECT_EQ(calls, 1);
    // A null hook unregisters it, and clearing still works without one.
    setClearCacheHook(nullptr);
    fileTagClearCache();
    EXPECT_EQ(calls, 1);

    // With no such file, the name keeps the case given.
    EXPECT_EQ(nativePath("NEW.txt", TextEncoding::Utf8, dir.str()), dir.str() + "/NEW.txt");
    dir.write("new.txt", "x");  // e.g. added by an installer while running
    fileTagClearCache();
    // Once the cache is cleared, the lookup sees the lower-case file written after the first
    // listing.
    EXPECT_EQ(nativePath("NEW.txt", TextEncoding::Utf8, dir.str()), dir.str() + "/new.txt");
}

TEST(MagicPath, AliasesAreSetReplacedAndCleared) {
    // The table is shared by the whole process, so it is emptied before and after.
    clearMagicPaths();
    setMagicPath("save", "C:\\data\\save");
    setMagicPath("dlc", "dlc\\one");
    setMagicPath("save", "savedata");
    EXPECT_EQ(getMagicPath("save"), "savedata");
    EXPECT_EQ(getMagicPath("none"), std::nullopt);
    // Iteration is ordered by name, so "dlc" comes before "save".
    EXPECT_EQ(magicPaths().begin()->first, "dlc");
    removeMagicPath("dlc");
    EXPECT_EQ(magicPaths().size(), 1u);
    clearMagicPaths();
    EXPECT_TRUE(magicPaths().empty());
}

}  // namespace
}  // namespace selvane
