/*
 * Composes on an OpenGL 3.3 context: drawQuad draws each layer as one quad into an offscreen
 * screen texture or into a CGpuSurface target, and endFrame blits the screen flipped into the
 * window and swaps. Fragment programs are built on first use, one per mask mode, target kind and
 * sampling choice, and then cached. Surfaces enrol so that a lost context can tell them their
 * textures are gone, and names given up through retire are deleted at the next beginFrame. When
 * beginFrame sees a reset, recover either rebuilds everything or swaps in a CGdiRenderer that most
 * calls then delegate to. Most bool results are true on failure; bindTarget and copyBack are true
 * on success.
 */
#include "display/CGpuRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "display/CGdiRenderer.h"
#include "display/CGpuLayer.h"
#include "display/CGpuSurface.h"
#include "display/GpuPrograms.h"
#include "platform/IGlContext.h"
#include "platform/IPlatformWindow.h"

namespace selvane {

// Uniform locations of one built layer program; id stays 0 for a program that failed to build.
struct CGpuRenderer::Program {
    GLuint id = 0;
    GLint worldX, worldY, source, textureSize, targetSize;
    GLint vague, step, negative, grayscale, multiply, colorMultiply, blend, backOrigin;
    GLint alphaByte, opaqueSource, opaqueTexture, keyed, region;
};

namespace {

// Returns 0 on a compile error after printing the info log to stderr, cut to what the 1024-byte
// buffer holds.
GLuint compile(GLenum kind, const char* text) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "selvane: GL shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns 0 if either shader or the link failed; the shaders are deleted either way, which GL
// defers while they are attached to a program.
GLuint link(const char* vertexText, const char* fragmentText) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}

// Memory pixels are B, G, R, A bytes (0xAARRGGBB words); planes one byte.
GLenum pixelFormat(int format) { return format == SurfaceFormatPlane ? GL_RED : GL_BGRA; }

}  // namespace

CGpuRenderer::CGpuRenderer(std::unique_ptr<IGlContext> context, IPlatformWindow* platform)
    : m_context(std::move(context)), m_platform(platform) {}

CGpuRenderer::~CGpuRenderer() {
    // GL deletes need this context current, so release runs only when makeCurrent succeeds, which
    // IGlContext reports as false.
    if (m_context && !m_context->makeCurrent()) release();
}

// True when GL cannot be used: the software fallback is active, there is no context, or the
// context failed to become current.
bool CGpuRenderer::makeCurrent() { return m_fallback || !m_context || m_context->makeCurrent(); }

bool CGpuRenderer::initialize(CMainWindow* window) {
    if (m_fallback) return m_fallback->initialize(window);
    // Without a platform window there is nothing to measure; sizing is left to initializeWithSize.
    if (!m_platform) return true;
    PlatformSize size = m_platform->clientSize();
    if ((size.width < 1 || size.height < 1) && m_platform->isMinimized()) {
        m_platform->restore();
        size = m_platform->clientSize();
    }
    int drawableWidth = 0, drawableHeight = 0;
    if (m_context) m_context->getDrawableSize(drawableWidth, drawableHeight);
    // A window's framebuffer may be larger than its client size (high DPI).
    if (drawableWidth > 0 && drawableHeight > 0) size = {drawableWidth, drawableHeight};
    // Example: an 800x600 client area on a display scaled by 2 can report a 1600x1200 drawable,
    // and the screen texture then gets 1600x1200.
    return initializeWithSize(size.width, size.height);
}

bool CGpuRenderer::initializeWithSize(int width, int height) {
    m_target.reset();
    if (m_fallback) return m_fallback->initializeWithSize(width, height);
    // Empty sizes and a context that cannot be made current fail; in fallback the size is passed
    // on unchecked.
    if (width < 1 || height < 1 || makeCurrent()) return true;
    // A zero vertex array marks a renderer that is not yet set up, so setUp runs once per context;
    // forgetObjects zeroes it again.
    if (!m_vertexArray && setUp()) return true;
    return makeScreen(width, height);
}

