// The runner's waits with the message display: a tiny game run headless on
// the virtual clock (about 16.7 ms a frame), scripted clicks, and the
// variables at exit.
#include <gtest/gtest.h>


#include "app/InProcessRun.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// Each test calls run with its own scenario, input and frame count, so the options from SetUp are
// overwritten per run and a test may run several games in a row.
class MessageRunner : public ::testing::Test {
protected:
    void SetUp() override {
        options = test::bootTinyGame(folder.path(), 640, 480);
    }
    // The variable store is process-wide, so without this clear the ini settings and any dumped
    // variables would carry into the next test.
    void TearDown() override { CDynamicVariables::instance().clear(); }

    // Runs `scenario` for `frames` frames with the input lines; returns the
    // variables at exit as JSON without blanks.
    std::string run(const std::string& scenario, const std::string& input, long long frames) {
        folder.write("main.svt", scenario);
        folder.write("input.txt", input);
        options.frames = frames;
        options.inputFile = (folder.path() / "input.txt").string();
        options.dumpVarsPath = (folder.path() / "vars.json").string();
        // A nonzero status is only recorded as a failure, so the dump is still read and the test's
        // own checks still report what the run left.
        EXPECT_EQ(runMainWindow(options), 0);
        return test::dumpedVariables(options.dumpVarsPath);
    }
    // Matches the blank-free form of dumpedVariables, so a name is found only together with its
    // exact value.
    static bool has(const std::string& vars, const std::string& name, const std::string& value) {
        return vars.find("\"" + name + "\":\"" + value + "\"") != std::string::npos;
    }

    test::TempDir folder;
    RuntimeOptions options;
};

// Five characters, each fading in over 100 ms, 100 ms after the one before:
// the reveal takes 500 ms, 30 frames.
constexpr const char* kSlowText =
    "[scetween mode=add type=in param=alpha diff=-255 time=100 delay=100]"
    "[print data=abcde]@[var name=first data=1]@[var name=second data=1][stop]\n";

TEST_F(MessageRunner, AClickDuringTheRevealCompletesItAndTheNextClickGoesOn) {
    // The click at frame 5 falls inside the 30-frame reveal, so it only completes the text; 20
    // frames are too few for the reveal to end by itself.
    std::string vars = run(kSlowText, "0 move 10 10\n5 click\n", 20);
    EXPECT_FALSE(has(vars, "first", "1")) << "the first click only completes the text";
    EXPECT_TRUE(has(vars, "s.clickskip", "1"));

    // The click at frame 10 comes after the completed text and passes the first @, setting first;
    // no third click is given, so the second @ still waits.
    vars = run(kSlowText, "0 move 10 10\n5 click\n10 click\n", 20);
    EXPECT_TRUE(has(vars, "first", "1"));
    EXPECT_FALSE(has(vars, "second", "1"));

    // Frame 35 is past the 30-frame reveal, so this single click is the one that passes the @.
    vars = run(kSlowText, "0 move 10 10\n35 click\n", 40);
    EXPECT_TRUE(has(vars, "first", "1")) << "after the reveal one click goes on";
}

TEST_F(MessageRunner, AutoModeEndsTheWaitAutomodewaitAfterTheRevealEndsAndStopEndsAutoMode) {
    const std::string game =
        "[var name=s.automodewait data=500][automode allow=1][exec command=automode]"
        "[print data=abc]@[var name=after data=1][stop]\n";
    // 25 frames at about 16.7 ms each come to about 417 ms, short of the 500 ms automodewait.
    EXPECT_FALSE(has(run(game, "", 25), "after", "1")) << "about 417 ms: still waiting";
    const std::string vars = run(game, "", 40);
    EXPECT_TRUE(has(vars, "after", "1")) << "about 667 ms: moved on";
    EXPECT_TRUE(has(vars, "s.status.automode", "0")) << "stop ends auto mode by default";
}

// The icon of the automode tag shows while auto mode runs; a message layer
// without one leaves the layer alone.
TEST_F(MessageRunner, TheAutoModeIconShowsOnlyWhileAutoModeRuns) {
    // The icon starts hidden, and layer=icon ties it to the message layer current at that point;
    // after chgmsg the layer named plain has no icon, so auto mode running there leaves it hidden.
    const std::string game =
        "[lyc id=icon width=4 height=4 color=FF0000][lyprop id=icon visible=0][flip]"
        "[automode layer=icon allow=1][exec command=automode]"
        "[var name=on system=get_layer_info id=icon]"
        "[exec command=automode mode=0]"
        "[var name=off system=get_layer_info id=icon]"
        "[chgmsg id=plain][exec command=automode]"
        "[var name=other system=get_layer_info id=icon][var name=running data=$s.status.automode][stop]\n";
    const std::string vars = run(game, "", 5);
    EXPECT_TRUE(has(vars, "on.visible", "1")) << vars;
    EXPECT_TRUE(has(vars, "off.visible", "0"));
    EXPECT_TRUE(has(vars, "other.visible", "0")) << "the icon belongs to the first message layer";
    EXPECT_TRUE(has(vars, "running", "1"));
}

