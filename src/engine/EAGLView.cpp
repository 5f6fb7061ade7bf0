/*
 * Sets up a renderer for a rectangle given in points, sizes its framebuffers in pixels and
 * presents what is drawn into them. The viewWith forms lead to makeView, which constructs the
 * view, makes the renderer and then sizes the buffers, in that order. Later changes of frame or
 * scale go through layoutSubviews, and resizeBuffers records the pixel size that presenting,
 * coordinate conversion and readback share. Drawing goes to the multisample framebuffer when there
 * is one, so swapBuffers resolves it first and binds it again at the end.
 */
#include "engine/EAGLView.h"

#include "core/LLogMacro.h"
#include "engine/CCConfiguration.h"
#include "engine/CCDirector.h"
#include "engine/EAGLContext.h"
#include "engine/EAGLTouchDelegate.h"
#include "engine/ES1Renderer.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"

#include <cstring>

namespace {

// A zero status leaves the "status" key out, so a failed glReadPixels carries its GL error in the
// message text only.
platform::Error viewError(EAGLViewError code, const std::string& message, uint32_t status = 0)
{
    platform::Value info = platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } });
    if (status)
        info.set("status", platform::Value(status));
    return platform::Error(EAGLViewErrorDomain, code, std::move(info));
}

} // namespace

Ref<EAGLView> EAGLView::viewWithFrame(const CGRect& frame)
{
    return viewWithFrame_pixelFormat(frame, kEAGLColorFormat565);
}

Ref<EAGLView> EAGLView::viewWithFrame_pixelFormat(const CGRect& frame, const std::string& format)
{
    return viewWithFrame_pixelFormat_depthFormat(frame, format, 0);
}

Ref<EAGLView> EAGLView::viewWithFrame_pixelFormat_depthFormat(
    const CGRect& frame, const std::string& format, uint32_t depth)
{
    return viewWithFrame_pixelFormat_depthFormat_preserveBackbuffer_sharegroup_multiSampling_numberOfSamples(
        frame, format, depth, false, nullptr, false, 0);
}

Ref<EAGLView>
EAGLView::viewWithFrame_pixelFormat_depthFormat_preserveBackbuffer_sharegroup_multiSampling_numberOfSamples(
    const CGRect& frame, const std::string& format, uint32_t depth, bool retained, platform::Object*,
    bool multisampling, uint32_t samples)
{
    platform::Expected<Ref<EAGLView>> view = makeView(frame, format, depth, retained, multisampling, samples);
    if (!view) {
        LLOG_ERROR("GL", "EAGLView: %@", view.error().description());
        return {};
    }
    return *view;
}

platform::Expected<Ref<EAGLView>> EAGLView::makeView(const CGRect& frame, const std::string& format, uint32_t depth,
    bool retained, bool multisampling, uint32_t samples, float contentScaleFactor)
{
    Ref<EAGLView> view = makeRef<EAGLView>(frame, format, depth, retained, multisampling, samples);
    // Set directly because setContentScaleFactor would lay the view out, and there is no renderer
    // to resize yet.
    view->contentScaleFactor_ = contentScaleFactor;
    if (!view->setupSurfaceWithSharegroup(nullptr))
        return viewError(EAGLViewErrorNoRenderer, "no OpenGL ES 1 context or renderer could be made");
    // The first layout: the buffers exist before anything draws.
    if (platform::Expected<void> sized = view->resizeBuffers(); !sized)
        return sized.error();
    return view;
}

// Only records the settings. The bounds start at the origin wherever the frame lies, and renderer_
// stays null until setupSurfaceWithSharegroup.
EAGLView::EAGLView(
    const CGRect& frame, const std::string& format, uint32_t depth, bool retained, bool multisampling, uint32_t samples)
    : pixelformat_(format)
    , depthFormat_(depth)
    , preserveBackbuffer_(retained)
    , requestedSamples_(samples)
    , multiSampling_(multisampling)
    , frame_(frame)
    , bounds_(CGRectMake(0, 0, frame.size.width, frame.size.height))
{
}

// A view whose setup failed has no renderer, hence the null test.
EAGLView::~EAGLView()
{
    // The renderer's buffers live in the thread context: make it current to free them.
    if (renderer_ && renderer_->context())
        EAGLContext::setCurrentContext(renderer_->context());
    renderer_ = nullptr;
}

ES1Renderer* EAGLView::renderer() const
{
    return renderer_.get();
}

