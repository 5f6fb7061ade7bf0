#include "platform/ui/Compositor.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewRendering.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct Compositor::Backing {
    Weak<View> view;
    // Its pixels are in its atlas slot only: a view draws the part that changed into a
    // context of that part, which goes once it is uploaded. Drawn but not yet in the atlas
    // (no room until the atlas is packed again this frame), they wait here.
    Ref<GraphicsContext> unplaced;
    // Its pixels without the alpha baked into its texels, kept while there is one (premultiplied RGBA).
    std::vector<uint8_t> unbaked;
    AtlasSlot slot;
    uint32_t pixelWidth = 0; // the drawn part
    uint32_t pixelHeight = 0;
    Size drawnSize; // the bounds size when drawn, in points
    // How far its drawing reached past the bounds on each side when drawn (points): the
    // content of a view that does not clip overhangs it.
    float overhangLeft = 0, overhangTop = 0, overhangRight = 0, overhangBottom = 0;
    bool hasContent = false;
    uint64_t seenFrame = 0;
    // A rounded clipping view whose subtree stands still is drawn whole into this
    // backing, its subviews included: one quad instead of a stencil cut.
    bool flattened = false;
    uint64_t subtreeSignature = 0; // what its subviews were when drawn
    Size refusedSize; // the last size refused as too large, said once
    // Drawn by this compositor at least once. A view's display mark is its own, not the
    // compositor's: another compositor (the window drawn before the director took it
    // over, say) may have cleared it, and this one has never drawn the view.
    bool drawnHere = false;
    // Pixels per point of its drawing: the screen's scale times its subtree's factor.
    float scale = 0;
    // Its ring in the atlas repeats its edge pixels (drawn upright and filtered: scaled
    // edges stay as sharp as the edge pixels) instead of being transparent (drawn turned:
    // edges fade over the ring).
    bool edgeRing = false;
    // The box of its pixels that are not transparent (the rest is not drawn).
    PixelBox visible;
    // Every texel of it is opaque (alpha 255 in the atlas): drawn one texel to a pixel at
    // full opacity it replaces what lies under it, so it needs no blending, and its view's
    // background under it does not show.
    bool opaque = false;
    // The opacity its texels in the atlas are multiplied by. A view that stays at one
    // alpha below 1 has it in its texels, so that it is drawn with them as they are
    // instead of multiplied again for every pixel of every frame.
    float bakedOpacity = 1;
    float drawnOpacity = 1; // what it was drawn at in frame `drawnFrame`
    uint64_t drawnFrame = 0;
};

// A texture that backings share, filled in shelves (rows of slots of about one
// height); a 4 x 4 white block in its corner lets solid quads join the textured ones,
// and the 4 x 4 block beside it (white inside a transparent ring of one texel) gives
// turned solid quads their smooth edges.
struct Compositor::AtlasPage {
    struct Shelf {
        uint32_t y = 0, height = 0, used = 0;
    };
    GLuint texture = 0; // 0: a free entry
    uint32_t width = 0, height = 0;
    bool linear = true; // its filtering now
    bool dedicated = false; // one backing too large for a shared page
    std::vector<Shelf> shelves;
    uint32_t nextY = 0;
    uint32_t liveSlots = 0;

    // The top left of a free (width x height) place, or none.
    std::optional<std::pair<uint32_t, uint32_t>> place(uint32_t w, uint32_t h)
    {
        for (Shelf& shelf : shelves) {
            // A shelf takes slots up to its height and not much lower, so rows stay full.
            if (h <= shelf.height && h * 3 >= shelf.height * 2 && shelf.used + w <= width) {
                uint32_t x = shelf.used;
                shelf.used += w;
                return std::pair { x, shelf.y };
            }
        }
        if (nextY + h > height || w > width)
            return std::nullopt;
        shelves.push_back({ nextY, h, w });
        nextY += h;
        return std::pair { 0u, shelves.back().y };
    }
    void clearShelves()
    {
        shelves = { Shelf { 0, kWhiteSide, 2 * kWhiteSide } };
        nextY = kWhiteSide;
    }
    static constexpr uint32_t kWhiteSide = 4;
};

namespace {

// The side of a shared atlas page (or the most the GL takes).
constexpr uint32_t kAtlasPageSide = 1024;
// The transparent ring around each slot.
constexpr uint32_t kAtlasRing = 1;
// The batch of large solid quads, drawn without a texture, in place of an atlas page.
constexpr int32_t kUntexturedBatch = -2;
// The pixels from which an upright solid quad is drawn untextured (a batch of its own).
constexpr double kUntexturedSolidPixels = 16384;

// The framebuffer calls when the driver has both kinds of target the compositor draws into.
const GLFramebufferFunctions* compositorFramebufferCalls()
{
    const GLFramebufferFunctions& calls = glFramebufferFunctions();
    return calls.hasRenderbufferTargets() && calls.hasTextureTargets() ? &calls : nullptr;
}

// A textured strip of four corners (x0 y0, x1 y0, x0 y1, x1 y1) in the current matrix,
// drawn premultiplied at the opacity.
void compositorDrawTexturedStrip(const GLfloat vertices[8], const GLfloat coords[8], GLuint texture, float opacity)
{
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glColor4f(opacity, opacity, opacity, opacity);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

// A framebuffer the size of the frame, with its own depth and stencil, that a group
// is drawn into at the same coordinates as on the frame.
struct Compositor::Offscreen {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    GLuint depthStencil = 0;
    uint32_t width = 0; // the texture's size
    uint32_t height = 0;
    int32_t depthBits = 0;
    int32_t stencilBits = 0;

    void release()
    {
        const GLFramebufferFunctions* gl = compositorFramebufferCalls();
        if (gl && framebuffer)
            gl->deleteFramebuffers(1, &framebuffer);
        if (gl && depthStencil)
            gl->deleteRenderbuffers(1, &depthStencil);
        if (texture)
            glDeleteTextures(1, &texture);
        framebuffer = texture = depthStencil = 0;
        width = height = 0;
    }

    // A texture of (w x h) with a depth and stencil buffer beside it; false (and nothing
    // kept) when the driver refuses it.
    bool create(uint32_t w, uint32_t h)
    {
        release();
        const GLFramebufferFunctions* gl = compositorFramebufferCalls();
        if (!gl)
            return false;
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Laid back pixel for pixel: no filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        gl->genFramebuffers(1, &framebuffer);
        gl->bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        gl->framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        bool packed = extensions && std::strstr(extensions, "GL_OES_packed_depth_stencil");
        gl->genRenderbuffers(1, &depthStencil);
        gl->bindRenderbuffer(GL_RENDERBUFFER_OES, depthStencil);
        gl->renderbufferStorage(
            GL_RENDERBUFFER_OES, packed ? GL_DEPTH24_STENCIL8_OES : GL_DEPTH_COMPONENT16_OES, GLsizei(w), GLsizei(h));
        gl->framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthStencil);
        if (packed)
            gl->framebufferRenderbuffer(
                GL_FRAMEBUFFER_OES, GL_STENCIL_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthStencil);
        bool complete = gl->checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        if (complete) {
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
            glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        }
        gl->bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
        while (glGetError() != GL_NO_ERROR) {
            // A refused size shows up as the incomplete framebuffer above.
        }
        if (!complete) {
            release();
            return false;
        }
        width = w;
        height = h;
        return true;
    }
};

// The shape of a masked clip: its coverage of each texel (alpha only) at about the
// density it is shown at, inside a transparent ring of one texel so that its edges fade
// out when it is sampled turned or between pixels.
struct Compositor::ClipMask {
    GLuint texture = 0;
    uint32_t width = 0, height = 0; // texels, the ring included
    uint32_t textureWidth = 0, textureHeight = 0;
    Size size; // what it was made for: the bounds' size, the radius and the texels per point
    float radius = 0;
    float densityX = 0, densityY = 0;
    uint64_t seenFrame = 0;

