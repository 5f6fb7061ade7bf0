/*
 * Opens an SDL window with an OpenGL ES 1 context, shows finished pictures in it and turns SDL's
 * events into WindowEvents. open() tries GLX first and falls back to a context made by SDL; both
 * ways end in one GLContext that the later calls go through, and m_sdlContext is set on SDL's way
 * alone. A picture arrives by drawFramebuffer, drawTexture or drawImage, which stretch it over the
 * whole window, and swap() presents it. pollEvents also counts the events after which the window
 * needs a whole picture.
 */
#include "platform/gl/WindowSurface.h"

#include "platform/foundation/Settings.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/GLXWindowContext.h"

#include <SDL.h>

#include <algorithm>
#include <sstream>
#include <string_view>

namespace platform {

namespace {

// Side of the texture that drawImage uploads into, and so the largest picture it takes. It is a
// power of two, as some ES 1 drivers need.
constexpr int kWindowImageTextureSide = 1024;

// Main thread: the events are read there.
uint64_t s_exposures = 0;

Error windowSurfaceError(int64_t code, const std::string& message)
{
    return Error(WindowSurfaceErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

std::string windowGLText(GLenum name)
{
    // glGetString answers null without a current context, and a std::string cannot be built from
    // null.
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
    // A failed attempt cleans up its own window and leaves SDL's video running, so the code below
    // can start afresh.
    if (std::unique_ptr<WindowSurface> surface = openThroughGLX(options))
        return surface;
    // SDL picks the window's pixel format from these attributes, so they are set before the window
    // is made.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    if (options.stencilBits > 0)
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, options.stencilBits);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        options.width, options.height, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        // The message is built before the cleanup, whose SDL calls could replace the text of
        // SDL_GetError(). It covers a failed window as well as a failed context.
        Error error
            = windowSurfaceError(WindowSurfaceErrorNoContext, std::string("no OpenGL ES 1 window: ") + SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return error;
    }
    // The interval applies to the current context, which SDL_GL_CreateContext has just made
    // current.
    if (options.unpacedSwaps)
        SDL_GL_SetSwapInterval(0);
    // SDL makes OpenGL ES 1 contexts through EGL (on X11 and offscreen alike): the
    // platform adopts it, so that one context story holds in the window and headless.
    Expected<Ref<GLContext>> adopted = GLContext::adoptCurrentWindowContext(
        uint32_t(std::max(options.width, 0)), uint32_t(std::max(options.height, 0)));
    if (!adopted) {
        // Undone in reverse order: the context, its window, then SDL itself.
        Error error = windowSurfaceError(
            WindowSurfaceErrorNoContext, "no OpenGL ES 1 window: " + adopted.error().localizedDescription());
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return error;
    }
    std::unique_ptr<WindowSurface> surface(new WindowSurface());
    surface->m_window = window;
    surface->m_sdlContext = context;
    surface->m_context = *adopted;
    surface->m_width = options.width;
    surface->m_height = options.height;
    // SDL's context is not one of ours, so nothing probes it: its figures are pinned.
    GLCapabilities::pin(GLCapabilities::readCurrentContext());
    return surface;
}

// Returns null whenever a step does not work, with its own window destroyed again; open() then
// goes SDL's way, so the reasons are dropped rather than reported.
std::unique_ptr<WindowSurface> WindowSurface::openThroughGLX(const Options& options)
{
    // SDL would make the context through EGL, whose software present sends every frame
    // down the X socket; GLX hands it over in shared memory. QUILLVALE_WINDOW_GL=egl
    // keeps SDL's way.
    if (std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") != "x11"
        || Settings::string("QUILLVALE_WINDOW_GL") == "egl")
        return nullptr;
    Expected<std::unique_ptr<GLXWindowContext>> glx = GLXWindowContext::choose(options.stencilBits);
    if (!glx)
        return nullptr;
    // The window is made with the config's visual; SDL makes no GL context of its own.
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string((*glx)->visualId()).c_str());
    // The flags are 0 because SDL_WINDOW_OPENGL would let SDL choose a visual for its own context.
    SDL_Window* window = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height, 0);
    // Hints hold for the whole process: left set, this one would force the GLX visual on the
    // window that open() makes after a failure here.
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, nullptr);
    if (!window)
        return nullptr;
    Ref<GLContext> context;
    if ((*glx)->attachToWindow(window)) {
        // Comes after attachToWindow(), which made the context current.
        if (options.unpacedSwaps)
            (*glx)->setUnpacedSwaps();
        if (Expected<Ref<GLContext>> adopted = GLContext::adoptWindowContext(
                std::move(*glx), uint32_t(std::max(options.width, 0)), uint32_t(std::max(options.height, 0))))
            context = *adopted;
    }
    if (!context) {
        // SDL's way instead, in a window of its own.
        *glx = nullptr;
        SDL_DestroyWindow(window);
        return nullptr;
    }
    std::unique_ptr<WindowSurface> surface(new WindowSurface());
    surface->m_window = window;
    surface->m_context = std::move(context);
    surface->m_width = options.width;
    surface->m_height = options.height;
    GLCapabilities::pin(GLCapabilities::readCurrentContext());
    return surface;
}

