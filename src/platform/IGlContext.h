#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace selvane {

class IPlatformWindow;

// An OpenGL 3.3 core context, current on the engine thread. Made only when the
// GPU renderer is wanted: a software start never loads a GL driver.
class IGlContext {
public:
    virtual ~IGlContext() = default;
    // True on failure.
    virtual bool makeCurrent() = 0;
    // Shows the default framebuffer (nothing without one).
    virtual void swapBuffers() = 0;
    // The default framebuffer's size in pixels; 0 × 0 when there is none (a
    // surfaceless context draws into framebuffer objects only).
    virtual void getDrawableSize(int& width, int& height) = 0;
    // The driver draws with a graphics card (not llvmpipe, softpipe or swrast).
    bool isHardware() const;
    // True once after the driver reported that the context was lost (a GPU
    // reset, a driver update): every object in it is gone and it draws
    // nothing until it is made again. Contexts made with reset notification
    // ask glGetGraphicsResetStatus (current context only); others never
    // report a loss.
    virtual bool checkReset() = 0;
    // Replaces a lost context with a new one on the same surface, current
    // afterwards. True on failure.
    virtual bool recreate() = 0;
};

// Whether the current context (made with reset notification) reports a reset.
bool glResetReported();

// Mesa's and other drivers' names of their CPU rasterisers.
bool isSoftwareGlRendererName(std::string_view renderer);

// A context without any window or framebuffer, through EGL's surfaceless
// platform (headless runs, tests, benchmarks). Null on failure, with a reason.
std::unique_ptr<IGlContext> createSurfacelessGlContext(std::string& error);

// Whether a graphics card's OpenGL 3.3 context can be had, asked before the
// desktop window is opened (a window opened for OpenGL loads the GL driver
// for good). Everything the probe loads is released again.
bool probeHardwareGl();

// A context on the platform window (SDL back-end: a window opened for OpenGL).
// Null on failure (headless windows have none), with a reason.
std::unique_ptr<IGlContext> createWindowGlContext(IPlatformWindow& window, std::string& error);

}  // namespace selvane
