#include "platform/ui/Compositor.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

namespace platform {

struct Compositor::Backing {
    Weak<View> view;
    Ref<GraphicsContext> context;
    GLuint texture = 0;
    uint32_t textureWidth = 0; // the texture's own size (a power of two without NPOT support)
    uint32_t textureHeight = 0;
    uint32_t pixelWidth = 0; // the drawn part
    uint32_t pixelHeight = 0;
    Size drawnSize; // the bounds size when drawn, in points
    bool hasContent = false;
    uint64_t seenFrame = 0;
};

namespace {

uint32_t compositorTextureSide(uint32_t pixels, bool npot)
{
    if (npot)
        return std::max(pixels, 1u);
    uint32_t side = 1;
    while (side < pixels)
        side <<= 1;
    return side;
}

double compositorNow()
{
    return RealClock::instance().now();
}

// What the view shows now: its model values moved by the animations in flight.
LayerState compositorShownState(const View& view)
{
    if (Layer* layer = view.existingLayer())
        return layer->presentationState();
    LayerState state;
    state.position = view.center();
    state.bounds = view.bounds();
    state.anchorPoint = view.anchorPoint();
    state.transform = view.transform();
    state.opacity = view.alpha();
    state.backgroundColor = view.backgroundColor();
    return state;
}

} // namespace

Compositor::Compositor(uint32_t pixelWidth, uint32_t pixelHeight, float scale)
    : m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
    , m_scale(scale > 0 ? scale : 1)
{
}

Compositor::~Compositor()
{
    purge();
}

void Compositor::purge()
{
    for (auto& [view, backing] : m_backings) {
        if (backing->texture)
            glDeleteTextures(1, &backing->texture);
    }
    m_backings.clear();
}

void Compositor::renderWindow(Window& window)
{
    QV_ASSERT_MAIN_THREAD();
    Ref<Window> protect { window };
    ++m_frame;
    m_stats = {};
    window.layoutIfNeeded();
    prepareView(window);
    // Backings of views that left the tree (or went away) are dropped with their textures.
    for (auto it = m_backings.begin(); it != m_backings.end();) {
        if (it->second->seenFrame != m_frame) {
            if (it->second->texture)
                glDeleteTextures(1, &it->second->texture);
            it = m_backings.erase(it);
        } else {
            ++it;
        }
    }

    double start = compositorNow();
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    m_depthBits = depthBits;
    m_depthClipActive = false;
    glViewport(0, 0, GLsizei(m_pixelWidth), GLsizei(m_pixelHeight));
    applyProjection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    drawView(window, m_rootTransform, 1, nullptr);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor4f(1, 1, 1, 1);
    glFinish(); // so that the compositing time holds the GL work, not just its issue
    m_stats.compositing = compositorNow() - start;
}

void Compositor::applyProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, float(m_pixelWidth) / m_scale, float(m_pixelHeight) / m_scale, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Compositor::prepareView(View& view)
{
    auto& slot = m_backings[&view];
    if (slot && slot->view.expired()) {
        // A view that went away left its backing at an address a new view now has.
        if (slot->texture)
            glDeleteTextures(1, &slot->texture);
        slot = nullptr;
    }
    if (!slot) {
        slot = std::make_unique<Backing>();
        slot->view = Weak<View>(view);
    }
    Backing& backing = *slot;
    backing.seenFrame = m_frame;
    Layer* layer = view.existingLayer();
    // Drawn while it shows, which an animation may make it do with a model alpha of 0.
    bool visible = !view.isHidden() && (view.alpha() > 0 || (layer && layer->presentationState().opacity > 0));
    if (visible && view.needsDisplay()) {
        Size size = view.bounds().size;
        uint32_t w = uint32_t(std::clamp(std::ceil(size.width * m_scale), 0.0f, float(Image::kMaxImageSide)));
        uint32_t h = uint32_t(std::clamp(std::ceil(size.height * m_scale), 0.0f, float(Image::kMaxImageSide)));
        double t0 = compositorNow();
        if (w == 0 || h == 0) {
            backing.hasContent = false;
        } else {
            if (!backing.context || backing.context->pixelWidth() != w || backing.context->pixelHeight() != h)
                backing.context = GraphicsContext::bitmapContext(w, h, m_scale);
            else
                backing.context->clearRect(Rect::make(0, 0, float(w), float(h)));
            GraphicsContext& context = *backing.context;
            pushGraphicsContext(context);
            context.saveGState();
            context.translateCTM(-view.bounds().origin.x, -view.bounds().origin.y);
            // Rounded corners are drawn here: the GL quads are square.
            bool roundedBackground = view.cornerRadius() > 0 && view.backgroundColor();
            if (roundedBackground) {
                context.setFillColor(*view.backgroundColor());
                context.addRoundedRect(view.bounds(), view.cornerRadius());
                context.fillPath();
            }
            if (view.cornerRadius() > 0 && view.clipsToBounds()) {
                context.addRoundedRect(view.bounds(), view.cornerRadius());
                context.clip();
            }
            context.setFillColor({ 0, 0, 0, 1 });
            view.drawRect(view.bounds());
            context.restoreGState();
            popGraphicsContext();
            backing.hasContent = !view.drewNothing() || roundedBackground;
            ++m_stats.viewsDrawn;
        }
        view.clearNeedsDisplay();
        double t1 = compositorNow();
        m_stats.drawing += t1 - t0;
        if (backing.hasContent) {
            std::vector<uint8_t> pixels = backing.context->premultipliedRGBA();
            bool npot = GLCapabilities::current().supportsNPOT;
            uint32_t tw = compositorTextureSide(w, npot), th = compositorTextureSide(h, npot);
            if (!backing.texture)
                glGenTextures(1, &backing.texture);
            glBindTexture(GL_TEXTURE_2D, backing.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (tw != backing.textureWidth || th != backing.textureHeight) {
                glTexImage2D(
                    GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(tw), GLsizei(th), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                backing.textureWidth = tw;
                backing.textureHeight = th;
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            backing.pixelWidth = w;
            backing.pixelHeight = h;
            backing.drawnSize = size;
            ++m_stats.texturesUploaded;
        } else if (backing.texture) {
            glDeleteTextures(1, &backing.texture);
            backing.texture = 0;
            backing.textureWidth = backing.textureHeight = 0;
        }
        if (!backing.hasContent)
            backing.context = nullptr;
        m_stats.upload += compositorNow() - t1;
    }
    std::vector<Ref<View>> pass = view.subviews();
    for (const Ref<View>& child : pass)
        prepareView(*child);
    // Views on their way out of a transition keep their backings while they show.
    if (layer) {
        for (const Layer::LeavingView& leaving : layer->leavingViews())
            prepareView(*leaving.view);
    }
}

void Compositor::drawQuad(
    const AffineTransform& t, const Rect& rect, const Backing* backing, float opacity, const float color[4])
{
    const GLfloat matrix[16] = { t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1 };
    glLoadMatrixf(matrix);
    float x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    const GLfloat vertices[] = { x0, y0, x1, y0, x0, y1, x1, y1 };
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    if (backing) {
        float s = float(backing->pixelWidth) / float(backing->textureWidth);
        float u = float(backing->pixelHeight) / float(backing->textureHeight);
        const GLfloat coords[] = { 0, 0, s, 0, 0, u, s, u };
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, backing->texture);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glColor4f(opacity, opacity, opacity, opacity);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    } else {
        float a = color[3] * opacity;
        glColor4f(color[0] * a, color[1] * a, color[2] * a, a);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    ++m_stats.quadsDrawn;
}

void Compositor::drawView(View& view, const AffineTransform& parentToScreen, float opacity, const Clip* clip)
{
    if (view.isHidden())
        return;
    // Animations show: the presentation values are drawn, not the model ones.
    LayerState shown = compositorShownState(view);
    if (shown.opacity <= 0)
        return;
    AffineTransform toScreen = shown.transformToSuperlayer().concat(parentToScreen);
    opacity *= std::clamp(shown.opacity, 0.0f, 1.0f);
    Rect bounds = shown.bounds;

    auto applyClip = [](const Clip* c) {
        if (!c) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(c->x, c->y, std::max(c->width, 0), std::max(c->height, 0));
    };
    // The box of the bounds on screen, in GL pixels, within the outer clip.
    auto pixelBox = [&]() {
        Rect box = toScreen.apply(bounds);
        int32_t x0 = int32_t(std::floor(box.minX() * m_scale)), x1 = int32_t(std::ceil(box.maxX() * m_scale));
        int32_t top = int32_t(std::floor(box.minY() * m_scale)), bottom = int32_t(std::ceil(box.maxY() * m_scale));
        Clip c { x0, int32_t(m_pixelHeight) - bottom, x1 - x0, bottom - top };
        if (clip) {
            int32_t cx1 = std::min(c.x + c.width, clip->x + clip->width);
            int32_t cy1 = std::min(c.y + c.height, clip->y + clip->height);
            c.x = std::max(c.x, clip->x);
            c.y = std::max(c.y, clip->y);
            c.width = cx1 - c.x;
            c.height = cy1 - c.y;
        }
        return c;
    };

    applyClip(clip);
    if (const auto& background = shown.backgroundColor;
        background && background->alpha > 0 && view.cornerRadius() <= 0) {
        const float color[4] = { background->red, background->green, background->blue, background->alpha };
        drawQuad(toScreen, bounds, nullptr, opacity, color);
    }
    if (auto* sceneView = dynamic_cast<GLSceneView*>(&view)) {
        if (Ref<GLScene> scene { sceneView->scene() }) {
            Clip box = pixelBox();
            glViewport(box.x, box.y, std::max(box.width, 0), std::max(box.height, 0));
            applyClip(&box);
            scene->drawSceneInViewport(*sceneView, box.x, box.y, box.width, box.height);
            // Back to the compositor's state, whatever the scene left.
            glViewport(0, 0, GLsizei(m_pixelWidth), GLsizei(m_pixelHeight));
            applyProjection();
            glDisable(GL_DEPTH_TEST);
            if (m_depthClipActive) {
                // The scene may have used the depth buffer: the turned clip is lost for
                // what follows inside it, which is then cut to its box.
                m_depthClipActive = false;
            }
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glEnableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
            applyClip(clip);
        }
    }
    auto found = m_backings.find(&view);
    if (found != m_backings.end() && found->second->hasContent && found->second->texture) {
        Backing& backing = *found->second;
        Rect content = bounds;
        if (backing.drawnSize != bounds.size)
            content = contentRectForMode(view.contentMode(), backing.drawnSize, bounds);
        drawQuad(toScreen, content, &backing, opacity, nullptr);
    }
    Layer* layer = view.existingLayer();
    std::vector<Layer::LeavingView> leaving;
    if (layer)
        leaving = layer->leavingViews();
    if (view.subviews().empty() && leaving.empty())
        return;
    Clip inner {};
    const Clip* childClip = clip;
    bool depthClip = false;
    if (view.clipsToBounds()) {
        inner = pixelBox();
        childClip = &inner;
        // A turned clip: the scissor takes its box, the depth buffer its shape. The
        // bounds are laid into the depth buffer and the subviews, drawn at the same
        // depth, pass only there. One level of this at a time; a turned clip inside
        // another is cut to its box only.
        bool upright = (toScreen.b == 0 && toScreen.c == 0) || (toScreen.a == 0 && toScreen.d == 0);
        if (!upright && !m_depthClipActive && m_depthBits > 0) {
            depthClip = true;
            m_depthClipActive = true;
            applyClip(&inner);
            glDepthMask(GL_TRUE);
            glClearDepthf(1);
            glClear(GL_DEPTH_BUFFER_BIT);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            const float any[4] = { 1, 1, 1, 1 };
            drawQuad(toScreen, bounds, nullptr, 1, any);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthFunc(GL_EQUAL);
            glDepthMask(GL_FALSE);
        }
    }
    std::vector<Ref<View>> pass = view.subviews();
    // A transition in flight slides or fades the subviews it brought, and draws the
    // ones it took away at their old place in the order (a reveal draws them on top).
    auto drawLeaving = [&](const Layer::LeavingView& gone) {
        // At the place it left from, whatever was done with it since.
        AffineTransform shifted = gone.view->transformToSuperview()
                                      .inverted()
                                      .concat(gone.transformToSuperlayer)
                                      .concat(AffineTransform::translation(gone.effect.offset.x, gone.effect.offset.y))
                                      .concat(toScreen);
        drawView(*gone.view, shifted, opacity * gone.effect.opacity, childClip);
    };
    std::vector<bool> leavingDrawn(leaving.size(), false);
    for (const Ref<View>& child : pass) {
        for (size_t i = 0; i < leaving.size(); ++i) {
            if (!leavingDrawn[i] && !leaving[i].onTop && leaving[i].below == child.get()) {
                leavingDrawn[i] = true;
                drawLeaving(leaving[i]);
            }
        }
        if (layer) {
            Layer::SubviewEffect effect = layer->effectForSubview(*child);
            AffineTransform shifted = AffineTransform::translation(effect.offset.x, effect.offset.y).concat(toScreen);
            drawView(*child, shifted, opacity * effect.opacity, childClip);
        } else {
            drawView(*child, toScreen, opacity, childClip);
        }
    }
    for (size_t i = 0; i < leaving.size(); ++i) {
        if (!leavingDrawn[i])
            drawLeaving(leaving[i]);
    }
    if (depthClip) {
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        m_depthClipActive = false;
    }
    applyClip(clip);
}

} // namespace platform