WindowSurface::~WindowSurface()
{
    GLCapabilities::unpin();
    // Texture names can be deleted only while a context that knows them is current. If it cannot
    // be made current, they are skipped.
    if (m_context->makeCurrent()) {
        for (unsigned* texture : { &m_imageTexture, &m_frameTexture }) {
            if (*texture)
                glDeleteTextures(1, texture);
        }
    }
    // Ours forgets it first (leaving the thread without a current context); SDL frees it.
    m_context = nullptr;
    // Null on the GLX way, where SDL made no context.
    if (m_sdlContext)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_sdlContext));
    SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    // Shuts SDL down for the whole process, so one surface at a time can be open.
    SDL_Quit();
}

std::string WindowSurface::description() const
{
    // The renderer's name is asked of GL and comes out empty when no context is current.
    std::ostringstream text;
    text << "window " << m_width << " x " << m_height << " (SDL video driver " << SDL_GetCurrentVideoDriver() << ", "
         << (m_sdlContext ? "EGL" : "GLX") << ", " << windowGLText(GL_RENDERER) << ")";
    return text.str();
}

bool WindowSurface::makeCurrent()
{
    // Through our own context, never SDL's call: SDL believes the window's context is
    // still current after another of ours was made current, and would do nothing.
    return bool(m_context->makeCurrent());
}

Expected<GLImage> WindowSurface::readPixels()
{
    return m_context->readPixels();
}

// Copies the lower left width x height pixels of `framebuffer` into m_frameTexture and lets
// drawTexture show them. It works in the current context, which has to be the window's, and leaves
// framebuffer 0 bound. An empty size draws nothing.
void WindowSurface::drawFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height, FrameTurn turn)
{
    const PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = glFramebufferFunctions().bindFramebuffer;
    if (!bindFramebuffer || width == 0 || height == 0)
        return;
    // The picture into a texture of the window's context (RGB: a subset of any colour
    // buffer's format, as a copy needs), a power of two on each side for every driver.
    auto powerOfTwo = [](uint32_t side) {
        // Doubles from 1 until the side fits: 640 gives 1024, and 1024 stays 1024.
        uint32_t size = 1;
        while (size < side)
            size <<= 1;
        return size;
    };
    bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    if (!m_frameTexture)
        glGenTextures(1, &m_frameTexture);
    glBindTexture(GL_TEXTURE_2D, m_frameTexture);
    // The texture is made anew only when a side is too small, so smaller frames use a part of it.
    // Both sides are then computed again and one may shrink: a 2000 x 100 frame after a 512 x 512
    // texture gives 2048 x 128.
    if (m_frameTextureWidth < width || m_frameTextureHeight < height) {
        m_frameTextureWidth = powerOfTwo(width);
        m_frameTextureHeight = powerOfTwo(height);
        // GL's default minifying filter expects mipmaps; without this change the texture would be
        // incomplete and would not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(m_frameTextureWidth), GLsizei(m_frameTextureHeight), 0, GL_RGB,
            GL_UNSIGNED_BYTE, nullptr);
    }
    // Reads from the framebuffer bound above, so framebuffer 0 is bound after it and not before.
    // Both sides count rows from the bottom, so nothing is flipped.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(width), GLsizei(height));
    bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    drawTexture(m_frameTexture, width, height, m_frameTextureWidth, m_frameTextureHeight, turn);
}

