#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// Starts a program directly with an argument vector: no shell ever reads the
// arguments, so spaces, quotes and shell characters reach the program as the
// caller split them. The child inherits standard input, output and error
// only (every other descriptor is closed), starts with default signal
// handling, and is always reaped: waited for when `wait` is set, otherwise by
// a small thread that waits for it in the background.
//
// `program` is a path (it holds a '/') or a bare name looked up in PATH.
// True on failure with the reason (UTF-8) in `error`. With `wait`, exitCode
// receives the program's exit status (128 + the signal number when a signal
// ended it); without, it is 0.
bool launchProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait, int& exitCode,
                   std::string& error);

// The path PATH gives a bare program name (empty when no directory holds an
// executable file of that name).
std::string findInSearchPath(std::string_view name);

// A regular file the user may execute.
bool isExecutableFile(const std::string& path);

}  // namespace selvane