bool CGpuRenderer::makeScreen(int width, int height) {
    // The old screen pair is freed first, and the new size is stored before creation so that
    // recover remakes a screen of that size even if this attempt fails.
    if (m_screenTexture) {
        glDeleteFramebuffers(1, &m_screenFramebuffer);
        glDeleteTextures(1, &m_screenTexture);
        m_screenFramebuffer = m_screenTexture = 0;
    }
    m_width = width, m_height = height;
    m_screenTexture = makeTexture(width, height, SurfaceFormatOpaque);
    m_screenFramebuffer = m_screenTexture ? makeFramebuffer(m_screenTexture) : 0;
    if (!m_screenFramebuffer) return true;
    glBindFramebuffer(GL_FRAMEBUFFER, m_screenFramebuffer);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The screen starts as transparent black, and any GL error still pending counts as failure.
    return glGetError() != GL_NO_ERROR;
}

bool CGpuRenderer::setUp() {
    // epoxy reports the version as ten times major plus minor, so this requires OpenGL 3.3.
    if (epoxy_gl_version() < 33) return true;
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_deviceName = name ? name : "";
    m_hardware = m_context && m_context->isHardware();
    // The plain program is made now, so that a driver that cannot build it
    // fails the initialisation instead of every draw.
    const auto start = std::chrono::steady_clock::now();
    if (!program(0, false, false)) return true;
    m_programMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    // Layers read single texels: a moved layer samples texel centres, and a
    // turned or scaled one weighs four texels itself (the fragment shader).
    glGenSamplers(1, &m_sampler);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are byte-packed both ways: a plane 3 pixels wide has 3-byte rows, which the default
    // 4-byte alignment would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return glGetError() != GL_NO_ERROR;
}

const CGpuRenderer::Program* CGpuRenderer::program(int maskMode, bool alphaTarget, bool resample) {
    // Each combination has its own slot: mask mode 2 into an alpha target without resampling is
    // key 2*4+2+0 = 10.
    const int key = maskMode * 4 + (alphaTarget ? 2 : 0) + (resample ? 1 : 0);
    auto& slot = m_programs[key];
    // A failed build stays cached with id 0, so it is never retried and returns null on every
    // later call.
    if (slot) return slot->id ? slot.get() : nullptr;
    slot = std::make_unique<Program>();
    // The options are compiled in as defines placed after the version line, which GLSL requires to
    // come first.
    const std::string fragment = "#version 330 core\n#define MASK_MODE " + std::to_string(maskMode) +
                                 "\n#define ALPHA_TARGET " + (alphaTarget ? "1" : "0") +
                                 "\n#define RESAMPLE " + (resample ? "1" : "0") + "\n" + gpu::kLayerFragmentShader;
    Program& p = *slot;
    p.id = link(gpu::kLayerVertexShader, fragment.c_str());
    if (!p.id) return nullptr;
    const auto at = [&p](const char* uniform) { return glGetUniformLocation(p.id, uniform); };
    p.worldX = at("worldX"), p.worldY = at("worldY"), p.source = at("source"), p.textureSize = at("textureSize");
    p.targetSize = at("targetSize"), p.vague = at("vague"), p.step = at("step");
    p.negative = at("negative"), p.grayscale = at("grayscale"), p.multiply = at("multiply");
    p.colorMultiply = at("colorMultiply"), p.blend = at("blend"), p.backOrigin = at("backOrigin");
    p.alphaByte = at("alphaByte"), p.opaqueSource = at("opaqueSource"), p.keyed = at("keyed");
    p.opaqueTexture = at("opaqueTexture");
    p.region = at("region");
    // Sampler uniforms keep their values in the program, so the texture units are set once here
    // (fore on 0, mask on 1, back on 2); glUniform needs the program in use.
    glUseProgram(p.id);
    glUniform1i(at("fore"), 0);
    glUniform1i(at("mask"), 1);
    glUniform1i(at("back"), 2);
    return &p;
}

void CGpuRenderer::release() {
    deleteRetired();
    // Every cached program with a nonzero id is deleted before the cache is emptied, which needs
    // the context current.
    for (const auto& [key, p] : m_programs)
        if (p->id) glDeleteProgram(p->id);
    m_programs.clear();
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
    if (m_sampler) glDeleteSamplers(1, &m_sampler);
    m_sampler = 0;
    if (m_screenFramebuffer) glDeleteFramebuffers(1, &m_screenFramebuffer);
    // Both textures are iterated by value, so the members are zeroed together afterwards.
    for (GLuint texture : {m_screenTexture, m_backTexture})
        if (texture) glDeleteTextures(1, &texture);
    m_vertexArray = m_screenFramebuffer = m_screenTexture = m_backTexture = 0;
}