// Draws the lower left width x height part of the texture over the whole window, turned by `turn`.
// The matrices are restored, but blending, the depth, scissor and stencil tests, texturing and the
// client arrays stay off and the colour stays white: drawing that follows has to set what it
// needs.
void WindowSurface::drawTexture(
    uint32_t texture, uint32_t width, uint32_t height, uint32_t textureWidth, uint32_t textureHeight, FrameTurn turn)
{
    const PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = glFramebufferFunctions().bindFramebuffer;
    if (!bindFramebuffer || width == 0 || height == 0 || textureWidth == 0 || textureHeight == 0)
        return;
    bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Texel for pixel when the turned picture is the window's size; filtered otherwise.
    bool turned = turn == FrameTurn::LandscapeLeft || turn == FrameTurn::LandscapeRight;
    // A 640 x 960 picture turned sideways in a 960 x 640 window compares 960 with m_width and 640
    // with m_height, and so counts as one to one.
    bool oneToOne = (turned ? height : width) == uint32_t(m_width) && (turned ? width : height) == uint32_t(m_height);
    // Filters are kept in the texture object, so they are set at each draw, and a caller's texture
    // keeps the ones chosen here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, oneToOne ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, oneToOne ? GL_NEAREST : GL_LINEAR);

    // Each window corner (u right, v down, 0 to 1) takes the texel the player sees
    // there: the inverse of the turn the framebuffer is held in (GL rows from the bottom).
    const float s = float(width) / float(textureWidth), t = float(height) / float(textureHeight);
    // For LandscapeLeft the window's bottom left (u 0, v 1) gives x 0, y 1, the picture's top
    // left, and its bottom right (1, 1) gives 0, 0, the picture's bottom left. The factors s and t
    // then keep to the used part of the texture: 640 of 1024 texels end at 0.625.
    auto texel = [&](float u, float v, GLfloat* out) {
        float x = u, y = 1 - v;
        switch (turn) {
        case FrameTurn::Upright:
            break;
        case FrameTurn::LandscapeLeft:
            x = 1 - v;
            y = 1 - u;
            break;
        case FrameTurn::LandscapeRight:
            x = v;
            y = u;
            break;
        case FrameTurn::UpsideDown:
            x = 1 - u;
            y = v;
            break;
        }
        out[0] = x * s;
        out[1] = y * t;
    };
    // Triangle strip: bottom left, bottom right, top left, top right.
    const GLfloat vertices[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    GLfloat coords[8];
    // The order has to be that of the vertices. Their y runs up while v runs down, so the vertex
    // at (0, 0) asks for v = 1.
    texel(0, 1, coords);
    texel(1, 1, coords + 2);
    texel(0, 0, coords + 4);
    texel(1, 0, coords + 6);

    // Earlier drawing into a framebuffer may have left a viewport of another size.
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // With this projection the unit square of the vertices fills the viewport, whatever the
    // window's size.
    glOrthof(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Left on by earlier drawing, any of these could mix the picture with the old one or cut parts
    // of it away.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // With the colour array off, the white below is the colour of all four corners, and modulating
    // the texture with white leaves it as it is.
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
    // With no array buffer bound, these are the addresses of local arrays. glDrawArrays reads them
    // before it returns, and the arrays are disabled afterwards so that a later draw does not read
    // them again.
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Each stack is popped in its own matrix mode, and the mode is left at model-view.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

bool WindowSurface::canDrawImage(const GLImage& image)
{
    // A larger picture is refused, not scaled down. Spare bytes at the end of rgba are allowed,
    // but too few would make the upload read past them; size_t comes first so that the product is
    // not cut to 32 bits.
    return image.width <= uint32_t(kWindowImageTextureSide) && image.height <= uint32_t(kWindowImageTextureSide)
        && image.rgba.size() >= size_t(image.width) * image.height * 4;
}

// Shows an image over the whole window, or does nothing if canDrawImage() says no. It draws in the
// current context and into the framebuffer bound at the time, as it binds none itself.
void WindowSurface::drawImage(const GLImage& image)
{
    if (!canDrawImage(image))
        return;
    // Made once at full size; later calls replace a corner of it, which spares a new allocation
    // for each image.
    if (!m_imageTexture) {
        glGenTextures(1, &m_imageTexture);
        glBindTexture(GL_TEXTURE_2D, m_imageTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWindowImageTextureSide, kWindowImageTextureSide, 0, GL_RGBA,
            GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, m_imageTexture);
    // Texels outside the image keep what an earlier, larger one left there, so the coordinates
    // below stop at s and t.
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
    // A 512 x 256 image has s = 0.5 and t = 0.25: the window's bottom left takes (0, 0.25), the
    // end of the last row, and its top left takes (0, 0), the start of the first.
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

uint64_t WindowSurface::exposures()
{
    // The count is shared by the process and does not go back, so a caller compares it with the
    // value it saw last.
    return s_exposures;
}

bool WindowSurface::keepsPictureAfterSwap() const
{
    return m_context->keepsPictureAfterSwap();
}

void WindowSurface::swap()
{
    m_context->swapBuffers();
}

// Queues a made-up mouse event that pollEvents() later reads like one from SDL, filling in the
// fields it looks at. Kinds other than the three presses give false.
bool WindowSurface::postPress(WindowEvent::Kind kind, int x, int y)
{
    // The event queue exists only while SDL's event subsystem runs.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_Event event {};
    if (kind == WindowEvent::Kind::PressMoved) {
        event.type = SDL_MOUSEMOTION;
        // pollEvents() drops motion without the left button held, so the mask has to be there.
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
    } else if (kind == WindowEvent::Kind::PressBegan || kind == WindowEvent::Kind::PressEnded) {
        event.type = kind == WindowEvent::Kind::PressBegan ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = kind == WindowEvent::Kind::PressBegan ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    } else {
        return false;
    }
    // SDL answers 1 for a queued event, 0 for one that a filter dropped and a negative number for
    // an error.
    return SDL_PushEvent(&event) == 1;
}

// Empties SDL's queue and calls `handle` for each event that has a WindowEvent. The handler runs
// inside the loop, so an event it posts is read in the same call.
void WindowSurface::pollEvents(const std::function<void(const WindowEvent&)>& handle)
{
    using Kind = WindowEvent::Kind;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        WindowEvent out;
        // A `break` leads to the handler at the end of the loop; a `continue` drops the event and
        // takes the next one.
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
            // Moving the pointer without the left button is no press.
            if (!(event.motion.state & SDL_BUTTON_LMASK))
                continue;
            out.kind = Kind::PressMoved;
            out.x = event.motion.x;
            out.y = event.motion.y;
            break;
        case SDL_MOUSEWHEEL:
            // A purely sideways turn of the wheel has y = 0.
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
            // Typed characters come as SDL_TEXTINPUT, but return and backspace bring no text and
            // are read as keys. Repeats of a held key are not filtered, so holding backspace sends
            // more of them.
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
        case SDL_WINDOWEVENT:
            // The window shown anew, uncovered or resized: its picture must be drawn whole.
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                // One change can bring several of these events, as a resize does, so the size of
                // the step has no meaning; that the count moved is what matters.
                ++s_exposures;
                break;
            default:
                break;
            }
            // Window events end in the count and are not passed to `handle`.
            continue;
        default:
            continue;
        }
        handle(out);
    }
}

} // namespace platform
