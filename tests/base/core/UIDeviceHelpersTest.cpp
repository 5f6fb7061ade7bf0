/*
 * Checks the device queries of UIDevice and the turned screen rectangles of UIScreen. Tests that
 * depend on a model, system version or system folder pin a DeviceProfile first and then read the
 * static functions; a TraceCapture gathers the log lines. Profile, cached values and logger belong
 * to the whole process, so the fixture resets them around the tests, and a test that needs a
 * second fresh reading calls resetCachedValues() itself.
 */
#include "base/core/UIDeviceHelpers.h"
#include "base/core/UIScreenHelpers.h"

#include "base/core/Hash.h"
#include "base/core/LLogger.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using platform::DeviceProfile;

namespace {

// Digest of the text's bytes alone, without a terminating zero, to compare with a device
// identifier, which is the MD5 of a text.
std::string md5Text(const std::string& text)
{
    return NSData::MD5(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

class Core_UIDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empty rather than an address, so that the tests with their own sys/class/net folder get
        // the address from there and not from this variable.
        m_environment.set("QUILLVALE_HW_ADDRESS", "");
        // A hardware address found by an earlier test would otherwise still answer here.
        UIDevice::resetCachedValues();
    }
    void TearDown() override
    {
        DeviceProfile::reset();
        UIDevice::resetCachedValues();
        // One test sets the Device group to debug level on this shared logger, which must not
        // reach the tests after it.
        LLogger::sharedLogger().reset();
    }

    // Starts from the phone profile and changes only model and system version, so the other values
    // stay those of a phone whatever the model text says.
    static void pinModel(const std::string& model, const std::string& version = "5.1.1")
    {
        DeviceProfile profile = DeviceProfile::phone();
        profile.model = model;
        profile.systemVersion = version;
        DeviceProfile::pin(profile);
    }

    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(Core_UIDevice, ModelTextsAndDisplayNames)
{
    struct Case {
        const char* model;
        const char* machineString;
        std::optional<std::string> platformString;
    };
    // The two texts need not agree: iPhone1,1 is "iPhone 2G" in one and "iPhone 1G" in the other.
    // For an unlisted model such as iPhone9,9 machineString() falls back on the model text, while
    // platformString() gives nothing.
    const Case cases[] = {
        { "iPhone3,1", "iPhone 4 GSM", "iPhone 4" },
        { "iPhone1,1", "iPhone 2G", "iPhone 1G" },
        { "iPad3,3", "iPad 3 CDMA", std::nullopt },
        { "x86_64", "Simulator", std::nullopt },
        { "i386", "Simulator", "i386" },
        { "iPhone9,9", "iPhone9,9", std::nullopt },
    };
    for (const Case& c : cases) {
        pinModel(c.model);
        EXPECT_EQ(UIDevice::machine(), c.model);
        EXPECT_EQ(UIDevice::machineString(), c.machineString) << c.model;
        EXPECT_EQ(UIDevice::platformString(), c.platformString) << c.model;
    }
    pinModel("");
    // An empty model separates the two readers: machine() puts a placeholder in its place,
    // platform() passes the empty text on.
    EXPECT_EQ(UIDevice::machine(), "(unknown)");
    EXPECT_EQ(UIDevice::platform(), "");
}

TEST_F(Core_UIDevice, GraphicsChipFamilyAndWhatItSupports)
{
    struct Case {
        const char* model;
        const char* version;
        bool mbx;
        bool vertexBuffers;
    };
    // Among the MBX rows 4.2 gives no vertex buffers while 4.2.1 and 4.10 do; compared as text,
    // 4.10 would sort before 4.2. The other rows have them even at 3.0.
    const Case cases[] = {
        { "iPhone1,2", "4.2", true, false },
        { "iPod2,1", "4.2.1", true, true },
        { "iPod1,1", "4.10", true, true },
        { "iPhone2,1", "3.0", false, true },
        { "x86_64", "6.1.0", false, true },
    };
    for (const Case& c : cases) {
        pinModel(c.model, c.version);
        EXPECT_EQ(UIDevice::hasMBXGraphics(), c.mbx) << c.model;
        // The two chip families exclude each other, and the texture and rotation answers below
        // follow the family alone, not the version.
        EXPECT_EQ(UIDevice::hasSGXGraphics(), !c.mbx) << c.model;
        EXPECT_EQ(UIDevice::preferPVRTextures(), c.mbx) << c.model;
        EXPECT_EQ(UIDevice::supportsUIKitOpenGLAutoRotation(), !c.mbx) << c.model;
        EXPECT_EQ(UIDevice::supportsVertexBuffers(), c.vertexBuffers) << c.model << " " << c.version;
    }
}

TEST_F(Core_UIDevice, EvenWidthTextureUploadsFromVersionFiveWithANotice)
{
    // The notice is a debug line, the "D" at its start below, so the group has to let that level
    // through before the call.
    LLogger::sharedLogger().configureGroup_level("Device", LLogLevel::Debug);
    testsupport::TraceCapture capture;
    pinModel("iPhone3,1", "4.3");
    EXPECT_FALSE(UIDevice::openGLTextureSubImagesRequiresEvenWidth());
    // Version 4.3 must log nothing, so the one line expected below comes from the second call
    // alone.
    EXPECT_TRUE(capture.lines().empty());

    pinModel("iPhone3,1", "5.0.1");
    EXPECT_TRUE(UIDevice::openGLTextureSubImagesRequiresEvenWidth());
    EXPECT_EQ(capture.lines(),
        std::vector<std::string> { "D [Device] [NOTICE]: Detected iOS version = 5.0.1. Textures uploaded into openGL "
                                   "using glTexSubImage2D will be padded to have an even width dimension prior to "
                                   "upload." });
}

TEST_F(Core_UIDevice, VersionComparisonIsNumeric)
{
    // Versions are compared part by part as numbers: 4.10 against 4.9 comes down to 10 against 9
    // and gives 1, where a text comparison would say the opposite. A missing part counts as 0, so
    // 5.0 equals 5 and an empty version equals 0.0, yet 4.2 is below 4.2.1.
    EXPECT_EQ(UIDevice::compareVersions("4.10", "4.9"), 1);
    EXPECT_EQ(UIDevice::compareVersions("4.2", "4.2.1"), -1);
    EXPECT_EQ(UIDevice::compareVersions("5.0", "5"), 0);
    EXPECT_EQ(UIDevice::compareVersions("", "0.0"), 0);
}

TEST_F(Core_UIDevice, MemoryFromThisMachineAddsUp)
{
    uint64_t used = 0, free = 0, total = 0;
    ASSERT_TRUE(UIDeviceGetRAMStats(&used, &free, &total));
    EXPECT_GT(total, 0u);
    EXPECT_EQ(used + free, total);
    // Only the total is compared with a second call, since used and free memory change from moment
    // to moment.
    EXPECT_EQ(UIDevice::totalRAM(), total);
    // The outputs may be null; the call still succeeds.
    EXPECT_TRUE(UIDeviceGetRAMStats(nullptr, nullptr, nullptr));
}

TEST_F(Core_UIDevice, MissingMemoryFiguresAreLoggedAndReadAsZero)
{
    DeviceProfile profile = DeviceProfile::phone();
    profile.systemRoot = "/nonexistent-quillvale-root";
    DeviceProfile::pin(profile);
    testsupport::TraceCapture capture;
    // Starting at 7 shows that a failed call writes zeros over the outputs instead of leaving them
    // alone.
    uint64_t used = 7, total = 7;

    EXPECT_FALSE(UIDeviceGetRAMStats(&used, nullptr, &total));

    EXPECT_EQ(used, 0u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(capture.lines(), std::vector<std::string> { "E [Device] Failed to fetch vm statistics" });
}

TEST_F(Core_UIDevice, HardwareAddressTextAndDeviceIdentifier)
{
    // The lower-case address comes back in upper case, and the identifier is the MD5 of that
    // upper-case text with its colons; hashing the text as given would produce another value.
    m_environment.set("QUILLVALE_HW_ADDRESS", "a4:5e:60:01:02:0f");
    EXPECT_EQ(UIDevice::MACAddress(), "A4:5E:60:01:02:0F");
    // md5("A4:5E:60:01:02:0F")
    EXPECT_EQ(UIDevice::lorvexUniqueDeviceId(), "ae12660b30b70693a6f8bd9b3748be52");

    m_environment.set("QUILLVALE_HW_ADDRESS", "02:00:00:00:00:01");
    EXPECT_EQ(UIDevice::MACAddress(), "A4:5E:60:01:02:0F"); // kept for the process
}

TEST_F(Core_UIDevice, HardwareAddressFromTheFirstRealInterfaceAndAFailureIsTriedAgain)
{
    namespace fs = std::filesystem;
    const testsupport::TemporaryFolder root("qv-uidevice");
    fs::create_directories(root / "sys" / "class" / "net");
    DeviceProfile profile = DeviceProfile::phone();
    profile.systemRoot = root.string();
    DeviceProfile::pin(profile);
    testsupport::TraceCapture capture;

    // The net folder exists but is empty, so there is no address yet. This failure must not be
    // kept: the same call succeeds below without resetCachedValues() once eth0 is there.
    EXPECT_EQ(UIDevice::MACAddress(), std::nullopt);
    EXPECT_FALSE(capture.lines().empty());

    fs::create_directories(root / "sys" / "class" / "net" / "eth0");
    // The newline at the end belongs to the file and must not become part of the address.
    std::ofstream(root / "sys" / "class" / "net" / "eth0" / "address") << "52:54:00:ab:cd:ef\n";
    EXPECT_EQ(UIDevice::MACAddress(), "52:54:00:AB:CD:EF");
}

// A container or a network namespace has the loopback interface alone.
TEST_F(Core_UIDevice, WithoutANetworkInterfaceTheDeviceIdentifierIsTheInstallationsOwnAndStable)
{
    namespace fs = std::filesystem;
    const testsupport::TemporaryFolder root("qv-uidevice");
    const fs::path loopback = root / "sys" / "class" / "net" / "lo";
    fs::create_directories(loopback);
    std::ofstream(loopback / "address") << "00:00:00:00:00:00\n";
    std::ofstream(loopback / "type") << "772\n";
    DeviceProfile profile = DeviceProfile::phone();
    profile.systemRoot = root.string();
    DeviceProfile::pin(profile);
    const fs::path kept = fs::path(platform::Paths::libraryDirectory()) / "Device" / "installation-id";
    // A file left by an earlier run would be read back, so it goes first and the test sees a new
    // identifier being made.
    fs::remove(kept);
    testsupport::TraceCapture capture;

    const std::string deviceId = UIDevice::lorvexUniqueDeviceId();
    EXPECT_EQ(deviceId.size(), 32u);
    EXPECT_EQ(UIDevice::lorvexUniqueDeviceId(), deviceId);
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(deviceId, md5Text(UIDevice::installationIdentifier()));
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) {
                      return line.starts_with("I [Device] No network hardware address: the device identifier is "
                                              "this installation's own");
                  }),
        1)
        << "said once";

