#include "platform/gl/GL.h"

#include <EGL/egl.h>

namespace platform {

void* glProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

int clearStaleGLErrors()
{
    // GL keeps one flag per kind of error; without a context glGetError may keep
    // answering, so the loop is bounded.
    int cleared = 0;
    while (cleared < 32 && glGetError() != GL_NO_ERROR)
        ++cleared;
    return cleared;
}

} // namespace platform
