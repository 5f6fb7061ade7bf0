#include "view/engine/director/CCDirectorIOS.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/ui/Animation.h"
#include "view/engine/director/CCTouchDispatcher.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/nodes/CCFrameDamage.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/CCGLHelpers.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The longest a window's frame goes without being drawn whole (as the view host's).
constexpr double kWholeFrameInterval = 2.0;
// The most parts a frame is drawn in (each draws the scene and the views once, cut to it).
constexpr size_t kMostFrameParts = 6;

} // namespace

CCDirectorIOS::CCDirectorIOS()
{
    g_ccContentScaleFactor = 1;
}

CCDirectorIOS::~CCDirectorIOS() = default;

void CCDirectorIOS::drawScene()
{
    calculateDeltaTime();
    if (!m_isPaused)
        CCScheduler::sharedScheduler()->tick(m_dt);

    // Another context or framebuffer may have been used since the last frame. A host
    // may send the frame into a window-sized view of its own.
    EAGLView* target = frameTarget();
    bool drawing = m_openGLView && target && target->renderer();
    if (drawing)
        EAGLContext::setCurrentContext(target->context());
    if (m_nextScene)
        setNextScene();
    if (Ref<CCScene> scene = m_runningScene)
        scene->prepareFrame();
    m_framePending = false;
    if (drawing && m_drawsOnlyFramesRead && target->context() && target->context()->isHeadless()) {
        m_framePending = true;
        drawing = false;
    }
    if (!drawing) {
        // The frame's after-draw work runs with the frame, drawn or put off: a frame
        // drawn later, when read, does not run it again.
        didDrawScene();
        ++m_totalFrames;
        return;
    }
    drawFrameInto(*target, true, FrameOutput::Shown);
    ++m_totalFrames;
}

EAGLView* CCDirectorIOS::frameTarget() const
{
    Ref<EAGLViewHost> host = m_viewHost;
    return host ? host->frameView(const_cast<CCDirectorIOS&>(*this)) : m_openGLView.get();
}

void CCDirectorIOS::drawFrameInto(EAGLView& target, bool runsAfterDraw, FrameOutput output)
{
    // Held for the frame: composing may replace the host's frame view.
    Ref<EAGLView> kept(&target);
    Ref<EAGLViewHost> host = m_viewHost;
    EAGLContext* context = target.context();
    EAGLContext::setCurrentContext(context);
    const bool intoWindow = output != FrameOutput::GLView && context && context->drawsIntoWindow();
    const bool shown = intoWindow && output == FrameOutput::Shown;
    const double now = platform::Clock::shared().now();
    // The views' animations as of one moment, from the comparison to the frame's record.
    const platform::MediaTimeFrame mediaTime;
    if (shown && host && host->showsTheLastFrameShown(now)) {
        // The window keeps showing the same picture: neither drawn nor swapped.
        if (runsAfterDraw)
            didDrawScene();
        return;
    }
    std::optional<std::vector<FramePart>> parts;
    if (shown) {
        parts = changedParts(*context, host.get(), now);
        if (parts && parts->empty()) {
            // Nothing changed: the window keeps its picture, neither drawn nor swapped.
            m_lastShownFrame = ShownFrame::Kept;
            if (runsAfterDraw)
                didDrawScene();
            return;
        }
        m_lastShownFrame = parts ? ShownFrame::Part : ShownFrame::Whole;
        m_lastFrameParts = parts ? *parts : std::vector<FramePart> {};
        if (!parts)
            m_shownWholeAt = now;
    } else if (intoWindow) {
        // Drawn into the window's framebuffer unshown: it no longer holds the frame shown.
        m_windowPictureKept = false;
    }
    if (intoWindow) {
        // Straight into the window's own framebuffer, turned as the player holds the device.
        // A frame is drawn whole unless the window keeps the picture a swap shows.
        platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        m_drawsIntoWindow = true;
        m_windowFramebufferSize = CGSizeMake(float(context->windowWidth()), float(context->windowHeight()));
        setProjection(m_projection);
    } else {
        platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES,
            target.multiSampling() ? target.renderer()->msaaFrameBuffer() : target.renderer()->defaultFrameBuffer());
    }
    m_notesScenePlacement = shown;
    // The stencil is cleared with the depth: nothing reads what a frame left in it (a
    // clip clears its own), and depth and stencil share their words, so clearing the
    // depth alone would keep each word's stencil byte, reading the buffer as it clears.
    constexpr GLbitfield kFrameClear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (!parts) {
        glClear(kFrameClear);
        if (host)
            host->composeFrame(*this);
        else
            visitScene();
    } else {
        // Only the parts that changed, over the picture the window kept: each is cleared
        // (colour and depth) and drawn on its own, every drawing into the window cut to it.
        for (const FramePart& part : *parts) {
            // Composing leaves the scissor test off: on again for each part's clear.
            glEnable(GL_SCISSOR_TEST);
            glScissor(part.x, part.y, part.width, part.height);
            if (host)
                host->setDrawnPart(platform::Compositor::DrawnPart { part.x, part.y, part.width, part.height });
            glClear(kFrameClear);
            if (host)
                host->composeFrame(*this);
            else
                visitScene();
        }
        if (host)
            host->setDrawnPart(std::nullopt);
        glDisable(GL_SCISSOR_TEST);
    }
    m_notesScenePlacement = false;
    if (host)
        host->noteFrameComposed(shown, !parts, now);
    if (shown) {
        // What the scene drew must be what it compared, for the next frame to be drawn in part.
        Ref<CCScene> scene = m_runningScene;
        m_windowPictureKept = !scene || scene->finishCollectedFrame(true);
    }
    if (runsAfterDraw)
        didDrawScene();
    if (!intoWindow) {
        target.swapBuffers();
        return;
    }
    m_drawsIntoWindow = false;
    // The GL view's own projection for whatever draws between frames.
    setProjection(m_projection);
    if (output == FrameOutput::Shown)
        context->swapWindow();
}

