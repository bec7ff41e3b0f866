#pragma once

#include <cstdint>

namespace selvane {

// The configuration the rendering subsystem reads from the process-wide store.

// ini.SurfaceCacheSize in bytes; a negative setting counts as 0 (no cache).
std::int64_t surfaceCacheBudget();

// ini.ImagePixelLimit, the most pixels one image may have; 0 when unset.
std::int64_t imagePixelLimitSetting();

// True when the command line has the switch fsr or ini.ForceSoftwareRender is
// set.
bool softwareRenderForced();

}  // namespace selvane
