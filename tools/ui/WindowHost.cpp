#include "WindowHost.h"

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/ui/DesktopKeyboard.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// SDL's context is not one the capability probe can read: the figures the compositor
// needs are read here and pinned.
void pinDesktopCapabilities()
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLCapabilities caps;
    std::istringstream words(extensions ? extensions : "");
    for (std::string word; words >> word;)
        caps.extensions.push_back(word);
    std::sort(caps.extensions.begin(), caps.extensions.end());
    caps.supportsNPOT
        = caps.hasExtension("GL_OES_texture_npot") || caps.hasExtension("GL_APPLE_texture_2D_limited_npot");
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    caps.maxTextureSize = maxTextureSize;
    GLCapabilities::pin(std::move(caps));
}

} // namespace

int runInDesktopWindow(Window& window, float scale, const std::function<void(double)>& frame)
{
    int width = int(window.bounds().size.width * scale), height = int(window.bounds().size.height * scale);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "qv-ui: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8); // the compositor's turned and rounded clips
    SDL_Window* sdlWindow = SDL_CreateWindow(
        "Quillvale views", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_OPENGL);
    SDL_GLContext glContext = sdlWindow ? SDL_GL_CreateContext(sdlWindow) : nullptr;
    if (!glContext) {
        std::fprintf(stderr, "qv-ui: no OpenGL ES 1 window: %s\n", SDL_GetError());
        if (sdlWindow)
            SDL_DestroyWindow(sdlWindow);
        SDL_Quit();
        return 1;
    }
    pinDesktopCapabilities();
    {
        auto compositor = makeRef<Compositor>(uint32_t(width), uint32_t(height), scale);
        double start = RealClock::instance().now();
        bool running = true;
        while (running) {
            double now = RealClock::instance().now() - start;
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                auto at = [scale](int x, int y) { return Point { float(x) / scale, float(y) / scale }; };
                if (event.type == SDL_QUIT)
                    running = false;
                else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
                    window.handleFingers({ { 1, TouchPhase::Began, at(event.button.x, event.button.y) } }, now);
                else if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK))
                    window.handleFingers({ { 1, TouchPhase::Moved, at(event.motion.x, event.motion.y) } }, now);
                else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT)
                    window.handleFingers({ { 1, TouchPhase::Ended, at(event.button.x, event.button.y) } }, now);
                // The desktop keyboard types into the field being edited.
                else
                    sendDesktopKeyEventToKeyboard(event);
            }
            frame(now);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor->renderWindow(window);
            SDL_GL_SwapWindow(sdlWindow);
            SDL_Delay(16);
        }
        compositor->purge();
    }
    GLCapabilities::unpin();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    return 0;
}
