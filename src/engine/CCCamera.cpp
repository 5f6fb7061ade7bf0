/*
 * Keeps an eye, a centre and an up vector that the setters store and mark dirty, the getters hand
 * back, and locate passes to gluLookAt while the dirty flag is set.
 */
#include "engine/CCCamera.h"

#include "engine/CCGLHelpers.h"
#include "engine/ccMacros.h"
#include "platform/foundation/Format.h"

#include <cstdint>

float CCCamera::getZEye()
{
    return 1.1920929e-07f;
}

std::string CCCamera::description() const
{
    return platform::stringWithFormat("<%@ = %08X | center = (%.2f,%.2f,%.2f)>", ccClassName(*this), uintptr_t(this),
        double(centerX_), double(centerY_), double(centerZ_));
}

void CCCamera::restore()
{
    eyeX_ = eyeY_ = 0;
    eyeZ_ = getZEye();
    centerX_ = centerY_ = centerZ_ = 0;
    upX_ = 0;
    upY_ = 1;
    upZ_ = 0;
    // Cleared last so that locate skips gluLookAt for a camera at rest instead of multiplying in
    // the default view.
    dirty_ = false;
}

void CCCamera::locate()
{
    if (dirty_)
        gluLookAt(eyeX_, eyeY_, eyeZ_, centerX_, centerY_, centerZ_, upX_, upY_, upZ_);
}

void CCCamera::setEyeX_eyeY_eyeZ(float eyeX, float eyeY, float eyeZ)
{
    // With a scale factor of 2, an eye x of 10 points is kept as 20 pixels, and the getter divides
    // it back to 10.
    float f = CC_CONTENT_SCALE_FACTOR();
    eyeX_ = eyeX * f;
    eyeY_ = eyeY * f;
    eyeZ_ = eyeZ * f;
    dirty_ = true;
}

void CCCamera::setCenterX_centerY_centerZ(float centerX, float centerY, float centerZ)
{
    float f = CC_CONTENT_SCALE_FACTOR();
    centerX_ = centerX * f;
    centerY_ = centerY * f;
    centerZ_ = centerZ * f;
    dirty_ = true;
}

void CCCamera::setUpX_upY_upZ(float upX, float upY, float upZ)
{
    // Up is a direction, so neither this setter nor its getter applies the scale factor.
    upX_ = upX;
    upY_ = upY;
    upZ_ = upZ;
    dirty_ = true;
}

void CCCamera::eyeX_eyeY_eyeZ(float* eyeX, float* eyeY, float* eyeZ) const
{
    float f = CC_CONTENT_SCALE_FACTOR();
    *eyeX = eyeX_ / f;
    *eyeY = eyeY_ / f;
    *eyeZ = eyeZ_ / f;
}

void CCCamera::centerX_centerY_centerZ(float* centerX, float* centerY, float* centerZ) const
{
    float f = CC_CONTENT_SCALE_FACTOR();
    *centerX = centerX_ / f;
    *centerY = centerY_ / f;
    *centerZ = centerZ_ / f;
}

void CCCamera::upX_upY_upZ(float* upX, float* upY, float* upZ) const
{
    *upX = upX_;
    *upY = upY_;
    *upZ = upZ_;
}
