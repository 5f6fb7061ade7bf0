/*
 * Runs the frame and fits the game to the device's orientation and content scale. A frame measures
 * time, ticks the scheduler, binds and clears the framebuffer, switches scenes, then draws and
 * presents. The view and its projection keep the unturned surface size; landscape comes from a
 * rotation in applyOrientation, and winSize, the point conversions and readFrame must all agree
 * with that rotation. Pixel sizes are point sizes times the scale factor and have to be recomputed
 * whenever either changes.
 */
#include "engine/CCDirectorIOS.h"

#include "core/LLogMacro.h"
#include "engine/CCGLHelpers.h"
#include "engine/CCScheduler.h"
#include "engine/CCTouchDispatcher.h"
#include "engine/EAGLContext.h"
#include "engine/EAGLView.h"
#include "engine/ES1Renderer.h"
#include "engine/ccMacros.h"
#include "engine/layers/CCScene.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gl/GL.h"

#include <cmath>

CCDirectorIOS::CCDirectorIOS()
{
    __ccContentScaleFactor = 1;
}

void CCDirectorIOS::drawScene()
{
    // Measured before the scene switch, so time spent entering a new scene counts in the next
    // frame's delta, where the cap limits it.
    calculateDeltaTime();
    if (!isPaused_)
        CCScheduler::sharedScheduler()->tick(dt);

    // Another context or framebuffer may have been used since the last frame.
    bool drawing = openGLView_ && openGLView_->renderer();
    if (drawing) {
        EAGLContext::setCurrentContext(openGLView_->context());
        ES1Renderer::framebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES,
            openGLView_->multiSampling() ? openGLView_->renderer()->msaaFrameBuffer()
                                         : openGLView_->renderer()->defaultFrameBuffer());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Placed after the tick, so a scene requested by a scheduled callback shows in this same
    // frame, and after the context is made current, so a scene can make GL calls as it enters.
    if (nextScene_)
        setNextScene();
    // Without a view, time and scene changes still advance and the frame is counted; only drawing
    // is skipped.
    if (!drawing) {
        ++totalFrames_;
        return;
    }

    // Paired with the pop below; without it the orientation's rotation would add up from frame to
    // frame.
    glPushMatrix();
    applyOrientation();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);

    // The local reference keeps the scene alive through its visit even if the director lets go of
    // it meanwhile.
    if (Ref<CCScene> scene = runningScene_)
        scene->visit();
    if (Ref<CCNode> overlay = notificationNode_)
        overlay->visit();
    if (displayFPS_)
        showFPS();

    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();

    ++totalFrames_;
    openGLView_->swapBuffers();
}

void CCDirectorIOS::setOpenGLView(const Ref<EAGLView>& view)
{
    // The base class makes the same check, but its return would not stop the scale and touch
    // set-up below from running again.
    if (view.get() == openGLView_.get())
        return;
    CCDirector::setOpenGLView(view);
    // The base call left pixels equal to points; at factor 2 a 320 x 480 view becomes 640 x 960
    // here.
    winSizeInPixels_
        = CGSizeMake(winSizeInPoints_.width * __ccContentScaleFactor, winSizeInPoints_.height * __ccContentScaleFactor);
    if (__ccContentScaleFactor != 1)
        updateContentScaleFactor();
    CCTouchDispatcher& dispatcher = CCTouchDispatcher::sharedDispatcher();
    view->setTouchDelegate(&dispatcher);
    dispatcher.setDispatchEvents(true);
}

void CCDirectorIOS::setProjection(int32_t projection)
{
    CGSize size = winSizeInPixels_;
    float factor = __ccContentScaleFactor;
    switch (projection) {
    case kCCDirectorProjection2D:
        glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel, with the origin at the bottom left. The depth range grows with
        // the factor so that it covers the same z range in points.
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
        // The eye looks straight at the middle of the z = 0 plane from getZEye, which keeps that
        // plane close to one unit per pixel.
        gluLookAt(size.width / 2, size.height / 2, getZEye(), size.width / 2, size.height / 2, 0, 0, 1, 0);
        break;
    case kCCDirectorProjectionCustom:
        // Without a delegate the viewport and matrices stay as they were.
        if (projectionDelegate_)
            projectionDelegate_->updateProjection();
        break;
    default:
        break;
    }
    CHECK_GL_ERROR_DEBUG("-[CCDirectorIOS setProjection]");
    projection_ = projection;
}

