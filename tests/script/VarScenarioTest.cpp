/*
 * Runs one scenario in a HeadlessGame whose files hold a data file and main.svt, then reads the
 * variables the var tags left behind. Each var tag calls one library function through its system
 * attribute. Later tags read earlier results through $-expanded attributes or by array name, so a
 * wrong early result spreads to later checks. The last var tag is meant to fail, set nothing and
 * write its error to the log.
 */
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdlib>

#include "HeadlessGame.h"
#include "ScopedTimeZone.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// A scenario that uses the function library the way games do: attribute
// values are $-expanded first, results feed the next tags.
TEST(VarScenario, FunctionsRunThroughVarTagsInAHeadlessGame) {
    // UTC pins the breakdown of the fixed unixtime to 2021-3-5.
    const ScopedTimeZone zone("UTC");
    HeadlessGame game(Files{
        {"data/abc.txt", "abc"},
        {"main.svt",
         "[var name=list data=\"b,a^,c,d\"]\n"
         "[var name=parts system=explode source=$list escape=^]\n"
         "[var name=joined system=implode source=parts delimiter=/]\n"
         "[var name=len system=length source=$joined]\n"
         "[var name=mid system=substr source=$joined position=2 length=3]\n"
         "[var name=where system=find source=$joined string=d]\n"
         "[var name=crc system=file_crc file=data/abc.txt zerox=1 caps=1]\n"
         "[var name=there system=file_exists file=DATA/ABC.TXT]\n"
         "[var name=absent system=file_exist file=data/none.txt]\n"
         "[var name=d system=date unixtime=1614924428]\n"
         "[var name=enc system=url_encode source=\"a b\"]\n"
         "[var name=b64 system=base64_encode source=$enc]\n"
         "[var name=dice system=random min=1 max=6]\n"
         "[var name=os system=os]\n"
         "[var name=bad system=substr source=abc position=2 length=2]\n"
         "[exit]\n"},
    });
    game.run();
    // With ^ as the escape, the escaped comma stays inside the second element, giving three parts:
    // b, a,c and d.
    EXPECT_EQ(game.var("parts.size"), "3");
    EXPECT_EQ(game.var("parts.1"), "a,c");
    // implode is given the array name parts, not a $-expanded value.
    EXPECT_EQ(game.var("joined"), "b/a,c/d");
    EXPECT_EQ(game.var("len"), "7");
    // substr counts bytes from 0: from byte 2 for 3 bytes of b/a,c/d gives a,c.
    EXPECT_EQ(game.var("mid"), "a,c");
    // find gives the zero-based byte offset: d sits at offset 6 of b/a,c/d.
    EXPECT_EQ(game.var("where"), "6");
    EXPECT_EQ(game.var("crc"), "0x352441C2");
    // The file name is written in upper case and is still found.
    EXPECT_EQ(game.var("there"), "1");
    // The spelling file_exist, without the s, is accepted too, and gives 0 for a missing file.
    EXPECT_EQ(game.var("absent"), "0");
    EXPECT_EQ(game.var("d.year") + "-" + game.var("d.month") + "-" + game.var("d.day"), "2021-3-5");
    EXPECT_EQ(game.var("enc"), "a%20b");
    // The base64 input is the URL-encoded text, so the two encoders chain.
    EXPECT_EQ(game.var("b64"), "YSUyMGI=");
    const int dice = std::atoi(game.var("dice").c_str());
    EXPECT_TRUE(dice >= 1 && dice <= 6) << dice;
    EXPECT_EQ(game.var("os"), "windows");
    // abc has 3 bytes, so position 2 plus length 2 runs past the end. Nothing is set, and the
    // error text is in the log.
    EXPECT_FALSE(game.has("bad"));
    EXPECT_NE(game.log().find("positionパラメータとlengthパラメータの合計"), std::string::npos) << game.log();
}

}  // namespace
}  // namespace selvane::test