bool EAGLView::setupSurfaceWithSharegroup(platform::Object* sharegroup)
{
    renderer_ = ES1Renderer::initWithDepthFormat_withPixelFormat_withSharegroup_withMultiSampling_withNumberOfSamples(
        depthFormat_, convertPixelFormat(pixelformat_), sharegroup, multiSampling_, requestedSamples_);
    if (!renderer_)
        return false;
    context_ = renderer_->context();
    // The renderer's answer replaces the requested value, since swapBuffers and readPixels choose
    // their framebuffers by this flag.
    multiSampling_ = renderer_->multiSampling();
    discardFramebufferSupported_ = CCConfiguration::sharedConfiguration()->supportsDiscardFramebuffer();
    return true;
}

platform::Expected<void> EAGLView::resizeBuffers()
{
    // Adding 0.5 before the cast rounds to the nearest pixel: 375 points at a scale of 1.25 give
    // 468.75, then 469.25, which is cut to 469.
    uint32_t width = uint32_t(bounds_.size.width * contentScaleFactor_ + 0.5f);
    uint32_t height = uint32_t(bounds_.size.height * contentScaleFactor_ + 0.5f);
    bool complete = renderer_->resizeFromLayer(width, height);
    // Taken from the renderer, not from width and height, and updated even when the framebuffer
    // turns out incomplete.
    size_ = renderer_->backingSize();
    if (!complete)
        return viewError(EAGLViewErrorFramebufferIncomplete,
            platform::stringWithFormat("framebuffer of %u x %u pixels is incomplete (status 0x%04X)", width, height,
                renderer_->lastFramebufferStatus()),
            renderer_->lastFramebufferStatus());
    return {};
}

platform::Expected<void> EAGLView::layoutSubviews()
{
    platform::Expected<void> sized = resizeBuffers();
    // A failed resize returns here, before the director can draw into an incomplete framebuffer.
    if (!sized)
        return sized;
    // Only the director showing this view reshapes; none is made for it.
    CCDirector* director = CCDirector::currentDirector();
    if (director && director->openGLView() == this) {
        // Reshape comes first so that the frame drawn next already uses the new size.
        director->reshapeProjection(size_);
        director->drawScene();
    }
    return {};
}

platform::Expected<void> EAGLView::setFrame(const CGRect& frame)
{
    frame_ = frame;
    // Only the size follows the frame; the bounds keep their origin. A move without a resize still
    // runs the whole layout.
    bounds_.size = frame.size;
    return layoutSubviews();
}

void EAGLView::setContentScaleFactor(float factor)
{
    if (factor == contentScaleFactor_)
        return;
    contentScaleFactor_ = factor;
    // There is no return value to carry the failure, so it is logged, and the new factor stays in
    // place.
    if (platform::Expected<void> laidOut = layoutSubviews(); !laidOut)
        LLOG_ERROR("GL", "EAGLView: %@", laidOut.error().description());
}

// Presents one blank frame in the current clear colour before binding the renderer's buffers
// again.
void EAGLView::becomeRenderTarget()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    swapBuffers();
    renderer_->bindBuffersToLayer();
}

void EAGLView::swapBuffers()
{
    const ES1Renderer::FramebufferFunctions& gl = ES1Renderer::framebufferFunctions();
    if (multiSampling_) {
        // The resolve copies from the read framebuffer to the draw framebuffer, turning the
        // samples into the single-sample picture that is presented. It has to precede the discard
        // below, which gives up the samples.
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, renderer_->msaaFrameBuffer());
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, renderer_->defaultFrameBuffer());
        gl.resolveMultisampleFramebuffer();
    }
    lastDiscardCount_ = 0;
    // The flag can be set from outside, so the function pointer is tested as well.
    if (discardFramebufferSupported_ && gl.discardFramebuffer) {
        if (multiSampling_) {
            GLenum attachments[] = { GL_COLOR_ATTACHMENT0_OES, GL_DEPTH_ATTACHMENT_OES };
            // Colour stands first in the array, so a count of 1 discards colour alone when the
            // view has no depth buffer.
            lastDiscardCount_ = depthFormat_ ? 2 : 1;
            gl.discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, lastDiscardCount_, attachments);
            gl.bindRenderbuffer(GL_RENDERBUFFER_OES, renderer_->colorRenderBuffer());
        } else if (depthFormat_) {
            GLenum attachments[] = { GL_DEPTH_ATTACHMENT_OES };
            lastDiscardCount_ = 1;
            gl.discardFramebuffer(GL_FRAMEBUFFER_OES, 1, attachments);
        }
    }
    if (!context_->presentRenderbuffer(renderer_->defaultFrameBuffer(), uint32_t(size_.width), uint32_t(size_.height)))
        LLOG_ERROR("GL", "EAGLView: failed to present the frame");
    // A window's present may have bound its own framebuffer.
    gl.bindFramebuffer(
        GL_FRAMEBUFFER_OES, multiSampling_ ? renderer_->msaaFrameBuffer() : renderer_->defaultFrameBuffer());
}

