/*
 * Reads what the current GL context supports and answers queries about it. readCurrentContext()
 * turns the driver's strings into a sorted extension list and derives the feature flags from it. A
 * process-wide pinned set, guarded by a mutex, takes precedence in current() over the context's
 * own capabilities, while probe() ignores it.
 */
#include "platform/gl/GLCapabilities.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

std::mutex s_pinMutex;
std::optional<GLCapabilities> s_pinned;

std::string glText(GLenum name)
{
    // Null when the query fails; std::string cannot be built from null.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

bool GLCapabilities::hasExtension(std::string_view name) const
{
    // Needs `extensions` sorted, and matches whole names only.
    return std::binary_search(extensions.begin(), extensions.end(), name);
}

GLCapabilities GLCapabilities::probe()
{
    QV_ASSERT(GLContext::current(), "probing GL capabilities needs a current context");
    return readCurrentContext();
}

GLCapabilities GLCapabilities::readCurrentContext()
{
    GLCapabilities caps;
    caps.vendor = glText(GL_VENDOR);
    caps.renderer = glText(GL_RENDERER);
    caps.version = glText(GL_VERSION);
    std::istringstream words(glText(GL_EXTENSIONS));
    for (std::string word; words >> word;)
        caps.extensions.push_back(word);
    std::sort(caps.extensions.begin(), caps.extensions.end());
    // std::unique drops only adjacent repeats, so the sort comes first; the hasExtension() calls
    // below need it too.
    caps.extensions.erase(std::unique(caps.extensions.begin(), caps.extensions.end()), caps.extensions.end());

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The lower of driver and device limit; a failed query leaves 0.
    caps.maxTextureSize = std::min<int32_t>(maxTextureSize, deviceMaxTextureSize);
    caps.supportsNPOT = caps.hasExtension("GL_OES_texture_npot")
        || caps.hasExtension("GL_APPLE_texture_2D_limited_npot")
        || caps.hasExtension("GL_ARB_texture_non_power_of_two");
    caps.supportsVertexArrayObjects
        = caps.hasExtension("GL_OES_vertex_array_object") || caps.hasExtension("GL_APPLE_vertex_array_object");
    caps.supportsPVRTC = caps.hasExtension("GL_IMG_texture_compression_pvrtc");
    caps.supportsFramebufferObject = caps.hasExtension("GL_OES_framebuffer_object");
    caps.supportsBGRA8888 = caps.hasExtension("GL_EXT_texture_format_BGRA8888")
        || caps.hasExtension("GL_IMG_texture_format_BGRA8888") || caps.hasExtension("GL_APPLE_texture_format_BGRA8888");
    return caps;
}

GLCapabilities GLCapabilities::current()
{
    if (auto pinnedCaps = pinned())
        return *pinnedCaps;
    if (GLContext* context = GLContext::current())
        return context->capabilities();
    // Neither a pin nor a context: default values.
    return {};
}

void GLCapabilities::pin(GLCapabilities capabilities)
{
    // The caller's list may be in any order. The feature flags are taken as given, not derived
    // again from it.
    std::sort(capabilities.extensions.begin(), capabilities.extensions.end());
    std::lock_guard lock(s_pinMutex);
    s_pinned = std::move(capabilities);
}

void GLCapabilities::unpin()
{
    std::lock_guard lock(s_pinMutex);
    s_pinned.reset();
}

std::optional<GLCapabilities> GLCapabilities::pinned()
{
    std::lock_guard lock(s_pinMutex);
    // Returns a copy, so the caller can use it after the lock is released.
    return s_pinned;
}

} // namespace platform
