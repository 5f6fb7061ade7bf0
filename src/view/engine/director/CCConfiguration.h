#pragma once

// What the device's GL implementation offers, recorded once: the largest texture
// side, compressed (PVRTC), non-power-of-two and BGRA textures, framebuffer
// discard, and the operating system version. Made on first use, which must
// happen while a GL context is current (or while tests pin capabilities with
// platform::GLCapabilities::pin). Safe to read from any thread once made.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCConfiguration : public platform::Object {
public:
    // Creation: the shared record, made on first use. A second instance while one
    // exists is a programming error.
    static Ref<CCConfiguration> sharedConfiguration();
    // Forgets the shared record so the next request reads the capabilities again
    // (tests pinning other capabilities; nothing in the game calls it).
    static void purgeSharedConfiguration();
    CCConfiguration();
    ~CCConfiguration() override;

    // Capabilities
    int32_t maxTextureSize() const { return m_maxTextureSize; }
    int32_t maxModelviewStackDepth() const { return m_maxModelviewStackDepth; }
    bool supportsPVRTC() const { return m_supportsPVRTC; }
    bool supportsNPOT() const { return m_supportsNPOT; }
    bool supportsBGRA8888() const { return m_supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_supportsDiscardFramebuffer; }
    // The system version as one number: major << 24 | minor << 16 | patch << 8.
    uint32_t OSVersion() const { return m_OSVersion; }

    // Whether `name` is exactly one of the words of the GL extension string.
    bool checkForGLExtension(std::string_view name) const;

    // "5.1" -> 0x05010000; "4.2.1.9" -> 0x04020100 (a fourth number adds nothing).
    static uint32_t versionNumberFromString(std::string_view version);

    std::string description() const override;

private:
    int32_t m_maxTextureSize = 0;
    int32_t m_maxModelviewStackDepth = 0;
    bool m_supportsPVRTC = false;
    bool m_supportsNPOT = false;
    bool m_supportsBGRA8888 = false;
    bool m_supportsDiscardFramebuffer = false;
    uint32_t m_OSVersion = 0;
    std::vector<std::string> m_extensions; // sorted words of the extension string
};
