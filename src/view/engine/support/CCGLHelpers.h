#pragma once

// Matrix helpers for the fixed-function GL pipeline. They need a current GL
// context (except CGAffineToGL, which only fills an array).

#include "view/engine/support/CCGeometry.h"

// Column-major 4x4 matrix of an affine transform (z untouched).
void CGAffineToGL(const CGAffineTransform& t, float m[16]);
// The affine part of a column-major 4x4 matrix.
void GLToCGAffine(const float m[16], CGAffineTransform* t);

// Multiply the current GL matrix as the GL utility library's functions of the same names do.
void gluPerspective(float fovy, float aspect, float zNear, float zFar);
void gluLookAt(
    float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX, float upY, float upZ);

// Turns the current projection by `degrees` in clip space (after it), so its picture turns
// whole on the framebuffer whatever the projection is. Leaves the projection matrix mode
// current.
void ccTurnProjectionInClipSpace(float degrees);
