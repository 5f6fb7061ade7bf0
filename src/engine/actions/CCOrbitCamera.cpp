/*
 * Swings the target's camera eye around a centre by interpolating a radius and two angles, then
 * converting them to Cartesian coordinates. Angles are given in degrees and used in radians. A
 * separate query does the opposite conversion for the camera's current eye and centre.
 */
#include "engine/actions/CCOrbitCamera.h"

#include "engine/CCCamera.h"
#include "engine/CCNode.h"
#include "engine/ccMacros.h"
#include "platform/foundation/Assert.h"

#include <cmath>
#include <numbers>

Ref<CCOrbitCamera> CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
    ccTime duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX, float deltaAngleX)
{
    Ref<CCOrbitCamera> action = makeRef<CCOrbitCamera>();
    action->initWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
        duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    return action;
}

void CCOrbitCamera::initWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
    ccTime duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX, float deltaAngleX)
{
    initWithDuration(duration);
    radius_ = radius;
    deltaRadius_ = deltaRadius;
    angleZ_ = angleZ;
    deltaAngleZ_ = deltaAngleZ;
    angleX_ = angleX;
    deltaAngleX_ = deltaAngleX;
    // Only the changes are converted here; the starting angles are converted in startWithTarget,
    // which must run before update.
    radDeltaZ_ = CC_DEGREES_TO_RADIANS(deltaAngleZ);
    radDeltaX_ = CC_DEGREES_TO_RADIANS(deltaAngleX);
}

Ref<CCAction> CCOrbitCamera::copyWithZone() const
{
    return actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
        duration_, radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_);
}

void CCOrbitCamera::startWithTarget(CCNode* target)
{
    CCActionCamera::startWithTarget(target);
    radZ_ = CC_DEGREES_TO_RADIANS(angleZ_);
    radX_ = CC_DEGREES_TO_RADIANS(angleX_);
}

void CCOrbitCamera::update(ccTime t)
{
    // A radius of 1 means one rest distance from the centre.
    float r = (radius_ + deltaRadius_ * t) * CCCamera::getZEye();
    float za = radZ_ + radDeltaZ_ * t;
    float xa = radX_ + radDeltaX_ * t;
    // Zenith 0 puts the eye straight out along z; zenith 90 degrees with azimuth 0 puts it along
    // x.
    target_->camera()->setEyeX_eyeY_eyeZ(centerXOrig_ + r * std::sin(za) * std::cos(xa),
        centerYOrig_ + r * std::sin(za) * std::sin(xa), centerZOrig_ + r * std::cos(za));
}

void CCOrbitCamera::sphericalRadius_zenith_azimuth(float* radius, float* zenith, float* azimuth) const
{
    QV_ASSERT(target_, "CCOrbitCamera: the action has no target");
    CCCamera* camera = target_->camera();
    float eyeX, eyeY, eyeZ, centerX, centerY, centerZ;
    camera->eyeX_eyeY_eyeZ(&eyeX, &eyeY, &eyeZ);
    camera->centerX_centerY_centerZ(&centerX, &centerY, &centerZ);
    float x = eyeX - centerX;
    float y = eyeY - centerY;
    float z = eyeZ - centerZ;

    // A zero length stands in for the rest distance so the angles stay defined.
    float r = std::sqrt(x * x + y * y + z * z);
    // The length in the xy plane is the divisor for the azimuth. Since asin covers only half a
    // turn, a negative x is mirrored through pi: x = -1, y = 0 gives pi.
    float s = std::sqrt(x * x + y * y);
    // An eye exactly at the centre therefore reports radius 1, zenith pi / 2 and azimuth 0.
    if (r == 0)
        r = CCCamera::getZEye();
    // An eye on the z axis has y = 0, so the substitute divisor gives azimuth 0.
    if (s == 0)
        s = CCCamera::getZEye();

    *zenith = std::acos(z / r);
    *azimuth = x < 0 ? std::numbers::pi_v<float> - std::asin(y / s) : std::asin(y / s);
    *radius = r / CCCamera::getZEye();
}
