#pragma once

// Moves the eye of the target's camera over a sphere around the camera's
// starting centre, changing radius and angles (degrees) linearly over the duration.
// The radius counts in units of the camera's rest distance (CCCamera::getZEye).

#include "engine/actions/CCActionCamera.h"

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
    float radius_ = 0;
    float deltaRadius_ = 0;
    float angleZ_ = 0;
    float deltaAngleZ_ = 0;
    float angleX_ = 0;
    float deltaAngleX_ = 0;
    float radZ_ = 0;
    float radDeltaZ_ = 0;
    float radX_ = 0;
    float radDeltaX_ = 0;
};
