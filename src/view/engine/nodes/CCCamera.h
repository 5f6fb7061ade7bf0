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
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

private:
    float m_eyeX = 0; // pixels
    float m_eyeY = 0;
    float m_eyeZ = 0;
    float m_centerX = 0; // pixels
    float m_centerY = 0;
    float m_centerZ = 0;
    float m_upX = 0; // a direction
    float m_upY = 0;
    float m_upZ = 0;
    bool m_dirty = false;
};
