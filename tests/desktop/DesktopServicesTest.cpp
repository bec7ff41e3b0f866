// The caption, the browser, programs and the clipboard on the headless
// desktop: what reaches the desktop, what is refused, and how a started
// program receives its arguments.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/CDesktopServices.h"
#include "platform/IDesktopShell.h"
#include "platform/headless/HeadlessWindow.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// Each services() call builds a fresh CDesktopServices over the current shell, the headless
// window, the game folder and a logger that appends every line to log, so tests can read both what
// reached the shell and what was logged.
class DesktopServicesTest : public ::testing::Test {
protected:
    CDesktopServices services(TextEncoding encoding = TextEncoding::Utf8) {
        return CDesktopServices(shell, &window, encoding, game.str(), [this](const std::string& line) { log += line + "\n"; });
    }

    test::TempDir game;
    std::shared_ptr<CHeadlessDesktopShell> shell = std::make_shared<CHeadlessDesktopShell>();
    CHeadlessWindow window{{1920, 1080}};
    std::string log;
};

// The Shift_JIS caption is converted to UTF-8 before it reaches the window; a UTF-8 caption passes
// as it is.
TEST_F(DesktopServicesTest, TheCaptionReachesTheWindowInUtf8FromEitherEncoding) {
    // 第一章 in Shift_JIS.
    services(TextEncoding::ShiftJis).setCaption("\x91\xE6\x88\xEA\x8F\xCD");
    EXPECT_EQ(window.title(), "第一章");
    services(TextEncoding::Utf8).setCaption("第二章");
    EXPECT_EQ(window.title(), "第二章");
}

// Schemes match without regard to case, and a game file is found with backslashes and a
// differently cased name; anything else, or a path leading out of the game folder, is refused.
TEST_F(DesktopServicesTest, OnlyWebAndMailAddressesAndGameFilesOpen) {
    game.write("manual/index.html", "<p>manual</p>");
    const std::filesystem::path outside = game.path().parent_path() / "outside.html";
    const struct {
        std::string url;
        bool opened;
    } cases[] = {
        {"https://example.com/a?b=c", true},
        {"HTTP://example.com/", true},
        {"mailto:maker@example.com", true},
        {"manual\\INDEX.html", true},  // a game file, found as every game file is
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/", false},
        {"C:\\Windows\\notepad.exe", false},
        {"missing.html", false},
        {"../outside.html", false},  // not inside the game folder
    };
    CDesktopServices desktop = services();
    for (const auto& c : cases) {
        // A new shell per case keeps openedUrls to that case alone, and services() must be called
        // again so the services hold the new shell; openBrowser returns true on refusal, and each
        // refusal must log "refused".
        shell = std::make_shared<CHeadlessDesktopShell>();
        desktop = services();
        log.clear();
        EXPECT_EQ(desktop.openBrowser(c.url), !c.opened) << c.url;
        EXPECT_EQ(shell->openedUrls().size(), c.opened ? 1u : 0u) << c.url;
        EXPECT_EQ(log.find("refused") != std::string::npos, !c.opened) << c.url << ": " << log;
    }
    // A game file opens as the file URL of its canonical path.
    shell = std::make_shared<CHeadlessDesktopShell>();
    desktop = services();
    desktop.openBrowser("manual/index.html");
    ASSERT_EQ(shell->openedUrls().size(), 1u);
    EXPECT_EQ(shell->openedUrls()[0],
              CDesktopServices::fileUrl(std::filesystem::canonical(game.path() / "manual/index.html").string()));
}

// A space becomes %20, '#' becomes %23 and each UTF-8 byte of non-ASCII text is percent-encoded,
// while slashes are kept.
TEST_F(DesktopServicesTest, AFileUrlEscapesWhatAUrlCannotHold) {
    EXPECT_EQ(CDesktopServices::fileUrl("/games/my game/説明 #1.html"),
              "file:///games/my%20game/%E8%AA%AC%E6%98%8E%20%231.html");
}

TEST_F(DesktopServicesTest, AnArgumentWithSpacesAndQuotesReachesTheProgramWhole) {
    // touch creates one file per argument: the name shows how the text was
    // split, and no shell ever saw it.
    const std::string target = game.str() + "/a b \"c\" $HOME;x";
    // Wraps the path in double quotes and escapes each embedded quote with a backslash, so the
    // option string must split back into exactly one argument; a file named "a" would appear only
    // if it were split at the first space.
    std::string option = "\"";
    for (const char c : target) option += c == '"' ? std::string("\\\"") : std::string(1, c);
    option += "\"";
    int exitCode = -1;
    // shellExecute returns false on success, and with waiting on it fills exitCode with the
    // program's status.
    EXPECT_FALSE(services().shellExecute("/usr/bin/touch", option, true, exitCode)) << log;
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(target)) << option;
    EXPECT_FALSE(std::filesystem::exists(game.path() / "a"));
}

// A bare program name is looked up in PATH; false exits with 1, and a program not waited for
// leaves exitCode at 0.
TEST_F(DesktopServicesTest, AWaitedProgramGivesItsExitStatus) {
    int exitCode = -1;
    EXPECT_FALSE(services().shellExecute("false", "", true, exitCode)) << log;  // found in PATH
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(services().shellExecute("true", "", false, exitCode)) << log;  // not waited for: 0
    EXPECT_EQ(exitCode, 0);
}

// Failure is a true return: a .exe that cannot be found logs that it is a Windows program and
// leaves exitCode at 0, and a javascript: address is refused with the list of allowed schemes.
TEST_F(DesktopServicesTest, AMissingWindowsProgramFailsWithAClearMessage) {
    int exitCode = -1;
    EXPECT_TRUE(services().shellExecute("setup.exe", "/quiet", true, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(log.find("\"setup.exe\" is a Windows program, which does not exist on this system"), std::string::npos)
        << log;
    log.clear();
    EXPECT_TRUE(services().shellExecute("javascript:alert(1)", "", false, exitCode));
    EXPECT_NE(log.find("only http, https and mailto"), std::string::npos) << log;
}

TEST_F(DesktopServicesTest, DocumentsAndAddressesGoToTheDesktop) {
    game.write("readme.txt", "read me");
    int exitCode = -1;
    EXPECT_FALSE(services().shellExecute("readme.txt", "", true, exitCode));
    EXPECT_FALSE(services().shellExecute("https://example.com/", "", false, exitCode));
    ASSERT_EQ(shell->openedUrls().size(), 2u);
    EXPECT_EQ(shell->openedUrls()[0].rfind("file://", 0), 0u);
    EXPECT_EQ(shell->openedUrls()[1], "https://example.com/");
}

// Clipboard text is converted from the game's encoding to UTF-8 before it reaches the shell.
TEST_F(DesktopServicesTest, TheClipboardTakesUtf8) {
    services(TextEncoding::ShiftJis).writeClipboard("\x82\xA0" "abc");  // あabc
    EXPECT_EQ(shell->clipboard(), "あabc");
}

}  // namespace
}  // namespace selvane