    ~ClipMask()
    {
        if (texture)
            glDeleteTextures(1, &texture);
    }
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

// A view as the drawing walk meets it: what it shows, where on screen, at what opacity.
// Empty when it is hidden or wholly transparent (neither it nor its subviews show).
struct OpenedView {
    LayerState shown;
    AffineTransform toScreen;
    float opacity;
};

std::optional<OpenedView> compositorOpenView(const View& view, const AffineTransform& parentToScreen, float opacity)
{
    if (view.isHidden())
        return std::nullopt;
    // Animations show: the presentation values are drawn, not the model ones.
    LayerState shown = compositorShownState(view);
    if (shown.opacity <= 0)
        return std::nullopt;
    AffineTransform toScreen = shown.transformToSuperlayer().concat(parentToScreen);
    float shownOpacity = opacity * std::clamp(shown.opacity, 0.0f, 1.0f);
    return OpenedView { std::move(shown), toScreen, shownOpacity };
}

} // namespace

Compositor::Compositor(uint32_t pixelWidth, uint32_t pixelHeight, float scale)
    : m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
    , m_scale(scale > 0 ? scale : 1)
    , m_memoryWarningsSeen(Application::memoryWarningCount())
{
}

Compositor::~Compositor()
{
    purge();
}

size_t Compositor::atlasPageCount() const
{
    return size_t(std::count_if(m_pages.begin(), m_pages.end(), [](const auto& page) { return page->texture != 0; }));
}

void Compositor::purge()
{
    m_backings.clear();
    for (auto& page : m_pages) {
        if (page->texture)
            glDeleteTextures(1, &page->texture);
    }
    m_pages.clear();
    m_batch.clear();
    m_batchWhite = true;
    m_batchPage = -1;
    for (auto& offscreen : m_offscreens)
        offscreen->release();
    m_offscreens.clear();
    for (auto& target : m_clipTargets)
        target->release();
    m_clipTargets.clear();
    m_clipMasks.clear();
}

size_t Compositor::clipTargetCount() const
{
    return size_t(std::count_if(
        m_clipTargets.begin(), m_clipTargets.end(), [](const auto& target) { return target->framebuffer != 0; }));
}

void Compositor::renderWindow(Window& window)
{
    QV_ASSERT_MAIN_THREAD();
    Ref<Window> protect { window };
    ++m_frame;
    m_stats = {};
    window.layoutIfNeeded();
    m_atlasFull = false;
    m_scissorKnown = false;
    m_backingScale = m_scale;
    prepareView(window);
    // Backings of views that left the tree (or went away) are dropped with their slots.
    bool dropped = false;
    for (auto it = m_backings.begin(); it != m_backings.end();) {
        if (it->second->seenFrame != m_frame) {
            freeSlot(it->second->slot);
            it = m_backings.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // A screen that closed leaves holes in pages that stay for the views still shown:
    // packed again when the pages are mostly empty, the pages freed go.
    if (dropped && atlasMostlyEmpty())
        m_atlasFull = true;
    // After a memory warning the pages are packed again too, so that every page with room
    // to spare can go.
    size_t pagesBeforeWarning = 0;
    const bool warned = Application::memoryWarningCount() != m_memoryWarningsSeen;
    if (warned) {
        m_memoryWarningsSeen = Application::memoryWarningCount();
        pagesBeforeWarning = atlasPageCount();
        m_atlasFull = true;
    }
    if (m_atlasFull) {
        // Pages full of the slots of backings gone or resized: packed again from the backings.
        double t0 = compositorNow();
        compactAtlas();
        m_stats.upload += compositorNow() - t0;
    }
    if (warned) {
        log(LogLevel::Info, LogGroup::Compositor,
            stringWithFormat("Compositor: memory warning - atlas packed from %zu to %zu pages", pagesBeforeWarning,
                atlasPageCount()));
    }

    double start = compositorNow();
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    m_depthBits = depthBits;
    m_depthClipActive = false;
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    m_stencilBits = stencilBits;
    m_stencilClips.clear();
    m_groupDepth = 0;
    m_clipDepth = 0;
    m_originX = m_originY = 0;
    GLint textureUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
    m_canMask = m_masksShapedClips && textureUnits >= 2 && compositorFramebufferCalls();
    applyViewport();
    applyProjection();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    m_sceneShown = false;
    if (!m_damage || !m_coveredFoundForParts) {
        m_covered.clear();
        m_sceneOverBackground.clear();
        if (m_skipsCoveredViews) {
            std::vector<CoverCandidate> drawnBefore;
            findCoveredViews(window, m_rootTransform, 1, nullptr, false, drawnBefore);
        }
        m_coveredFoundForParts = m_damage.has_value();
    }
    drawView(window, m_rootTransform, 1, nullptr);
    flushBatch();
    // The masks of clips that were not drawn through one this frame go.
    std::erase_if(m_clipMasks, [this](const auto& entry) { return entry.second->seenFrame != m_frame; });
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor4f(1, 1, 1, 1);
    glFinish(); // so that the compositing time holds the GL work, not just its issue
    m_stats.compositing = compositorNow() - start;
}

// Walks the tree in the order it is drawn. A view shown whole (full opacity, upright, not
// cut by a shaped clip) covers its box opaquely when its square background is opaque, its
// own drawing is opaque over its bounds one texel to a pixel, or it is a GL scene view
// whose scene fills its viewport opaquely: the content of the views
// drawn before it that lies wholly inside that box would be drawn over, so it is not drawn
// (nor the background of such a scene view, under its scene). Whatever is uncertain
// (groups drawn offscreen, transitions, flattened subtrees) is left out: nothing in it is
// skipped nor covers anything.
void Compositor::findCoveredViews(View& view, const AffineTransform& parentToScreen, float opacity, const Clip* clip,
    bool shapedClip, std::vector<CoverCandidate>& drawnBefore)
{
    std::optional<OpenedView> opened = compositorOpenView(view, parentToScreen, opacity);
    if (!opened)
        return;
    const LayerState& shown = opened->shown;
    const AffineTransform& toScreen = opened->toScreen;
    opacity = opened->opacity;
    Layer* layer = view.existingLayer();
    if (opacity < 1 && (!view.subviews().empty() || (layer && !layer->leavingViews().empty())))
        return; // drawn as a group
    // Square to the pixels (a quarter turn too, as a portrait framebuffer shows a landscape window).
    bool upright = (toScreen.b == 0 && toScreen.c == 0) || (toScreen.a == 0 && toScreen.d == 0);
    Clip frame { 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) };
    auto* sceneView = dynamic_cast<GLSceneView*>(&view);
    Ref<GLScene> scene { sceneView ? sceneView->scene() : nullptr };
    const auto& background = shown.backgroundColor;
    bool sceneFills = scene && scene->fillsViewportOpaquely(*sceneView);
    bool opaqueBackground = background && background->alpha >= 1 && view.cornerRadius() <= 0;
    // Or its own drawing is opaque over its whole bounds, one texel to a pixel (a screen's
    // full-size backdrop picture on a clear root, drawn this frame before the walk).
    Backing* own = nullptr;
    Rect ownContent;
    contentReach(view, shown, own, ownContent);
    bool opaqueBacking
        = own && own->opaque && ownContent == shown.bounds && upright && mapsOneToOne(toScreen, ownContent, *own);
    if (opacity >= 1 && upright && !shapedClip && (sceneFills || opaqueBackground || opaqueBacking)) {
        Clip covered = pixelBox(toScreen, shown.bounds, clip ? clip : &frame);
        if (covered.width > 0 && covered.height > 0) {
            std::erase_if(drawnBefore, [&](const CoverCandidate& before) {
                bool inside = before.box.x >= covered.x && before.box.y >= covered.y
                    && before.box.x + before.box.width <= covered.x + covered.width
                    && before.box.y + before.box.height <= covered.y + covered.height;
                if (inside)
                    m_covered.insert(before.view);
                return inside;
            });
        }
        if (sceneFills)
            m_sceneOverBackground.insert(&view);
    }
    if (scene) {
        // A scene wholly under an opaque screen drawn later (a full-screen panel over the
        // town) is not drawn: nothing of it would show.
        Clip box = pixelBox(toScreen, shown.bounds, clip ? clip : &frame);
        if (box.width > 0 && box.height > 0)
            drawnBefore.push_back({ &view, box });
    } else {
        // Its own content may be covered by what comes later.
        Backing* drawn = nullptr;
        Rect content;
        Rect reach = contentReach(view, shown, drawn, content);
        if (!upright) {
            // A turned quad's filtered edge reaches a pixel past its box.
            float ring = 1 / m_scale;
            reach = Rect::make(reach.origin.x - ring, reach.origin.y - ring, reach.size.width + 2 * ring,
                reach.size.height + 2 * ring);
        }
        Clip box = pixelBox(toScreen, reach, clip ? clip : &frame);
        if (box.width > 0 && box.height > 0)
            drawnBefore.push_back({ &view, box });
    }
    if (auto found = m_backings.find(&view); found != m_backings.end() && found->second->flattened)
        return;
    if (layer && !layer->leavingViews().empty())
        return;
    Clip inner {};
    const Clip* childClip = clip;
    if (view.clipsToBounds()) {
        inner = pixelBox(toScreen, shown.bounds, clip ? clip : &frame);
        if (inner.width <= 0 || inner.height <= 0)
            return;
        childClip = &inner;
        shapedClip = shapedClip || !upright || view.cornerRadius() > 0;
    }
    std::vector<Ref<View>> pass = view.subviews();
    for (const Ref<View>& child : pass) {
        if (layer) {
            Layer::SubviewEffect effect = layer->effectForSubview(*child);
            AffineTransform shifted = AffineTransform::translation(effect.offset.x, effect.offset.y).concat(toScreen);
            findCoveredViews(*child, shifted, opacity * effect.opacity, childClip, shapedClip, drawnBefore);
        } else {
            findCoveredViews(*child, toScreen, opacity, childClip, shapedClip, drawnBefore);
        }
    }
}

void Compositor::applyProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, float(m_pixelWidth) / m_scale, float(m_pixelHeight) / m_scale, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

namespace {

// Whether a view is drawn with its subtree in one backing: a clip with a shape (a
// rounded clipping view) over a few subviews that are not animating, not changing by
// a transition and not showing a GL scene. `signature` sums up the subtree, so that
// any change in it draws the backing again.
bool compositorFlattenable(View& view, uint64_t& signature)
{
    if (!view.clipsToBounds() || view.cornerRadius() <= 0 || view.subviews().empty())
        return false;
    if (Layer* layer = view.existingLayer(); layer && !layer->leavingViews().empty())
        return false;
    constexpr size_t kMaxViews = 64;
    std::vector<View*> walk;
    for (const Ref<View>& child : view.subviews())
        walk.push_back(child.get());
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    for (size_t i = 0; i < walk.size(); ++i) {
        View& child = *walk[i];
        if (walk.size() > kMaxViews || dynamic_cast<GLSceneView*>(&child))
            return false;
        if (Layer* layer = child.existingLayer();
            layer && (layer->hasRunningAnimations() || !layer->leavingViews().empty()))
            return false;
        mix(reinterpret_cast<uintptr_t>(&child));
        mix(child.changeCount()); // marking for display counts as a change
        mix(child.subviews().size());
        for (const Ref<View>& grandchild : child.subviews())
            walk.push_back(grandchild.get());
    }
    signature = hash;
    return true;
}

} // namespace

namespace {

// The views' summary: `hiddenScenes` are the scene views that stand for nothing but
// themselves (no scene of theirs shows); any other scene view leaves no summary.
std::optional<uint64_t> compositorViewsSignature(
    Window& window, const std::unordered_set<const View*>* hiddenScenes, uint64_t hash, bool scenesAsViews = false)
{
    auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    std::vector<View*> walk { &window };
    for (size_t i = 0; i < walk.size(); ++i) {
        View& view = *walk[i];
        if (view.needsLayout())
            return std::nullopt;
        if (!scenesAsViews && dynamic_cast<GLSceneView*>(&view) && (!hiddenScenes || !hiddenScenes->count(&view)))
            return std::nullopt;
        if (Layer* layer = view.existingLayer();
            layer && (layer->hasRunningAnimations() || !layer->leavingViews().empty()))
            return std::nullopt;
        mix(reinterpret_cast<uintptr_t>(&view));
        mix(view.changeCount());
        mix(view.needsDisplay());
        mix(view.subviews().size());
        for (const Ref<View>& child : view.subviews())
            walk.push_back(child.get());
    }
    return hash;
}

} // namespace

std::optional<uint64_t> Compositor::windowSignature(Window& window)
{
    return compositorViewsSignature(window, nullptr, 14695981039346656037ull);
}

namespace {
void compositorExtendExtent(
    View& view, const LayerState& shown, const AffineTransform& toScreen, Rect& extent, bool& unbounded);
} // namespace

std::optional<uint64_t> Compositor::viewsSignature(
    Window& window, const std::vector<const View*>& alsoPlaced, std::vector<MovingView>& moving) const
{
    moving.clear();
    uint64_t hash = compositorStateSignature();
    auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    // Each view with the transform drawing gives it (as drawSubviews does), and whether it
    // lies under a moving view (placed with it).
    struct Step {
        View* view;
        AffineTransform parentToScreen;
        bool underMoving;
    };
    std::vector<Step> walk { { &window, m_rootTransform, false } };
    for (size_t i = 0; i < walk.size(); ++i) {
        const Step step = walk[i];
        View& view = *step.view;
        if (view.needsLayout())
            return std::nullopt;
        Layer* layer = view.existingLayer();
        if (layer && !layer->leavingViews().empty())
            return std::nullopt;
        mix(reinterpret_cast<uintptr_t>(&view));
        mix(view.changeCount());
        mix(view.needsDisplay());
        mix(view.subviews().size());
        const LayerState shown = compositorShownState(view);
        const AffineTransform toScreen = shown.transformToSuperlayer().concat(step.parentToScreen);
        const bool moves = !step.underMoving
            && ((layer && layer->hasRunningAnimations())
                || std::find(alsoPlaced.begin(), alsoPlaced.end(), &view) != alsoPlaced.end());
        if (moves) {
            // Where it shows now, with all it carries (nothing hidden counts: it is not drawn).
            Rect extent;
            bool unbounded = false;
            if (!view.isHidden() && shown.opacity > 0)
                compositorExtendExtent(view, shown, toScreen, extent, unbounded);
            if (unbounded)
                return std::nullopt;
            MovingView placed { &view, {} };
            if (!extent.isEmpty()) {
                const Clip box = pixelBox(AffineTransform(), extent, nullptr);
                placed.box = { box.x, box.y, box.width, box.height };
            }
            moving.push_back(placed);
        }
        for (const Ref<View>& child : view.subviews()) {
            AffineTransform parent = toScreen;
            if (layer) {
                const Point offset = layer->effectForSubview(*child).offset;
                parent = AffineTransform::translation(offset.x, offset.y).concat(toScreen);
            }
            walk.push_back({ child.get(), parent, step.underMoving || moves });
        }
    }
    return hash;
}

uint64_t Compositor::compositorStateSignature() const
{
    uint64_t hash = 14695981039346656037ull;
    for (uint64_t value : { uint64_t(m_pixelWidth), uint64_t(m_pixelHeight), uint64_t(m_skipsCoveredViews) }) {
        hash ^= value;
        hash *= 1099511628211ull;
    }
    for (float value : { m_scale, m_rootTransform.a, m_rootTransform.b, m_rootTransform.c, m_rootTransform.d,
             m_rootTransform.tx, m_rootTransform.ty }) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash ^= bits;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::optional<uint64_t> Compositor::shownFrameSignature(Window& window) const
{
    if (m_sceneShown)
        return std::nullopt;
    return compositorViewsSignature(window, &m_covered, compositorStateSignature());
}

namespace {

// Every view under `view` draws again.
void compositorMarkSubtree(View& view)
{
    for (const Ref<View>& child : view.subviews()) {
        child->setNeedsDisplay();
        compositorMarkSubtree(*child);
    }
}

void compositorClearSubtreeDisplay(View& view)
{
    for (const Ref<View>& child : view.subviews()) {
        child->clearNeedsDisplay();
        compositorClearSubtreeDisplay(*child);
    }
}

} // namespace

void Compositor::prepareView(View& view)
{
    auto& slot = m_backings[&view];
    if (slot && slot->view.expired()) {
        // A view that went away left its backing at an address a new view now has.
        freeSlot(slot->slot);
        slot = nullptr;
    }
    if (!slot) {
        slot = std::make_unique<Backing>();
        slot->view = Weak<View>(view);
    }
    Backing& backing = *slot;
    backing.seenFrame = m_frame;
    // A subtree drawn enlarged draws its backings with more pixels; restored on the way out.
    const float outerScale = m_backingScale;
    if (view.subtreeContentsScale() > 0)
        m_backingScale = m_scale * view.subtreeContentsScale();
    struct RestoreScale {
        float& scale;
        float saved;
        ~RestoreScale() { scale = saved; }
    } restoreScale { m_backingScale, outerScale };
    if (backing.scale != m_backingScale) {
        backing.scale = m_backingScale;
        view.setNeedsDisplay();
    }
    Layer* layer = view.existingLayer();
    // Drawn while it shows, which an animation may make it do with a model alpha of 0.
    bool visible = !view.isHidden() && (view.alpha() > 0 || (layer && layer->presentationState().opacity > 0));
    uint64_t signature = 0;
    bool flatten = visible && compositorFlattenable(view, signature);
    if (backing.flattened && !flatten) {
        // Its subviews draw themselves again, into backings of their own.
        compositorMarkSubtree(view);
        backing.flattened = false;
        view.setNeedsDisplay();
    }
    if (flatten && (!backing.flattened || backing.subtreeSignature != signature))
        view.setNeedsDisplay();
    backing.flattened = flatten;
    backing.subtreeSignature = signature;
    if (visible && (view.needsDisplay() || !backing.drawnHere)) {
        prepareBacking(view, backing);
        backing.drawnHere = true;
    }
    if (flatten)
        return; // its subviews are in its backing
    std::vector<Ref<View>> pass = view.subviews();
    for (const Ref<View>& child : pass)
        prepareView(*child);
    // Views on their way out of a transition keep their backings while they show.
    if (layer) {
        for (const Layer::LeavingView& leaving : layer->leavingViews())
            prepareView(*leaving.view);
    }
}

// Draws the pixels `part` of the view's backing of `area` into a context of that part
// alone (its pixel (0, 0) is the part's top left): the pixels beside it stay as they are
// in the atlas.
Ref<GraphicsContext> Compositor::drawBackingPart(View& view, Backing& backing, const Rect& area, PixelBox part)
{
    const float scale = backing.scale;
    const uint32_t w = uint32_t(std::ceil(double(area.size.width) * scale));
    const uint32_t h = uint32_t(std::ceil(double(area.size.height) * scale));
    Ref<GraphicsContext> drawn = GraphicsContext::bitmapContext(part.x1 - part.x0, part.y1 - part.y0, scale);
    GraphicsContext& context = *drawn;
    Rect redrawn = Rect::make(area.origin.x + float(part.x0) / scale, area.origin.y + float(part.y0) / scale,
        float(part.x1 - part.x0) / scale, float(part.y1 - part.y0) / scale);
    bool whole = part.x0 == 0 && part.y0 == 0 && part.x1 == w && part.y1 == h;
    pushGraphicsContext(context);
    context.saveGState();
    context.translateCTM(-float(part.x0) / scale, -float(part.y0) / scale);
    context.translateCTM(-area.origin.x, -area.origin.y);
    if (!whole)
        context.clipToRect(redrawn);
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
    view.drawRect(whole ? area : redrawn);
    context.restoreGState();
    popGraphicsContext();
    backing.hasContent = !view.drewNothing() || roundedBackground;
    if (backing.flattened) {
        context.saveGState();
        context.translateCTM(-view.bounds().origin.x, -view.bounds().origin.y);
        context.addRoundedRect(view.bounds(), view.cornerRadius());
        context.clip();
        renderSubviewsInContext(view, context);
        context.restoreGState();
        compositorClearSubtreeDisplay(view);
        backing.hasContent = true;
        ++m_stats.viewsFlattened;
    }
    return drawn;
}

// Draws what the view marked (the whole bounds, or the part setNeedsDisplayInRect
// named when the backing is kept) and uploads the pixels that changed.
void Compositor::prepareBacking(View& view, Backing& backing)
{
    const float scale = backing.scale;
    // The box drawn: the bounds, or more for content that overhangs them (a flattened view
    // clips its subtree to its bounds).
    const Rect bounds = view.bounds();
    const Rect area = backing.flattened ? bounds : view.drawingBounds();
    Size size = area.size;
    double wantedWidth = std::ceil(double(size.width) * scale), wantedHeight = std::ceil(double(size.height) * scale);
    bool tooLarge = !(wantedWidth <= kMaxBackingSide && wantedHeight <= kMaxBackingSide
        && wantedWidth * wantedHeight <= double(kMaxBackingPixels));
    uint32_t w = tooLarge ? 0 : uint32_t(std::max(wantedWidth, 0.0));
    uint32_t h = tooLarge ? 0 : uint32_t(std::max(wantedHeight, 0.0));
    double t0 = compositorNow();
    // The pixels to draw again: all of them unless the backing is kept and only a part was marked.
    uint32_t px0 = 0, py0 = 0, px1 = w, py1 = h;
    Ref<GraphicsContext> drawn;
    if (tooLarge) {
        // A backing of hundreds of megabytes (or a size beyond any number) is not
        // drawn: the view shows without its drawing, said once for each size.
        if (backing.refusedSize != size) {
            backing.refusedSize = size;
            std::string name = view.description();
            log(LogLevel::Error, LogGroup::Compositor,
                stringWithFormat("%s is too large to draw (%g x %g points at scale %g)", name.c_str(),
                    double(size.width), double(size.height), double(scale)));
        }
        backing.hasContent = false;
    } else if (w == 0 || h == 0) {
        backing.hasContent = false;
    } else {
        // The pixels in the atlas are kept: only the part marked is drawn again.
        bool kept = backing.slot.page >= 0 && backing.pixelWidth == w && backing.pixelHeight == h;
        if (kept && !backing.flattened && backing.hasContent && backing.drawnSize == bounds.size
            && backing.overhangLeft == bounds.minX() - area.minX()
            && backing.overhangTop == bounds.minY() - area.minY()) {
            Rect dirty = view.dirtyRect();
            const Rect& b = area;
            auto pixel = [&](float points, float origin, uint32_t limit, bool up) {
                double p = (double(points) - double(origin)) * scale;
                p = up ? std::ceil(p) : std::floor(p);
                return uint32_t(std::clamp(p, 0.0, double(limit)));
            };
            px0 = pixel(dirty.minX(), b.origin.x, w, false);
            px1 = pixel(dirty.maxX(), b.origin.x, w, true);
            py0 = pixel(dirty.minY(), b.origin.y, h, false);
            py1 = pixel(dirty.maxY(), b.origin.y, h, true);
            if (px1 <= px0 || py1 <= py0) {
                px0 = py0 = 0;
                px1 = w;
                py1 = h;
            }
        }
        drawn = drawBackingPart(view, backing, area, PixelBox { px0, py0, px1, py1 });
        ++m_stats.viewsDrawn;
    }
    view.clearNeedsDisplay();
    double t1 = compositorNow();
    m_stats.drawing += t1 - t0;
    if (backing.hasContent) {
        if (backing.slot.page < 0 || backing.slot.width != w || backing.slot.height != h) {
            freeSlot(backing.slot);
            // Drawn whole (a backing without its place or of another size is never drawn in part).
            QV_ASSERT(px0 == 0 && py0 == 0 && px1 == w && py1 == h, "a part drawn for a backing not in the atlas");
            if (!placeInAtlas(backing, w, h))
                backing.unplaced = drawn; // the atlas is packed again this frame, then it goes in
        }
        backing.pixelWidth = w;
        backing.pixelHeight = h;
        backing.drawnSize = bounds.size;
        backing.overhangLeft = bounds.minX() - area.minX();
        backing.overhangTop = bounds.minY() - area.minY();
        backing.overhangRight = area.maxX() - bounds.maxX();
        backing.overhangBottom = area.maxY() - bounds.maxY();
        if (backing.slot.page >= 0) {
            // Drawn again whole: at the alpha it was shown at last frame, unless that is changing.
            if (px0 == 0 && py0 == 0 && px1 == w && py1 == h) {
                Layer* layer = view.existingLayer();
                bool steady = backing.drawnFrame + 1 == m_frame && !(layer && layer->hasRunningAnimations());
                backing.bakedOpacity = steady ? backing.drawnOpacity : 1;
            }
            uploadBacking(backing, *drawn, px0, py0, px1 - px0, py1 - py0);
            ++m_stats.texturesUploaded;
        }
    } else {
        freeSlot(backing.slot);
        backing.unplaced = nullptr;
        std::vector<uint8_t>().swap(backing.unbaked);
    }
    m_stats.upload += compositorNow() - t1;
}

int32_t Compositor::newAtlasPage(uint32_t width, uint32_t height, bool dedicated)
{
    auto free = std::find_if(m_pages.begin(), m_pages.end(), [](const auto& page) { return page->texture == 0; });
    if (free == m_pages.end()) {
        m_pages.push_back(std::make_unique<AtlasPage>());
        free = m_pages.end() - 1;
    }
    AtlasPage& page = **free;
    page = AtlasPage {};
    page.width = width;
    page.height = height;
    page.dedicated = dedicated;
    flushBatch();
    glGenTextures(1, &page.texture);
    glBindTexture(GL_TEXTURE_2D, page.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (!dedicated) {
        // The white block, then the ringed one (premultiplied: its ring is transparent black).
        constexpr uint32_t side = AtlasPage::kWhiteSide, blocks = 2 * side;
        std::vector<uint8_t> white(size_t(blocks) * side * 4, 255);
        for (uint32_t y = 0; y < side; ++y) {
            for (uint32_t x = side; x < blocks; ++x) {
                bool ring = y == 0 || y == side - 1 || x == side || x == blocks - 1;
                if (ring)
                    std::memset(&white[(size_t(y) * blocks + x) * 4], 0, 4);
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(
            GL_TEXTURE_2D, 0, 0, 0, GLsizei(blocks), GLsizei(side), GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        page.clearShelves();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return int32_t(free - m_pages.begin());
}

// A slot in a shared page (a new page when none has room), or a page of its own for
// a backing larger than a shared page. False when the atlas must be packed again first.
bool Compositor::placeInAtlas(Backing& backing, uint32_t width, uint32_t height)
{
    uint32_t w = width + 2 * kAtlasRing, h = height + 2 * kAtlasRing;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    uint32_t side = std::min(kAtlasPageSide, uint32_t(std::max(maxSide, 64)));
    int32_t page = -1;
    std::pair<uint32_t, uint32_t> at {};
    if (w > side || h > side) {
        bool npot = GLCapabilities::current().supportsNPOT;
        page = newAtlasPage(compositorTextureSide(w, npot), compositorTextureSide(h, npot), true);
    } else {
        for (size_t i = 0; i < m_pages.size() && page < 0; ++i) {
            if (!m_pages[i]->texture || m_pages[i]->dedicated)
                continue;
            if (auto placed = m_pages[i]->place(w, h)) {
                page = int32_t(i);
                at = *placed;
            }
        }
        if (page < 0) {
            // Room lost to slots that went: packing again first, unless the pages are full of live ones.
            if (!m_atlasFull && atlasMostlyEmpty()) {
                m_atlasFull = true;
                return false;
            }
            page = newAtlasPage(side, side, false);
            auto placed = m_pages[size_t(page)]->place(w, h);
            QV_ASSERT(placed, "a slot larger than a fresh page");
            at = placed.value_or(std::pair<uint32_t, uint32_t> {});
        }
    }
    if (page < 0)
        return false;
    ++m_pages[size_t(page)]->liveSlots;
    backing.slot = { page, at.first + kAtlasRing, at.second + kAtlasRing, width, height };
    return true;
}

void Compositor::freeSlot(AtlasSlot& slot)
{
    if (slot.page >= 0 && size_t(slot.page) < m_pages.size()) {
        AtlasPage& page = *m_pages[size_t(slot.page)];
        // An emptied page goes: the pages of a screen that closed are not kept for the next one.
        if (page.liveSlots > 0 && --page.liveSlots == 0)
            releasePage(size_t(slot.page));
    }
    slot = {};
}

void Compositor::releasePage(size_t index)
{
    AtlasPage& page = *m_pages[index];
    if (!page.texture)
        return;
    flushBatch();
    if (m_batchPage == int32_t(index))
        m_batchPage = -1;
    glDeleteTextures(1, &page.texture);
    page = AtlasPage {};
}

bool Compositor::atlasMostlyEmpty() const
{
    uint64_t live = 0, pages = 0;
    for (const auto& [view, backing] : m_backings) {
        if (backing->slot.page >= 0 && !m_pages[size_t(backing->slot.page)]->dedicated)
            live += uint64_t(backing->slot.width + 2 * kAtlasRing) * (backing->slot.height + 2 * kAtlasRing);
    }
    for (const auto& page : m_pages)
        pages += page->texture && !page->dedicated ? uint64_t(page->width) * page->height : 0;
    return pages > 0 && live * 2 < pages;
}

// Every shared page emptied and every backing placed again, its texels (ring and baked
// alpha included) read back from the page it leaves, or drawn again where the driver
// cannot read a texture.
void Compositor::compactAtlas()
{
    flushBatch();
    struct Moving {
        Backing* backing;
        AtlasSlot from;
        std::vector<uint8_t> texels; // the slot and its ring, as in the page
    };
    std::vector<Moving> moving;
    for (auto& [view, backing] : m_backings) {
        if (backing->slot.page >= 0 && !m_pages[size_t(backing->slot.page)]->dedicated) {
            moving.push_back({ backing.get(), backing->slot, {} });
            backing->slot = {};
        } else if (backing->unplaced && backing->slot.page < 0) {
            moving.push_back({ backing.get(), {}, {} });
        }
    }
    for (Moving& move : moving)
        move.texels = readSlot(move.from, kAtlasRing);
    for (auto& page : m_pages) {
        if (page->texture && !page->dedicated) {
            page->liveSlots = 0;
            page->clearShelves();
        }
    }
    m_atlasFull = true; // no second packing this frame: new pages instead
    // Tallest first: the shelves then hold slots of about their height, and fewer pages do.
    std::sort(moving.begin(), moving.end(), [](const Moving& a, const Moving& b) {
        const Backing& x = *a.backing;
        const Backing& y = *b.backing;
        return x.pixelHeight != y.pixelHeight ? x.pixelHeight > y.pixelHeight : x.pixelWidth > y.pixelWidth;
    });
    for (Moving& move : moving) {
        Backing& backing = *move.backing;
        if (!placeInAtlas(backing, backing.pixelWidth, backing.pixelHeight))
            continue;
        const AtlasSlot& slot = backing.slot;
        if (Ref<GraphicsContext> unplaced = std::move(backing.unplaced)) {
            uploadBacking(backing, *unplaced, 0, 0, backing.pixelWidth, backing.pixelHeight);
        } else if (move.texels.size() == size_t(slot.width + 2 * kAtlasRing) * (slot.height + 2 * kAtlasRing) * 4) {
            glBindTexture(GL_TEXTURE_2D, m_pages[size_t(slot.page)]->texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(slot.x - kAtlasRing), GLint(slot.y - kAtlasRing),
                GLsizei(slot.width + 2 * kAtlasRing), GLsizei(slot.height + 2 * kAtlasRing), GL_RGBA, GL_UNSIGNED_BYTE,
                move.texels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            std::vector<uint8_t>().swap(move.texels);
        } else if (!redrawBacking(backing, backing.edgeRing, backing.bakedOpacity)) {
            freeSlot(backing.slot); // not shown until it draws again
        }
    }
    // The pages left empty go.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->texture && !m_pages[i]->dedicated && m_pages[i]->liveSlots == 0)
            releasePage(i);
    }
}

// The whole backing drawn again and uploaded into its slot, as it was drawn last, with
// that ring and baked alpha. A view whose size changed since is marked to draw again
// instead (its texels stay as they are until then).
bool Compositor::redrawBacking(Backing& backing, bool edgeRing, float bakedOpacity)
{
    Ref<View> view = backing.view.lock();
    if (!view || backing.slot.page < 0)
        return false;
    const Rect area = backing.flattened ? view->bounds() : view->drawingBounds();
    auto w = uint32_t(std::ceil(double(area.size.width) * backing.scale));
    auto h = uint32_t(std::ceil(double(area.size.height) * backing.scale));
    if (w != backing.pixelWidth || h != backing.pixelHeight || view->bounds().size != backing.drawnSize) {
        view->setNeedsDisplay();
        return false;
    }
    backing.edgeRing = edgeRing;
    backing.bakedOpacity = bakedOpacity;
    double t0 = compositorNow();
    Ref<GraphicsContext> drawn = drawBackingPart(*view, backing, area, PixelBox { 0, 0, w, h });
    m_stats.drawing += compositorNow() - t0;
    uploadBacking(backing, *drawn, 0, 0, w, h);
    return true;
}

void Compositor::uploadBacking(
    Backing& backing, const GraphicsContext& drawn, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    uploadBacking(backing, x, y, width, height,
        [&](uint8_t* out, size_t stride) { drawn.copyPremultipliedRGBA(0, 0, width, height, out, stride); });
}

// The backing's pixels in (x, y, width, height) into its slot, with the ring beside them
// when the whole backing goes or the ring repeats the edge they are on. `fill` writes
// those pixels (premultiplied RGBA, rows `stride` bytes apart), its alpha not yet in them.
void Compositor::uploadBacking(Backing& backing, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
    const std::function<void(uint8_t* out, size_t stride)>& fill)
{
    if (backing.slot.page < 0 || width == 0 || height == 0)
        return;
    flushBatch();
    const AtlasSlot& slot = backing.slot;
    bool whole = x == 0 && y == 0 && width == slot.width && height == slot.height;
    // The ring on each side the pixels reach: transparent, it changes only with the whole
    // backing; repeating the edge, with any part along that edge.
    auto ringAt = [&](bool atEdge) { return whole || (backing.edgeRing && atEdge) ? kAtlasRing : 0; };
    uint32_t left = ringAt(x == 0), top = ringAt(y == 0);
    uint32_t right = ringAt(x + width == slot.width), bottom = ringAt(y + height == slot.height);
    uint32_t outWidth = left + width + right, outHeight = top + height + bottom;
    std::vector<uint8_t> pixels(size_t(outWidth) * outHeight * 4, 0);
    auto row = [&](uint32_t r) { return pixels.data() + size_t(r) * outWidth * 4; };
    fill(row(top) + size_t(left) * 4, size_t(outWidth) * 4);
    if (backing.bakedOpacity < 1) {
        // Its pixels without the alpha are kept while it is in them: the texels cannot give them back.
        if (backing.unbaked.size() != size_t(slot.width) * slot.height * 4)
            backing.unbaked.assign(size_t(slot.width) * slot.height * 4, 0);
        for (uint32_t r = 0; r < height; ++r) {
            std::memcpy(backing.unbaked.data() + (size_t(y + r) * slot.width + x) * 4, row(top + r) + size_t(left) * 4,
                size_t(width) * 4);
        }
        // Premultiplied: every channel scales with the alpha (rounded, in 16-bit fixed point).
        auto factor = uint32_t(std::lround(double(backing.bakedOpacity) * 65536));
        for (uint32_t r = top; r < top + height; ++r) {
            uint8_t* texel = row(r) + size_t(left) * 4;
            for (size_t i = 0; i < size_t(width) * 4; ++i)
                texel[i] = uint8_t((uint32_t(texel[i]) * factor + 32768) >> 16);
        }
    }
    if (backing.edgeRing) {
        for (uint32_t r = top; r < top + height; ++r) {
            for (uint32_t i = 0; i < left; ++i)
                std::memcpy(row(r) + size_t(i) * 4, row(r) + size_t(left) * 4, 4);
            for (uint32_t i = 0; i < right; ++i)
                std::memcpy(row(r) + size_t(left + width + i) * 4, row(r) + size_t(left + width - 1) * 4, 4);
        }
        for (uint32_t r = 0; r < top; ++r)
            std::memcpy(row(r), row(top), size_t(outWidth) * 4);
        for (uint32_t r = top + height; r < outHeight; ++r)
            std::memcpy(row(r), row(top + height - 1), size_t(outWidth) * 4);
    }
    // Opaque: found anew with the whole backing; a part can only keep it or lose it.
    bool partOpaque = true;
    for (uint32_t r = 0; r < height && partOpaque; ++r) {
        const uint8_t* texel = row(top + r) + size_t(left) * 4;
        for (uint32_t i = 0; i < width; ++i) {
            if (texel[size_t(i) * 4 + 3] != 255) {
                partOpaque = false;
                break;
            }
        }
    }
    backing.opaque = partOpaque && (whole || backing.opaque);
    // The box of the texels that show: found anew with the whole backing, grown by a part.
    PixelBox seen { width, height, 0, 0 };
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* texel = row(top + r) + size_t(left) * 4;
        uint32_t first = 0;
        while (first < width && texel[size_t(first) * 4 + 3] == 0)
            ++first;
        if (first == width)
            continue;
        uint32_t last = width - 1;
        while (texel[size_t(last) * 4 + 3] == 0)
            --last;
        seen = { std::min(seen.x0, first), std::min(seen.y0, r), std::max(seen.x1, last + 1), r + 1 };
    }
    if (seen.x1 > seen.x0) {
        seen = { seen.x0 + x, seen.y0 + y, seen.x1 + x, seen.y1 + y };
        if (!whole && backing.visible.x1 > backing.visible.x0) {
            const PixelBox& old = backing.visible;
            seen = { std::min(seen.x0, old.x0), std::min(seen.y0, old.y0), std::max(seen.x1, old.x1),
                std::max(seen.y1, old.y1) };
        }
        backing.visible = seen;
    } else if (whole) {
        backing.visible = {};
    }
    glBindTexture(GL_TEXTURE_2D, m_pages[size_t(slot.page)]->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(slot.x + x - left), GLint(slot.y + y - top), GLsizei(outWidth),
        GLsizei(outHeight), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    m_stats.pixelsUploaded += width * height;
    if (backing.bakedOpacity >= 1)
        std::vector<uint8_t>().swap(backing.unbaked);
}

// The texels of a slot as its page holds them (premultiplied RGBA, `ring` texels around it
// included), read through a framebuffer; empty where the driver cannot.
std::vector<uint8_t> Compositor::readSlot(const AtlasSlot& slot, uint32_t ring)
{
    const GLFramebufferFunctions* gl = compositorFramebufferCalls();
    if (!gl || slot.page < 0)
        return {};
    flushBatch();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    GLuint reading = 0;
    gl->genFramebuffers(1, &reading);
    gl->bindFramebuffer(GL_FRAMEBUFFER_OES, reading);
    gl->framebufferTexture2D(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_pages[size_t(slot.page)]->texture, 0);
    std::vector<uint8_t> texels;
    if (gl->checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
        uint32_t w = slot.width + 2 * ring, h = slot.height + 2 * ring;
        texels.resize(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(GLint(slot.x - ring), GLint(slot.y - ring), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
            texels.data());
    }
    gl->bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
    gl->deleteFramebuffers(1, &reading);
    if (glGetError() != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) { }
        texels.clear();
    }
    return texels;
}

// The backing's texels again with another ring or another alpha in them, from its pixels
// without alpha: kept while an alpha is in the texels, else the texels themselves. Drawn
// again where the driver cannot read them.
void Compositor::rebakeBacking(Backing& backing, bool edgeRing, float bakedOpacity)
{
    std::vector<uint8_t> pixels;
    if (backing.bakedOpacity < 1)
        pixels = std::move(backing.unbaked);
    else
        pixels = readSlot(backing.slot, 0);
    const size_t stride = size_t(backing.pixelWidth) * 4;
    if (pixels.size() != stride * backing.pixelHeight) {
        redrawBacking(backing, edgeRing, bakedOpacity);
        return;
    }
    backing.edgeRing = edgeRing;
    backing.bakedOpacity = bakedOpacity;
    uploadBacking(backing, 0, 0, backing.pixelWidth, backing.pixelHeight, [&](uint8_t* out, size_t outStride) {
        for (uint32_t r = 0; r < backing.pixelHeight; ++r)
            std::memcpy(out + r * outStride, pixels.data() + r * stride, stride);
    });
}

// A shared page for solid quads: the one being drawn from when it is shared.
int32_t Compositor::whitePage()
{
    if (m_batchPage >= 0 && !m_pages[size_t(m_batchPage)]->dedicated)
        return m_batchPage;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i]->texture && !m_pages[i]->dedicated)
            return int32_t(i);
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    uint32_t side = std::min(kAtlasPageSide, uint32_t(std::max(maxSide, 64)));
    return newAtlasPage(side, side, false);
}

void Compositor::drawQuad(const AffineTransform& t, const Rect& rect, const Backing* backing, float opacity,
    const float color[4], uint32_t ring)
{
    if (backing) {
        const AtlasSlot& slot = backing->slot;
        const AtlasPage& page = *m_pages[size_t(slot.page)];
        bool oneToOne = ring == 0 && mapsOneToOne(t, rect, *backing);
        // The texels drawn, in backing pixels. Turned: all of them and `ring` more on each
        // side. Upright: only the box of those that are not transparent (and one more
        // around it when filtered, as far as filtering reaches), since a transparent texel
        // leaves the frame as it was.
        int64_t w = backing->pixelWidth, h = backing->pixelHeight;
        int64_t x0 = -int64_t(ring), y0 = -int64_t(ring), x1 = w + ring, y1 = h + ring;
        if (ring == 0) {
            const PixelBox& seen = backing->visible;
            if (seen.x1 <= seen.x0 || seen.y1 <= seen.y0)
                return;
            int64_t more = oneToOne ? 0 : 1;
            x0 = std::max<int64_t>(int64_t(seen.x0) - more, 0);
            y0 = std::max<int64_t>(int64_t(seen.y0) - more, 0);
            x1 = std::min<int64_t>(int64_t(seen.x1) + more, w);
            y1 = std::min<int64_t>(int64_t(seen.y1) + more, h);
        }
        // A turned quad reaches half its ring out: filtered, a pixel there still samples
        // only the ring's transparent texels, never the slot beside it in the atlas (a
        // moving arrow showed the edge of its neighbour as a thin line along its box).
        const float reach = ring > 0 ? 0.5f * float(ring) : 0;
        const float fx0 = float(x0) + reach, fy0 = float(y0) + reach;
        const float fx1 = float(x1) - reach, fy1 = float(y1) - reach;
        float sx = rect.size.width / float(w), sy = rect.size.height / float(h);
        Rect drawn = Rect::make(rect.origin.x + fx0 * sx, rect.origin.y + fy0 * sy, (fx1 - fx0) * sx, (fy1 - fy0) * sy);
        const float uv[4] = { (float(slot.x) + fx0) / float(page.width), (float(slot.y) + fy0) / float(page.height),
            (float(slot.x) + fx1) / float(page.width), (float(slot.y) + fy1) / float(page.height) };
        const float rgba[4] = { opacity, opacity, opacity, opacity };
        queueQuad(t, drawn, slot.page, uv, rgba, !oneToOne, oneToOne && backing->opaque && opacity >= 1);
    } else {
        float a = color[3] * opacity;
        const float rgba[4] = { color[0] * a, color[1] * a, color[2] * a, a };
        bool upright = (t.b == 0 && t.c == 0) || (t.a == 0 && t.d == 0);
        // A large one (a shade, a panel's background) is drawn without a texture: the
        // driver's sampling of the white block would cost more than the draw it saves.
        double pixels
            = std::abs(double(rect.size.width) * rect.size.height * (t.a * t.d - t.b * t.c)) * m_scale * m_scale;
        if (upright && pixels >= kUntexturedSolidPixels) {
            const float none[4] = {};
            queueQuad(t, rect, kUntexturedBatch, none, rgba, m_batchFiltered, a >= 1);
        } else {
            int32_t page = whitePage();
            const AtlasPage& white = *m_pages[size_t(page)];
            float u = 1.5f / float(white.width), v = 1.5f / float(white.height); // inside the white block
            const float uv[4] = { u, v, u, v };
            if (upright || !queueSmoothSolidQuad(t, rect, page, rgba))
                queueQuad(t, rect, page, uv, rgba, m_batchFiltered,
                    upright && a >= 1); // one colour: either filtering will do
        }
    }
    ++m_stats.quadsDrawn;
}

// A turned solid quad whose edges fade over a pixel, as a drawn one's do over its ring:
// grown by half a pixel on each side, its edge strips sample from the middle of the
// ringed block's transparent ring (half a pixel out) to the middle of its white (half a
// pixel in), so that each pixel along an edge is covered by about as much as its centre
// is inside; the rest is the plain white block, as an upright quad is. False (nothing
// queued) when the transform flattens it.
bool Compositor::queueSmoothSolidQuad(const AffineTransform& t, const Rect& rect, int32_t page, const float rgba[4])
{
    // Half a pixel along each of the view's axes, in its own points.
    double alongX = std::hypot(double(t.a), double(t.b)) * m_scale;
    double alongY = std::hypot(double(t.c), double(t.d)) * m_scale;
    if (!(alongX > 1e-6 && alongY > 1e-6))
        return false;
    const AtlasPage& white = *m_pages[size_t(page)];
    // The stops across one axis: the outer edge, where the fade ends, where the other fade
    // starts and the other outer edge, with the texel each of them samples (narrower than
    // a pixel, it never reaches the white).
    auto stops = [](float start, float length, double half, float transparent, float at[4], float texels[4]) {
        float h = float(half);
        at[0] = start - h;
        at[3] = start + length + h;
        texels[0] = texels[3] = transparent;
        if (length >= 2 * h) {
            at[1] = start + h;
            at[2] = start + length - h;
            texels[1] = texels[2] = transparent + 1;
        } else {
            at[1] = at[2] = start + length / 2;
            texels[1] = texels[2] = transparent + float((double(length) / 2 + half) / (2 * half));
        }
    };
    float xs[4], us[4], ys[4], vs[4];
    stops(rect.origin.x, rect.size.width, 0.5 / alongX, float(AtlasPage::kWhiteSide) + 0.5f, xs, us);
    stops(rect.origin.y, rect.size.height, 0.5 / alongY, 0.5f, ys, vs);
    float plainU = 1.5f / float(white.width), plainV = 1.5f / float(white.height);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (!(xs[i + 1] > xs[i] && ys[j + 1] > ys[j]))
                continue;
            Rect piece = Rect::make(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
            if (i == 1 && j == 1) {
                const float uv[4] = { plainU, plainV, plainU, plainV };
                queueQuad(t, piece, page, uv, rgba, true);
            } else {
                const float uv[4] = { us[i] / float(white.width), vs[j] / float(white.height),
                    us[i + 1] / float(white.width), vs[j + 1] / float(white.height) };
                queueQuad(t, piece, page, uv, rgba, true);
            }
        }
    }
    return true;
}

// One texel to one pixel: upright, unscaled, on whole pixels. Filtering would give the
// same pixels at many times the driver's cost.
bool Compositor::mapsOneToOne(const AffineTransform& t, const Rect& rect, const Backing& backing) const
{
    auto whole = [this](float points) {
        float pixels = points * m_scale;
        return std::abs(pixels - std::round(pixels)) < 1e-3f;
    };
    Point origin = t.apply(rect.origin);
    return t.b == 0 && t.c == 0 && std::abs(std::abs(t.a) - 1) < 1e-6f && std::abs(std::abs(t.d) - 1) < 1e-6f
        && std::abs(rect.size.width * m_scale - float(backing.pixelWidth)) < 1e-3f
        && std::abs(rect.size.height * m_scale - float(backing.pixelHeight)) < 1e-3f && backing.scale == m_scale
        && whole(origin.x) && whole(origin.y);
}

// Two triangles split along the same diagonal as a strip of the four corners.
void Compositor::queueQuad(const AffineTransform& t, const Rect& rect, int32_t page, const float uv[4],
    const float rgba[4], bool filtered, bool opaque)
{
    if (page != m_batchPage || filtered != m_batchFiltered) {
        flushBatch();
        m_batchPage = page;
        m_batchFiltered = filtered;
    }
    float x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    auto corner = [&](float x, float y, float u, float v) {
        return BatchVertex { t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty, u, v, rgba[0], rgba[1], rgba[2],
            rgba[3] };
    };
    BatchVertex c0 = corner(x0, y0, uv[0], uv[1]), c1 = corner(x1, y0, uv[2], uv[1]);
    BatchVertex c2 = corner(x0, y1, uv[0], uv[3]), c3 = corner(x1, y1, uv[2], uv[3]);
    m_batchWhite = m_batchWhite && rgba[0] >= 1 && rgba[1] >= 1 && rgba[2] >= 1 && rgba[3] >= 1;
    m_batchOpaque = m_batchOpaque && opaque;
    m_batch.insert(m_batch.end(), { c0, c1, c2, c2, c1, c3 });
}

void Compositor::flushBatch()
{
    if (m_batch.empty())
        return;
    glLoadIdentity();
    const bool textured = m_batchPage != kUntexturedBatch;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        AtlasPage& page = *m_pages[size_t(m_batchPage)];
        glBindTexture(GL_TEXTURE_2D, page.texture);
        if (page.linear != m_batchFiltered) {
            page.linear = m_batchFiltered;
            GLint filter = m_batchFiltered ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &m_batch[0].u);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &m_batch[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(BatchVertex), &m_batch[0].r);
    // Texels times white are the texels: the driver's shading is cheaper without the product.
    if (textured && m_batchWhite)
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Opaque quads replace what lies under them: blending would read every pixel under
    // them only to give the same colour.
    const bool unblended = m_batchOpaque && m_skipsCoveredViews && glIsEnabled(GL_BLEND);
    if (unblended)
        glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_batch.size()));
    if (unblended) {
        glEnable(GL_BLEND);
        ++m_stats.unblendedDraws;
    }
    if (textured && m_batchWhite)
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!textured)
        ++m_stats.untexturedDraws;
    m_batchWhite = true;
    m_batchOpaque = true;
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    m_batch.clear();
    ++m_stats.drawCalls;
}

void Compositor::drawClipShape(const AffineTransform& t, const Rect& bounds, float radius)
{
    flushBatch();
    float r = std::min({ radius, bounds.size.width / 2, bounds.size.height / 2 });
    if (r <= 0) {
        const GLfloat matrix[16] = { t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1 };
        glLoadMatrixf(matrix);
        float x0 = bounds.minX(), y0 = bounds.minY(), x1 = bounds.maxX(), y1 = bounds.maxY();
        const GLfloat vertices[] = { x0, y0, x1, y0, x0, y1, x1, y1 };
        glColor4f(1, 1, 1, 1);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++m_stats.quadsDrawn;
        return;
    }
    // A fan around the centre through the four corner arcs, fine enough that the
    // cut matches the rounded edge the backing was drawn with.
    float pixelRadius = r * m_scale * std::sqrt(std::abs(t.a * t.d - t.b * t.c));
    int segments = std::clamp(int(std::ceil(pixelRadius / 2)), 2, 32);
    float x0 = bounds.minX(), y0 = bounds.minY(), x1 = bounds.maxX(), y1 = bounds.maxY();
    const float centers[4][2] = { { x0 + r, y0 + r }, { x1 - r, y0 + r }, { x1 - r, y1 - r }, { x0 + r, y1 - r } };
    std::vector<GLfloat> fan { (x0 + x1) / 2, (y0 + y1) / 2 };
    fan.reserve(size_t(4 * (segments + 1) + 2) * 2);
    constexpr float kQuarter = 1.57079632679f;
    for (int corner = 0; corner < 4; ++corner) {
        float first = float(corner + 2) * kQuarter; // y grows downwards: the top left starts at 180 degrees
        for (int i = 0; i <= segments; ++i) {
            float angle = first + kQuarter * float(i) / float(segments);
            fan.push_back(centers[corner][0] + r * std::cos(angle));
            fan.push_back(centers[corner][1] + r * std::sin(angle));
        }
    }
    fan.push_back(fan[2]);
    fan.push_back(fan[3]);
    const GLfloat matrix[16] = { t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1 };
    glLoadMatrixf(matrix);
    glColor4f(1, 1, 1, 1);
    glVertexPointer(2, GL_FLOAT, 0, fan.data());
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(fan.size() / 2));
    ++m_stats.quadsDrawn;
}

// The stencil holds, per pixel, how many of the active clips cover it: a clip adds one
// where all the outer ones already hold, and its subviews draw only where all of them do.
bool Compositor::pushStencilClip(const AffineTransform& toScreen, const Rect& bounds, float radius, const Clip& scissor)
{
    auto level = GLint(m_stencilClips.size());
    if (m_stencilBits <= 0 || level >= (1 << std::min(m_stencilBits, 8)) - 1)
        return false;
    flushBatch();
    m_scissorKnown = false;
    setScissorBox(scissor);
    glStencilMask(0xFF);
    if (level == 0) {
        // Only the first clip needs a clean stencil, and only where it can reach.
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, level, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawClipShape(toScreen, bounds, radius);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_stencilClips.push_back({ toScreen, bounds, radius, scissor });
    restoreStencilTest();
    ++m_stats.stencilClips;
    return true;
}

void Compositor::popStencilClip()
{
    ShapeClip top = m_stencilClips.back();
    // Taken out again where it was added, under the same scissor, so the outer clips'
    // counts come back as they were.
    flushBatch();
    m_scissorKnown = false;
    setScissorBox(top.scissor);
    glStencilFunc(GL_EQUAL, GLint(m_stencilClips.size()), 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawClipShape(top.toScreen, top.bounds, top.radius);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_stencilClips.pop_back();
    restoreStencilTest();
}

void Compositor::restoreStencilTest()
{
    flushBatch();
    if (m_stencilClips.empty()) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glStencilFunc(GL_EQUAL, GLint(m_stencilClips.size()), 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Compositor::drawView(View& view, const AffineTransform& parentToScreen, float opacity, const Clip* clip)
{
    std::optional<OpenedView> opened = compositorOpenView(view, parentToScreen, opacity);
    if (!opened)
        return;
    LayerState& shown = opened->shown;
    const AffineTransform& toScreen = opened->toScreen;
    opacity = opened->opacity;
    // A see-through view with subviews is one layer: drawn whole, then laid over at its alpha.
    if (opacity < 1) {
        Layer* layer = view.existingLayer();
        auto found = m_backings.find(&view);
        bool flattened = found != m_backings.end() && found->second->flattened;
        bool hasSubviews = !flattened && (!view.subviews().empty() || (layer && !layer->leavingViews().empty()));
        if (hasSubviews && drawGroup(view, shown, toScreen, opacity, clip))
            return;
    }
    drawViewBody(view, shown, toScreen, opacity, clip);
}

namespace {

// The box on screen (points) that a view and the subviews it does not clip cover.
void compositorExtendExtent(
    View& view, const LayerState& shown, const AffineTransform& toScreen, Rect& extent, bool& unbounded)
{
    // With what overhangs its bounds (a view's drawing reaches past them only when it does not clip).
    Rect reach = shown.bounds;
    if (!view.clipsToBounds()) {
        Rect model = view.bounds(), drawn = view.drawingBounds();
        if (!(drawn == model)) {
            reach = Rect::make(reach.origin.x - (model.minX() - drawn.minX()),
                reach.origin.y - (model.minY() - drawn.minY()), reach.size.width + drawn.size.width - model.size.width,
                reach.size.height + drawn.size.height - model.size.height);
        }
    }
    Rect box = toScreen.apply(reach);
    if (extent.isEmpty()) {
        extent = box;
    } else {
        float x0 = std::min(extent.minX(), box.minX()), y0 = std::min(extent.minY(), box.minY());
        float x1 = std::max(extent.maxX(), box.maxX()), y1 = std::max(extent.maxY(), box.maxY());
        extent = Rect::make(x0, y0, x1 - x0, y1 - y0);
    }
    if (view.clipsToBounds() || unbounded)
        return;
    Layer* layer = view.existingLayer();
    if (layer && !layer->leavingViews().empty()) {
        unbounded = true; // views on their way out are placed by their transition
        return;
    }
    for (const Ref<View>& child : view.subviews()) {
        if (child->isHidden())
            continue;
        LayerState childShown = compositorShownState(*child);
        AffineTransform parent = toScreen;
        if (layer) {
            Point offset = layer->effectForSubview(*child).offset;
            parent = AffineTransform::translation(offset.x, offset.y).concat(toScreen);
        }
        compositorExtendExtent(
            *child, childShown, childShown.transformToSuperlayer().concat(parent), extent, unbounded);
    }
}

} // namespace

Compositor::Offscreen* Compositor::offscreenAt(size_t depth)
{
    if (!compositorFramebufferCalls())
        return nullptr;
    bool npot = GLCapabilities::current().supportsNPOT;
    uint32_t width = compositorTextureSide(m_pixelWidth, npot), height = compositorTextureSide(m_pixelHeight, npot);
    while (m_offscreens.size() <= depth)
        m_offscreens.push_back(std::make_unique<Offscreen>());
    Offscreen& target = *m_offscreens[depth];
    if (target.framebuffer && target.width == width && target.height == height)
        return &target;
    return target.create(width, height) ? &target : nullptr;
}

// Drawing moves into `target`, whose pixel (0, 0) is the frame's (originX, originY), cut to
// `box` and cleared there to transparent (its depth and stencil too when asked). The target
// has clips of its own; the outer framebuffer's come back with leaveOffscreen().
Compositor::OuterTarget Compositor::enterOffscreen(
    const Offscreen& target, int32_t originX, int32_t originY, const Clip& box, bool clearDepthAndStencil)
{
    OuterTarget outer;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    outer.framebuffer = uint32_t(previous);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, outer.clearColor);
    outer.stencilClips = std::move(m_stencilClips);
    m_stencilClips.clear();
    outer.stencilBits = m_stencilBits;
    outer.depthBits = m_depthBits;
    outer.depthClipActive = m_depthClipActive;
    outer.originX = m_originX;
    outer.originY = m_originY;
    m_stencilBits = target.stencilBits;
    m_depthBits = target.depthBits;
    m_depthClipActive = false;
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DEPTH_TEST);

    compositorFramebufferCalls()->bindFramebuffer(GL_FRAMEBUFFER_OES, target.framebuffer);
    m_originX = originX;
    m_originY = originY;
    applyViewport();
    glEnable(GL_SCISSOR_TEST);
    setScissorBox(box);
    glClearColor(0, 0, 0, 0);
    if (clearDepthAndStencil) {
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearDepthf(1);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return outer;
}

void Compositor::leaveOffscreen(OuterTarget& outer)
{
    compositorFramebufferCalls()->bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(outer.framebuffer));
    glClearColor(outer.clearColor[0], outer.clearColor[1], outer.clearColor[2], outer.clearColor[3]);
    m_originX = outer.originX;
    m_originY = outer.originY;
    applyViewport();
    m_stencilClips = std::move(outer.stencilClips);
    m_stencilBits = outer.stencilBits;
    m_depthBits = outer.depthBits;
    m_depthClipActive = outer.depthClipActive;
    restoreStencilTest();
    if (m_depthClipActive) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

bool Compositor::drawGroup(
    View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip)
{
    // Only the pixels the group can reach are cleared, drawn and laid back.
    Rect extent;
    bool unbounded = false;
    compositorExtendExtent(view, shown, toScreen, extent, unbounded);
    Clip region { 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) };
    if (!unbounded) {
        int32_t x0 = int32_t(std::floor(extent.minX() * m_scale)), x1 = int32_t(std::ceil(extent.maxX() * m_scale));
        int32_t top = int32_t(std::floor(extent.minY() * m_scale));
        int32_t bottom = int32_t(std::ceil(extent.maxY() * m_scale));
        region = { x0, int32_t(m_pixelHeight) - bottom, x1 - x0, bottom - top };
    }
    auto intersect = [&region](const Clip& other) {
        int32_t rx1 = std::min(region.x + region.width, other.x + other.width);
        int32_t ry1 = std::min(region.y + region.height, other.y + other.height);
        region.x = std::max(region.x, other.x);
        region.y = std::max(region.y, other.y);
        region.width = rx1 - region.x;
        region.height = ry1 - region.y;
    };
    intersect({ 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) });
    if (clip)
        intersect(*clip);
    if (region.width <= 0 || region.height <= 0)
        return true; // nothing of it shows
    flushBatch();
    Offscreen* target = offscreenAt(m_groupDepth);
    if (!target)
        return false;
    m_scissorKnown = false;

    // The group's target is the frame's size: drawn at the frame's own pixels.
    OuterTarget saved = enterOffscreen(*target, 0, 0, region, true);
    ++m_groupDepth;
    drawViewBody(view, shown, toScreen, 1, &region);
    flushBatch();
    m_scissorKnown = false;
    --m_groupDepth;
    leaveOffscreen(saved);

    // Laid back over its region, pixel for pixel, at the group's alpha.
    setScissorBox(region);
    glLoadIdentity();
    float x0 = float(region.x) / m_scale, x1 = float(region.x + region.width) / m_scale;
    float y0 = float(int32_t(m_pixelHeight) - region.y - region.height) / m_scale;
    float y1 = float(int32_t(m_pixelHeight) - region.y) / m_scale;
    float u0 = float(region.x) / float(target->width), u1 = float(region.x + region.width) / float(target->width);
    float vTop = float(region.y + region.height) / float(target->height),
          vBottom = float(region.y) / float(target->height);
    const GLfloat vertices[] = { x0, y0, x1, y0, x0, y1, x1, y1 };
    const GLfloat coords[] = { u0, vTop, u1, vTop, u0, vBottom, u1, vBottom };
    compositorDrawTexturedStrip(vertices, coords, target->texture, opacity);
    ++m_stats.quadsDrawn;
    ++m_stats.offscreenGroups;
    m_scissorKnown = false;
    applyClip(clip);
    return true;
}

namespace {

// The transparent ring of texels around a clip's mask.
constexpr uint32_t kMaskRing = 1;

// Texels per point of a mask: the density shown at, in steps of a sixteenth of the
// screen's scale (a clip being zoomed makes its mask again now and then, not every
// frame), so that upright and unscaled it is the screen's scale exactly.
float compositorMaskDensity(float shown, float scale)
{
    float step = scale / 16;
    return std::max(std::round(shown / step), 1.0f) * step;
}

} // namespace

Compositor::ClipMask* Compositor::clipMaskFor(
    const View& view, const Size& size, float radius, float densityX, float densityY)
{
    std::unique_ptr<ClipMask>& slot = m_clipMasks[&view];
    if (slot && slot->size == size && slot->radius == radius && slot->densityX == densityX
        && slot->densityY == densityY) {
        slot->seenFrame = m_frame;
        return slot.get();
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    double innerWidth = std::ceil(double(size.width) * densityX - 1e-3);
    double innerHeight = std::ceil(double(size.height) * densityY - 1e-3);
    if (!(innerWidth >= 1 && innerHeight >= 1 && innerWidth + 2 * kMaskRing <= double(maxSide)
            && innerHeight + 2 * kMaskRing <= double(maxSide))) {
        m_clipMasks.erase(&view);
        return nullptr;
    }
    auto mask = std::make_unique<ClipMask>();
    mask->width = uint32_t(innerWidth) + 2 * kMaskRing;
    mask->height = uint32_t(innerHeight) + 2 * kMaskRing;
    bool npot = GLCapabilities::current().supportsNPOT;
    mask->textureWidth = compositorTextureSide(mask->width, npot);
    mask->textureHeight = compositorTextureSide(mask->height, npot);
    mask->size = size;
    mask->radius = radius;
    mask->densityX = densityX;
    mask->densityY = densityY;
    mask->seenFrame = m_frame;
    // Drawn by Cairo as a still rounded clip's corners are, so that both blend alike.
    double t0 = compositorNow();
    Ref<GraphicsContext> context = GraphicsContext::bitmapContext(mask->width, mask->height, 1);
    context->translateCTM(float(kMaskRing), float(kMaskRing));
    context->scaleCTM(densityX, densityY);
    context->setFillColor({ 1, 1, 1, 1 });
    if (radius > 0) {
        context->addRoundedRect(Rect::make(0, 0, size.width, size.height), radius);
        context->fillPath();
    } else {
        context->fillRect(Rect::make(0, 0, size.width, size.height));
    }
    std::vector<uint8_t> rgba = context->premultipliedRGBA();
    std::vector<uint8_t> coverage(size_t(mask->textureWidth) * mask->textureHeight, 0);
    for (uint32_t y = 0; y < mask->height; ++y) {
        for (uint32_t x = 0; x < mask->width; ++x)
            coverage[size_t(y) * mask->textureWidth + x] = rgba[(size_t(y) * mask->width + x) * 4 + 3];
    }
    m_stats.drawing += compositorNow() - t0;
    flushBatch();
    glGenTextures(1, &mask->texture);
    glBindTexture(GL_TEXTURE_2D, mask->texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, GLsizei(mask->textureWidth), GLsizei(mask->textureHeight), 0, GL_ALPHA,
        GL_UNSIGNED_BYTE, coverage.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_stats.pixelsUploaded += mask->width * mask->height;
    slot = std::move(mask);
    return slot.get();
}

// A target at least (width x height), kept for the next frames: it only grows, in
// steps of 64 pixels, so that clips of about one size share it without making it again.
Compositor::Offscreen* Compositor::clipTargetAt(size_t depth, uint32_t width, uint32_t height)
{
    while (m_clipTargets.size() <= depth)
        m_clipTargets.push_back(std::make_unique<Offscreen>());
    Offscreen& target = *m_clipTargets[depth];
    if (target.framebuffer && target.width >= width && target.height >= height)
        return &target;
    bool npot = GLCapabilities::current().supportsNPOT;
    auto side = [npot](uint32_t wanted, uint32_t had) {
        uint32_t grown = std::max(wanted, had);
        return compositorTextureSide(npot ? (grown + 63) / 64 * 64 : grown, npot);
    };
    return target.create(side(width, target.width), side(height, target.height)) ? &target : nullptr;
}

// The view's content and its subviews are drawn into a target holding the pixels of its
// box on screen, as they would be on the frame; that target is laid back over the frame
// pixel for pixel, times the view's mask (its shape, sampled at its place on screen with
// linear filtering), so that the inside is what would have been drawn, the edges blend
// and nothing shows outside. A mask inside another's target is laid back into it.
bool Compositor::drawMaskedClip(
    View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip)
{
    const GLFramebufferFunctions* gl = compositorFramebufferCalls();
    const Rect& bounds = shown.bounds;
    if (!gl || !(bounds.size.width > 0 && bounds.size.height > 0))
        return false;
    float radius = std::min({ view.cornerRadius(), bounds.size.width / 2, bounds.size.height / 2 });
    float densityX = compositorMaskDensity(m_scale * std::hypot(toScreen.a, toScreen.b), m_scale);
    float densityY = compositorMaskDensity(m_scale * std::hypot(toScreen.c, toScreen.d), m_scale);
    if (!std::isfinite(densityX) || !std::isfinite(densityY))
        return false;
    ClipMask* mask = clipMaskFor(view, bounds.size, std::max(radius, 0.0f), densityX, densityY);
    if (!mask)
        return false;
    // The quad of the mask in the view's coordinates: its bounds and the ring around them.
    float ringX = float(kMaskRing) / densityX, ringY = float(kMaskRing) / densityY;
    Rect quad = Rect::make(bounds.origin.x - ringX, bounds.origin.y - ringY, float(mask->width) / densityX,
        float(mask->height) / densityY);
    // The pixels it reaches, within the outer clip (or the frame).
    Rect reach = toScreen.apply(quad);
    auto pixel = [this](float points, bool up) {
        double p = double(points) * m_scale;
        return int32_t(std::clamp(up ? std::ceil(p - 1e-4) : std::floor(p + 1e-4), -1e9, 1e9));
    };
    int32_t x0 = pixel(reach.minX(), false), x1 = pixel(reach.maxX(), true);
    int32_t top = pixel(reach.minY(), false), bottom = pixel(reach.maxY(), true);
    Clip box { x0, int32_t(m_pixelHeight) - bottom, x1 - x0, bottom - top };
    Clip frame { 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) };
    const Clip& outer = clip ? *clip : frame;
    {
        int32_t bx1 = std::min(box.x + box.width, outer.x + outer.width);
        int32_t by1 = std::min(box.y + box.height, outer.y + outer.height);
        box.x = std::max(box.x, outer.x);
        box.y = std::max(box.y, outer.y);
        box.width = bx1 - box.x;
        box.height = by1 - box.y;
    }
    if (box.width <= 0 || box.height <= 0) {
        ++m_stats.viewsCulled;
        return true; // nothing of it shows, nor of its subviews
    }
    flushBatch();
    Offscreen* target = clipTargetAt(m_clipDepth, uint32_t(box.width), uint32_t(box.height));
    if (!target)
        return false;
    m_scissorKnown = false;

    // Only the colour is cleared: a stencil clip within clears its stencil, a GL scene its depth.
    OuterTarget saved = enterOffscreen(*target, box.x, box.y, box, false);
    ++m_clipDepth;
    applyClip(&box);
    drawViewContent(view, shown, toScreen, opacity, &box);
    drawSubviews(view, toScreen, opacity, &box);
    flushBatch();
    --m_clipDepth;
    leaveOffscreen(saved);

    // Laid back: the quad of the mask where the view is, its pixels read one for one from
    // the target (unit 0) and multiplied, every channel, by the mask's coverage (unit 1).
    m_scissorKnown = false;
    applyClip(&box);
    const Point corners[4] = { { quad.minX(), quad.minY() }, { quad.maxX(), quad.minY() }, { quad.minX(), quad.maxY() },
        { quad.maxX(), quad.maxY() } };
    GLfloat vertices[8], targetCoords[8];
    for (int i = 0; i < 4; ++i) {
        Point p = toScreen.apply(corners[i]);
        vertices[2 * i] = p.x;
        vertices[2 * i + 1] = p.y;
        targetCoords[2 * i] = (p.x * m_scale - float(box.x)) / float(target->width);
        targetCoords[2 * i + 1] = (float(m_pixelHeight) - p.y * m_scale - float(box.y)) / float(target->height);
    }
    float mu = float(mask->width) / float(mask->textureWidth), mv = float(mask->height) / float(mask->textureHeight);
    const GLfloat maskCoords[8] = { 0, 0, mu, 0, 0, mv, mu, mv };
    glLoadIdentity();
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, target->texture);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, targetCoords);
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, mask->texture);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, maskCoords);
    // Premultiplied: colour and alpha alike times the coverage.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    ++m_stats.quadsDrawn;
    ++m_stats.drawCalls;
    ++m_stats.maskedClips;
    return true;
}

