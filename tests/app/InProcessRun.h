#pragma once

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

}  // namespace selvane::test
