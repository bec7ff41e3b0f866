/*
 * Tests the callnative scenario tag and the mapping from module names to paths. Each NativeGame
 * builds a HeadlessGame folder, copies the built test modules into it and adds a file that is not
 * ELF. It then points the process-wide base directory at that folder and restores the earlier one
 * on destruction, so the games are built one at a time. Each test checks the result variable and
 * the log after the scenario runs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/NativePath.h"
#include "script/HeadlessGame.h"
#include "script/NativeCall.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// callnative resolves modules against the game folder, the process-wide base
// directory; each game here sets it to its own folder.
class NativeGame {
public:
    explicit NativeGame(const std::string& scenario) : game(Files{{"main.svt", scenario}}) {
        // The base directory is saved before it is replaced, so the destructor can restore it.
        m_saved = defaultBaseDirectory();
        setDefaultBaseDirectory(game.dir().str());
        const std::filesystem::path from(SELVANE_TEST_NATIVE_DIR);
        // Writing a placeholder creates plugins/, which copy_file needs as its target directory.
        game.dir().write("plugins/.keep", "");
        std::filesystem::copy_file(from / "echo.so", game.dir().path() / "plugins/echo.so");
        std::filesystem::copy_file(from / "nodelete.so", game.dir().path() / "nodelete.so");
        // A file that starts like a Windows executable but is no ELF file, so loading it fails.
        game.dir().write("windows.dll", "MZ\x90\x00 not an ELF file");
    }
    ~NativeGame() { setDefaultBaseDirectory(m_saved); }

    HeadlessGame game;

private:
    std::string m_saved;
};

TEST(CallNative, CallsTheExportAndReleasesTheResultThroughDelete) {
    // The first call names the module with a backslash and a .dll ending, yet it reaches
    // plugins/echo.so. The second passes $r, so its input is the first result: "echo:hello"
    // becomes "echo:echo:hello".
    NativeGame native("[callnative module=plugins\\\\echo.dll method=echo param=hello result=r]"
                      "[callnative module=plugins/echo.so method=echo param=$r result=twice][exit]");
    native.game.run();
    EXPECT_EQ(native.game.var("r"), "echo:hello");
    EXPECT_EQ(native.game.var("twice"), "echo:echo:hello");
    EXPECT_EQ(native.game.log(), "");
}

TEST(CallNative, FailuresLeaveTheEmptyString) {
    struct Case {
        const char* tag;
        const char* message;  // "" when the failure is silent
    };
    // A module without Delete, or an export that returns null, fails silently. A missing export
    // logs "function not found", a non-ELF or absent module logs "cannot load module", and an
    // absolute path, a drive letter or any ".." step logs "invalid module name".
    const Case cases[] = {
        {"[callnative module=nodelete.so method=echo result=r]", ""},
        {"[callnative module=plugins/echo.so method=nothing result=r]", ""},
        {"[callnative module=plugins/echo.so method=missing result=r]", "関数が見つかりません。"},
        {"[callnative module=windows.dll method=echo result=r]", "モジュールを読み込めません。"},
        {"[callnative module=absent.dll method=echo result=r]", "モジュールを読み込めません。"},
        {"[callnative module=/usr/lib/x86_64-linux-gnu/libc.so.6 method=getenv param=HOME result=r]",
         "モジュール名が不正です。"},
        {"[callnative module=C:\\\\x.dll method=echo result=r]", "モジュール名が不正です。"},
        {"[callnative module=plugins/../plugins/echo.so method=echo result=r]", "モジュール名が不正です。"},
        {"[callnative module=..\\\\echo.so method=echo result=r]", "モジュール名が不正です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // r starts as "old", so the test sees a failure overwrite it with the empty string.
        NativeGame native(std::string("[var name=r data=old]") + c.tag + "[exit]");
        native.game.run();
        EXPECT_EQ(native.game.var("r"), "");
        const std::string log = native.game.log();
        if (*c.message) EXPECT_NE(log.find(c.message), std::string::npos) << log;
        else EXPECT_EQ(log, "");
    }
}

TEST(CallNative, ModulePathStaysInsideTheGameFolder) {
    // The ".DLL" ending becomes ".so" whatever its case. Empty names and ".." steps give "", while
    // "..x" is an ordinary folder name.
    EXPECT_EQ(CNativeLibraries::modulePath("/game", "a/b.DLL", TextEncoding::Utf8), "/game/a/b.so");
    EXPECT_EQ(CNativeLibraries::modulePath("/game", "..", TextEncoding::Utf8), "");
    EXPECT_EQ(CNativeLibraries::modulePath("/game", "a/..", TextEncoding::Utf8), "");
    EXPECT_EQ(CNativeLibraries::modulePath("/game", "", TextEncoding::Utf8), "");
    EXPECT_EQ(CNativeLibraries::modulePath("/game", "..x/y.so", TextEncoding::Utf8), "/game/..x/y.so");
}

}  // namespace
}  // namespace selvane::test
