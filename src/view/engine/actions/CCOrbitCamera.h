#pragma once

// Moves the eye of the target's camera over a sphere around the camera's
// starting centre, changing radius and angles (degrees) linearly over the duration.
// The radius counts in units of the camera's rest distance (CCCamera::getZEye).

#include "view/engine/actions/CCActionCamera.h"

class CCOrbitCamera : public CCActionCamera {
public:
    // Creation (angleZ: zenith, angleX: azimuth; degrees)
    static Ref<CCOrbitCamera> actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
        ccTime duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
        float deltaAngleX);
    void initWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(ccTime duration, float radius,
        float deltaRadius, float angleZ, float deltaAngleZ, float angleX, float deltaAngleX);
    Ref<CCAction> copyWithZone() const override;

    // Running
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    // The target camera's eye around its centre: radius (in rest distances), zenith and azimuth (radians).
    void sphericalRadius_zenith_azimuth(float* radius, float* zenith, float* azimuth) const;

private:
    float m_radius = 0;
    float m_deltaRadius = 0;
    float m_angleZ = 0;
    float m_deltaAngleZ = 0;
    float m_angleX = 0;
    float m_deltaAngleX = 0;
    float m_radZ = 0;
    float m_radDeltaZ = 0;
    float m_radX = 0;
    float m_radDeltaX = 0;
};
