/*
 * Manages the surface that frames are drawn into, from creation through resizing and presenting to
 * read-back. makeView sets up the renderer and then sizes its buffers; the drawing methods use
 * m_renderer unchecked, so a view must have passed that setup first. Later changes of size or
 * scale run through layoutSubviews, which refreshes m_size before the director draws. With
 * multisampling, drawing goes into one framebuffer and swapBuffers resolves it into the default
 * one, which is what readPixels reads; m_multiSampling picks between the two.
 */
#include "view/engine/director/EAGLView.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLFramebuffer.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLTouchDelegate.h"
#include "view/engine/director/ES1Renderer.h"

#include <cstring>
#include <vector>

namespace {

// A status of 0 means there is none to report: the "status" key is then left out of the info, so a
// reader of the error must allow for its absence.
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
    // The short forms end here with their defaults: no preserved back buffer, no sharegroup, no
    // multisampling and 0 samples.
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
        LLOG_ERROR(LogGroup::GL, "EAGLView: %@", view.error().description());
        return {};
    }
    return *view;
}

platform::Expected<Ref<EAGLView>> EAGLView::makeView(const CGRect& frame, const std::string& format, uint32_t depth,
    bool retained, bool multisampling, uint32_t samples, float contentScaleFactor)
{
    Ref<EAGLView> view = makeRef<EAGLView>(frame, format, depth, retained, multisampling, samples);
    // Set before the first sizing, because resizeBuffers multiplies the bounds by it. Setting it
    // directly also avoids the extra layout that setContentScaleFactor would run.
    view->m_contentScaleFactor = contentScaleFactor;
    if (!view->setupSurfaceWithSharegroup(nullptr))
        return viewError(EAGLViewErrorNoRenderer, "no OpenGL ES 1 context or renderer could be made");
    // The first layout: the buffers exist before anything draws.
    if (platform::Expected<void> sized = view->resizeBuffers(); !sized)
        return sized.error();
    return view;
}

// Makes no GL calls: m_renderer and m_context stay null until setupSurfaceWithSharegroup. The
// bounds take only the frame's size and start at 0, 0, wherever the frame lies.
EAGLView::EAGLView(
    const CGRect& frame, const std::string& format, uint32_t depth, bool retained, bool multisampling, uint32_t samples)
    : m_pixelformat(format)
    , m_depthFormat(depth)
    , m_preserveBackbuffer(retained)
    , m_requestedSamples(samples)
    , m_multiSampling(multisampling)
    , m_frame(frame)
    , m_bounds(CGRectMake(0, 0, frame.size.width, frame.size.height))
{
}

EAGLView::~EAGLView()
{
    // The renderer's buffers live in the thread context: make it current to free them.
    if (m_renderer && m_renderer->context())
        EAGLContext::setCurrentContext(m_renderer->context());
    m_renderer = nullptr;
}

ES1Renderer* EAGLView::renderer() const
{
    return m_renderer.get();
}

bool EAGLView::setupSurfaceWithSharegroup(platform::Object* sharegroup)
{
    m_renderer = ES1Renderer::initWithDepthFormat_withPixelFormat_withSharegroup_withMultiSampling_withNumberOfSamples(
        m_depthFormat, convertPixelFormat(m_pixelformat), sharegroup, m_multiSampling, m_requestedSamples);
    if (!m_renderer)
        return false;
    // A plain pointer borrowed from the renderer; the view itself holds no reference to the
    // context.
    m_context = m_renderer->context();
    // The renderer's answer replaces the requested setting, since later code chooses the
    // framebuffer to bind by this flag and must match the buffers the renderer really has.
    m_multiSampling = m_renderer->multiSampling();
    m_discardFramebufferSupported = CCConfiguration::sharedConfiguration()->supportsDiscardFramebuffer();
    return true;
}

platform::Expected<void> EAGLView::resizeBuffers()
{
    // Adding 0.5 before the cast rounds to the nearest pixel instead of cutting off: 33.3 points
    // at a scale of 1.5 make 49.95, which gives 50 rather than 49.
    uint32_t width = uint32_t(m_bounds.size.width * m_contentScaleFactor + 0.5f);
    uint32_t height = uint32_t(m_bounds.size.height * m_contentScaleFactor + 0.5f);
    bool complete = m_renderer->resizeFromLayer(width, height);
    // Taken from the renderer even when the framebuffer is incomplete, so m_size tells what the
    // renderer reports and not what was asked for.
    m_size = m_renderer->backingSize();
    if (!complete)
        return viewError(EAGLViewErrorFramebufferIncomplete,
            platform::stringWithFormat("framebuffer of %u x %u pixels is incomplete (status 0x%04X)", width, height,
                m_renderer->lastFramebufferStatus()),
            m_renderer->lastFramebufferStatus());
    return {};
}

