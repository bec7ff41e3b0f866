#include "render/RendererChoice.h"

namespace selvane {

bool softwareRenderForced(const std::map<std::string, std::string>& applicationArguments,
                          bool forceSoftwareRender)
{
    return forceSoftwareRender || applicationArguments.count("fsr") != 0;
}

RendererChoice chooseRenderer(bool softwareForced, CMainWindow* window,
                              const std::function<std::shared_ptr<IGraphicsRenderer>()>& makeGpu,
                              const std::function<std::shared_ptr<IGraphicsRenderer>()>& makeSoftware)
{
    RendererChoice choice;
    if (!softwareForced && makeGpu) {
        choice.renderer = makeGpu();
        if (choice.renderer && choice.renderer->initialize(window))
            choice.renderer.reset();
    }
    if (!choice.renderer) {
        choice.renderer = makeSoftware();
        if (choice.renderer)
            choice.renderer->initialize(window);
        choice.software = true;
    }
    return choice;
}

}  // namespace selvane
