#pragma once

// qv-ui --window: the screen in a desktop window (SDL2 with an OpenGL ES 1 context)
// on the real clock until the window is closed. The mouse is the finger.

#include "platform/ui/Compositor.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/Window.h"

#include <functional>

// 0 when the window ran and was closed; 1 when no window could be opened. `frame`
// is called before each frame is drawn with the seconds since the start.
int runInDesktopWindow(platform::Window& window, float scale, const std::function<void(double)>& frame);
