// A GL context with no window: EGL's surfaceless platform (Mesa). The display
// is asked for with eglGetPlatformDisplayEXT: the core eglGetPlatformDisplay
// of EGL 1.5 aborts inside libepoxy 1.5.10 on drivers that only offer the
// extension.
#include <epoxy/egl.h>

#include "platform/IGlContext.h"

namespace selvane {
namespace {

class CEglSurfacelessContext : public IGlContext {
public:
    // The display stays initialised: it is one handle per process that the
    // next context reuses, and terminating it makes Mesa unload its driver
    // with the shader compiler's last allocations still in it.
    ~CEglSurfacelessContext() override { release(); }

    bool open(std::string& error) {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless") ||
            !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
            error = "EGL has no surfaceless platform";
            return true;
        }
        m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
            m_display = EGL_NO_DISPLAY;
            error = "EGL cannot be initialised";
            return true;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) {
            error = "EGL offers no desktop OpenGL";
            return true;
        }
        // Without a surface no configuration is needed; drivers that offer
        // none for the surfaceless platform (llvmpipe) take "no config".
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = EGL_NO_CONFIG_KHR;
        EGLint count = 0;
        if ((!eglChooseConfig(m_display, configAttributes, &config, 1, &count) || count < 1) &&
            !epoxy_has_egl_extension(m_display, "EGL_KHR_no_config_context")) {
            error = "EGL has no OpenGL configuration";
            return true;
        }
        m_config = count < 1 ? EGL_NO_CONFIG_KHR : config;
        m_robust = epoxy_has_egl_extension(m_display, "EGL_EXT_create_context_robustness");
        if (createContext()) {
            error = "no OpenGL 3.3 core context";
            return true;
        }
        if (makeCurrent()) {
            error = "the context cannot be made current";
            return true;
        }
        return false;
    }

    // The renderer asks before every GL call sequence; binding the context
    // that is already current would still flush it in Mesa.
    // Closes the display too, which unloads the driver (the probe's case:
    // it made no program).
    void terminate() {
        const EGLDisplay display = m_display;
        release();
        if (display != EGL_NO_DISPLAY) eglTerminate(display);
    }

    // A context that learns of GPU resets when the driver can tell it, else
    // a plain one.
    bool createContext() {
        const EGLint plain[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        const EGLint robust[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT, EGL_LOSE_CONTEXT_ON_RESET_EXT,
                                 EGL_NONE};
        if (m_robust) m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, robust);
        if (m_context == EGL_NO_CONTEXT) {
            m_robust = false;
            m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, plain);
        }
        return m_context == EGL_NO_CONTEXT;
    }

    bool checkReset() override { return m_robust && !makeCurrent() && glResetReported(); }

    bool recreate() override {
        if (m_display == EGL_NO_DISPLAY) return true;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
        m_context = EGL_NO_CONTEXT;
        return createContext() || makeCurrent();
    }

    bool makeCurrent() override {
        if (eglGetCurrentContext() == m_context) return false;
        return !eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    }
    void swapBuffers() override {}
    void getDrawableSize(int& width, int& height) override { width = height = 0; }

private:
    void release() {
        if (m_display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
        eglReleaseThread();
        m_display = EGL_NO_DISPLAY;
        m_context = EGL_NO_CONTEXT;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLConfig m_config = EGL_NO_CONFIG_KHR;
    bool m_robust = false;
};

}  // namespace

bool probeHardwareGl() {
    CEglSurfacelessContext context;
    std::string error;
    const bool hardware = !context.open(error) && context.isHardware();
    context.terminate();
    return hardware;
}

std::unique_ptr<IGlContext> createSurfacelessGlContext(std::string& error) {
    auto context = std::make_unique<CEglSurfacelessContext>();
    if (context->open(error)) return nullptr;
    return context;
}

}  // namespace selvane
