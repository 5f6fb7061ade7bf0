#pragma once

// OpenGL ES 1.1 for the engine's .cpp files (keep it out of headers). Core
// functions link directly; extension functions (OES framebuffer objects,
// vertex array objects) are looked up with glProcAddress.

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace platform {

// The address of a GL or EGL function by name (null when the driver lacks it).
void* glProcAddress(const char* name);

// Clears the errors earlier GL calls left behind, so that an operation that checks
// glGetError afterwards reports only its own (returns how many were cleared).
int clearStaleGLErrors();

} // namespace platform