std::optional<std::vector<CCDirectorIOS::FramePart>> CCDirectorIOS::changedParts(
    EAGLContext& context, EAGLViewHost* host, double now)
{
    const auto width = int32_t(context.windowWidth()), height = int32_t(context.windowHeight());
    if (!context.drawsIntoWindow() || !context.keepsWindowPicture()) {
        m_windowPictureKept = false;
        return std::nullopt;
    }
    CCFrameDamage damage;
    // The comparing nodes compare every frame shown, so that what they compare with is
    // the picture the window holds.
    Ref<CCScene> scene = m_runningScene;
    const bool placed = scene && !m_nextScene && !scene->isTransitionScene() && scene->collectFrameDamage(damage);
    const uint64_t changes = CCNode::drawingChangeCount();
    const uint64_t exposures = context.windowExposures();
    // The views are compared with the frame shown last, and now and then the frame is
    // drawn whole all the same (for what the views' summary does not see). Views moved by
    // their animations are drawn again where they were and where they are.
    std::optional<std::vector<platform::Compositor::DrawnPart>> viewParts;
    if (host)
        viewParts = host->viewsChangedParts(now);
    else if (now - m_shownWholeAt < kWholeFrameInterval && now >= m_shownWholeAt)
        viewParts.emplace();
    const bool viewsKept = viewParts.has_value();
    if (!m_redrawsOnlyChanges || !placed || !m_windowPictureKept || changes != m_shownChanges
        || exposures != m_shownExposures || !viewsKept
        || (m_projection != kCCDirectorProjection2D && m_projection != kCCDirectorProjectionCustom))
        damage.addWhole();
    if (viewParts) {
        for (const platform::Compositor::DrawnPart& part : *viewParts)
            damage.addBox(float(part.x), float(part.y), float(part.x + part.width), float(part.y + part.height));
    }
    m_shownChanges = changes;
    m_shownExposures = exposures;
    if (damage.empty()) {
        if (scene)
            m_windowPictureKept = scene->finishCollectedFrame(false);
        return std::vector<FramePart> {};
    }
    if (damage.whole())
        return std::nullopt;
    // A margin for what filtering and rounding reach past a polygon's box.
    const std::vector<CCFrameDamage::Pixels> pixels = damage.parts(width, height, 2, kMostFrameParts);
    if (pixels.empty()) {
        if (scene)
            m_windowPictureKept = scene->finishCollectedFrame(false);
        return std::vector<FramePart> {};
    }
    int64_t area = 0;
    std::vector<FramePart> parts;
    parts.reserve(pixels.size());
    for (const CCFrameDamage::Pixels& part : pixels) {
        area += int64_t(part.width) * part.height;
        parts.push_back({ part.x, part.y, part.width, part.height });
    }
    // Most of the frame: drawn whole (the same work, nothing kept to trust).
    if (area * 2 > int64_t(width) * height)
        return std::nullopt;
    return parts;
}