TEST_F(MessageRunner, CommandSkipStopsAtTheFirstUnreadText) {
    const std::string game =
        "[skip unread=0]\n"
        "*top\n"
        "[var name=pass data=$pass+1]\n"
        "[print data=aaa]@\n"
        "[if estimate=$pass==1][exec command=skip mode=1][jump label=top][/if]\n"
        "[print data=bbb]@\n"
        "[var name=reached data=1]\n"
        "[stop]\n";
    // The click at frame 3 passes aaa on the first pass. On the second pass aaa has been read and
    // is skipped, but bbb is unread, so the skip ends and the runner waits there with pass still
    // 2.
    const std::string vars = run(game, "0 move 10 10\n3 click\n", 20);
    EXPECT_TRUE(has(vars, "pass", "2")) << "the read text was skipped";
    EXPECT_TRUE(has(vars, "s.status.commandskip", "0")) << "unread text ends the skip";
    EXPECT_FALSE(has(vars, "reached", "1")) << "and waits at it";
}

TEST_F(MessageRunner, MessageTagsReachTheVarTag) {
    const std::string game =
        "[chgmsg id=m][font width=200 height=100 size=20 rubysize=0][print data=abcd][rt][print data=ab]"
        "[var name=w system=get_message_layer_width][var name=l system=get_message_layer_line_width]"
        "[var name=t system=get_message_tags id=m][stop]\n";
    const std::string vars = run(game, "", 5);
    // abcd measures 40 and ab 20, so the layer width follows the widest line while the line width
    // is that of the current line, ab.
    EXPECT_TRUE(has(vars, "w", "40"));
    EXPECT_TRUE(has(vars, "l", "20"));
    // The four recorded tags are font, print abcd, rt and print ab, counted from 0, so print abcd
    // is at index 1.
    EXPECT_TRUE(has(vars, "t.size", "4"));
    EXPECT_TRUE(has(vars, "t.1", "print,data,abcd"));
    EXPECT_TRUE(has(vars, "s.current_message_layer", "m"));
}

// Text passed by a debug fast-forward is recorded but not laid out: the
// text at the target starts the page.
TEST_F(MessageRunner, ADebugFastForwardRecordsThePageWithoutShowingIt) {
    const std::string game =
        "[lua]\nfunction go(e) e:debugSkip({label = 'target'}) end\n[/lua]\n"
        "[chgmsg id=m][font width=200 height=100 size=20 rubysize=0][calllua function=go]\n"
        "[print data=abcdefghij][rt][print data=more]@[var name=passed data=1]\n"
        "*target\n"
        "[print data=ab][var name=l system=get_message_layer_line_width]"
        "[var name=h system=get_message_layer_height][var name=t system=get_message_tags id=m][stop]\n";
    const std::string vars = run(game, "", 5);
    EXPECT_TRUE(has(vars, "l", "20")) << vars;
    EXPECT_TRUE(has(vars, "h", "20")) << "one line: the skipped break laid out nothing";
    // Five tags: font, the skipped print, rt and print more, then print ab at index 4. The @ and
    // the var tag are not among them.
    EXPECT_TRUE(has(vars, "t.size", "5"));
    EXPECT_TRUE(has(vars, "t.1", "print,data,abcdefghij"));
    EXPECT_TRUE(has(vars, "t.4", "print,data,ab"));
}

TEST_F(MessageRunner, VoiceTagsAreRecordedInTheCurrentPage) {
    const std::string game =
        "[chgmsg id=m][voice file=nothing][print data=ab][/voice]"
        "[var name=t system=get_message_tags id=m][stop]\n";
    const std::string vars = run(game, "", 5);
    // The voice tag, the print inside it and the closing tag make three, in script order.
    EXPECT_TRUE(has(vars, "t.size", "3")) << vars;
    EXPECT_TRUE(has(vars, "t.0", "voice,file,nothing")) << vars;
    EXPECT_TRUE(has(vars, "t.2", "/voice")) << vars;
}

}  // namespace
}  // namespace selvane