// Only queues the names under a lock and makes no GL call, so it needs no current context; zero
// names are skipped.
void CGpuRenderer::retire(unsigned texture, unsigned framebuffer) {
    if (!texture && !framebuffer) return;
    std::lock_guard lock(m_retiredLock);
    if (texture) m_retiredTextures.push_back(texture);
    if (framebuffer) m_retiredFramebuffers.push_back(framebuffer);
}

void CGpuRenderer::deleteRetired() {
    std::lock_guard lock(m_retiredLock);
    // Framebuffers are deleted before textures, and both lists are emptied while the lock is held.
    if (!m_retiredFramebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(m_retiredFramebuffers.size()), m_retiredFramebuffers.data());
    if (!m_retiredTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(m_retiredTextures.size()), m_retiredTextures.data());
    m_retiredFramebuffers.clear();
    m_retiredTextures.clear();
}

// Surfaces are held by raw pointer and not owned; each must withdraw before it is destroyed,
// because forgetObjects dereferences every enrolled pointer.
void CGpuRenderer::enroll(CGpuSurface* surface) {
    std::lock_guard lock(m_surfacesLock);
    m_surfaces.insert(surface);
}

void CGpuRenderer::withdraw(CGpuSurface* surface) {
    std::lock_guard lock(m_surfacesLock);
    m_surfaces.erase(surface);
}

bool CGpuRenderer::beginFrame() {
    if (m_fallback) return m_fallback->beginFrame();
    // A context that cannot be made current is not reported here; only a detected reset returns
    // true, after recover has run.
    if (makeCurrent()) return false;
    if (m_context->checkReset()) {
        recover();
        return true;
    }
    // Names retired since the last frame are deleted now that the context is current.
    deleteRetired();
    glBindVertexArray(m_vertexArray);
    return false;
}

void CGpuRenderer::forgetObjects() {
    // After a loss the old names are invalid, so they are dropped without any GL delete, cached
    // programs included.
    m_programs.clear();
    m_vertexArray = m_sampler = m_screenTexture = m_screenFramebuffer = m_backTexture = 0;
    m_backWidth = m_backHeight = 0;
    {
        std::lock_guard lock(m_retiredLock);
        m_retiredTextures.clear();
        m_retiredFramebuffers.clear();
    }
    std::lock_guard lock(m_surfacesLock);
    // Each enrolled surface is told its texture name is gone.
    for (CGpuSurface* surface : m_surfaces) surface->forgetTexture();
}

void CGpuRenderer::recover() {
    forgetObjects();
    m_target.reset();
    // recreate, setUp and makeScreen are each true on failure, and all three must succeed at the
    // stored screen size.
    if (!m_context->recreate() && !setUp() && !makeScreen(m_width, m_height)) {
        std::fprintf(stderr, "selvane: the GL context was lost; it was made again\n");
        glBindVertexArray(m_vertexArray);
        return;
    }
    std::fprintf(stderr, "selvane: the GL context was lost and cannot be made again; drawing in software\n");
    // Anything a half-finished rebuild created is dropped again before switching to software.
    forgetObjects();
    auto fallback = std::make_shared<CGdiRenderer>(m_platform);
    // With a window, the fallback measures it and gets a presenter; otherwise, or if that fails,
    // it is sized to the old screen and composes in memory only. If both fail, m_fallback stays
    // null and the GL path carries on with no objects.
    if ((m_platform && !fallback->initialize(nullptr)) || !fallback->initializeWithSize(m_width, m_height))
        m_fallback = std::move(fallback);
}

std::shared_ptr<ISurface> CGpuRenderer::getRenderTarget() const {
    // A target set on this renderer wins; otherwise null means the screen, or the fallback's back
    // buffer once in software.
    return m_target || !m_fallback ? m_target : m_fallback->getRenderTarget();
}

