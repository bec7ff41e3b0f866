#include <epoxy/gl.h>

#include "platform/IGlContext.h"

namespace selvane {

bool isSoftwareGlRendererName(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

bool IGlContext::isHardware() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name && !isSoftwareGlRendererName(name);
}

}  // namespace selvane