CCDirectorIOS::FramePart CCDirectorIOS::lastFramePart() const
{
    if (m_lastFrameParts.empty())
        return {};
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const FramePart& part : m_lastFrameParts) {
        x0 = std::min(x0, part.x), y0 = std::min(y0, part.y);
        x1 = std::max(x1, part.x + part.width), y1 = std::max(y1, part.y + part.height);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

void CCDirectorIOS::setRedrawsOnlyChanges(bool on)
{
    // The comparing nodes compare every frame shown either way: the picture kept stays good.
    m_redrawsOnlyChanges = on;
}

bool CCDirectorIOS::redrawIntoWindow()
{
    EAGLView* target = frameTarget();
    if (!m_openGLView || !target || !target->renderer() || !target->context() || !target->context()->drawsIntoWindow())
        return false;
    drawFrameInto(*target, false, FrameOutput::WindowUnshown);
    return true;
}

float CCDirectorIOS::windowTurn() const
{
    if (!m_drawsIntoWindow)
        return 0;
    // The GL view's picture as the window shows it: the inverse of the scene's own turn.
    switch (m_deviceOrientation) {
    case kCCDeviceOrientationLandscapeLeft:
        return 90;
    case kCCDeviceOrientationLandscapeRight:
        return -90;
    case kCCDeviceOrientationPortraitUpsideDown:
        return 180;
    default:
        return 0;
    }
}

float CCDirectorIOS::framebufferTurn() const
{
    const float degrees = windowTurn();
    if (degrees == 0)
        return 0;
    // Only while the projection in force is the director's turned one: a projection code
    // loaded for its own drawing (an image drawn off screen) carries no turn.
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    return std::equal(std::begin(projection), std::end(projection), std::begin(m_turnedProjection)) ? degrees : 0;
}

void CCDirectorIOS::applyFramebufferTurn()
{
    if (!m_drawsIntoWindow)
        return;
    glViewport(0, 0, GLsizei(m_windowFramebufferSize.width), GLsizei(m_windowFramebufferSize.height));
    const float degrees = windowTurn();
    if (degrees == 0)
        return;
    // Turned in clip space, so the GL view's picture fills the window whatever the projection.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    ccTurnProjectionInClipSpace(degrees);
    glGetFloatv(GL_PROJECTION_MATRIX, m_turnedProjection);
    glMatrixMode(GLenum(mode));
}

void CCDirectorIOS::setDrawsOnlyFramesRead(bool on)
{
    m_drawsOnlyFramesRead = on;
    if (!on)
        drawPendingFrame();
}

void CCDirectorIOS::drawPendingFrame()
{
    if (!m_framePending)
        return;
    m_framePending = false;
    EAGLView* target = frameTarget();
    if (m_openGLView && target && target->renderer())
        drawFrameInto(*target, false, FrameOutput::Shown);
}

void CCDirectorIOS::visitScene()
{
    pushSceneMatrix();
    applyOrientation();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);

    if (Ref<CCScene> scene = m_runningScene) {
        if (m_notesScenePlacement)
            scene->noteDrawnPlacement(CCFramebufferPlacement::current());
        scene->visit();
    }
    if (Ref<CCNode> overlay = m_notificationNode)
        overlay->visit();
    if (m_displayFPS)
        showFPS();

    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    popSceneMatrix();
}

void CCDirectorIOS::pushSceneMatrix()
{
    glPushMatrix();
}

void CCDirectorIOS::popSceneMatrix()
{
    glPopMatrix();
}

void CCDirectorIOS::drawSceneInViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The compositor left its own projection and state: the director's come back first.
    setProjection(m_projection);
    glViewport(x, y, std::max(width, 0), std::max(height, 0));
    setAlphaBlending(true);
    setDepthTest(m_depthTestEnabled);
    visitScene();
}

bool CCDirectorIOS::sceneFillsViewportOpaquely() const
{
    if (m_nextScene || (m_projection != kCCDirectorProjection2D && m_projection != kCCDirectorProjection3D))
        return false;
    Ref<CCScene> scene = m_runningScene;
    return scene && !scene->isTransitionScene() && scene->fillsWindowOpaquely();
}

void CCDirectorIOS::setViewHost(const Ref<EAGLViewHost>& host)
{
    m_windowPictureKept = false;
    if (m_viewHost && m_viewHost != host)
        m_viewHost->purge();
    m_viewHost = host;
    if (m_isPaused)
        setAnimationInterval(pausedAnimationInterval());
}

platform::GLSceneView* CCDirectorIOS::sceneView() const
{
    if (m_viewHost)
        return &m_viewHost->sceneView();
    if (!m_openGLView || m_openGLView.get() != m_sceneViewGLView)
        return nullptr;
    return m_sceneView.lock().get();
}

