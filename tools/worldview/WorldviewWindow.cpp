#include "WorldviewWindow.h"

#include "WorldviewScreen.h"

#include "engine/CCDirectorIOS.h"
#include "engine/EAGLContext.h"
#include "engine/ES1Renderer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "world/director/LGDirector.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int kWorldviewWindowWidth = 960, kWorldviewWindowHeight = 640;

// Draws each presented frame of the director over the whole desktop window.
class WorldviewPresenter {
public:
    explicit WorldviewPresenter(SDL_Window* window)
        : m_window(window)
    {
    }

    void present()
    {
        auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
        if (!director || !director->openGLView())
            return;
        platform::Expected<platform::GLImage> frame = director->readFrame();
        if (!frame || frame->width > 1024 || frame->height > 1024)
            return;
        if (!m_texture) {
            glGenTextures(1, &m_texture);
            glBindTexture(GL_TEXTURE_2D, m_texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(frame->width), GLsizei(frame->height), GL_RGBA,
            GL_UNSIGNED_BYTE, frame->rgba.data());
        ES1Renderer::framebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        glViewport(0, 0, kWorldviewWindowWidth, kWorldviewWindowHeight);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrthof(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        const float s = float(frame->width) / 1024.0f, t = float(frame->height) / 1024.0f;
        // Image rows run from the top: the first row goes to the top of the window.
        const GLfloat vertices[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
        const GLfloat coords[] = { 0, t, s, t, 0, 0, s, 0 };
        glColor4f(1, 1, 1, 1);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        SDL_GL_SwapWindow(m_window);
        const CGSize pixels = director->displaySizeInPixels();
        glViewport(0, 0, GLsizei(pixels.width), GLsizei(pixels.height));
        director->setAlphaBlending(true);
        director->setDepthTest(director->depthTestEnabled());
    }

private:
    SDL_Window* m_window;
    GLuint m_texture = 0;
};

// The window's context is SDL's, not a platform one, so the capability probe cannot
// read it: the same figures are read here and pinned for the engine.
void pinWorldviewWindowCapabilities()
{
    auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "");
    };
    platform::GLCapabilities caps;
    caps.vendor = text(GL_VENDOR);
    caps.renderer = text(GL_RENDERER);
    caps.version = text(GL_VERSION);
    std::istringstream words(text(GL_EXTENSIONS));
    for (std::string word; words >> word;)
        caps.extensions.push_back(word);
    std::sort(caps.extensions.begin(), caps.extensions.end());
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    caps.maxTextureSize = maxTextureSize;
    caps.supportsNPOT
        = caps.hasExtension("GL_OES_texture_npot") || caps.hasExtension("GL_APPLE_texture_2D_limited_npot");
    caps.supportsVertexArrayObjects = caps.hasExtension("GL_OES_vertex_array_object");
    caps.supportsPVRTC = caps.hasExtension("GL_IMG_texture_compression_pvrtc");
    caps.supportsFramebufferObject = caps.hasExtension("GL_OES_framebuffer_object");
    caps.supportsBGRA8888 = caps.hasExtension("GL_EXT_texture_format_BGRA8888");
    platform::GLCapabilities::pin(std::move(caps));
}

} // namespace

int runWorldviewInWindow()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "qv-worldview: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* sdlWindow = SDL_CreateWindow("qv-worldview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        kWorldviewWindowWidth, kWorldviewWindowHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext glContext = sdlWindow ? SDL_GL_CreateContext(sdlWindow) : nullptr;
    if (!glContext) {
        std::fprintf(stderr, "qv-worldview: no OpenGL ES 1 window: %s\n", SDL_GetError());
        if (sdlWindow)
            SDL_DestroyWindow(sdlWindow);
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0); // the display link paces the frames
    std::printf("qv-worldview: window %d x %d (SDL video driver %s, %s)\n", kWorldviewWindowWidth,
        kWorldviewWindowHeight, SDL_GetCurrentVideoDriver(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    pinWorldviewWindowCapabilities();
    int status = 0;
    {
        WorldviewPresenter presenter(sdlWindow);
        EAGLContext::WindowBackend backend;
        backend.makeCurrent = [sdlWindow, glContext] { return SDL_GL_MakeCurrent(sdlWindow, glContext) == 0; };
        backend.present = [&presenter](uint32_t, uint32_t, uint32_t) { presenter.present(); };
        ES1Renderer::setThreadContext(makeRef<EAGLContext>(std::move(backend)));
        LGDirector* director = LGDirector::lorvexDirector();
        if (!director->openGLView()) {
            status = 1;
        } else {
            auto screen = makeRef<WorldviewScreen>([](const std::string& line) { std::printf("%s\n", line.c_str()); });
            auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
            window->makeKeyAndVisible();
            window->setRootViewController(screen.get());
            screen->switchToState("browse");
            platform::RunLoop& loop = platform::RunLoop::main();
            // Window pixels to window points (the window shows the screen at twice its size).
            const float toPoints = float(window->bounds().size.width) / float(kWorldviewWindowWidth);
            auto at = [toPoints](int x, int y) { return platform::Point { float(x) * toPoints, float(y) * toPoints }; };
            loop.scheduleRepeating(1.0 / 120, [&] {
                const double now = platform::Clock::shared().now();
                SDL_Event event;
                while (SDL_PollEvent(&event)) {
                    using platform::TouchPhase;
                    if (event.type == SDL_QUIT)
                        loop.stop();
                    else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
                        window->handleFingers({ { 1, TouchPhase::Began, at(event.button.x, event.button.y) } }, now);
                    else if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK))
                        window->handleFingers({ { 1, TouchPhase::Moved, at(event.motion.x, event.motion.y) } }, now);
                    else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT)
                        window->handleFingers({ { 1, TouchPhase::Ended, at(event.button.x, event.button.y) } }, now);
                    else if (event.type == SDL_MOUSEWHEEL && event.wheel.y != 0)
                        screen->zoomByWheel(float(event.wheel.y));
                }
            });
            loop.run();
            screen->switchToState("");
            window->setRootViewController(nullptr);
            screen->world()->stopSimulation();
            director->end();
        }
        CCDirector::setSharedDirector(nullptr);
        ES1Renderer::purgeThreadContext();
    }
    platform::GLCapabilities::unpin();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    return status;
}
