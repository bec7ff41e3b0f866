#pragma once

#include <string>

namespace selvane {

// Whether the right-click role calls the right-click scenario, and which.
struct CRightClickSettings {
    bool allowed = true;
    std::string file = "rclick.svt";
};

// The rclick tag: `allow` enables the scenario when absent or not "0";
// `file` replaces the scenario file when present.
void applyRightClickTag(CRightClickSettings& settings, const std::string* allow, const std::string* file);

}  // namespace selvane
