#include "app/WindowRun.h"

#include "app/DemoScene.h"
#include "engine/CCDirectorIOS.h"
#include "engine/CCTouch.h"
#include "engine/CCTouchSet.h"
#include "engine/EAGLContext.h"
#include "engine/EAGLView.h"
#include "engine/ES1Renderer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/ui/DesktopKeyboard.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 640; // the landscape screen in pixels

// Shows each presented frame: read back upright, uploaded to a texture, drawn over
// the whole window, swapped.
class WindowPresenter {
public:
    explicit WindowPresenter(SDL_Window* window)
        : m_window(window)
    {
    }

    void present()
    {
        auto* director = static_cast<CCDirectorIOS*>(CCDirector::currentDirector());
        if (!director || !director->openGLView())
            return;
        platform::Expected<platform::GLImage> frame = director->readFrame();
        if (!frame)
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
        glViewport(0, 0, kWindowWidth, kWindowHeight);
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
        float s = frame->width / 1024.0f, t = frame->height / 1024.0f;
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

        // Back to the director's state for the next frame.
        CGSize pixels = director->displaySizeInPixels();
        glViewport(0, 0, GLsizei(pixels.width), GLsizei(pixels.height));
        director->setAlphaBlending(true);
        director->setDepthTest(director->depthTestEnabled());
    }

private:
    SDL_Window* m_window;
    GLuint m_texture = 0;
};

// The finger on the landscape screen, from window pixels.
Ref<CCTouch> s_finger;

void sendTouch(EAGLView& view, int x, int y, CCTouchPhase phase)
{
    CCDirector* director = CCDirector::currentDirector();
    CGPoint gl = ccp(float(x) / 2, float(kWindowHeight - y) / 2);
    CGPoint ui = director->convertToUI(gl);
    double now = platform::Clock::shared().now();
    if (phase == CCTouchPhase::Began) {
        s_finger = CCTouch::touchWithLocation_timestamp(ui, now);
        view.touchesBegan_withEvent(CCTouchSet { s_finger }, nullptr);
        return;
    }
    if (!s_finger)
        return;
    Ref<CCTouch> finger = s_finger;
    finger->moveToLocation_timestamp(ui, now);
    if (phase == CCTouchPhase::Moved) {
        view.touchesMoved_withEvent(CCTouchSet { finger }, nullptr);
        return;
    }
    finger->setPhase_timestamp(CCTouchPhase::Ended, now);
    s_finger = nullptr;
    view.touchesEnded_withEvent(CCTouchSet { finger }, nullptr);
}

// The window's context is SDL's, not a platform one, so the capability probe cannot
// read it: the same figures are read here and pinned for the engine.
void pinWindowCapabilities()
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

int WindowRun::run()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quillvale: no window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow(
        "Quillvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight, SDL_WINDOW_OPENGL);
    SDL_GLContext glContext = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!glContext) {
        std::fprintf(stderr, "quillvale: no OpenGL ES 1 window: %s\n", SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0); // the display link paces the frames
    std::printf("quillvale: window %d x %d (SDL video driver %s, %s)\n", kWindowWidth, kWindowHeight,
        SDL_GetCurrentVideoDriver(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    pinWindowCapabilities();

    int status = 0;
    {
        WindowPresenter presenter(window);
        EAGLContext::WindowBackend backend;
        backend.makeCurrent = [window, glContext] { return SDL_GL_MakeCurrent(window, glContext) == 0; };
        backend.present = [&presenter](uint32_t, uint32_t, uint32_t) { presenter.present(); };
        ES1Renderer::setThreadContext(makeRef<EAGLContext>(std::move(backend)));

        auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
        if (!director->openGLView()) {
            status = 1;
        } else {
            director->enableRetinaDisplay(true);
            director->runWithScene(DemoScene::sceneWithButtonHandler(
                [](const std::string& name) { std::printf("button %s\n", name.c_str()); }));
            platform::RunLoop& loop = platform::RunLoop::main();
            EAGLView* view = director->openGLView();
            loop.scheduleRepeating(1.0 / 120, [&loop, view] {
                SDL_Event event;
                while (SDL_PollEvent(&event)) {
                    if (event.type == SDL_QUIT)
                        loop.stop();
                    else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
                        sendTouch(*view, event.button.x, event.button.y, CCTouchPhase::Began);
                    else if (event.type == SDL_MOUSEMOTION && (event.motion.state & SDL_BUTTON_LMASK))
                        sendTouch(*view, event.motion.x, event.motion.y, CCTouchPhase::Moved);
                    else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT)
                        sendTouch(*view, event.button.x, event.button.y, CCTouchPhase::Ended);
                    // The desktop keyboard types into the field being edited, as on qv-ui's window.
                    else
                        platform::sendDesktopKeyEventToKeyboard(event);
                }
            });
            loop.run();
            director->end();
        }
        CCDirector::setSharedDirector(nullptr);
        ES1Renderer::purgeThreadContext();
        s_finger = nullptr;
    }
    platform::GLCapabilities::unpin();
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
