#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "display/CMatrix2D.h"
#include "display/TRect.h"
#include "render/IGraphicsRenderer.h"

namespace selvane {

class CGdiRenderer;
class CGpuSurface;
class IGlContext;
class IPlatformWindow;

// One image layer's draw, as CGpuLayer hands it over.
struct GpuQuad {
    CMatrix2D world;
    TRect<float> source;        // texels of the surface
    int sourceWidth = 0, sourceHeight = 0;  // texture size
    unsigned texture = 0;
    unsigned mask = 0;          // 0: none
    int maskVague = -1, maskStep = 0;
    int alphaByte = 255;        // alpha as the software compositor rounds it
    int mode = 0;               // layer mode
    bool keyed = false;         // the texture is a colour-key copy (alpha 0: key)
    int sourceFormat = 2;       // the surface's format
    bool negative = false, grayscale = false;
    std::uint32_t colorMultiply = 0;  // 0: none
};

// The GPU compositor on OpenGL 3.3 core. Every frame is composed into a
// persistent screen framebuffer object (the screen keeps its pixels between
// frames, as the software back buffer does, and a surfaceless context has no
// default framebuffer), which endFrame shows in the window. Surfaces are
// textures with a memory copy (CGpuSurface); a surface selected as target
// gets a framebuffer of its own.
//
// A lost context (a GPU reset the driver reports) is made again at the next
// beginFrame with every GL object: programs, the screen, and each surface's
// texture from its memory copy (drawn targets come back empty and are drawn
// again by their owners). When no new context can be had, drawing goes on in
// software into a memory screen presented to the same window.
class CGpuRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CGpuRenderer> {
public:
    // platform: the window whose client size the screen takes (null for a
    // renderer sized by initializeWithSize).
    CGpuRenderer(std::unique_ptr<IGlContext> context, IPlatformWindow* platform);
    ~CGpuRenderer() override;

    bool initialize(CMainWindow* window) override;
    // A screen of this size (tests, benchmarks, headless runs). True on failure.
    bool initializeWithSize(int width, int height);
    // True when the context was lost or made again since the last frame:
    // the caller lays the screen out again and redraws what lives only in
    // render targets.
    bool beginFrame() override;
    void endFrame() override;
    void clear() override;
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    std::shared_ptr<ISurface> getRenderTarget() const override;
    void setRenderTarget(std::shared_ptr<ISurface> target) override { m_target = std::move(target); }
    void captureScreen(ISurface& surface) override;
    bool isClearPending() const override { return m_clearPending; }
    void setClearPending(bool pending) override { m_clearPending = pending; }
    std::shared_ptr<ILayer> createLayer() override;
    std::shared_ptr<ISurface> createSurface() override;

    // The GL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)", …).
    const std::string& getDeviceName() const { return m_deviceName; }
    bool isHardware() const { return m_hardware; }
    // Milliseconds the first layer program took to compile and link.
    double getProgramMilliseconds() const { return m_programMilliseconds; }
    // Drawing went over to software after a lost context could not be made
    // again; layers then compose as the software renderer's do.
    bool isSoftwareFallback() const { return m_fallback != nullptr; }

    // --- for CGpuSurface and CGpuLayer (engine thread) ---
    // True on failure (also after the fall-back to software).
    bool makeCurrent();
    // Surfaces of this renderer, told when their GL objects are gone (any thread).
    void enroll(CGpuSurface* surface);
    void withdraw(CGpuSurface* surface);
    unsigned makeTexture(int width, int height, int format);
    void uploadTexture(unsigned texture, int width, int height, int format, const std::uint8_t* pixels);
    unsigned makeFramebuffer(unsigned texture);
    // True on failure.
    bool clearFramebuffer(unsigned framebuffer);
    void readPixels(unsigned framebuffer, int width, int height, int format, std::uint8_t* pixels);
    // GL objects of a destroyed surface, deleted at the next frame (any thread).
    void retire(unsigned texture, unsigned framebuffer);
    void drawQuad(const GpuQuad& quad);

private:
    bool setUp();
    // The persistent screen of the given size. True on failure.
    bool makeScreen(int width, int height);
    void release();
    // After a reset: drops every GL object name (deleting them in a new
    // context would hit its own objects) and makes the context and the
    // renderer's objects again, or falls back to software.
    void recover();
    void forgetObjects();
    void deleteRetired();
    // Binds the current target; false when there is none to draw into.
    bool bindTarget(int& width, int& height, bool& alphaTarget);
    bool copyBack(const GpuQuad& quad, int width, int height, int originUniform);
    struct Program;
    // The program for a mask kind (0 none, 1 mask, 2 rule), target kind and
    // sampling, linked on first use; null when it cannot be built.
    const Program* program(int maskMode, bool alphaTarget, bool resample);

    std::unique_ptr<IGlContext> m_context;
    IPlatformWindow* m_platform;
    std::string m_deviceName;
    bool m_hardware = false;
    double m_programMilliseconds = 0;
    int m_width = 0, m_height = 0;
    unsigned m_vertexArray = 0;
    unsigned m_sampler = 0;  // nearest
    unsigned m_screenTexture = 0, m_screenFramebuffer = 0;
    unsigned m_backTexture = 0;
    int m_backWidth = 0, m_backHeight = 0;
    std::shared_ptr<ISurface> m_target;
    bool m_clearPending = false;
    std::mutex m_retiredLock;
    std::vector<unsigned> m_retiredTextures, m_retiredFramebuffers;
    std::map<int, std::unique_ptr<Program>> m_programs;
    std::mutex m_surfacesLock;
    std::set<CGpuSurface*> m_surfaces;
    std::shared_ptr<CGdiRenderer> m_fallback;
};

}  // namespace selvane