// Any string other than the 565 constant gives RGBA8, including an unknown one.
uint32_t EAGLView::convertPixelFormat(const std::string& format)
{
    return format == kEAGLColorFormat565 ? GL_RGB565_OES : GL_RGBA8_OES;
}

// Takes the point's fraction of the bounds and multiplies it by the pixel size: in 320 x 480
// bounds on a 640 x 960 surface, (80, 120) becomes (160, 240). The bounds must not be empty, as
// their size is the divisor, and y keeps its direction.
CGPoint EAGLView::convertPointFromViewToSurface(CGPoint point) const
{
    return ccp((point.x - bounds_.origin.x) / bounds_.size.width * size_.width,
        (point.y - bounds_.origin.y) / bounds_.size.height * size_.height);
}

CGRect EAGLView::convertRectFromViewToSurface(const CGRect& rect) const
{
    CGPoint origin = convertPointFromViewToSurface(rect.origin);
    // The size is scaled only; the bounds' origin matters to the position alone.
    return CGRectMake(origin.x, origin.y, rect.size.width * (size_.width / bounds_.size.width),
        rect.size.height * (size_.height / bounds_.size.height));
}

// The weak reference decides whether the plain pointer may still be handed out.
EAGLTouchDelegate* EAGLView::touchDelegate() const
{
    return touchDelegateObject_.expired() ? nullptr : touchDelegate_;
}

void EAGLView::setTouchDelegate(EAGLTouchDelegate* delegate)
{
    // The plain pointer makes the calls and the weak reference tells whether the object lives, so
    // both must change together.
    touchDelegate_ = delegate;
    touchDelegateObject_
        = delegate ? Weak<platform::Object>(dynamic_cast<platform::Object*>(delegate)) : Weak<platform::Object>();
}

// Locking holds a strong reference for the whole call, so a delegate released inside its own
// handler lives until the handler returns.
#define EAGLVIEW_FORWARD(name)                                                                                         \
    void EAGLView::name(const CCTouchSet& touches, platform::Object* event)                                            \
    {                                                                                                                  \
        if (Ref<platform::Object> alive = touchDelegateObject_.lock())                                                 \
            touchDelegate_->name(touches, event);                                                                      \
    }
EAGLVIEW_FORWARD(touchesBegan_withEvent)
EAGLVIEW_FORWARD(touchesMoved_withEvent)
EAGLVIEW_FORWARD(touchesEnded_withEvent)
EAGLVIEW_FORWARD(touchesCancelled_withEvent)
#undef EAGLVIEW_FORWARD

platform::Expected<platform::GLImage> EAGLView::readPixels()
{
    const ES1Renderer::FramebufferFunctions& gl = ES1Renderer::framebufferFunctions();
    EAGLContext::setCurrentContext(context_);
    // Reads the single-sample framebuffer, which holds the resolved picture; glReadPixels cannot
    // read a multisample one.
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, renderer_->defaultFrameBuffer());
    GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        return viewError(EAGLViewErrorFramebufferIncomplete,
            platform::stringWithFormat("cannot read an incomplete framebuffer (status 0x%04X)", unsigned(status)),
            status);
    platform::GLImage image;
    image.width = uint32_t(size_.width);
    image.height = uint32_t(size_.height);
    size_t rowBytes = size_t(image.width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * image.height);
    // Rules out row padding, which would break the rowBytes arithmetic: a row 3 pixels wide takes
    // 12 bytes, but an alignment of 8 would pad it to 16. The setting stays in the context
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(image.width), GLsizei(image.height), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        return viewError(EAGLViewErrorReadFailed,
            platform::stringWithFormat("glReadPixels failed (GL error 0x%04X)", unsigned(error)));
    image.rgba.resize(bottomUp.size());
    // GL returns the bottom row first, so the rows are copied in reverse: with a height of 4, row
    // 0 comes from row 3.
    for (uint32_t row = 0; row < image.height; ++row)
        std::memcpy(&image.rgba[row * rowBytes], &bottomUp[(image.height - 1 - row) * rowBytes], rowBytes);
    // Drawing continues in the multisample framebuffer; without one, the framebuffer just read is
    // already the drawing target.
    if (multiSampling_)
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, renderer_->msaaFrameBuffer());
    return image;
}
