/*
 * Covers three parsers. The game's command-line splitter turns a line into switches, values and
 * numbered positional arguments. The runtime option parser takes the runtime's own `--name=value`
 * options and passes every other argument to the game in order. atoiClamped reads integers the way
 * the C library does but saturates at the int range.
 */
#include <gtest/gtest.h>

#include "app/RuntimeOptions.h"
#include "config/CommandLine.h"
#include "config/Numbers.h"

namespace selvane {
namespace {

using Map = std::map<std::string, std::string>;

TEST(GameCommandLine, SplitsSwitchesValuesAndPositionalArguments) {
    // A switch starts with - or /. A following word that is not a switch becomes its value, and
    // other words are numbered from 0. A repeated switch keeps its last value. Either quote groups
    // words and leaves the other kind literal, and an unterminated quote runs to the end of the
    // line.
    const struct {
        const char* line;
        Map expected;
    } cases[] = {
        {"-a -b value \"x y\"", {{"a", ""}, {"b", "value"}, {"0", "x y"}}},
        {"/fsr", {{"fsr", ""}}},
        {"  one   two ", {{"0", "one"}, {"1", "two"}}},
        {"-k 'a \"b' -k second", {{"k", "second"}}},
        {"-k 'a \"b'", {{"k", "a \"b"}}},
        {"first -s", {{"0", "first"}, {"s", ""}}},
        {"\"unterminated quote", {{"0", "unterminated quote"}}},
        {"-", {{"", ""}}},
        {"-x \"\"", {{"x", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCommandLine(c.line), c.expected) << c.line;
}

TEST(RuntimeOptions, TakesOurOptionsAndLeavesTheGameItsArguments) {
    RuntimeOptions options;
    std::string error;
    // Failure is reported as true with a message in `error`. Arguments not starting with `--` (-s,
    // "two words", /fsr) are left for the game, in order.
    ASSERT_FALSE(parseRuntimeOptions({"--game=/g", "-s", "--headless", "two words", "--frames=600", "/fsr",
                                      "--seed=4294967295", "--renderer=gpu"},
                                     options, error))
        << error;
    EXPECT_EQ(options.gamePath, "/g");
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.renderer, RendererRequest::Gpu);
    EXPECT_EQ(options.frames, 600);
    // The seed takes the full unsigned 32-bit range, up to 4294967295.
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.gameArguments, (std::vector<std::string>{"-s", "two words", "/fsr"}));
    // A blank inside an argument survives the trip through the game's parser.
    EXPECT_EQ(parseCommandLine(joinGameCommandLine(options.gameArguments)),
              (Map{{"s", "two words"}, {"fsr", ""}}));
}

TEST(RuntimeOptions, DesktopSizeAndWindowsVersionAreSettings) {
    RuntimeOptions options;
    std::string error;
    // --desktop takes WxH with an optional ,WxH window-frame size that defaults to 0x0.
    // --windows-version takes major.minor.
    ASSERT_FALSE(parseRuntimeOptions({"--desktop=1024x600", "--windows-version=6.1"}, options, error)) << error;
    EXPECT_EQ(options.desktop, (std::pair{1024, 600}));
    EXPECT_EQ(options.desktopFrame, (std::pair{0, 0}));
    ASSERT_FALSE(parseRuntimeOptions({"--desktop=1280x720,8x32"}, options, error)) << error;
    EXPECT_EQ(options.desktop, (std::pair{1280, 720}));
    EXPECT_EQ(options.desktopFrame, (std::pair{8, 32}));
    // The same options object is parsed again, so the version set by the first call survives a
    // parse that does not name it.
    EXPECT_EQ(options.windowsVersion, (std::pair{6, 1}));
    ASSERT_FALSE(parseRuntimeOptions({"--windows-version=11.0"}, options, error)) << error;
    EXPECT_EQ(options.windowsVersion, (std::pair{11, 0}));
}

TEST(RuntimeOptions, RefusesUnknownAndMalformedOptions) {
    // Each entry must fail with a message: a misspelt name, a missing or empty value, a negative
    // or non-numeric count, a value on a flag, zero or extra size parts, a one-part or zero-major
    // version, an unknown renderer, or a seed outside 0..4294967295.
    for (const char* bad : {"--gmae=x", "--game", "--game=", "--frames=abc", "--frames=-1", "--headless=1",
                            "--log-level=", "--desktop=1280", "--desktop=0x720", "--desktop=1280x0",
                            "--desktop=1280x720x2", "--desktop=1280x720,8", "--desktop=1280x720,-1x0", "--windows-version=10", "--windows-version=0.1",
                            "--windows-version=6.x", "--renderer", "--renderer=opengl", "--seed=-1",
                            "--seed=4294967296", "--seed=x"}) {
        RuntimeOptions options;
        std::string error;
        EXPECT_TRUE(parseRuntimeOptions({bad}, options, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(Numbers, AtoiReadsLikeTheCLibraryAndSaturates) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"42", 42},          {"  -7x", -7},         {"+3", 3},          {"abc", 0},
                 {"", 0},             {"- 1", 0},            {"\t\n12", 12},     {"2147483647", 2147483647},
                 {"2147483648", 2147483647}, {"-2147483648", -2147483647 - 1}, {"-99999999999999999999", -2147483647 - 1},
                 {"00000000000000000000123", 123}};
    for (const auto& c : cases) EXPECT_EQ(atoiClamped(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace selvane
