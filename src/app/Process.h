#pragma once

#include <string>
#include <vector>

#include "app/RuntimeOptions.h"
#include "platform/SingleInstance.h"

namespace selvane {

struct StartupOutcome {
    bool proceed = false;  // false: the process ends now with exitCode
    int exitCode = 0;
};

// Everything before the window: the game's command line, the game data and
// main pack, system.ini into the configuration store, the text encoding, the
// single-instance check (held by `instanceLock` for the process's life), the
// paths and the save folder, and the screen-saver start modes.
StartupOutcome startUp(const RuntimeOptions& options, const std::string& ownExecutable,
                       SingleInstanceLock& instanceLock);

// The whole process: options, start-up, the main window and frame loop, and
// the teardown. Returns the exit status.
int runProcess(const std::vector<std::string>& arguments);

}  // namespace selvane
