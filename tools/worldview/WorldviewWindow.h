#pragma once

// qv-worldview --window: the town screen in a desktop window (SDL2 with an OpenGL ES 1
// context) on the real clock until the window is closed. The mouse is the finger,
// the wheel zooms.

// 0 when the window ran and was closed; 1 when no window could be opened.
int runWorldviewInWindow();
