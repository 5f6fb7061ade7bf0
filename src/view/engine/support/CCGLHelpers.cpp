/*
 * Builds matrices for the fixed-function pipeline in GL's column-major order, where m[12] and
 * m[13] hold the translation. The affine converters work on arrays alone, while gluPerspective and
 * gluLookAt multiply whichever matrix is current, so the caller selects the matrix mode first.
 */
#include "view/engine/support/CCGLHelpers.h"

#include "platform/gl/GL.h"

#include <cmath>
#include <numbers>

void CGAffineToGL(const CGAffineTransform& t, float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[12] = t.tx;
    m[13] = t.ty;
    m[10] = 1;
    m[15] = 1;
}

void GLToCGAffine(const float m[16], CGAffineTransform* t)
{
    *t = { m[0], m[1], m[4], m[5], m[12], m[13] };
}

void gluPerspective(float fovy, float aspect, float zNear, float zFar)
{
    // Half of fovy in radians is fovy * pi / 360: at 90 degrees the tangent is 1 and ymax equals
    // zNear.
    float ymax = zNear * std::tan(fovy * std::numbers::pi_v<float> / 360.0f);
    float xmax = ymax * aspect;
    glFrustumf(-xmax, xmax, -ymax, ymax, zNear, zFar);
}

namespace {

void normalizeUnlessZero(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0)
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

void gluLookAt(
    float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX, float upY, float upZ)
{
    // Points from the centre back to the eye, because the GL camera looks down its negative z
    // axis.
    float forward[3] = { eyeX - centerX, eyeY - centerY, eyeZ - centerZ };
    normalizeUnlessZero(forward);
    float up[3] = { upX, upY, upZ };
    float side[3];
    cross(up, forward, side);
    // Recomputes up at right angles to the other two axes, so the given up vector may lean.
    cross(forward, side, up);
    normalizeUnlessZero(side);
    normalizeUnlessZero(up);

    // Rows side, up, forward, written column-major.
    // clang-format off
    const float m[16] = {
        side[0], up[0], forward[0], 0,
        side[1], up[1], forward[1], 0,
        side[2], up[2], forward[2], 0,
        0,       0,     0,          1,
    };
    // clang-format on
    glMultMatrixf(m);
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

void ccTurnProjectionInClipSpace(float degrees)
{
    GLfloat projection[16];
    glMatrixMode(GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // GL multiplies on the right, so loading the rotation before the saved projection makes it act
    // on vertices last.
    glLoadIdentity();
    glRotatef(degrees, 0, 0, 1);
    glMultMatrixf(projection);
}