void CCDirectorIOS::setSceneView(platform::GLSceneView* view)
{
    m_sceneView = view ? Weak<platform::GLSceneView>(view) : Weak<platform::GLSceneView>();
    m_sceneViewGLView = view ? m_openGLView.get() : nullptr;
}

double CCDirectorIOS::pausedAnimationInterval() const
{
    return m_viewHost ? m_oldAnimationInterval : CCDirector::pausedAnimationInterval();
}

void CCDirectorIOS::setOpenGLView(const Ref<EAGLView>& view)
{
    if (view.get() == m_openGLView.get())
        return;
    m_windowPictureKept = false;
    CCDirector::setOpenGLView(view);
    m_winSizeInPixels = CGSizeMake(
        m_winSizeInPoints.width * g_ccContentScaleFactor, m_winSizeInPoints.height * g_ccContentScaleFactor);
    if (g_ccContentScaleFactor != 1)
        updateContentScaleFactor();
    CCTouchDispatcher& dispatcher = CCTouchDispatcher::sharedDispatcher();
    view->setTouchDelegate(&dispatcher);
    dispatcher.setDispatchEvents(true);
}

void CCDirectorIOS::setProjection(int32_t projection)
{
    CGSize size = m_winSizeInPixels;
    float factor = g_ccContentScaleFactor;
    switch (projection) {
    case kCCDirectorProjection2D:
        glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, size.width, 0, size.height, -1024 * factor, 1024 * factor);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        break;
    case kCCDirectorProjection3D:
        glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60, size.width / size.height, 0.5f, 1500.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(size.width / 2, size.height / 2, getZEye(), size.width / 2, size.height / 2, 0, 0, 1, 0);
        break;
    case kCCDirectorProjectionCustom:
        if (m_projectionDelegate)
            m_projectionDelegate->updateProjection();
        break;
    default:
        break;
    }
    applyFramebufferTurn();
    CHECK_GL_ERROR_DEBUG("-[CCDirectorIOS setProjection]");
    m_projection = projection;
}

void CCDirectorIOS::reshapeProjection(CGSize)
{
    m_windowPictureKept = false;
    // The view's own size wins over the argument.
    m_winSizeInPoints = m_openGLView ? m_openGLView->bounds().size : CGSizeZero;
    m_winSizeInPixels = CGSizeMake(
        m_winSizeInPoints.width * g_ccContentScaleFactor, m_winSizeInPoints.height * g_ccContentScaleFactor);
    setProjection(m_projection);
}

void CCDirectorIOS::applyOrientation()
{
    float w2 = m_winSizeInPixels.width / 2;
    float h2 = m_winSizeInPixels.height / 2;
    switch (m_deviceOrientation) {
    case kCCDeviceOrientationPortraitUpsideDown:
        glTranslatef(w2, h2, 0);
        glRotatef(180, 0, 0, 1);
        glTranslatef(-w2, -h2, 0);
        break;
    case kCCDeviceOrientationLandscapeLeft:
        glTranslatef(w2, h2, 0);
        glRotatef(-90, 0, 0, 1);
        glTranslatef(-h2, -w2, 0);
        break;
    case kCCDeviceOrientationLandscapeRight:
        glTranslatef(w2, h2, 0);
        glRotatef(90, 0, 0, 1);
        glTranslatef(-h2, -w2, 0);
        break;
    default:
        break;
    }
}

void CCDirectorIOS::setDeviceOrientation(int32_t orientation)
{
    if (orientation == m_deviceOrientation)
        return;
    m_deviceOrientation = orientation;
    m_windowPictureKept = false;
    // The status bar is hidden on this platform; there is nothing else to turn.
    if (orientation < kCCDeviceOrientationPortrait || orientation > kCCDeviceOrientationLandscapeRight)
        LLOG_INFO(LogGroup::Director, "Director: Unknown device orientation");
}

CGSize CCDirectorIOS::winSize() const
{
    if (m_deviceOrientation == kCCDeviceOrientationLandscapeLeft
        || m_deviceOrientation == kCCDeviceOrientationLandscapeRight)
        return CGSizeMake(m_winSizeInPoints.height, m_winSizeInPoints.width);
    return m_winSizeInPoints;
}

CGSize CCDirectorIOS::winSizeInPixels() const
{
    CGSize size = winSize();
    return CGSizeMake(size.width * g_ccContentScaleFactor, size.height * g_ccContentScaleFactor);
}