// The box of `bounds` on screen, in GL pixels, within the outer clip.
Compositor::Clip Compositor::pixelBox(const AffineTransform& toScreen, const Rect& bounds, const Clip* clip) const
{
    Rect box = toScreen.apply(bounds);
    // To the nearest pixel edges: the pixels whose centres are inside, as GL fills a
    // quad, so a fractional clip does not let a pixel more through.
    auto edge
        = [this](float points) { return int32_t(std::clamp(std::floor(double(points) * m_scale + 0.5), -1e9, 1e9)); };
    int32_t x0 = edge(box.minX()), x1 = edge(box.maxX());
    int32_t top = edge(box.minY()), bottom = edge(box.maxY());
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
}

Compositor::Clip Compositor::damagedBox(const Clip& box) const
{
    if (m_groupDepth != 0 || !m_damage)
        return box;
    const Clip& damage = *m_damage;
    const int32_t x0 = std::max(box.x, damage.x), y0 = std::max(box.y, damage.y);
    const int32_t x1 = std::min(box.x + box.width, damage.x + damage.width);
    const int32_t y1 = std::min(box.y + box.height, damage.y + damage.height);
    return { x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0) };
}

// Changes the scissor only when it differs: queued quads go on past an unchanged one.
void Compositor::applyClip(const Clip* clip)
{
    Clip wanted {};
    if (clip)
        wanted = { clip->x, clip->y, std::max(clip->width, 0), std::max(clip->height, 0) };
    // Drawing into the frame redrawn in part: cut to that part as well.
    const bool damaged = m_groupDepth == 0 && m_damage;
    if (damaged)
        wanted = damagedBox(clip ? wanted : Clip { 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) });
    const bool on = clip || damaged;
    if (m_scissorKnown && m_scissorOn == on && (!on || m_scissor == wanted))
        return;
    flushBatch();
    m_scissorKnown = true;
    m_scissorOn = on;
    m_scissor = wanted;
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    setScissorBox(wanted);
}