void CGpuRenderer::endFrame() {
    if (m_fallback) return m_fallback->endFrame();
    if (!m_context || !m_screenFramebuffer || makeCurrent()) return;
    int width = 0, height = 0;
    m_context->getDrawableSize(width, height);
    if (width < 1 || height < 1) {
        // Nothing to show (surfaceless): still wait for the frame, as a
        // present would, so that timings count the drawing.
        glFinish();
        return;
    }
    // Example: an 800x600 screen blitted into an 800x700 drawable lands on window rows 700 down to
    // 100, so the picture sits at the window's top with its rows flipped.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_screenFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    // Row 0 of the screen is the picture's top row; the window's is its bottom.
    glBlitFramebuffer(0, 0, m_width, m_height, 0, height, std::min(width, m_width), height - m_height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_context->swapBuffers();
}

// The screen is never an alpha target, and planes or surfaces without a framebuffer cannot be
// drawn into.
bool CGpuRenderer::bindTarget(int& width, int& height, bool& alphaTarget) {
    if (!m_target) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_screenFramebuffer);
        width = m_width, height = m_height, alphaTarget = false;
        return m_screenFramebuffer != 0;
    }
    auto* surface = dynamic_cast<CGpuSurface*>(m_target.get());
    if (!surface || surface->getFormat() == SurfaceFormatPlane) return false;
    const GLuint framebuffer = surface->getFramebuffer();
    if (!framebuffer) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    width = surface->getWidth(), height = surface->getHeight();
    // Any non-opaque target keeps alpha, so drawQuad blends into it in the shader.
    alphaTarget = surface->getFormat() != SurfaceFormatOpaque;
    return true;
}

