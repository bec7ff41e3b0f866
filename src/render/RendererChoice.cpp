/*
 * Decides how a renderer is picked: whether software rendering is forced, how a --renderer word
 * maps to a request, and building a GPU renderer that falls back to software when it cannot be
 * used.
 */
#include "render/RendererChoice.h"

#include <algorithm>
#include <cctype>

namespace selvane {

bool softwareRenderForced(const std::map<std::string, std::string>& applicationArguments,
                          bool forceSoftwareRender)
{
    // Windows switches are typed in any case; /FSR means /fsr.
    const auto isFsr = [](const auto& argument) {
        const std::string& key = argument.first;
        // Each key character is lower-cased and compared with "fsr", so "FSR" and "Fsr" match,
        // while "fsrx" fails the size check.
        return key.size() == 3 && std::equal(key.begin(), key.end(), "fsr",
                                             [](char a, char b) { return std::tolower((unsigned char)a) == b; });
    };
    return forceSoftwareRender || std::any_of(applicationArguments.begin(), applicationArguments.end(), isFsr);
}

bool parseRendererRequest(std::string_view text, RendererRequest& request) {
    if (text == "gpu") request = RendererRequest::Gpu;
    else if (text == "software") request = RendererRequest::Software;
    else if (text == "auto") request = RendererRequest::Automatic;
    else return false;
    return true;
}

RendererChoice chooseRenderer(bool softwareForced, CMainWindow* window,
                              const std::function<std::shared_ptr<IGraphicsRenderer>()>& makeGpu,
                              const std::function<std::shared_ptr<IGraphicsRenderer>()>& makeSoftware)
{
    RendererChoice choice;
    // An empty makeGpu function is skipped rather than called.
    if (!softwareForced && makeGpu) {
        choice.renderer = makeGpu();
        // Here initialize returns true on failure; resetting the pointer lets the fallback below
        // run.
        if (choice.renderer && choice.renderer->initialize(window))
            choice.renderer.reset();
    }
    if (!choice.renderer) {
        choice.renderer = makeSoftware();
        if (choice.renderer)
            choice.renderer->initialize(window);
        // This is set even when makeSoftware returned null, so callers must also check renderer.
        choice.software = true;
    }
    return choice;
}

}  // namespace selvane
