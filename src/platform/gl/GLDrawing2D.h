#pragma once

// The flat set-up that off-screen drawing of world sprites starts from in the probes
// and benchmarks: a viewport and orthographic projection of width x height pixels with
// the origin at the bottom left and depths -depth..depth, an identity model-view, and
// textured, coloured vertex arrays on. Include after platform/gl/GL.h.

#include "platform/gl/GL.h"

namespace platform {

inline void setUpTexturedDrawing2D(float width, float height, float depth)
{
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, width, 0, height, -depth, depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

} // namespace platform
