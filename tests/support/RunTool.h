#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace selvane::test {

// What a command-line tool printed on standard output and its exit status
// (-1 when it did not exit normally).
struct ToolResult {
    int status = -1;
    std::string output;
};

// Tools are built next to the test programs.
inline std::filesystem::path toolPath(const std::string& name) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / name;
}

// Runs the tool `name` with the arguments, already quoted for the shell;
// standard error is dropped.
inline ToolResult runTool(const std::string& name, const std::string& arguments) {
    const std::filesystem::path tool = toolPath(name);
    ToolResult result;
    FILE* pipe = popen(("'" + tool.string() + "' " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), count);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace selvane::test
