/*
 * Places the camera's eye by spherical coordinates around the centre held in m_centerXOrig and its
 * siblings. Angles come in as degrees and are used as radians; radii are scaled by
 * CCCamera::getZEye(). Going the other way, sphericalRadius_zenith_azimuth reads the camera's
 * current eye and centre back into a radius and two angles.
 */
#include "view/engine/actions/CCOrbitCamera.h"

#include "platform/foundation/Assert.h"
#include "view/engine/nodes/CCCamera.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/ccMacros.h"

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
    m_radius = radius;
    m_deltaRadius = deltaRadius;
    m_angleZ = angleZ;
    m_deltaAngleZ = deltaAngleZ;
    m_angleX = angleX;
    m_deltaAngleX = deltaAngleX;
    // The changes in angle are converted here, the start angles in startWithTarget. The degree
    // values stay as given, so a copy can be built from the same arguments.
    m_radDeltaZ = CC_DEGREES_TO_RADIANS(deltaAngleZ);
    m_radDeltaX = CC_DEGREES_TO_RADIANS(deltaAngleX);
}

Ref<CCAction> CCOrbitCamera::copyWithZone() const
{
    return actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
        m_duration, m_radius, m_deltaRadius, m_angleZ, m_deltaAngleZ, m_angleX, m_deltaAngleX);
}

void CCOrbitCamera::startWithTarget(CCNode* target)
{
    CCActionCamera::startWithTarget(target);
    m_radZ = CC_DEGREES_TO_RADIANS(m_angleZ);
    m_radX = CC_DEGREES_TO_RADIANS(m_angleX);
}

void CCOrbitCamera::update(ccTime t)
{
    float r = (m_radius + m_deltaRadius * t) * CCCamera::getZEye();
    float za = m_radZ + m_radDeltaZ * t;
    float xa = m_radX + m_radDeltaX * t;
    // At zenith 0 the eye lies on the z axis through the centre; at zenith 90 and azimuth 0
    // degrees it lies at (r, 0, 0) from the centre.
    m_target->camera()->setEyeX_eyeY_eyeZ(m_centerXOrig + r * std::sin(za) * std::cos(xa),
        m_centerYOrig + r * std::sin(za) * std::sin(xa), m_centerZOrig + r * std::cos(za));
}

// Needs a target, so call it on a started action; all three pointers are written and must not be
// null.
void CCOrbitCamera::sphericalRadius_zenith_azimuth(float* radius, float* zenith, float* azimuth) const
{
    QV_ASSERT(m_target, "CCOrbitCamera: the action has no target");
    CCCamera* camera = m_target->camera();
    float eyeX, eyeY, eyeZ, centerX, centerY, centerZ;
    camera->eyeX_eyeY_eyeZ(&eyeX, &eyeY, &eyeZ);
    camera->centerX_centerY_centerZ(&centerX, &centerY, &centerZ);
    float x = eyeX - centerX;
    float y = eyeY - centerY;
    float z = eyeZ - centerZ;

    // A zero length stands in for the rest distance so the angles stay defined.
    float r = std::sqrt(x * x + y * y + z * z);
    // Length of the offset in the xy plane, where the azimuth is measured. asin covers only -pi/2
    // to pi/2, so a negative x is mirrored: the offset (-3, 4, 0) has s = 5 and asin(0.8), about
    // 0.927, which becomes pi - 0.927, about 2.214.
    float s = std::sqrt(x * x + y * y);
    // An eye right on the centre thus reports radius 1 and zenith pi/2.
    if (r == 0)
        r = CCCamera::getZEye();
    if (s == 0)
        s = CCCamera::getZEye();

    *zenith = std::acos(z / r);
    *azimuth = x < 0 ? std::numbers::pi_v<float> - std::asin(y / s) : std::asin(y / s);
    *radius = r / CCCamera::getZEye();
}
