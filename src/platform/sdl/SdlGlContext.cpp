// A GL context on the SDL window. The window must have been opened for
// OpenGL: SDL cannot add a GL surface to a window made for its own surface.
#include <SDL.h>

#include "platform/IGlContext.h"
#include "platform/IPlatformWindow.h"

namespace selvane {
namespace {

class CSdlGlContext : public IGlContext {
public:
    CSdlGlContext(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
    ~CSdlGlContext() override { SDL_GL_DeleteContext(m_context); }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) != 0; }
    void swapBuffers() override { SDL_GL_SwapWindow(m_window); }
    void getDrawableSize(int& width, int& height) override { SDL_GL_GetDrawableSize(m_window, &width, &height); }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
};

}  // namespace

std::unique_ptr<IGlContext> createWindowGlContext(IPlatformWindow& platform, std::string& error) {
    auto* window = static_cast<SDL_Window*>(platform.nativeHandle());
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        error = "the window has no OpenGL surface";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    // The picture is shown at the display's refresh rate, as a game expects.
    SDL_GL_SetSwapInterval(1);
    return std::make_unique<CSdlGlContext>(window, context);
}

}  // namespace selvane
