/*
 * Checks how applying the system ini fills the ini.* variables in the global variable store and
 * sets the process-wide text encoding. Each key of the WINDOWS section maps to one variable (WIDTH
 * to ini.Width, NO_SAVE to ini.NoSave), each with its own default and type rule. SetUp and
 * TearDown both release the store and put the encoding back to UTF-8, because both are global and
 * a CHARSET read by one test would otherwise carry into the next.
 */
#include <gtest/gtest.h>

#include "config/CDynamicVariables.h"
#include "config/SystemIni.h"

namespace selvane {
namespace {

class SystemIni : public ::testing::Test {
protected:
    void SetUp() override {
        CDynamicVariables::release();
        setTextEncoding(TextEncoding::Utf8);
    }
    void TearDown() override {
        CDynamicVariables::release();
        setTextEncoding(TextEncoding::Utf8);
    }
    // Goes through instance() on each call instead of holding a reference, since release() runs
    // between tests.
    CDynamicVariables& store() { return CDynamicVariables::instance(); }
};

// An empty CIni stands for a missing file; the default charset is SHIFT_JIS, so the encoding
// leaves the UTF-8 that SetUp chose, and FontCacheSize has no default at all.
TEST_F(SystemIni, MissingFileGivesTheDefaults) {
    applySystemIni(CIni());
    EXPECT_EQ(store().getInt("ini.Width"), 800);
    EXPECT_EQ(store().getInt("ini.Height"), 600);
    EXPECT_EQ(store().getString("ini.Boot"), "main.svt");
    EXPECT_EQ(store().getString("ini.Charset"), "SHIFT_JIS");
    EXPECT_EQ(store().getInt("ini.SavePathCSIDL"), -1);
    EXPECT_FALSE(store().getBool("ini.NoSave"));
    EXPECT_FALSE(store().has("ini.FontCacheSize"));
    EXPECT_EQ(textEncoding(), TextEncoding::ShiftJis);
}

// Beyond the rules noted per line, an oversized int stops at 2147483647 and 0 or 1 set the
// booleans.
TEST_F(SystemIni, ValuesFollowTheirTypeRules) {
    applySystemIniText(
        "[WINDOWS]\n"
        "WIDTH=\n"             // empty int keeps the default
        "HEIGHT=abc\n"         // letters read as 0
        "SAVEPATH=\n"          // empty string replaces the default
        "BOOT=first.svt\n"
        "BOOT=start.svt\n"     // the last one wins
        "NO_SAVE=1\n"
        "SIDECUT=0\n"
        "SURFACE_CACHE_SIZE=99999999999\n"
        "FONT_CACHE_SIZE=64\n"
        "CHARSET=UTF-8\n");
    EXPECT_EQ(store().getInt("ini.Width"), 800);
    EXPECT_EQ(store().getInt("ini.Height"), 0);
    EXPECT_TRUE(store().has("ini.SavePath"));
    EXPECT_EQ(store().getString("ini.SavePath"), "");
    EXPECT_EQ(store().getString("ini.Boot"), "start.svt");
    EXPECT_TRUE(store().getBool("ini.NoSave"));
    EXPECT_FALSE(store().getBool("ini.SideCut"));
    EXPECT_EQ(store().getInt("ini.SurfaceCacheSize"), 2147483647);
    EXPECT_EQ(store().getInt("ini.FontCacheSize"), 64);
    EXPECT_EQ(textEncoding(), TextEncoding::Utf8);
}

// A second [WINDOWS] header discards the first one's keys, so WIDTH falls back to 800 while HEIGHT
// takes 960.
TEST_F(SystemIni, SecondWindowsSectionReplacesTheFirst) {
    applySystemIniText("[WINDOWS]\nWIDTH=1280\nHEIGHT=720\n[WINDOWS]\nHEIGHT=960\n");
    EXPECT_EQ(store().getInt("ini.Width"), 800);
    EXPECT_EQ(store().getInt("ini.Height"), 960);
}

// Lower-case utf-8 is not recognised and leaves the SHIFT_JIS default in place.
TEST_F(SystemIni, CharsetMustBeExactlyUpperCaseUtf8) {
    applySystemIniText("[WINDOWS]\nCHARSET=utf-8\n");
    EXPECT_EQ(textEncoding(), TextEncoding::ShiftJis);
}

// A UTF-8 byte order mark before the first header, with CRLF line ends, must still yield the
// WINDOWS section.
TEST_F(SystemIni, ByteOrderMarkDoesNotHideTheFirstSection) {
    applySystemIniText("\xEF\xBB\xBF[WINDOWS]\r\nWIDTH=1024\r\nCHARSET=UTF-8\r\n");
    EXPECT_EQ(store().getInt("ini.Width"), 1024);
    EXPECT_EQ(textEncoding(), TextEncoding::Utf8);
}

TEST_F(SystemIni, ShiftJisFileIsParsedWithItsTrailBytesIntact) {
    // SCREEN_SAVER_TITLE=表示 in Shift_JIS: 95 5C 8E A6. Start-up parses in
    // UTF-8 mode unless the text is UTF-8, so this reads in the current
    // encoding; the value must come through byte for byte either way.
    setTextEncoding(TextEncoding::ShiftJis);
    // The 5C trail byte of the first character equals '\'; WIDTH=1 on the next line shows it did
    // not escape the line break.
    applySystemIniText("[WINDOWS]\nSCREEN_SAVER_TITLE=\x95\x5C\x8E\xA6\nWIDTH=1\n");
    EXPECT_EQ(store().getString("ini.ScreenSaverTitle"), "\x95\x5C\x8E\xA6");
    EXPECT_EQ(store().getInt("ini.Width"), 1);
}

}  // namespace
}  // namespace selvane
