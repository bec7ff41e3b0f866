#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Process.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "files/TextEncoding.h"

namespace selvane::test {

// Runs the program in-process the way main does (start-up, the main window,
// the engine), then puts back the process-wide state the run changed so the
// next test starts clean. The run's exit status; -1 when start-up stopped.
inline int runInProcess(RuntimeOptions& options) {
    const std::string savedBase = defaultBaseDirectory();
    int status = -1;
    {
        SingleInstanceLock lock;
        if (startUp(options, "/nonexistent/selvane", lock).proceed) status = runMainWindow(options);
    }
    CDynamicVariables::release();
    setTextEncoding(TextEncoding::Utf8);
    setDefaultBaseDirectory(savedBase);
    setMainPackPath("");
    CPackFile::clearCaches();
    return status;
}

// Points the configuration at a tiny game: the scenarios in `folder`,
// booting main.svt, width × height. Options for a headless run on the
// fixed step come back for the test to complete.
inline RuntimeOptions bootTinyGame(const std::filesystem::path& folder, int width, int height) {
    CDynamicVariables& store = CDynamicVariables::instance();
    store.clear();
    store.setString("ini.Boot", (folder / "main.svt").string());
    store.setInt("ini.Width", width);
    store.setInt("ini.Height", height);
    RuntimeOptions options;
    options.headless = true;
    options.fixedStep = true;
    return options;
}

// The variables a run dumped (--dump-vars) as JSON without blanks, so tests
// look for "\"name\":\"value\"" whatever the indentation.
inline std::string dumpedVariables(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string vars = text.str();
    vars.erase(std::remove_if(vars.begin(), vars.end(), [](unsigned char c) { return std::isspace(c); }), vars.end());
    return vars;
}

}  // namespace selvane::test
