/*
 * Records what the device and its GL driver can do when the shared object is created, and answers
 * from that record afterwards. A mutex guards creation and purging. The first request needs a
 * current GL context unless the capabilities already report a texture size.
 */
#include "view/engine/director/CCConfiguration.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace {

// The loader thread of the texture cache may ask first, so creation is guarded.
std::mutex s_sharedConfigurationMutex;
// Takes no lock itself; sharedConfiguration and purgeSharedConfiguration lock the mutex before
// they call it.
Ref<CCConfiguration>& sharedConfigurationSlot()
{
    static platform::SharedSlot<Ref<CCConfiguration>> slot;
    return slot.value();
}

} // namespace

// Creation

Ref<CCConfiguration> CCConfiguration::sharedConfiguration()
{
    std::lock_guard lock(s_sharedConfigurationMutex);
    if (!sharedConfigurationSlot())
        sharedConfigurationSlot() = makeRef<CCConfiguration>();
    // Returned by value, so the copy is made before the lock is released.
    return sharedConfigurationSlot();
}

void CCConfiguration::purgeSharedConfiguration()
{
    // Declared before the lock and so destroyed after it: if this was the last reference, the
    // destructor runs with the mutex free.
    Ref<CCConfiguration> old;
    std::lock_guard lock(s_sharedConfigurationMutex);
    old = std::move(sharedConfigurationSlot());
}

CCConfiguration::CCConfiguration()
{
    // Reads the slot without locking, because sharedConfiguration holds the mutex at this point
    // and a std::mutex can't be locked twice by one thread. The slot is still empty then, as it is
    // assigned after construction.
    QV_ASSERT(!sharedConfigurationSlot(), "Attempted to allocate a second instance of a singleton.");
    m_OSVersion = versionNumberFromString(platform::DeviceProfile::current().systemVersion);

    // Pinned capabilities win over the driver's so that tests can drive both paths.
    platform::GLCapabilities capabilities = platform::GLCapabilities::current();
    QV_ASSERT(capabilities.maxTextureSize > 0 || platform::GLContext::current(),
        "CCConfiguration needs a current GL context");
    m_extensions = capabilities.extensions;
    // checkForGLExtension does a binary search, so the sort must come before its first use below.
    std::sort(m_extensions.begin(), m_extensions.end());
    m_maxTextureSize = capabilities.maxTextureSize;
    m_supportsPVRTC = capabilities.supportsPVRTC;
    m_supportsNPOT = capabilities.supportsNPOT;
    m_supportsBGRA8888 = capabilities.supportsBGRA8888;
    m_supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    // Pinned capabilities allow construction without a context, and GL may be queried just when
    // there is one.
    if (platform::GLContext::current()) {
        GLint depth = 0;
        glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth);
        m_maxModelviewStackDepth = depth;
        if (GLenum error = glGetError(); error != GL_NO_ERROR)
            LLOG_ERROR(LogGroup::Textures, "OpenGL error 0x%04X in %s", error, "-[CCConfiguration init]");
    }
}

CCConfiguration::~CCConfiguration() = default;

// Capabilities

bool CCConfiguration::checkForGLExtension(std::string_view name) const
{
    // Compares whole names, so a name that is merely the beginning of a longer one doesn't match.
    return std::binary_search(m_extensions.begin(), m_extensions.end(), name);
}

// Packs up to three parts into the upper three bytes, so versions compare as plain integers:
// "4.3.1" becomes 0x04030100. Parsing stops at the first part that isn't a number and keeps what
// it has, so "5.x" gives 0x05000000.
uint32_t CCConfiguration::versionNumberFromString(std::string_view version)
{
    uint32_t result = 0;
    const char* cursor = version.data();
    const char* end = version.data() + version.size();
    for (int part = 0; part < 3 && cursor < end; ++part) {
        uint32_t number = 0;
        auto [next, error] = std::from_chars(cursor, end, number);
        // Also taken when a part overflows 32 bits; that part and the rest count as 0.
        if (error != std::errc())
            break;
        // Capped at 255 so that a large part can't spill into the byte of the one before it. The
        // shifts are 24, 16 and 8.
        result += std::min<uint32_t>(number, 0xFF) << (24 - 8 * part);
        cursor = next;
        if (cursor == end || *cursor != '.')
            break;
        ++cursor;
    }
    return result;
}

std::string CCConfiguration::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | maxTextureSize = %i | NPOT = %i | PVRTC = %i | BGRA8888 = %i | OSVersion = %08X>",
        ccClassName(*this), uintptr_t(this), m_maxTextureSize, int(m_supportsNPOT), int(m_supportsPVRTC),
        int(m_supportsBGRA8888), m_OSVersion);
}
