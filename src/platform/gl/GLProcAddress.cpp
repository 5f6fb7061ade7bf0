#include "platform/gl/GL.h"

#include <EGL/egl.h>

namespace platform {

void* glProcAddress(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace platform
