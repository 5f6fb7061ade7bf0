#pragma once

// The director on the device: the frame itself, projections, the device
// orientation, the content scale factor and the touch dispatcher hook-up.

#include "engine/CCDirector.h"

#include "platform/foundation/Error.h"
#include "platform/gl/GLImage.h"

class CCDirectorIOS : public CCDirector {
public:
    CCDirectorIOS();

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

    void end() override;

protected:
    int32_t m_deviceOrientation = kCCDeviceOrientationPortrait;
};
