#include "platform/gl/WindowSurface.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"

#include <SDL.h>

#include <sstream>

namespace platform {

namespace {

constexpr int kWindowImageTextureSide = 1024;

Error windowSurfaceError(int64_t code, const std::string& message)
{
    return Error(WindowSurfaceErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

std::string windowGLText(GLenum name)
{
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    return value ? value : "";
}

// The phone's buttons on a desktop: F5 presses home (the game goes to the background),
// F6 opens it again, F7 is the system's memory warning.
const char* phoneButtonOfKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_F5:
        return "background";
    case SDLK_F6:
        return "foreground";
    case SDLK_F7:
        return "memory-warning";
    default:
        return nullptr;
    }
}

} // namespace

Expected<std::unique_ptr<WindowSurface>> WindowSurface::open(const Options& options)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return windowSurfaceError(WindowSurfaceErrorNoVideo, std::string("no window: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    if (options.stencilBits > 0)
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, options.stencilBits);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        options.width, options.height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        Error error
            = windowSurfaceError(WindowSurfaceErrorNoContext, std::string("no OpenGL ES 1 window: ") + SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return error;
    }
    if (options.unpacedSwaps)
        SDL_GL_SetSwapInterval(0);
    std::unique_ptr<WindowSurface> surface(new WindowSurface());
    surface->m_window = window;
    surface->m_context = context;
    surface->m_width = options.width;
    surface->m_height = options.height;
    // SDL's context is not one of ours, so nothing probes it: its figures are pinned.
    GLCapabilities::pin(GLCapabilities::readCurrentContext());
    return surface;
}

WindowSurface::~WindowSurface()
{
    GLCapabilities::unpin();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    SDL_Quit();
}

std::string WindowSurface::description() const
{
    std::ostringstream text;
    text << "window " << m_width << " x " << m_height << " (SDL video driver " << SDL_GetCurrentVideoDriver() << ", "
         << windowGLText(GL_RENDERER) << ")";
    return text.str();
}

bool WindowSurface::makeCurrent()
{
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_context)) == 0;
}

bool WindowSurface::canDrawImage(const GLImage& image)
{
    return image.width <= uint32_t(kWindowImageTextureSide) && image.height <= uint32_t(kWindowImageTextureSide)
        && image.rgba.size() >= size_t(image.width) * image.height * 4;
}

void WindowSurface::drawImage(const GLImage& image)
{
    if (!canDrawImage(image))
        return;
    if (!m_imageTexture) {
        glGenTextures(1, &m_imageTexture);
        glBindTexture(GL_TEXTURE_2D, m_imageTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWindowImageTextureSide, kWindowImageTextureSide, 0, GL_RGBA,
            GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, m_imageTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height), GL_RGBA, GL_UNSIGNED_BYTE,
        image.rgba.data());
    glViewport(0, 0, m_width, m_height);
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
    const float s = float(image.width) / kWindowImageTextureSide, t = float(image.height) / kWindowImageTextureSide;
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
}

void WindowSurface::swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window));
}

void WindowSurface::pollEvents(const std::function<void(const WindowEvent&)>& handle)
{
    using Kind = WindowEvent::Kind;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        WindowEvent out;
        switch (event.type) {
        case SDL_QUIT:
            out.kind = Kind::Quit;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT)
                continue;
            out.kind = event.type == SDL_MOUSEBUTTONDOWN ? Kind::PressBegan : Kind::PressEnded;
            out.x = event.button.x;
            out.y = event.button.y;
            break;
        case SDL_MOUSEMOTION:
            if (!(event.motion.state & SDL_BUTTON_LMASK))
                continue;
            out.kind = Kind::PressMoved;
            out.x = event.motion.x;
            out.y = event.motion.y;
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.y == 0)
                continue;
            out.kind = Kind::Wheel;
            out.wheel = float(event.wheel.y);
            break;
        case SDL_TEXTINPUT:
            out.kind = Kind::Text;
            out.text = event.text.text;
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                out.kind = Kind::Return;
            else if (event.key.keysym.sym == SDLK_BACKSPACE)
                out.kind = Kind::Backspace;
            else if (const char* button = phoneButtonOfKey(event.key.keysym.sym)) {
                out.kind = Kind::PhoneButton;
                out.text = button;
            } else
                continue;
            break;
        default:
            continue;
        }
        handle(out);
    }
}

} // namespace platform