void CGpuRenderer::clear() {
    // The fallback handles only the screen; a target set here is cleared by this renderer in both
    // modes.
    if (m_fallback && !m_target) return m_fallback->clear();
    if (makeCurrent()) {
        // Without GL, the target's memory copy is cleared instead.
        if (m_target) m_target->clear();
        return;
    }
    int width = 0, height = 0;
    bool alphaTarget = false;
    if (!bindTarget(width, height, alphaTarget)) {
        if (m_target) m_target->clear();
        return;
    }
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void CGpuRenderer::captureScreen(ISurface& surface) {
    if (m_fallback) return m_fallback->captureScreen(surface);
    // Returns when create (true on failure) fails, the screen is empty or GL is unusable.
    if (surface.create(m_width, m_height, SurfaceFormatOpaque, 0) || m_width == 0 || makeCurrent()) return;
    // glReadPixels starts at GL row 0, which holds the picture's top row in the screen texture, so
    // the surface receives rows top first.
    readPixels(m_screenFramebuffer, m_width, m_height, SurfaceFormatOpaque, surface.getLine(0));
}

std::shared_ptr<ILayer> CGpuRenderer::createLayer() { return std::make_shared<CGpuLayer>(weak_from_this()); }

std::shared_ptr<ISurface> CGpuRenderer::createSurface() { return std::make_shared<CGpuSurface>(weak_from_this()); }

// Callers make the context current first; the texture is left bound to the active unit.
unsigned CGpuRenderer::makeTexture(int width, int height, int format) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // These filters apply only where no sampler is bound: drawQuad binds the nearest sampler to
    // units 0 and 1, while the back texture on unit 2 keeps these.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (format == SurfaceFormatPlane) {
        // A plane is an alpha texture: black, covered by its value.
        const GLint swizzle[] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    } else {
        // An opaque surface's alpha byte means nothing: it samples as 1.
        if (format == SurfaceFormatOpaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // Alpha-format textures keep their alpha byte as stored.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    }
    // A failed allocation deletes the name and returns 0.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

void CGpuRenderer::uploadTexture(unsigned texture, int width, int height, int format, const std::uint8_t* pixels) {
    // Replaces the whole texture from byte-packed rows; nothing happens without pixels or a
    // current context.
    if (!pixels || makeCurrent()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, pixelFormat(format), GL_UNSIGNED_BYTE, pixels);
}

unsigned CGpuRenderer::makeFramebuffer(unsigned texture) {
    if (makeCurrent()) return 0;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // The new framebuffer is left bound; an incomplete one is deleted and 0 is returned.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    return framebuffer;
}

bool CGpuRenderer::clearFramebuffer(unsigned framebuffer) {
    // True only when the context cannot be made current; the framebuffer is left bound after
    // clearing to transparent black.
    if (makeCurrent()) return true;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return false;
}

void CGpuRenderer::readPixels(unsigned framebuffer, int width, int height, int format, std::uint8_t* pixels) {
    // The caller keeps the context current; the read binding is reset to 0 afterwards.
    if (!pixels) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, pixelFormat(format), GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// The pixels under the quad, copied into the back texture: formulas that
// hardware blending cannot express read them there. Only the quad's bounds
// are copied, never the whole target.
bool CGpuRenderer::copyBack(const GpuQuad& quad, int width, int height, int originUniform) {
    // Bounds of the source rectangle's four corners mapped through the world matrix. Example: a
    // 100x50 source moved by (10.5, 20) spans x 10.5 to 110.5 and y 20 to 70, so columns 10 to 111
    // and rows 20 to 70 are copied.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {quad.source.width(), 0.0f}, {0.0f, quad.source.height()},
                               {quad.source.width(), quad.source.height()}}) {
        const TPoint<float> p = quad.world.apply(x, y);
        minX = first ? p.x() : std::min(minX, p.x()), maxX = first ? p.x() : std::max(maxX, p.x());
        minY = first ? p.y() : std::min(minY, p.y()), maxY = first ? p.y() : std::max(maxY, p.y());
        first = false;
    }
    // A single NaN or infinite corner makes the sum non-finite, and nothing is copied.
    if (!std::isfinite(minX + minY + maxX + maxY)) return false;
    const int left = std::clamp(static_cast<int>(std::floor(minX)), 0, width);
    const int top = std::clamp(static_cast<int>(std::floor(minY)), 0, height);
    const int right = std::clamp(static_cast<int>(std::ceil(maxX)), 0, width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(maxY)), 0, height);
    // A quad wholly outside the target copies nothing and returns false, and drawQuad then skips
    // the draw.
    if (right <= left || bottom <= top) return false;
    glActiveTexture(GL_TEXTURE2);
    // The back texture only grows, to the largest target seen so far, so it is reallocated rarely.
    if (!m_backTexture || m_backWidth < width || m_backHeight < height) {
        if (m_backTexture) glDeleteTextures(1, &m_backTexture);
        m_backWidth = std::max(m_backWidth, width), m_backHeight = std::max(m_backHeight, height);
        m_backTexture = makeTexture(m_backWidth, m_backHeight, SurfaceFormatAlpha);
        if (!m_backTexture) return false;
    }
    glBindTexture(GL_TEXTURE_2D, m_backTexture);
    // The bounds land at texel (0,0) of the back texture, read from the framebuffer bindTarget
    // bound; the origin uniform tells the shader where that texel sits in the target.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, left, top, right - left, bottom - top);
    glUniform2i(originUniform, left, top);
    return true;
}

