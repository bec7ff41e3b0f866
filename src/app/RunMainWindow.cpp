#include "app/RunMainWindow.h"

#include <cstdio>

namespace selvane {

// Stand-in until the main window and frame loop exist.
int runMainWindow(const RuntimeOptions&) {
    std::fputs("selvane: the window and the scenario runner are not built yet; scenarios cannot run.\n", stderr);
    return 0;
}

}  // namespace selvane