platform::Expected<void> EAGLView::layoutSubviews()
{
    // On failure the director is neither reshaped nor asked to draw, so no frame goes into an
    // incomplete framebuffer from here.
    platform::Expected<void> sized = resizeBuffers();
    if (!sized)
        return sized;
    // Only the director showing this view reshapes; none is made for it.
    CCDirector* director = CCDirector::currentDirector();
    if (director && director->openGLView() == this) {
        // The projection must fit the new pixel size before the scene is drawn with it.
        director->reshapeProjection(m_size);
        director->drawScene();
    }
    return {};
}

platform::Expected<void> EAGLView::setFrame(const CGRect& frame)
{
    m_frame = frame;
    // Only the size follows the frame; the origin of the bounds stays as it was. An unchanged
    // frame still causes a full layout.
    m_bounds.size = frame.size;
    return layoutSubviews();
}

void EAGLView::setContentScaleFactor(float factor)
{
    // An equal factor returns early, which spares resizing the buffers and drawing a frame for
    // nothing.
    if (factor == m_contentScaleFactor)
        return;
    m_contentScaleFactor = factor;
    if (platform::Expected<void> laidOut = layoutSubviews(); !laidOut)
        LLOG_ERROR(LogGroup::GL, "EAGLView: %@", laidOut.error().description());
}

void EAGLView::becomeRenderTarget()
{
    // The view's own buffers, whatever was drawn into last (a window's framebuffer).
    platform::glFramebufferFunctions().bindFramebuffer(
        GL_FRAMEBUFFER_OES, m_multiSampling ? m_renderer->msaaFrameBuffer() : m_renderer->defaultFrameBuffer());
    // Clears the framebuffer just bound and presents the empty result, so that an old picture does
    // not remain as the presented frame. The context must already be current, as this method does
    // not make it so.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    swapBuffers();
    m_renderer->bindBuffersToLayer();
}

void EAGLView::swapBuffers()
{
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    // The resolve writes the multisampled picture into the default framebuffer, the one presented
    // and read back. It has to come before the discard below, after which the multisampled
    // contents are undefined.
    if (m_multiSampling) {
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, m_renderer->msaaFrameBuffer());
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, m_renderer->defaultFrameBuffer());
        gl.resolveMultisampleFramebuffer();
    }
    // Reset for each present, so the count reads 0 when nothing is discarded.
    m_lastDiscardCount = 0;
    if (m_discardFramebufferSupported && gl.discardFramebuffer) {
        // The read target is still the multisampled framebuffer from the resolve. Its colour can
        // go too, as the picture now lies in the default one. The count cuts the array short: 2
        // with a depth buffer, 1 without, so the depth entry is passed only when there is one.
        // Without multisampling only depth is dropped, because the colour is the frame itself.
        if (m_multiSampling) {
            GLenum attachments[] = { GL_COLOR_ATTACHMENT0_OES, GL_DEPTH_ATTACHMENT_OES };
            m_lastDiscardCount = m_depthFormat ? 2 : 1;
            gl.discardFramebuffer(GL_READ_FRAMEBUFFER_APPLE, m_lastDiscardCount, attachments);
            gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_renderer->colorRenderBuffer());
        } else if (m_depthFormat) {
            // This view's framebuffer: a window's own one may be bound (its attachments
            // have other names there).
            GLenum attachments[] = { GL_DEPTH_ATTACHMENT_OES };
            m_lastDiscardCount = 1;
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_renderer->defaultFrameBuffer());
            gl.discardFramebuffer(GL_FRAMEBUFFER_OES, 1, attachments);
        }
    }
    if (!m_context->presentRenderbuffer(
            m_renderer->defaultFrameBuffer(), uint32_t(m_size.width), uint32_t(m_size.height)))
        LLOG_ERROR(LogGroup::GL, "EAGLView: failed to present the frame");
    // Drawing goes on into the view's own buffers.
    gl.bindFramebuffer(
        GL_FRAMEBUFFER_OES, m_multiSampling ? m_renderer->msaaFrameBuffer() : m_renderer->defaultFrameBuffer());
}

uint32_t EAGLView::convertPixelFormat(const std::string& format)
{
    // Any string other than the 565 one gives RGBA8, unknown names included.
    return format == kEAGLColorFormat565 ? GL_RGB565_OES : GL_RGBA8_OES;
}

