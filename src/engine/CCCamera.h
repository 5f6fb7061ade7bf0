#pragma once

// A node's camera: an eye, a centre and an up vector multiplied into the GL
// model-view matrix with a look-at when the node applies its transform. A camera
// at rest (not dirty) changes nothing, so nodes pay for it only once moved.
// Eye and centre are stored in pixels and given in points.

#include "platform/foundation/Object.h"

#include <string>

class CCCamera : public platform::Object {
public:
    // Creation (a new camera is at rest)
    CCCamera() { init(); }
    void init() { restore(); }
    // The eye's rest distance from the centre: the smallest float step above 1.
    static float getZEye();
    std::string description() const override;

    // Back to rest: eye (0, 0, getZEye), centre (0, 0, 0), up (0, 1, 0); not dirty.
    void restore();
    // Applies the look-at to the current GL matrix while dirty; otherwise nothing.
    void locate();

    // Positions (points; each setter marks the camera dirty)
    void setEyeX_eyeY_eyeZ(float eyeX, float eyeY, float eyeZ);
    void setCenterX_centerY_centerZ(float centerX, float centerY, float centerZ);
    void setUpX_upY_upZ(float upX, float upY, float upZ);
    void eyeX_eyeY_eyeZ(float* eyeX, float* eyeY, float* eyeZ) const;
    void centerX_centerY_centerZ(float* centerX, float* centerY, float* centerZ) const;
    void upX_upY_upZ(float* upX, float* upY, float* upZ) const;

    // Set by any setter and kept by locate: a moved camera stays applied.
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

private:
    float eyeX_ = 0; // pixels
    float eyeY_ = 0;
    float eyeZ_ = 0;
    float centerX_ = 0; // pixels
    float centerY_ = 0;
    float centerZ_ = 0;
    float upX_ = 0; // a direction
    float upY_ = 0;
    float upZ_ = 0;
    bool dirty_ = false;
};
