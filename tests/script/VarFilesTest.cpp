#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "script/GameFolderFactory.h"
#include "script/VarDates.h"
#include "script/VarFiles.h"
#include "support/TempDir.h"
#include "ScopedTimeZone.h"

namespace selvane {
namespace {

constexpr auto kUtf8 = TextEncoding::Utf8;

class VarFiles : public ::testing::Test {
protected:
    test::TempDir game;
    test::TempDir save;
    CGameFolderFileFactory files{game.str()};
};

TEST_F(VarFiles, CrcIsZlibsInEveryNotation) {
    game.write("abc.txt", "abc");
    const auto crc = gameFileCrc(files, "abc.txt", kUtf8);
    ASSERT_TRUE(crc.has_value());
    EXPECT_EQ(formatCrc(*crc, false, false), "352441c2");
    EXPECT_EQ(formatCrc(*crc, false, true), "352441C2");
    EXPECT_EQ(formatCrc(*crc, true, false), "0x352441c2");
    EXPECT_EQ(formatCrc(*crc, true, true), "0x352441C2");
    EXPECT_EQ(formatCrc(0x0000abcd, false, false), "abcd");  // no leading zeros
    EXPECT_FALSE(gameFileCrc(files, "missing.txt", kUtf8).has_value());
}

TEST_F(VarFiles, CrcSpansSeveralReadChunks) {
    // 1 MiB + 3 bytes: the last chunk must be folded in too. Reference CRC
    // of 1048576 zero bytes followed by "abc".
    std::string bytes(1048576, '\0');
    bytes += "abc";
    game.write("big.bin", bytes);
    const auto crc = gameFileCrc(files, "big.bin", kUtf8);
    ASSERT_TRUE(crc.has_value());
    game.write("small.bin", "abc");
    EXPECT_NE(*crc, *gameFileCrc(files, "small.bin", kUtf8));
    EXPECT_EQ(formatCrc(*crc, false, false), "ac8bb889");
}

TEST_F(VarFiles, ExistenceLooksInTheSaveFolderFirstAndOpensOnlyRegularFiles) {
    game.write("data/a.txt", "a");
    save.write("slot.dat", "s");
    EXPECT_TRUE(gameFileExists(files, "data\\a.txt", kUtf8));
    EXPECT_TRUE(gameFileExists(files, "DATA/A.TXT", kUtf8));  // names ignore case, as on Windows
    EXPECT_FALSE(gameFileExists(files, "slot.dat", kUtf8));
    EXPECT_TRUE(gameFileExists(files, "slot.dat", kUtf8, save.str()));
    EXPECT_TRUE(gameFileExists(files, "data/a.txt", kUtf8, save.str()));  // the game search still follows
    EXPECT_FALSE(gameFileExists(files, "data", kUtf8));
    EXPECT_FALSE(gameFileExists(files, "", kUtf8));
    // A FIFO would block the open for good.
    ASSERT_EQ(::mkfifo((game.path() / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(gameFileExists(files, "pipe", kUtf8));
    EXPECT_FALSE(gameFileCrc(files, "pipe", kUtf8).has_value());
}

TEST_F(VarFiles, UpdateTimeReadsOnlyTheSaveFolder) {
    const test::ScopedTimeZone zone("UTC");
    const auto path = save.write("save01.dat", "x");
    game.write("game.dat", "x");
    // 5 March 2021 06:07:08 UTC.
    const struct timeval times[2] = {{1614924428, 0}, {1614924428, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
    const auto time = saveFileUpdateTime("save01.dat", kUtf8, save.str());
    ASSERT_TRUE(time.has_value());
    EXPECT_EQ(formatFileTime("yy-M-d", *time, kUtf8), "21-3-5");
    EXPECT_EQ(formatFileTime("", *time, kUtf8), "2021/03/05 06:07:08");
    EXPECT_FALSE(saveFileUpdateTime("game.dat", kUtf8, save.str()).has_value());
    ASSERT_EQ(::mkfifo((save.path() / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(saveFileUpdateTime("pipe", kUtf8, save.str()).has_value());
}

TEST(VarDates, FormatTokensPickTheLongFormWhenPresent) {
    std::tm time{};
    time.tm_year = 2009 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    struct Case {
        std::string format;
        std::string result;
    };
    const Case cases[] = {
        {"yyyy/MM/dd hh:mm:ss", "2009/01/02 03:04:05"},
        {"yy M d h m s", "09 1 2 3 4 5"},
        {"yyyy yy", "2009 yy"},       // only the chosen token is filled
        {"MM M", "01 M"},
        {"h:mm", "3:04"},
        // 表 (0x95 0x5C): a whole character is stepped over, so "d" after it
        // is still found.
        {"\x95\x5c" "d", "\x95\x5c" "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFileTime(c.format, time, TextEncoding::ShiftJis), c.result) << c.format;
    }
    // A trail byte equal to "d" (0x64) in Shift_JIS is no token either.
    EXPECT_EQ(formatFileTime("\x83\x64", time, TextEncoding::ShiftJis), "\x83\x64");
}

}  // namespace
}  // namespace selvane
