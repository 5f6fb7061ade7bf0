#pragma once

// The director on the device: the frame itself, projections, the device
// orientation, the content scale factor and the touch dispatcher hook-up.

#include "engine/director/CCDirector.h"

#include "platform/foundation/Error.h"
#include "platform/gl/GLImage.h"

class EAGLViewHost;

class CCDirectorIOS : public CCDirector {
public:
    CCDirectorIOS();
    ~CCDirectorIOS() override;

    // The frame
    void drawScene() override;

    // GL set-up
    void setOpenGLView(const Ref<EAGLView>& view) override;
    void setProjection(int32_t projection) override;
    void reshapeProjection(CGSize size) override;
    void applyOrientation();

    // Orientation and coordinates
    int32_t deviceOrientation() const { return m_deviceOrientation; }
    void setDeviceOrientation(int32_t orientation);
    CGSize winSize() const override;
    CGSize winSizeInPixels() const override;
    CGSize displaySizeInPixels() const override { return m_winSizeInPixels; }
    CGPoint convertToGL(CGPoint uiPoint) const override;
    CGPoint convertToUI(CGPoint glPoint) const override;

    // Content scale
    float contentScaleFactor() const;
    void setContentScaleFactor(float factor);
    void updateContentScaleFactor();
    bool enableRetinaDisplay(bool enabled);

    // The last presented frame as the player sees it (turned for the orientation).
    platform::Expected<platform::GLImage> readFrame();

    // The window of views the GL view is shown in: with one, every frame composites the
    // window, the scene drawn at its scene view's place, before it is presented.
    EAGLViewHost* viewHost() const { return m_viewHost.get(); }
    void setViewHost(const Ref<EAGLViewHost>& host);
    // The running scene (and the overlay) drawn into this part of the framebuffer
    // (GL pixels from the bottom left), in the director's own projection and state.
    void drawSceneInViewport(int32_t x, int32_t y, int32_t width, int32_t height);

    void end() override;

protected:
    // The scene's part of a frame, between the buffer clear and the present.
    virtual void visitScene();
    // Around the scene's part: a director with a GL state table of its own keeps the
    // matrix stack through it.
    virtual void pushSceneMatrix();
    virtual void popSceneMatrix();
    // Runs once a frame after all drawing, just before the present.
    virtual void didDrawScene() { }

    int32_t m_deviceOrientation = kCCDeviceOrientationPortrait;
    Ref<EAGLViewHost> m_viewHost;
};
