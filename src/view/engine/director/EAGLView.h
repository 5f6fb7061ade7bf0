#pragma once

// The view everything the engine draws goes into. It owns a renderer whose
// framebuffers match the view's drawable (bounds in points times the content scale
// factor), presents each frame, passes touches to its touch delegate and, when its
// size changes, resizes the buffers and has the director reshape and draw at once.
//
// Headless, a presented frame stays in the colour buffer and can be read back; in a
// desktop window the director draws its frames into the window's own framebuffer
// instead, and this view's buffers hold only frames drawn to be read.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/gl/GLImage.h"
#include "view/engine/director/ESRenderer.h"
#include "view/engine/support/CCGeometry.h"

#include <cstdint>
#include <string>

class CCTouchSet;
class EAGLContext;
class EAGLTouchDelegate;
class ES1Renderer;

inline constexpr const char* kEAGLColorFormat565 = "EAGLColorFormat565";
inline constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

inline constexpr const char* EAGLViewErrorDomain = "EAGLViewErrorDomain";
enum EAGLViewError : int64_t {
    EAGLViewErrorNoRenderer = 1, // no GL context or renderer could be made
    EAGLViewErrorFramebufferIncomplete = 2, // userInfo "status": the GL status
    EAGLViewErrorReadFailed = 3,
};

class EAGLView : public platform::Object {
public:
    // Creation. The view-returning forms give none on failure (logged); `makeView`
    // returns the reason.
    static Ref<EAGLView> viewWithFrame(const CGRect& frame);
    static Ref<EAGLView> viewWithFrame_pixelFormat(const CGRect& frame, const std::string& format);
    static Ref<EAGLView> viewWithFrame_pixelFormat_depthFormat(
        const CGRect& frame, const std::string& format, uint32_t depth);
    static Ref<EAGLView>
    viewWithFrame_pixelFormat_depthFormat_preserveBackbuffer_sharegroup_multiSampling_numberOfSamples(
        const CGRect& frame, const std::string& format, uint32_t depth, bool retained, platform::Object* sharegroup,
        bool multisampling, uint32_t samples);
    static platform::Expected<Ref<EAGLView>> makeView(const CGRect& frame, const std::string& format, uint32_t depth,
        bool retained, bool multisampling, uint32_t samples, float contentScaleFactor = 1);
    EAGLView(const CGRect& frame, const std::string& format, uint32_t depth, bool retained, bool multisampling,
        uint32_t samples);
    ~EAGLView() override;

    // Surface
    bool setupSurfaceWithSharegroup(platform::Object* sharegroup);
    // The layout changed: resize the buffers, reshape the director's projection and draw
    // one frame. An incomplete framebuffer is returned as an error.
    platform::Expected<void> layoutSubviews();
    // Moves or resizes the view (then lays it out).
    platform::Expected<void> setFrame(const CGRect& frame);
    // Draws into the view again after drawing elsewhere.
    void becomeRenderTarget();
    void swapBuffers();
    static uint32_t convertPixelFormat(const std::string& format);
    CGPoint convertPointFromViewToSurface(CGPoint point) const;
    CGRect convertRectFromViewToSurface(const CGRect& rect) const;

    // Geometry (points) and the scale of the drawable
    CGRect bounds() const { return m_bounds; }
    CGRect frame() const { return m_frame; }
    float contentScaleFactor() const { return m_contentScaleFactor; }
    // Relays the view out when the factor changes.
    void setContentScaleFactor(float factor);

    // Touches, passed unchanged to the delegate
    void touchesBegan_withEvent(const CCTouchSet& touches, platform::Object* event);
    void touchesMoved_withEvent(const CCTouchSet& touches, platform::Object* event);
    void touchesEnded_withEvent(const CCTouchSet& touches, platform::Object* event);
    void touchesCancelled_withEvent(const CCTouchSet& touches, platform::Object* event);
    // Not owned: a delegate that went away is never called.
    EAGLTouchDelegate* touchDelegate() const;
    void setTouchDelegate(EAGLTouchDelegate* delegate);

    // Accessors
    CGSize surfaceSize() const { return m_size; }
    const std::string& pixelFormat() const { return m_pixelformat; }
    uint32_t depthFormat() const { return m_depthFormat; }
    EAGLContext* context() const { return m_context; }
    ES1Renderer* renderer() const;
    bool multiSampling() const { return m_multiSampling; }
    void setMultiSampling(bool on) { m_multiSampling = on; }
    bool discardFramebufferSupported() const { return m_discardFramebufferSupported; }
    bool preserveBackbuffer() const { return m_preserveBackbuffer; }
    // How many attachments the last present discarded (tests of the present path).
    int lastDiscardCount() const { return m_lastDiscardCount; }
    void setDiscardFramebufferSupported(bool supported) { m_discardFramebufferSupported = supported; }

    // The last presented frame, rows from the top, as the surface holds it.
    platform::Expected<platform::GLImage> readPixels();

private:
    platform::Expected<void> resizeBuffers();

    Ref<ES1Renderer> m_renderer;
    EAGLContext* m_context = nullptr;
    std::string m_pixelformat;
    uint32_t m_depthFormat = 0;
    bool m_preserveBackbuffer = false;
    CGSize m_size;
    bool m_discardFramebufferSupported = false;
    EAGLTouchDelegate* m_touchDelegate = nullptr;
    Weak<platform::Object> m_touchDelegateObject;
    uint32_t m_requestedSamples = 0;
    bool m_multiSampling = false;

    CGRect m_frame;
    CGRect m_bounds;
    float m_contentScaleFactor = 1;
    int m_lastDiscardCount = 0;
};
