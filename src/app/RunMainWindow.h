#pragma once

#include "app/RuntimeOptions.h"

namespace selvane {

// Creates the main window with the engine inside it, runs the frame loop until
// the window is destroyed and returns the process's exit status. Called by the
// process entry once configuration, paths and the save folder are settled
// (everything it needs is in the configuration store).
int runMainWindow(const RuntimeOptions& options);

}  // namespace selvane
