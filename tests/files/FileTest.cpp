/*
 * Tests CFile, which opens names relative to its own base folder, or else the default base,
 * matching them regardless of case in the encoding current when it was made. open returns false on
 * success; read, seek, tell and getSize follow stdio, returning -1 or 0 bytes while closed.
 * clone(true) shares the open stream so that it closes once, clone(false) copies only the
 * settings, and CFileFactory makes new plain files.
 */
#include <gtest/gtest.h>

#include "ProcessStateGuard.h"
#include "files/File.h"
#include "files/FileFactory.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

class CFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDefaultBaseDirectory(dir.str());
        // Every test starts with Data/Hello.txt, which holds 12 bytes.
        dir.write("Data/Hello.txt", "hello, world");
    }

    static std::string readAll(CFile& file) {
        // At most 64 bytes are read, enough for these files, and the string is cut to the count
        // returned.
        std::string content(64, '\0');
        content.resize(file.read(content.data(), content.size()));
        return content;
    }

    test::ProcessStateGuard guard;
    test::TempDir dir;
};

TEST_F(CFileTest, OpensRelativeNamesBelowTheDefaultBase) {
    CFile file;
    // The name matches regardless of case with either separator, and getName keeps it as given.
    ASSERT_FALSE(file.open("data\\hello.TXT"));
    EXPECT_EQ(file.getName(), "data\\hello.TXT");
    EXPECT_EQ(file.getSize(), 12);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(readAll(file), "hello, world");
}

TEST_F(CFileTest, SeekTellAndSizeFollowStdioRules) {
    CFile file;
    ASSERT_FALSE(file.open("Data/Hello.txt"));
    // seek returns 0 on success, like fseek.
    EXPECT_EQ(file.seek(7, SEEK_SET), 0);
    EXPECT_EQ(file.tell(), 7);
    EXPECT_EQ(file.seek(-2, SEEK_CUR), 0);
    EXPECT_EQ(file.tell(), 5);
    EXPECT_EQ(file.getSize(), 12);
    EXPECT_EQ(file.tell(), 5);  // getSize puts the position back
    // Five bytes back from the 12-byte end is position 7, where "world" starts.
    EXPECT_EQ(file.seek(-5, SEEK_END), 0);
    EXPECT_EQ(readAll(file), "world");
    // A position before the start fails with a nonzero result.
    EXPECT_NE(file.seek(-100, SEEK_SET), 0);
}

TEST_F(CFileTest, ClosedFileAnswersMinusOneAndReadsNothing) {
    CFile file;
    char buffer[4];
    // While closed, every call returns -1 or reads nothing, and the name is empty.
    const auto checkClosed = [&] {
        EXPECT_EQ(file.read(buffer, sizeof buffer), 0u);
        EXPECT_EQ(file.seek(0, SEEK_SET), -1);
        EXPECT_EQ(file.tell(), -1);
        EXPECT_EQ(file.getSize(), -1);
        EXPECT_EQ(file.close(), -1);
        EXPECT_EQ(file.getName(), "");
    };
    checkClosed();
    ASSERT_FALSE(file.open("Data/Hello.txt"));
    // The first close returns 0; after it the file behaves as never opened.
    EXPECT_EQ(file.close(), 0);
    checkClosed();
}

TEST_F(CFileTest, OpenFailsForMissingFilesFoldersAndEmbeddedZeros) {
    CFile file;
    EXPECT_TRUE(file.open("Data/missing.txt"));
    // Folders, the empty name and a name holding a NUL in its 19 bytes all fail, instead of
    // opening something.
    EXPECT_TRUE(file.open("Data"));
    EXPECT_TRUE(file.open(dir.str()));
    EXPECT_TRUE(file.open(""));
    EXPECT_TRUE(file.open(std::string_view("Data/Hello.txt\0.png", 19)));
    EXPECT_FALSE(file.isOpen());
}

TEST_F(CFileTest, FailedOpenLeavesTheFileClosed) {
    CFile file;
    ASSERT_FALSE(file.open("Data/Hello.txt"));
    // A failed open on an open file leaves it closed, with no name.
    EXPECT_TRUE(file.open("Data/missing.txt"));
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.getName(), "");
}

TEST_F(CFileTest, CloneWithStateSharesTheStreamAndClosesItOnce) {
    auto original = std::make_shared<CFile>();
    ASSERT_FALSE(original->open("Data/Hello.txt"));
    original->seek(7, SEEK_SET);
    // The clone takes the name and the position, 7.
    auto copy = original->clone(true);
    EXPECT_EQ(copy->getName(), "Data/Hello.txt");
    EXPECT_EQ(copy->tell(), 7);

    EXPECT_EQ(original->close(), 0);
    // Closing the original does not close the stream the clone shares.
    EXPECT_EQ(readAll(*copy), "world");  // still open after the original closed
    original.reset();
    EXPECT_EQ(copy->close(), 0);
    // A second close on the clone returns -1.
    EXPECT_EQ(copy->close(), -1);

    // Destroying both without closing must not close twice either.
    auto first = std::make_shared<CFile>();
    ASSERT_FALSE(first->open("Data/Hello.txt"));
    auto second = first->clone(true);
    // Dropping the first without closing it keeps the stream open for the clone, which reads from
    // position 0.
    first.reset();
    EXPECT_EQ(readAll(*second), "hello, world");
}

TEST_F(CFileTest, CloneWithoutStateCopiesSettingsOnly) {
    CFile original;
    original.setEncoding(TextEncoding::EucJp);
    original.setBaseDirectory(dir.str() + "/Data");
    ASSERT_FALSE(original.open("hello.txt"));
    // Only settings are copied: the encoding and the base folder, but not the open stream.
    auto copy = original.clone(false);
    EXPECT_FALSE(copy->isOpen());
    EXPECT_EQ(copy->getEncoding(), TextEncoding::EucJp);
    // The copy opens relative to the copied base, matching regardless of case.
    EXPECT_FALSE(copy->open("HELLO.txt"));
}

TEST_F(CFileTest, TakesTheEncodingCurrentAtConstruction) {
    dir.write("表.txt", "sjis");
    // The encoding is set before construction, so the file reads 95 5C as 表.
    setTextEncoding(TextEncoding::ShiftJis);
    CFile file;
    setTextEncoding(TextEncoding::Utf8);
    EXPECT_EQ(file.getEncoding(), TextEncoding::ShiftJis);
    ASSERT_FALSE(file.open("\x95\x5C.txt"));
    EXPECT_EQ(readAll(file), "sjis");
}

TEST_F(CFileTest, OwnBaseFolderOverridesTheDefault) {
    test::TempDir other;
    other.write("Hello.txt", "other");
    CFile file;
    file.setBaseDirectory(other.str());
    ASSERT_FALSE(file.open("hello.txt"));
    EXPECT_EQ(readAll(file), "other");
    file.setBaseDirectory("");  // the current directory, not the default base
    EXPECT_EQ(file.baseDirectory(), "");
}

TEST(CFileFactory, CreatesFreshPlainFiles) {
    CFileFactory factory;
    auto first = factory.create();
    auto second = factory.create();
    ASSERT_TRUE(first && second);
    // Each call returns a new object.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isOpen());
}

}  // namespace
}  // namespace selvane
