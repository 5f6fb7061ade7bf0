#pragma once

// `quillvale --window`: the demo scene in a desktop window (SDL2 with an OpenGL ES 1
// context), on the real clock, until the window is closed. The mouse is the finger.

#include <string>

class WindowRun {
public:
    // 0 when the window ran and was closed; 1 when no window could be opened.
    int run();
};
