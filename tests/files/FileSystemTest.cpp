/*
 * Tests path helpers against a temporary folder set as the default base: creating a file with its
 * folders, creating folders, deleting a file and changing the current folder. Names may use '/' or
 * '\\', are read in the given encoding, and match existing entries regardless of case. Each helper
 * returns false on success and true on failure.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "ProcessStateGuard.h"
#include "files/FileSystem.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    // Relative names in every test resolve below this test's own temporary folder.
    void SetUp() override { setDefaultBaseDirectory(dir.str()); }
    bool isDirectory(std::string_view relative) const {
        return std::filesystem::is_directory(dir.path() / std::string(relative));
    }

    test::ProcessStateGuard guard;
    test::TempDir dir;
};

TEST_F(FileSystemTest, CreateFileWithDirectoriesMakesEveryFolder) {
    FILE* handle = nullptr;
    // false means success, both separators split, and the handle comes back open for writing.
    ASSERT_FALSE(createFileWithDirectories("x/y\\z.dat", &handle, TextEncoding::Utf8));
    ASSERT_NE(handle, nullptr);
    std::fputs("data", handle);
    std::fclose(handle);
    EXPECT_TRUE(isDirectory("x"));
    EXPECT_TRUE(isDirectory("x/y"));
    EXPECT_EQ(dir.read("x/y/z.dat"), "data");
}

TEST_F(FileSystemTest, CreateFileWithoutHandleLeavesAnEmptyFile) {
    dir.write("a/old.dat", "old contents");
    // With no handle, the file is created or emptied and then closed; "A" is matched to the
    // existing "a".
    ASSERT_FALSE(createFileWithDirectories("A\\old.dat", nullptr, TextEncoding::Utf8));
    EXPECT_TRUE(dir.exists("a/old.dat"));
    EXPECT_EQ(dir.read("a/old.dat"), "");
    EXPECT_FALSE(isDirectory("A"));  // the existing folder was found, not doubled
}

TEST_F(FileSystemTest, TrailBytesEqualToBackslashDoNotMakeFolders) {
    // ソ\表.dat in Shift_JIS: 83 5C 5C 95 5C 2E 64 61 74
    ASSERT_FALSE(createFileWithDirectories("\x83\x5C\\\x95\x5C.dat", nullptr, TextEncoding::ShiftJis));
    // 83 5C stays one character, so the only folder made is ソ.
    EXPECT_TRUE(isDirectory("ソ"));
    EXPECT_TRUE(dir.exists("ソ/表.dat"));
    // The base holds a single entry, so no stray folder was made from a trail byte.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(FileSystemTest, CreateFileFailsWhenAFileBlocksTheFolder) {
    dir.write("blocker", "x");
    // The handle starts as a dummy non-null value to prove that a failure resets it to nullptr.
    FILE* handle = reinterpret_cast<FILE*>(1);
    EXPECT_TRUE(createFileWithDirectories("blocker/z.dat", &handle, TextEncoding::Utf8));
    EXPECT_EQ(handle, nullptr);
    // An empty name fails.
    EXPECT_TRUE(createFileWithDirectories("", nullptr, TextEncoding::Utf8));
}

TEST_F(FileSystemTest, CreateDirectoriesMakesTheFolderAndItsParents) {
    EXPECT_FALSE(createDirectories("save\\slot\\one", TextEncoding::Utf8));
    EXPECT_TRUE(isDirectory("save/slot/one"));
    EXPECT_FALSE(createDirectories("save\\slot\\one\\", TextEncoding::Utf8));  // exists already
    dir.write("file", "x");
    // A file in the way makes folder creation fail, whether the file has the name itself or stands
    // in the path.
    EXPECT_TRUE(createDirectories("file", TextEncoding::Utf8));
    EXPECT_TRUE(createDirectories("file/sub", TextEncoding::Utf8));
}

TEST_F(FileSystemTest, DeleteFileReportsMissingFiles) {
    dir.write("gone.dat", "x");
    // Deleting returns false on success and matches regardless of case; a second call finds
    // nothing and returns true.
    EXPECT_FALSE(deleteFile("GONE.dat", TextEncoding::Utf8));
    EXPECT_FALSE(dir.exists("gone.dat"));
    EXPECT_TRUE(deleteFile("gone.dat", TextEncoding::Utf8));
}

TEST_F(FileSystemTest, SetCurrentDirectoryChangesTheProcessFolder) {
    const auto saved = std::filesystem::current_path();
    dir.write("Sub/x", "x");
    // With an empty default base, the absolute path is used as given, and "sub" still matches
    // "Sub".
    setDefaultBaseDirectory("");
    EXPECT_FALSE(setCurrentDirectory(dir.str() + "\\sub", TextEncoding::Utf8));
    EXPECT_EQ(std::filesystem::current_path(), dir.path() / "Sub");
    EXPECT_TRUE(setCurrentDirectory("missing-folder", TextEncoding::Utf8));
    // The current folder belongs to the whole process, so it is put back for later tests.
    std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace selvane