void CGpuRenderer::drawQuad(const GpuQuad& quad) {
    // Nothing is drawn without a texture, a usable context and a drawable target.
    if (!quad.texture || makeCurrent()) return;
    int width = 0, height = 0;
    bool alphaTarget = false;
    if (!bindTarget(width, height, alphaTarget)) return;
    // Maps of whole pixels onto whole pixels (and layers that are only
    // moved: the rasteriser then picks the texel a software blit at the
    // rounded position shows) read single texels; every other map resamples.
    const bool nearest = quad.world.isLinearIdentity() || quad.world.isPixelAligned();
    // Mask mode 0 is no mask, 1 a mask with a negative vague value, and 2 any other mask.
    const Program* chosen = program(!quad.mask ? 0 : quad.maskVague < 0 ? 1 : 2, alphaTarget, !nearest);
    if (!chosen) return;
    glViewport(0, 0, width, height);
    // The pending clear applies only to targets, runs at their first drawn quad and is then reset.
    if (m_target && m_clearPending) {
        // The first layer in a fresh target blends over transparent black.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        m_clearPending = false;
    }
    const Program& u = *chosen;
    glUseProgram(u.id);
    glBindVertexArray(m_vertexArray);
    glUniform3f(u.worldX, quad.world.a, quad.world.b, quad.world.c);
    glUniform3f(u.worldY, quad.world.d, quad.world.e, quad.world.f);
    glUniform4f(u.source, quad.source.left(), quad.source.top(), quad.source.width(), quad.source.height());
    glUniform2f(u.textureSize, static_cast<float>(quad.sourceWidth), static_cast<float>(quad.sourceHeight));
    glUniform2f(u.targetSize, static_cast<float>(width), static_cast<float>(height));
    // A negative vague value only selects mask mode 1; the shader receives it clamped to 0.
    glUniform1f(u.vague, static_cast<float>(std::max(quad.maskVague, 0)));
    glUniform1f(u.step, static_cast<float>(quad.maskStep));
    glUniform1i(u.alphaByte, quad.alphaByte);
    // A colour-key layer composes as an opaque image, whatever its alpha.
    glUniform1i(u.opaqueSource, (quad.sourceFormat == SurfaceFormatOpaque && !quad.mask) || quad.keyed);
    glUniform1i(u.keyed, quad.keyed);
    // A keyed texture is alpha-format, so its alpha is sampled even when the layer's source was
    // opaque.
    glUniform1i(u.opaqueTexture, quad.sourceFormat == SurfaceFormatOpaque && !quad.keyed);
    glUniform1i(u.negative, quad.negative);
    glUniform1i(u.grayscale, quad.grayscale);
    glUniform1i(u.multiply, quad.colorMultiply != 0);
    // Example: 0x00FF8000 is passed as (1, 128/255, 0).
    glUniform3f(u.colorMultiply, static_cast<float>((quad.colorMultiply >> 16) & 0xFF) / 255.0f,
                static_cast<float>((quad.colorMultiply >> 8) & 0xFF) / 255.0f,
                static_cast<float>(quad.colorMultiply & 0xFF) / 255.0f);
    // The region the software compositor reads: the clip in whole texels.
    const int left = std::clamp(static_cast<int>(quad.source.left()), 0, quad.sourceWidth - 1);
    const int top = std::clamp(static_cast<int>(quad.source.top()), 0, quad.sourceHeight - 1);
    // Example: source (10.7, 5, 20.5, 8) on a 64x64 texture gives left 10, top 5, right 30 and
    // bottom 13, so the region is (10, 5, 29, 12); a source under one texel wide still spans one
    // texel.
    const int right = std::clamp(static_cast<int>(quad.source.left()) + static_cast<int>(quad.source.width()), left + 1, quad.sourceWidth);
    const int bottom = std::clamp(static_cast<int>(quad.source.top()) + static_cast<int>(quad.source.height()), top + 1, quad.sourceHeight);
    glUniform4i(u.region, left, top, right - 1, bottom - 1);
    // Colour and mask both read single texels through the nearest sampler, and any resampling is
    // done in the shader.
    glBindSampler(0, m_sampler);
    glBindSampler(1, m_sampler);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, quad.texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, quad.mask);
    int blend = gpu::BlendPlain;
    // Into an alpha target, hardware blending is off and the mode is computed in the shader from
    // the copied back pixels; if copyBack fails, nothing is drawn.
    if (alphaTarget) {
        glDisable(GL_BLEND);
        switch (quad.mode) {
        case LayerModeAdd: blend = gpu::BlendAddAlpha; break;
        case LayerModeMultiply: blend = gpu::BlendMultiplyAlpha; break;
        case LayerModeScreen: blend = gpu::BlendScreenAlpha; break;
        default: blend = gpu::BlendNormalAlpha; break;
        }
        if (!copyBack(quad, width, height, u.backOrigin)) return;
    } else {
        // Into the opaque screen, hardware blending applies the mode: add is src*alpha + dst,
        // multiply is dst*src and screen is src*(1-dst) + dst, while multiply and screen also
        // select a matching shader blend value.
        glEnable(GL_BLEND);
        switch (quad.mode) {
        case LayerModeAdd: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
        case LayerModeMultiply:
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            blend = gpu::BlendMultiplyOpaque;
            break;
        case LayerModeScreen:
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            blend = gpu::BlendScreenOpaque;
            break;
        default: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
        }
    }
    glUniform1i(u.blend, blend);
    // Four vertices are drawn with no attribute buffers set on the vertex array, so the vertex
    // shader supplies the corners.
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

}  // namespace selvane
