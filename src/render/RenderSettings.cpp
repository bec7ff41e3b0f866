/*
 * Reads the rendering settings from the process-wide CDynamicVariables store, clamping the two
 * size limits to zero or more and handing the arguments map and ini flag to the RendererChoice
 * test.
 */
#include "render/RenderSettings.h"

#include "config/CDynamicVariables.h"
#include "render/RendererChoice.h"

#include <algorithm>

namespace selvane {

std::int64_t surfaceCacheBudget()
{
    // A setting of -5 comes back as 0, which means no surface cache.
    return std::max(0, CDynamicVariables::instance().getInt("ini.SurfaceCacheSize"));
}

std::int64_t imagePixelLimitSetting()
{
    return std::max<std::int64_t>(0, CDynamicVariables::instance().getInt("ini.ImagePixelLimit"));
}

bool softwareRenderForced()
{
    const auto& store = CDynamicVariables::instance();
    return softwareRenderForced(store.getMap("ApplicationArguments"), store.getBool("ini.ForceSoftwareRender"));
}

}  // namespace selvane