void CCDirectorIOS::reshapeProjection(CGSize)
{
    // The view's own size wins over the argument.
    winSizeInPoints_ = openGLView_ ? openGLView_->bounds().size : CGSizeZero;
    winSizeInPixels_
        = CGSizeMake(winSizeInPoints_.width * __ccContentScaleFactor, winSizeInPoints_.height * __ccContentScaleFactor);
    setProjection(projection_);
}

void CCDirectorIOS::applyOrientation()
{
    float w2 = winSizeInPixels_.width / 2;
    float h2 = winSizeInPixels_.height / 2;
    switch (deviceOrientation_) {
    case kCCDeviceOrientationPortraitUpsideDown:
        glTranslatef(w2, h2, 0);
        glRotatef(180, 0, 0, 1);
        glTranslatef(-w2, -h2, 0);
        break;
    case kCCDeviceOrientationLandscapeLeft:
        // Turns about the surface's centre; the last shift uses swapped halves because the turned
        // scene is h wide and w high. On a 320 x 480 surface the scene's origin goes to (-240,
        // -160), turns to (-160, 240) and lands at (0, 480), the surface's top left.
        glTranslatef(w2, h2, 0);
        glRotatef(-90, 0, 0, 1);
        glTranslatef(-h2, -w2, 0);
        break;
    case kCCDeviceOrientationLandscapeRight:
        // The opposite turn puts the scene's origin at the surface's bottom right, (320, 0) on a
        // 320 x 480 surface.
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
    if (orientation == deviceOrientation_)
        return;
    deviceOrientation_ = orientation;
    // The status bar is hidden on this platform; there is nothing else to turn.
    if (orientation < kCCDeviceOrientationPortrait || orientation > kCCDeviceOrientationLandscapeRight)
        LLOG_INFO("Director", "Director: Unknown device orientation");
}

CGSize CCDirectorIOS::winSize() const
{
    // A 320 x 480 view reports 480 x 320 in landscape, matching the space that applyOrientation
    // sets up.
    if (deviceOrientation_ == kCCDeviceOrientationLandscapeLeft
        || deviceOrientation_ == kCCDeviceOrientationLandscapeRight)
        return CGSizeMake(winSizeInPoints_.height, winSizeInPoints_.width);
    return winSizeInPoints_;
}

CGSize CCDirectorIOS::winSizeInPixels() const
{
    CGSize size = winSize();
    return CGSizeMake(size.width * __ccContentScaleFactor, size.height * __ccContentScaleFactor);
}

CGPoint CCDirectorIOS::convertToGL(CGPoint p) const
{
    // These are the unturned view sizes; UI points count down from the view's top left, GL points
    // up from the scene's bottom left.
    float w = winSizeInPoints_.width, h = winSizeInPoints_.height;
    switch (deviceOrientation_) {
    case kCCDeviceOrientationPortrait:
        return ccp(p.x, h - p.y);
    case kCCDeviceOrientationPortraitUpsideDown:
        return ccp(w - p.x, p.y);
    case kCCDeviceOrientationLandscapeLeft:
        // Matches applyOrientation: the view's top left is the scene's origin, so a touch at (0,
        // 0) stays there and (320, 480) becomes (480, 320).
        return ccp(p.y, p.x);
    case kCCDeviceOrientationLandscapeRight:
        return ccp(h - p.y, w - p.x);
    default:
        return CGPointZero;
    }
}

CGPoint CCDirectorIOS::convertToUI(CGPoint p) const
{
    float w = winSizeInPoints_.width, h = winSizeInPoints_.height;
    switch (deviceOrientation_) {
    case kCCDeviceOrientationPortrait:
        // The flipped coordinate loses its fraction: with a height of 480, a y of 100.5 gives 379,
        // not 379.5.
        return ccp(p.x, std::trunc(h - p.y));
    case kCCDeviceOrientationPortraitUpsideDown:
        return ccp(std::trunc(w - p.x), p.y);
    case kCCDeviceOrientationLandscapeLeft:
        return ccp(p.y, p.x);
    case kCCDeviceOrientationLandscapeRight:
        // Inverse of the convertToGL case: on a 320 x 480 view, (480, 320) comes back as (0, 0).
        return ccp(w - p.y, h - p.x);
    default:
        return CGPointZero;
    }
}

float CCDirectorIOS::contentScaleFactor() const
{
    return __ccContentScaleFactor;
}

void CCDirectorIOS::setContentScaleFactor(float factor)
{
    if (factor == __ccContentScaleFactor)
        return;
    __ccContentScaleFactor = factor;
    // Must be updated before setProjection below, which takes the viewport and matrices from it.
    winSizeInPixels_ = CGSizeMake(winSizeInPoints_.width * factor, winSizeInPoints_.height * factor);
    if (openGLView_)
        updateContentScaleFactor();
    setProjection(projection_);
}

void CCDirectorIOS::updateContentScaleFactor()
{
    if (openGLView_)
        openGLView_->setContentScaleFactor(__ccContentScaleFactor);
}

bool CCDirectorIOS::enableRetinaDisplay(bool enabled)
{
    // Asking for the state already in force succeeds, even without a view.
    if (enabled && __ccContentScaleFactor == 2)
        return true;
    if (!enabled && __ccContentScaleFactor == 1)
        return true;
    // A change needs a view and a screen whose scale is not 1; otherwise the factor stays as it
    // is.
    if (!openGLView_ || platform::DeviceProfile::current().screen.scale == 1)
        return false;
    setContentScaleFactor(enabled ? 2 : 1);
    return true;
}

platform::Expected<platform::GLImage> CCDirectorIOS::readFrame()
{
    QV_ASSERT(openGLView_, "openGLView_ must be initialized");
    platform::Expected<platform::GLImage> surface = openGLView_->readPixels();
    // A failed read is handed on with its error, and a portrait surface already has its pixels as
    // the player sees them.
    if (!surface || deviceOrientation_ == kCCDeviceOrientationPortrait)
        return surface;
    const platform::GLImage& in = *surface;
    bool turned = deviceOrientation_ == kCCDeviceOrientationLandscapeLeft
        || deviceOrientation_ == kCCDeviceOrientationLandscapeRight;
    platform::GLImage out;
    out.width = turned ? in.height : in.width;
    out.height = turned ? in.width : in.height;
    out.rgba.resize(in.rgba.size());
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            // Where the surface holds the pixel the player sees at (x, y), top-left origin.
            uint32_t sx, sy;
            switch (deviceOrientation_) {
            case kCCDeviceOrientationLandscapeLeft:
                // Undoes the landscape-left turn: on a 320 x 480 surface the player's top left
                // pixel is read from (319, 0), the surface's top right.
                sx = in.width - 1 - y;
                sy = x;
                break;
            case kCCDeviceOrientationLandscapeRight:
                // Here the player's top left pixel comes from (0, 479), the surface's bottom left.
                sx = y;
                sy = in.height - 1 - x;
                break;
            default:
                sx = in.width - 1 - x;
                sy = in.height - 1 - y;
                break;
            }
            // Pixels are four bytes each; widening to size_t before multiplying keeps the offsets
            // out of 32-bit arithmetic.
            std::copy_n(&in.rgba[(size_t(sy) * in.width + sx) * 4], 4, &out.rgba[(size_t(y) * out.width + x) * 4]);
        }
    }
    return out;
}

void CCDirectorIOS::end()
{
    // Delegates go first, so no touch is dispatched to them while the base class tears down the
    // scenes.
    CCTouchDispatcher::sharedDispatcher().removeAllDelegates();
    CCDirector::end();
}
