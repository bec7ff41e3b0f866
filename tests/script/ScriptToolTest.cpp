/*
 * Drives the built selvane-script command-line tool against scenario files in a temporary
 * directory and checks its exit status and output. The compile test dumps a text scenario and the
 * compiled file made from it, and expects the same listing once the text dump's error lines are
 * dropped. The check test expects one line per error with its file and line, then a summary count,
 * with status 1 while errors remain and 0 once they are gone. Both tests are skipped when the tool
 * binary is absent.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/RunTool.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

namespace fs = std::filesystem;

using Result = test::ToolResult;

// Callers wrap each path in single quotes inside the one argument string.
Result run(const std::string& arguments) { return test::runTool("selvane-script", arguments); }

// Keeps every line that does not start with "error ", newline included, so a text dump can be
// compared with a compiled dump that carries no error lines.
std::string withoutErrors(const std::string& dump) {
    std::string kept;
    std::size_t start = 0;
    while (start < dump.size()) {
        const std::size_t end = dump.find('\n', start);
        // end - start + 1 keeps the newline with its line. At the end of the text, npos takes the
        // remainder, so a last line without a newline is kept as it is.
        const std::string line = dump.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (!line.starts_with("error ")) kept += line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return kept;
}

class ScriptTool : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the tests from failing where the tool has not been built.
        if (!fs::exists(test::toolPath("selvane-script"))) GTEST_SKIP() << "selvane-script is not built";
    }
    test::TempDir m_dir;
};

TEST_F(ScriptTool, CompiledFileDumpsToTheSameBlocksAsItsText) {
    // Shift_JIS text with trail bytes that look like syntax, line tags and
    // compiled control flow.
    m_dir.write("system.ini", "[WINDOWS]\nCHARSET=SHIFT_JIS\n");
    m_dir.write("tag.ini", "[msg]\n0=text\n1=voice\n");
    m_dir.write("main.svt",
                "*start\n[lyc id=bg file=room]\n\x95\x5C\x83\x5C@\nmsg \x82\xA0, v1\n"
                "[if exp=\"f.a==1\"]\n[r][elseif exp=1][p][else][/loop][/if]\n[loop][wait 1][/loop]\n*end\n");
    const std::string source = (m_dir.path() / "main.svt").string();
    const std::string compiled = (m_dir.path() / "main.svb").string();
    ASSERT_EQ(run("compile '" + source + "' -o '" + compiled + "'").status, 0);
    const Result text = run("dump --raw '" + source + "'");
    // Only the compiled file is given an encoding option. The text dump gets none and has
    // system.ini in its folder.
    const Result binary = run("dump --raw --encoding sjis '" + compiled + "'");
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(binary.status, 0);
    // The third line becomes block 1, a print block whose data keeps the raw bytes without the
    // trailing @.
    EXPECT_NE(text.output.find("block 1 line 3 [print] data=\"\x95\x5C\x83\x5C\""), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("error (6): "), std::string::npos);
    // Apart from error lines, the compiled and text dumps must match byte for byte.
    EXPECT_EQ(binary.output, withoutErrors(text.output));
}

TEST_F(ScriptTool, CheckListsEveryErrorWithFileAndLine) {
    m_dir.write("system.ini", "[WINDOWS]\nCHARSET=UTF-8\n");
    m_dir.write("main.svt", "[r]\n[/if]\n");
    // A file in a subdirectory with an upper-case extension must still be found and reported with
    // its relative path. clean.svt has no error but still counts among the 3 files.
    m_dir.write("scene/Two.SVT", "[&what]\n");
    m_dir.write("clean.svt", "[r]\n");
    const Result result = run("check '" + m_dir.str() + "'");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output,
              "main.svt(2): /if に対応する if が見つかりません。\n"
              "scene/Two.SVT(1): 未知のプリプロセッサ &what が見つかりました。無視されます。\n"
              "3 scenario files, 2 errors\n");
    // Rewriting both faulty files without errors must bring the exit status down to 0.
    m_dir.write("main.svt", "[r]\n");
    m_dir.write("scene/Two.SVT", "");
    EXPECT_EQ(run("check '" + m_dir.str() + "'").status, 0);
}

}  // namespace
}  // namespace selvane
