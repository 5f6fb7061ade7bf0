#pragma once

// The flat set-up the engine scenes (labels, sprites, particles, tile maps) draw their
// nodes with: the textured 2D drawing of the platform over width x height pixels with
// depths -1024..1024, no depth test, and blending for premultiplied alpha, as the
// engine's textures are.

#include "platform/gl/GL.h"
#include "platform/gl/GLDrawing2D.h"

inline void setUpEngineSceneDrawing(float width, float height)
{
    platform::setUpTexturedDrawing2D(width, height, 1024);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