CGPoint EAGLView::convertPointFromViewToSurface(CGPoint point) const
{
    // Maps by proportion, from the bounds to the real pixel size, instead of by the scale factor,
    // so rounding of the buffers is taken into account. With bounds of 320 x 480 at origin 10, 0
    // and a surface of 640 x 960, the point 110, 50 becomes 200, 100. The bounds must not be zero
    // in either direction, since they divide.
    return ccp((point.x - m_bounds.origin.x) / m_bounds.size.width * m_size.width,
        (point.y - m_bounds.origin.y) / m_bounds.size.height * m_size.height);
}

CGRect EAGLView::convertRectFromViewToSurface(const CGRect& rect) const
{
    CGPoint origin = convertPointFromViewToSurface(rect.origin);
    // The size is only scaled; the origin of the bounds is subtracted from the position alone.
    return CGRectMake(origin.x, origin.y, rect.size.width * (m_size.width / m_bounds.size.width),
        rect.size.height * (m_size.height / m_bounds.size.height));
}

EAGLTouchDelegate* EAGLView::touchDelegate() const
{
    // The raw pointer is not cleared when the delegate dies, so the weak reference decides whether
    // it may be handed out.
    return m_touchDelegateObject.expired() ? nullptr : m_touchDelegate;
}

void EAGLView::setTouchDelegate(EAGLTouchDelegate* delegate)
{
    // The interface has no reference counting, so the delegate is kept twice: as the pointer to
    // call through and as a weak reference that tells whether it still lives. A delegate must
    // therefore also be a platform::Object; otherwise the cast gives null and no touches reach it.
    m_touchDelegate = delegate;
    m_touchDelegateObject
        = delegate ? Weak<platform::Object>(dynamic_cast<platform::Object*>(delegate)) : Weak<platform::Object>();
}

// Defines a view method that calls the delegate's method of the same name. The locked reference is
// held for the whole call, so a delegate that lets go of its last other reference while handling a
// touch lives until it returns.
#define EAGLVIEW_FORWARD(name)                                                                                         \
    void EAGLView::name(const CCTouchSet& touches, platform::Object* event)                                            \
    {                                                                                                                  \
        if (Ref<platform::Object> alive = m_touchDelegateObject.lock())                                                \
            m_touchDelegate->name(touches, event);                                                                     \
    }
EAGLVIEW_FORWARD(touchesBegan_withEvent)
EAGLVIEW_FORWARD(touchesMoved_withEvent)
EAGLVIEW_FORWARD(touchesEnded_withEvent)
EAGLVIEW_FORWARD(touchesCancelled_withEvent)
#undef EAGLVIEW_FORWARD

platform::Expected<platform::GLImage> EAGLView::readPixels()
{
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    // GL calls act on the calling thread's current context, which may be another one by now.
    EAGLContext::setCurrentContext(m_context);
    // With multisampling this framebuffer holds the picture of the last resolve, so drawing done
    // since then is not in the result.
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_renderer->defaultFrameBuffer());
    GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        return viewError(EAGLViewErrorFramebufferIncomplete,
            platform::stringWithFormat("cannot read an incomplete framebuffer (status 0x%04X)", unsigned(status)),
            status);
    platform::GLImage image;
    image.width = uint32_t(m_size.width);
    image.height = uint32_t(m_size.height);
    // Four bytes a pixel whatever the surface format, because the read below asks for RGBA bytes
    // and GL converts 565 colours to them.
    size_t rowBytes = size_t(image.width) * 4;
    // Read straight into the picture and turn its rows over in place: a second buffer of
    // the whole frame, filled and copied for every picture, cost more than the read.
    image.rgba.resize(rowBytes * image.height);
    // A failure of some earlier drawing is not this read's.
    platform::clearStaleGLErrors();
    // Rows must follow each other without padding to fit the buffer. An alignment of 8 left by
    // other code would pad a row of 3 pixels from 12 bytes to 16 and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(image.width), GLsizei(image.height), GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        return viewError(EAGLViewErrorReadFailed,
            platform::stringWithFormat("glReadPixels failed (GL error 0x%04X)", unsigned(error)));
    // GL rows start at the bottom; pictures start at the top.
    uint8_t* pixels = image.rgba.data();
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from both ends towards the middle: for 5 rows, 0 with 4 and 1 with 3, while row 2
    // stays in place.
    for (uint32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), pixels + top * rowBytes, rowBytes);
        std::memcpy(pixels + top * rowBytes, pixels + bottom * rowBytes, rowBytes);
        std::memcpy(pixels + bottom * rowBytes, row.data(), rowBytes);
    }
    // Drawing continues in the multisampled framebuffer; without multisampling the one bound for
    // reading is already the drawing target.
    if (m_multiSampling)
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_renderer->msaaFrameBuffer());
    return image;
}