// The box is in the frame's pixels; drawing into an offscreen target moves it by the
// target's origin. A frame redrawn in part cuts it to that part as well.
void Compositor::setScissorBox(const Clip& box)
{
    const Clip cut = damagedBox(box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(cut.x - m_originX, cut.y - m_originY, std::max(cut.width, 0), std::max(cut.height, 0));
}

void Compositor::applyViewport()
{
    glViewport(-m_originX, -m_originY, GLsizei(m_pixelWidth), GLsizei(m_pixelHeight));
}

// A view is drawn in three steps: its own content, the clip its subviews pass through,
// and the subviews (with those a transition is taking away) inside that clip.
void Compositor::drawViewBody(
    View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip)
{
    auto found = m_backings.find(&view);
    bool flattened = found != m_backings.end() && found->second->flattened;
    Layer* layer = view.existingLayer();
    bool hasSubviews = !view.subviews().empty() || (layer && !layer->leavingViews().empty());
    if (m_canMask && !flattened && hasSubviews && view.clipsToBounds()) {
        // A turned or rounded clip over subviews that move: its content with theirs, through its mask.
        bool upright = (toScreen.b == 0 && toScreen.c == 0) || (toScreen.a == 0 && toScreen.d == 0);
        if ((!upright || view.cornerRadius() > 0) && drawMaskedClip(view, shown, toScreen, opacity, clip))
            return;
    }
    applyClip(clip);
    drawViewContent(view, shown, toScreen, opacity, clip);
    if (flattened)
        return; // the subviews are in its backing
    if (!hasSubviews)
        return;
    SubviewClip subviewClip;
    beginSubviewClip(view, shown.bounds, toScreen, clip, subviewClip);
    // A clipping view outside the frame or its clip takes its subviews with it.
    bool hidden = view.clipsToBounds() && (subviewClip.inner.width <= 0 || subviewClip.inner.height <= 0);
    if (!hidden)
        drawSubviews(view, toScreen, opacity, subviewClip.clip);
    endSubviewClip(subviewClip);
    applyClip(clip);
}

Rect Compositor::contentReach(View& view, const LayerState& shown, Backing*& drawn, Rect& content)
{
    const Rect& bounds = shown.bounds;
    auto found = m_backings.find(&view);
    drawn = found != m_backings.end() && found->second->hasContent && found->second->slot.page >= 0
        ? found->second.get()
        : nullptr;
    // Where its backing goes: over the bounds, past them by what overhangs, fitted by the
    // content mode while the bounds are animated to another size.
    content = bounds;
    if (drawn) {
        if (drawn->drawnSize != bounds.size)
            content = contentRectForMode(view.contentMode(), drawn->drawnSize, bounds);
        if (drawn->overhangLeft > 0 || drawn->overhangTop > 0 || drawn->overhangRight > 0
            || drawn->overhangBottom > 0) {
            float sx = drawn->drawnSize.width > 0 ? content.size.width / drawn->drawnSize.width : 1;
            float sy = drawn->drawnSize.height > 0 ? content.size.height / drawn->drawnSize.height : 1;
            content
                = Rect::make(content.origin.x - drawn->overhangLeft * sx, content.origin.y - drawn->overhangTop * sy,
                    content.size.width + (drawn->overhangLeft + drawn->overhangRight) * sx,
                    content.size.height + (drawn->overhangTop + drawn->overhangBottom) * sy);
        }
    }
    // Nothing of it shows outside the frame or its clip.
    Rect reach = content;
    if (!(content == bounds)) {
        float x0 = std::min(bounds.minX(), content.minX()), y0 = std::min(bounds.minY(), content.minY());
        float x1 = std::max(bounds.maxX(), content.maxX()), y1 = std::max(bounds.maxY(), content.maxY());
        reach = Rect::make(x0, y0, x1 - x0, y1 - y0);
    }
    return reach;
}

// The background, the GL scene of a scene view and the drawn backing, in that order.
void Compositor::drawViewContent(
    View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip)
{
    Rect bounds = shown.bounds;
    Backing* drawn = nullptr;
    Rect content;
    Rect reach = contentReach(view, shown, drawn, content);
    Clip box = pixelBox(toScreen, reach, clip);
    Clip frame { 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) };
    Clip onFrame = pixelBox(toScreen, reach, &frame);
    if (box.width <= 0 || box.height <= 0 || onFrame.width <= 0 || onFrame.height <= 0) {
        ++m_stats.viewsCulled;
        return;
    }
    if (m_groupDepth == 0 && m_covered.count(&view)) {
        ++m_stats.viewsCovered;
        return;
    }
    // An opaque backing laid one texel to a pixel over the bounds hides the background whole.
    const bool upright = (toScreen.b == 0 && toScreen.c == 0) || (toScreen.a == 0 && toScreen.d == 0);
    const bool backgroundHidden = m_skipsCoveredViews && drawn && drawn->opaque && opacity >= 1 && upright
        && content == bounds && mapsOneToOne(toScreen, content, *drawn);
    if (backgroundHidden && shown.backgroundColor && shown.backgroundColor->alpha > 0)
        ++m_stats.backgroundsCovered;
    if (const auto& background = shown.backgroundColor; background && background->alpha > 0 && view.cornerRadius() <= 0
        && !backgroundHidden && !(m_groupDepth == 0 && m_sceneOverBackground.count(&view))) {
        const float color[4] = { background->red, background->green, background->blue, background->alpha };
        drawQuad(toScreen, bounds, nullptr, opacity, color);
    }
    if (auto* sceneView = dynamic_cast<GLSceneView*>(&view)) {
        if (Ref<GLScene> scene { sceneView->scene() }) {
            flushBatch();
            Clip box = pixelBox(toScreen, bounds, clip);
            // In the pixels of the framebuffer drawn into (a masked clip's target starts at its box).
            int32_t x = box.x - m_originX, y = box.y - m_originY;
            glViewport(x, y, std::max(box.width, 0), std::max(box.height, 0));
            applyClip(&box);
            if (m_clipDepth > 0) {
                // A masked clip's target keeps the depth of whatever it held last.
                glDepthMask(GL_TRUE);
                glClearDepthf(1);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            m_sceneShown = true;
            scene->drawSceneInViewport(*sceneView, x, y, box.width, box.height);
            m_scissorKnown = false; // whatever the scene did with it
            // Back to the compositor's state, whatever the scene left.
            glActiveTexture(GL_TEXTURE0);
            glClientActiveTexture(GL_TEXTURE0);
            applyViewport();
            applyProjection();
            glDisable(GL_DEPTH_TEST);
            if (m_depthClipActive) {
                // The scene may have used the depth buffer: the turned clip is lost for
                // what follows inside it, which is then cut to its box.
                m_depthClipActive = false;
            }
            restoreStencilTest();
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glEnableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
            applyClip(clip);
        }
    }
    if (drawn) {
        Backing& backing = *drawn;
        // A turned quad takes in its transparent ring too: filtered, its edges fade over a pixel instead of stepping.
        // An upright one filtered (scaled, or between pixels) samples as if clamped at its
        // edge: its ring repeats the edge pixels.
        bool upright = (toScreen.b == 0 && toScreen.c == 0) || (toScreen.a == 0 && toScreen.d == 0);
        bool edgeRing = upright ? !mapsOneToOne(toScreen, content, backing) || backing.edgeRing : false;
        // Its alpha goes into its texels once it was drawn at the same one two frames running
        // (not while it fades); texels holding another alpha than the one drawn now go back to none.
        float baked = backing.bakedOpacity;
        if (baked != opacity) {
            bool steady = backing.drawnFrame + 1 == m_frame && backing.drawnOpacity == opacity;
            baked = steady && opacity < 1 ? opacity : 1;
        }
        backing.drawnOpacity = opacity;
        backing.drawnFrame = m_frame;
        if (edgeRing != backing.edgeRing || baked != backing.bakedOpacity)
            rebakeBacking(backing, edgeRing, baked);
        baked = backing.bakedOpacity; // as its texels are
        if (baked < 1 && baked == opacity)
            ++m_stats.alphaInTexels;
        drawQuad(toScreen, content, &backing, baked == opacity ? 1 : opacity, nullptr, upright ? 0 : kAtlasRing);
    }
}

// An upright square clip is its scissor box. A turned or rounded one also lays its
// shape into the stencil (the depth buffer without one), and the subviews pass only
// inside it.
void Compositor::beginSubviewClip(
    View& view, const Rect& bounds, const AffineTransform& toScreen, const Clip* clip, SubviewClip& result)
{
    result.clip = clip;
    if (!view.clipsToBounds())
        return;
    // Within the frame too, so that a clipping view off it is seen to hide its subviews.
    Clip frame { 0, 0, int32_t(m_pixelWidth), int32_t(m_pixelHeight) };
    result.inner = pixelBox(toScreen, bounds, clip ? clip : &frame);
    result.clip = &result.inner;
    bool upright = (toScreen.b == 0 && toScreen.c == 0) || (toScreen.a == 0 && toScreen.d == 0);
    float radius = view.cornerRadius();
    if ((upright && radius <= 0) || result.inner.width <= 0 || result.inner.height <= 0)
        return;
    result.stencil = pushStencilClip(toScreen, bounds, radius, result.inner);
    if (!result.stencil && m_stencilBits <= 0 && !m_depthClipActive && m_depthBits > 0) {
        // One level of this at a time; a shaped clip inside another is cut to its box only.
        flushBatch();
        result.depth = true;
        m_depthClipActive = true;
        applyClip(&result.inner);
        glDepthMask(GL_TRUE);
        glClearDepthf(1);
        glClear(GL_DEPTH_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        drawClipShape(toScreen, bounds, radius);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthFunc(GL_EQUAL);
        glDepthMask(GL_FALSE);
    }
}

void Compositor::endSubviewClip(const SubviewClip& subviewClip)
{
    if (subviewClip.stencil || subviewClip.depth)
        flushBatch();
    if (subviewClip.stencil)
        popStencilClip();
    if (subviewClip.depth) {
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        m_depthClipActive = false;
    }
}

// A transition in flight slides or fades the subviews it brought, and draws the ones
// it took away at their old place in the order (a reveal draws them on top).
void Compositor::drawSubviews(View& view, const AffineTransform& toScreen, float opacity, const Clip* childClip)
{
    Layer* layer = view.existingLayer();
    std::vector<Layer::LeavingView> leaving;
    if (layer)
        leaving = layer->leavingViews();
    std::vector<Ref<View>> pass = view.subviews();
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
}

} // namespace platform
