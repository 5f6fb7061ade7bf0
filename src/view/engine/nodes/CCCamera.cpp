/*
 * Multiplies a look-at, built from an eye, a centre and an up vector, into the current GL matrix.
 * The setters scale eye and centre to pixels and mark the camera dirty, and the getters divide by
 * the same factor. locate() reads the dirty flag without clearing it, so the look-at is applied on
 * each call until restore() or setDirty(false).
 */
#include "view/engine/nodes/CCCamera.h"

#include "view/engine/nodes/CCNode.h"

#include "platform/foundation/Format.h"
#include "view/engine/support/CCGLHelpers.h"
#include "view/engine/support/ccMacros.h"

#include <cstdint>

float CCCamera::getZEye()
{
    // Must not be 0: with eye and centre in one place the look-at would have no viewing direction.
    return 1.1920929e-07f;
}

std::string CCCamera::description() const
{
    return platform::stringWithFormat("<%@ = %08X | center = (%.2f,%.2f,%.2f)>", ccClassName(*this), uintptr_t(this),
        double(m_centerX), double(m_centerY), double(m_centerZ));
}

void CCCamera::restore()
{
    m_eyeX = m_eyeY = 0;
    m_eyeZ = getZEye();
    m_centerX = m_centerY = m_centerZ = 0;
    m_upX = 0;
    m_upY = 1;
    m_upZ = 0;
    m_dirty = false;
}

void CCCamera::locate()
{
    if (m_dirty)
        gluLookAt(m_eyeX, m_eyeY, m_eyeZ, m_centerX, m_centerY, m_centerZ, m_upX, m_upY, m_upZ);
}

void CCCamera::setEyeX_eyeY_eyeZ(float eyeX, float eyeY, float eyeZ)
{
    // The camera holds no link to its node, so the change is counted for the whole scene and not
    // placed by a node's box.
    CCNode::noteSceneDrawingChanged();
    float f = CC_CONTENT_SCALE_FACTOR();
    m_eyeX = eyeX * f;
    m_eyeY = eyeY * f;
    m_eyeZ = eyeZ * f;
    m_dirty = true;
}

void CCCamera::setCenterX_centerY_centerZ(float centerX, float centerY, float centerZ)
{
    CCNode::noteSceneDrawingChanged();
    float f = CC_CONTENT_SCALE_FACTOR();
    m_centerX = centerX * f;
    m_centerY = centerY * f;
    m_centerZ = centerZ * f;
    m_dirty = true;
}

void CCCamera::setUpX_upY_upZ(float upX, float upY, float upZ)
{
    CCNode::noteSceneDrawingChanged();
    // The content scale factor is left out, as scaling the vector would not change where it
    // points.
    m_upX = upX;
    m_upY = upY;
    m_upZ = upZ;
    m_dirty = true;
}

void CCCamera::eyeX_eyeY_eyeZ(float* eyeX, float* eyeY, float* eyeZ) const
{
    float f = CC_CONTENT_SCALE_FACTOR();
    *eyeX = m_eyeX / f;
    *eyeY = m_eyeY / f;
    *eyeZ = m_eyeZ / f;
}

void CCCamera::centerX_centerY_centerZ(float* centerX, float* centerY, float* centerZ) const
{
    float f = CC_CONTENT_SCALE_FACTOR();
    *centerX = m_centerX / f;
    *centerY = m_centerY / f;
    *centerZ = m_centerZ / f;
}

void CCCamera::upX_upY_upZ(float* upX, float* upY, float* upZ) const
{
    *upX = m_upX;
    *upY = m_upY;
    *upZ = m_upZ;
}