CGPoint CCDirectorIOS::convertToGL(CGPoint p) const
{
    float w = m_winSizeInPoints.width, h = m_winSizeInPoints.height;
    switch (m_deviceOrientation) {
    case kCCDeviceOrientationPortrait:
        return ccp(p.x, h - p.y);
    case kCCDeviceOrientationPortraitUpsideDown:
        return ccp(w - p.x, p.y);
    case kCCDeviceOrientationLandscapeLeft:
        return ccp(p.y, p.x);
    case kCCDeviceOrientationLandscapeRight:
        return ccp(h - p.y, w - p.x);
    default:
        return CGPointZero;
    }
}

CGPoint CCDirectorIOS::convertToUI(CGPoint p) const
{
    float w = m_winSizeInPoints.width, h = m_winSizeInPoints.height;
    switch (m_deviceOrientation) {
    case kCCDeviceOrientationPortrait:
        return ccp(p.x, std::trunc(h - p.y));
    case kCCDeviceOrientationPortraitUpsideDown:
        return ccp(std::trunc(w - p.x), p.y);
    case kCCDeviceOrientationLandscapeLeft:
        return ccp(p.y, p.x);
    case kCCDeviceOrientationLandscapeRight:
        return ccp(w - p.y, h - p.x);
    default:
        return CGPointZero;
    }
}

float CCDirectorIOS::contentScaleFactor() const
{
    return g_ccContentScaleFactor;
}

void CCDirectorIOS::setContentScaleFactor(float factor)
{
    m_windowPictureKept = false;
    if (factor == g_ccContentScaleFactor)
        return;
    g_ccContentScaleFactor = factor;
    m_winSizeInPixels = CGSizeMake(m_winSizeInPoints.width * factor, m_winSizeInPoints.height * factor);
    if (m_openGLView)
        updateContentScaleFactor();
    setProjection(m_projection);
}

void CCDirectorIOS::updateContentScaleFactor()
{
    if (m_openGLView)
        m_openGLView->setContentScaleFactor(g_ccContentScaleFactor);
}

bool CCDirectorIOS::enableRetinaDisplay(bool enabled)
{
    if (enabled && g_ccContentScaleFactor == 2)
        return true;
    if (!enabled && g_ccContentScaleFactor == 1)
        return true;
    if (!m_openGLView || platform::DeviceProfile::current().screen.scale == 1)
        return false;
    setContentScaleFactor(enabled ? 2 : 1);
    return true;
}

platform::Expected<platform::GLImage> CCDirectorIOS::readFrame()
{
    QV_ASSERT(m_openGLView, "openGLView_ must be initialized");
    drawPendingFrame();
    EAGLView* target = m_viewHost ? m_viewHost->frameView(*this) : m_openGLView.get();
    // A window's frames went into the window: this one is drawn into the GL view's own.
    if (target->context() && target->context()->drawsIntoWindow())
        drawFrameInto(*target, false, FrameOutput::GLView);
    platform::Expected<platform::GLImage> surface = target->readPixels();
    if (!surface || m_deviceOrientation == kCCDeviceOrientationPortrait)
        return surface;
    const platform::GLImage& in = *surface;
    bool turned = m_deviceOrientation == kCCDeviceOrientationLandscapeLeft
        || m_deviceOrientation == kCCDeviceOrientationLandscapeRight;
    platform::GLImage out;
    out.width = turned ? in.height : in.width;
    out.height = turned ? in.width : in.height;
    out.rgba.resize(in.rgba.size());
    // Where the surface holds the pixel the player sees at (x, y), top-left origin: at
    // first + x * alongRow + y * downColumn, in pixels.
    const ptrdiff_t width = in.width, height = in.height;
    ptrdiff_t first, alongRow, downColumn;
    switch (m_deviceOrientation) {
    case kCCDeviceOrientationLandscapeLeft: // (width - 1 - y, x)
        first = width - 1, alongRow = width, downColumn = -1;
        break;
    case kCCDeviceOrientationLandscapeRight: // (y, height - 1 - x)
        first = (height - 1) * width, alongRow = -width, downColumn = 1;
        break;
    default: // (width - 1 - x, height - 1 - y)
        first = height * width - 1, alongRow = -1, downColumn = -width;
        break;
    }
    const uint8_t* source = in.rgba.data();
    uint8_t* pixel = out.rgba.data();
    for (ptrdiff_t y = 0; y < ptrdiff_t(out.height); ++y) {
        ptrdiff_t at = first + y * downColumn;
        for (ptrdiff_t x = 0; x < ptrdiff_t(out.width); ++x, at += alongRow, pixel += 4)
            std::memcpy(pixel, source + at * 4, 4);
    }
    return out;
}

void CCDirectorIOS::end()
{
    setViewHost(nullptr);
    CCTouchDispatcher::sharedDispatcher().removeAllDelegates();
    CCDirector::end();
}
