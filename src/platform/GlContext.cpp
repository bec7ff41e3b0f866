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

bool glResetReported() {
    // glGetGraphicsResetStatus is core in 4.5 and an extension before; the
    // dispatcher finds whichever the driver has.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_robustness") &&
        !epoxy_has_gl_extension("GL_KHR_robustness"))
        return false;
    return glGetGraphicsResetStatus() != GL_NO_ERROR;
}

}  // namespace selvane
