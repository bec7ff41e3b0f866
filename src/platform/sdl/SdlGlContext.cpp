// A GL context on the SDL window. The window must have been opened for
// OpenGL: SDL cannot add a GL surface to a window made for its own surface.
#include <SDL.h>

#include "platform/IGlContext.h"
#include "platform/IPlatformWindow.h"

namespace selvane {
namespace {

// An OpenGL 3.3 core context on the window. With robust set it asks to learn
// of GPU resets (the context is then lost, and made again); a driver that
// cannot tell gets a plain context and robust is cleared.
SDL_GLContext createContext(SDL_Window* window, bool& robust) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (robust) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) return context;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        robust = false;
    }
    return SDL_GL_CreateContext(window);
}

class CSdlGlContext : public IGlContext {
public:
    CSdlGlContext(SDL_Window* window, SDL_GLContext context, bool robust)
        : m_window(window), m_context(context), m_robust(robust) {}
    ~CSdlGlContext() override {
        if (m_context) SDL_GL_DeleteContext(m_context);
    }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) != 0; }
    void swapBuffers() override { SDL_GL_SwapWindow(m_window); }
    void getDrawableSize(int& width, int& height) override { SDL_GL_GetDrawableSize(m_window, &width, &height); }
    bool checkReset() override { return m_robust && !makeCurrent() && glResetReported(); }
    bool recreate() override {
        if (m_context) SDL_GL_DeleteContext(m_context);
        m_context = createContext(m_window, m_robust);
        return !m_context || makeCurrent();
    }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
    bool m_robust;
};

}  // namespace

std::unique_ptr<IGlContext> createWindowGlContext(IPlatformWindow& platform, std::string& error) {
    auto* window = static_cast<SDL_Window*>(platform.nativeHandle());
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        error = "the window has no OpenGL surface";
        return nullptr;
    }
    bool robust = true;
    SDL_GLContext context = createContext(window, robust);
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    // The picture is shown at the display's refresh rate, as a game expects.
    SDL_GL_SetSwapInterval(1);
    return std::make_unique<CSdlGlContext>(window, context, robust);
}

}  // namespace selvane
