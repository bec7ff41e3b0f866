#pragma once

#include "render/IGraphicsRenderer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace selvane {

// Software rendering is forced by the command-line switch fsr (any case) or
// by ini.ForceSoftwareRender.
bool softwareRenderForced(const std::map<std::string, std::string>& applicationArguments,
                          bool forceSoftwareRender);

// --renderer: automatic takes the GPU renderer only on a graphics card; gpu
// takes it on any OpenGL 3.3 context (a CPU rasteriser included) and fails
// without one; software never loads a GL driver.
enum class RendererRequest { Automatic, Gpu, Software };

// "gpu", "software" or "auto"; false for anything else.
bool parseRendererRequest(std::string_view text, RendererRequest& request);

struct RendererChoice {
    std::shared_ptr<IGraphicsRenderer> renderer;
    bool software = false;
};

// Unless forced, a GPU renderer is made and initialised; when it cannot be
// made or its initialisation fails it is dropped and the software renderer is
// made and initialised instead (its result ignored: it always draws something).
RendererChoice chooseRenderer(bool softwareForced, CMainWindow* window,
                              const std::function<std::shared_ptr<IGraphicsRenderer>()>& makeGpu,
                              const std::function<std::shared_ptr<IGraphicsRenderer>()>& makeSoftware);

}  // namespace selvane