    // Without this the value in memory would answer, and the test would not show that the
    // identifier was read back from the file.
    UIDevice::resetCachedValues(); // the next run of the same installation
    EXPECT_EQ(UIDevice::lorvexUniqueDeviceId(), deviceId);

    // A damaged file is made anew rather than giving an identifier of its bytes.
    std::ofstream(kept) << "not an identifier";
    UIDevice::resetCachedValues();
    const std::string remade = UIDevice::lorvexUniqueDeviceId();
    EXPECT_EQ(remade.size(), 32u);
    // The old identifier went with the file's contents, so the new one has to differ.
    EXPECT_NE(remade, deviceId);
    EXPECT_EQ(remade, md5Text(UIDevice::installationIdentifier()));
}

TEST_F(Core_UIDevice, ScreenRectanglesTurnedForLandscape)
{
    DeviceProfile::pin(DeviceProfile::phone());
    UIScreen::Screen phone = UIScreen::mainScreen();
    EXPECT_EQ(UIScreen::rotatedBounds(&phone), platform::Rect::make(0, 0, 480, 320));
    EXPECT_EQ(UIScreen::rotatedApplicationFrame(&phone), platform::Rect::make(0, 0, 480, 320));

    UIScreen::Screen withStatusBar = phone;
    withStatusBar.applicationFrame = platform::Rect::make(0, 20, 320, 460);
    // Width and height swap and the origin goes back to zero: 320 by 460 at y 20 becomes 460 by
    // 320 at the corner, without the status bar's offset.
    EXPECT_EQ(UIScreen::rotatedApplicationFrame(&withStatusBar), platform::Rect::make(0, 0, 460, 320));

    DeviceProfile::pin(DeviceProfile::tablet());
    UIScreen::Screen tablet = UIScreen::mainScreen();
    EXPECT_EQ(UIScreen::rotatedBounds(&tablet), platform::Rect::make(0, 0, 1024, 768));
    // No screen gives the empty rectangle.
    EXPECT_EQ(UIScreen::rotatedBounds(nullptr), platform::Rect {});
}
