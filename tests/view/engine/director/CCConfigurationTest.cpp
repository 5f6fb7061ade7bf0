/*
 * Checks that the shared configuration records the graphics capabilities and system version found
 * when it is first asked for. Tests pin made-up capabilities, which also purges the shared
 * instance, and then call sharedConfiguration() to have a new one built from them. The last test
 * pins nothing and compares against a real GL context. Pins are process-wide state, so the fixture
 * undoes them after each test.
 */
#include "view/engine/director/CCConfiguration.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "support/SpriteTestSupport.h"

#include <algorithm>

namespace {

class Engine_CCConfiguration : public ::testing::Test {
protected:
    // The purge matters as much as the unpinning: a configuration left alive would carry this
    // test's pinned figures into the next one.
    void TearDown() override
    {
        platform::GLCapabilities::unpin();
        platform::DeviceProfile::reset();
        CCConfiguration::purgeSharedConfiguration();
    }

    // Pins a capability set in which only the NPOT flag, the PVRTC flag and the extension list
    // vary; the texture limit is 2048 and BGRA8888 is on.
    static void pin(bool npot, bool pvrtc, std::vector<std::string> extensions = {})
    {
        platform::GLCapabilities capabilities;
        capabilities.maxTextureSize = 2048;
        capabilities.supportsNPOT = npot;
        capabilities.supportsPVRTC = pvrtc;
        capabilities.supportsBGRA8888 = true;
        capabilities.extensions = std::move(extensions);
        platform::GLCapabilities::pin(capabilities);
        // The instance reads its capabilities once, so without this purge an existing one would
        // keep answering with the earlier pin.
        CCConfiguration::purgeSharedConfiguration();
    }
};

} // namespace

TEST_F(Engine_CCConfiguration, RecordsThePinnedCapabilitiesOnce)
{
    for (bool npot : { false, true }) {
        // The two flags are given opposite values in both rounds, so mixing them up would fail.
        pin(npot, !npot, { "GL_OES_framebuffer_object", "GL_EXT_discard_framebuffer" });
        // Holding a reference keeps this instance alive through the purge in the second pin, so it
        // can still be queried and compared with its successor.
        Ref<CCConfiguration> configuration = CCConfiguration::sharedConfiguration();
        EXPECT_EQ(configuration->supportsNPOT(), npot);
        EXPECT_EQ(configuration->supportsPVRTC(), !npot);
        EXPECT_TRUE(configuration->supportsBGRA8888());
        EXPECT_TRUE(configuration->supportsDiscardFramebuffer());
        EXPECT_EQ(configuration->maxTextureSize(), 2048);
        // Read once: a later pin does not change the record in use.
        pin(!npot, npot);
        EXPECT_EQ(configuration->supportsNPOT(), npot);
        EXPECT_NE(CCConfiguration::sharedConfiguration(), configuration);
    }
}

TEST_F(Engine_CCConfiguration, ExtensionsMatchWholeWordsOnly)
{
    pin(true, false, { "GL_EXT_discard_framebuffer", "GL_OES_texture_npot" });
    Ref<CCConfiguration> configuration = CCConfiguration::sharedConfiguration();
    EXPECT_TRUE(configuration->checkForGLExtension("GL_EXT_discard_framebuffer"));
    // This is the beginning of a listed name, which a plain substring search would accept. The
    // next check has a trailing space, which must not be trimmed away.
    EXPECT_FALSE(configuration->checkForGLExtension("GL_EXT_discard"));
    EXPECT_FALSE(configuration->checkForGLExtension("GL_OES_texture_npot "));
    EXPECT_FALSE(configuration->checkForGLExtension(""));
}

TEST_F(Engine_CCConfiguration, SystemVersionTakesOneByteForEachOfThreeNumbers)
{
    struct Case {
        const char* version;
        // The first number goes into the top byte, the next two into the bytes below it, and the
        // lowest byte stays 0. So "4.2.1" gives 0x04020100, a fourth number is dropped, and
        // missing numbers count as 0.
        uint32_t number;
    } cases[] = {
        { "5.1", 0x05010000 },
        { "4.2.1", 0x04020100 },
        { "4.2.1.9", 0x04020100 },
        { "6.1.0", 0x06010000 },
        { "", 0 },
        { "x", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCConfiguration::versionNumberFromString(c.version), c.number) << c.version;

    platform::DeviceProfile profile = platform::DeviceProfile::phone();
    profile.systemVersion = "4.0";
    // The profile must be in place before sharedConfiguration() builds the instance, since the
    // version is recorded along with the rest.
    platform::DeviceProfile::pin(profile);
    pin(true, false);
    EXPECT_EQ(CCConfiguration::sharedConfiguration()->OSVersion(), 0x04000000u);
}

TEST_F(Engine_CCConfiguration, SecondInstanceIsAProgrammingError)
{
    pin(true, false);
    Ref<CCConfiguration> shared = CCConfiguration::sharedConfiguration();
    EXPECT_THROW(makeRef<CCConfiguration>(), platform::AssertionFailedException);
}

TEST_F(Engine_CCConfiguration, ReadsTheDriverWhenNothingIsPinned)
{
    // The driver can only be queried with a context open, so this comes before the configuration
    // is built.
    SpriteGL::open();
    Ref<CCConfiguration> configuration = CCConfiguration::sharedConfiguration();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The driver's figure, held to what the phone's graphics chip takes.
    EXPECT_EQ(configuration->maxTextureSize(),
        std::min<GLint>(maxTextureSize, platform::GLCapabilities::deviceMaxTextureSize));
    EXPECT_GT(configuration->maxModelviewStackDepth(), 0);
    EXPECT_FALSE(configuration->supportsPVRTC()); // Mesa decodes no PVRTC
    EXPECT_EQ(configuration->supportsNPOT(), SpriteGL::context()->capabilities().supportsNPOT);
    configuration = nullptr;
    SpriteGL::close();
}
