#pragma once

// The view everything the engine draws goes into. It owns a renderer whose
// framebuffers match the view's drawable (bounds in points times the content scale
// factor), presents each frame, passes touches to its touch delegate and, when its
// size changes, resizes the buffers and has the director reshape and draw at once.
//
// Headless, a presented frame stays in the colour buffer and can be read back; in a
// desktop window the window's context shows it.

#include "engine/CCGeometry.h"
#include "engine/ESRenderer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/gl/GLImage.h"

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
    CGRect bounds() const { return bounds_; }
    CGRect frame() const { return frame_; }
    float contentScaleFactor() const { return contentScaleFactor_; }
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
    CGSize surfaceSize() const { return size_; }
    const std::string& pixelFormat() const { return pixelformat_; }
    uint32_t depthFormat() const { return depthFormat_; }
    EAGLContext* context() const { return context_; }
    ES1Renderer* renderer() const;
    bool multiSampling() const { return multiSampling_; }
    void setMultiSampling(bool on) { multiSampling_ = on; }
    bool discardFramebufferSupported() const { return discardFramebufferSupported_; }
    bool preserveBackbuffer() const { return preserveBackbuffer_; }
    // How many attachments the last present discarded (tests of the present path).
    int lastDiscardCount() const { return lastDiscardCount_; }
    void setDiscardFramebufferSupported(bool supported) { discardFramebufferSupported_ = supported; }

    // The last presented frame, rows from the top, as the surface holds it.
    platform::Expected<platform::GLImage> readPixels();

private:
    platform::Expected<void> resizeBuffers();

    Ref<ES1Renderer> renderer_;
    EAGLContext* context_ = nullptr;
    std::string pixelformat_;
    uint32_t depthFormat_ = 0;
    bool preserveBackbuffer_ = false;
    CGSize size_;
    bool discardFramebufferSupported_ = false;
    EAGLTouchDelegate* touchDelegate_ = nullptr;
    Weak<platform::Object> touchDelegateObject_;
    uint32_t requestedSamples_ = 0;
    bool multiSampling_ = false;

    CGRect frame_;
    CGRect bounds_;
    float contentScaleFactor_ = 1;
    int lastDiscardCount_ = 0;
};
