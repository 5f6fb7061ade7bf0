/*
 * Checks how the current device profile is chosen and what hardware address and memory figures a
 * profile reports. For the figures, a test fills a small fake system tree in a temporary folder,
 * and profileAt points a profile's systemRoot at it, so the expected values do not depend on the
 * machine. The current profile and the environment settings are shared by the whole process: a
 * test changes the setting, then calls reset(), then asks for current(), and the fixture resets
 * again afterwards.
 */
#include "platform/foundation/DeviceProfile.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using platform::DeviceProfile;
using platform::HardwareAddress;

namespace fs = std::filesystem;

namespace {

// A fake system tree: <root>/sys/class/net/<name>/{address,type,ifindex}, <root>/proc/meminfo.
class FakeSystemRoot {
public:
    // Makes folders but no files, so a test that never calls writeMeminfo sees a system without
    // proc/meminfo.
    FakeSystemRoot()
    {
        fs::create_directories(m_root / "sys" / "class" / "net");
        fs::create_directories(m_root / "proc");
    }

    // Each value ends in a newline, as the kernel writes these files; an empty address becomes a
    // file with a lone newline.
    void addInterface(const std::string& name, int index, int type, const std::string& address)
    {
        fs::path folder = m_root / "sys" / "class" / "net" / name;
        fs::create_directories(folder);
        write(folder / "ifindex", std::to_string(index) + "\n");
        write(folder / "type", std::to_string(type) + "\n");
        write(folder / "address", address + "\n");
    }
    void writeMeminfo(const std::string& text) { write(m_root / "proc" / "meminfo", text); }
    std::string path() const { return m_root.string(); }

private:
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before anything reads it.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    testsupport::TemporaryFolder m_root { "qv-device" };
};

// Starts from the phone profile and redirects nothing but the root.
DeviceProfile profileAt(const FakeSystemRoot& root)
{
    DeviceProfile profile = DeviceProfile::phone();
    profile.systemRoot = root.path();
    return profile;
}

class Foundation_DeviceProfile : public ::testing::Test {
protected:
    // Without this, an address set in the environment of whoever runs the tests could take the
    // place of the fake interfaces' addresses.
    void SetUp() override { m_environment.set("QUILLVALE_HW_ADDRESS", ""); }
    // A pinned or cached profile would otherwise carry over into the next test.
    void TearDown() override { DeviceProfile::reset(); }

    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(Foundation_DeviceProfile, PhoneByDefaultAndTabletWhenTheSettingAsks)
{
    m_environment.set("QUILLVALE_DEVICE", "");
    DeviceProfile::reset();
    DeviceProfile phone = DeviceProfile::current();
    EXPECT_EQ(phone.profileName, "phone");
    EXPECT_EQ(phone.idiom, platform::UserInterfaceIdiom::Phone);
    EXPECT_EQ(phone.screen.bounds, platform::Rect::make(0, 0, 320, 480));
    EXPECT_EQ(phone.screen.scale, 2);
    EXPECT_FALSE(phone.model.empty());
    EXPECT_EQ(phone.systemName, "Linux");
    // Digits and dots only: a kernel release such as "6.1.0-13-amd64" must not come through with
    // its suffix.
    EXPECT_EQ(phone.systemVersion.find_first_not_of("0123456789."), std::string::npos) << phone.systemVersion;

    m_environment.set("QUILLVALE_DEVICE", "tablet");
    DeviceProfile::reset();
    DeviceProfile tablet = DeviceProfile::current();
    EXPECT_EQ(tablet.profileName, "tablet");
    EXPECT_EQ(tablet.idiom, platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(tablet.screen.bounds, platform::Rect::make(0, 0, 768, 1024));
}

TEST_F(Foundation_DeviceProfile, PinnedProfileIsTheCurrentOneUntilReset)
{
    DeviceProfile pinned = DeviceProfile::tablet();
    pinned.model = "iPad2,1";
    DeviceProfile::pin(pinned);
    EXPECT_EQ(DeviceProfile::current().model, "iPad2,1");
    DeviceProfile::reset();
    EXPECT_NE(DeviceProfile::current().model, "iPad2,1");
}

TEST_F(Foundation_DeviceProfile, HardwareAddressComesFromTheLowestIndexedRealInterface)
{
    FakeSystemRoot root;
    // eth0 has to win with index 3. lo and tun0 have lower indexes but a different type, wlan0 is
    // added earlier but has index 4, and dummy0 has an all-zero address. The order of the calls
    // differs from the index order, so taking the first folder made would not do.
    root.addInterface("lo", 1, 772, "00:00:00:00:00:00");
    root.addInterface("tun0", 2, 65534, "");
    root.addInterface("wlan0", 4, 1, "a4:5e:60:01:02:03");
    root.addInterface("eth0", 3, 1, "52:54:00:ab:cd:ef");
    root.addInterface("dummy0", 5, 1, "00:00:00:00:00:00");

    auto address = profileAt(root).hardwareAddress();

    ASSERT_TRUE(address.hasValue()) << address.error().description();
    EXPECT_EQ(*address, (HardwareAddress { 0x52, 0x54, 0x00, 0xAB, 0xCD, 0xEF }));
}

TEST_F(Foundation_DeviceProfile, HardwareAddressSettingPinsItAndABadOneIsAnError)
{
    FakeSystemRoot root;
    // A usable interface is present, so the results below show that the setting goes before it.
    root.addInterface("eth0", 2, 1, "52:54:00:ab:cd:ef");

    // Dashes and capital letters are accepted as well as the colons and small letters used in the
    // fake tree.
    m_environment.set("QUILLVALE_HW_ADDRESS", "02-00-00-C0-FF-EE");
    auto pinned = profileAt(root).hardwareAddress();
    ASSERT_TRUE(pinned.hasValue());
    EXPECT_EQ(*pinned, (HardwareAddress { 0x02, 0x00, 0x00, 0xC0, 0xFF, 0xEE }));

    // Five groups instead of six. The bad setting is reported rather than passed over in favour of
    // eth0.
    m_environment.set("QUILLVALE_HW_ADDRESS", "02:00:00:C0:FF");
    EXPECT_FALSE(profileAt(root).hardwareAddress().hasValue());
}

TEST_F(Foundation_DeviceProfile, NoRealInterfaceOrNoFolderIsAnError)
{
    FakeSystemRoot root;
    root.addInterface("lo", 1, 772, "00:00:00:00:00:00");
    EXPECT_FALSE(profileAt(root).hardwareAddress().hasValue());

    DeviceProfile nowhere = DeviceProfile::phone();
    nowhere.systemRoot = "/nonexistent-quillvale-root";
    auto address = nowhere.hardwareAddress();
    ASSERT_FALSE(address.hasValue());
    EXPECT_EQ(address.error().domain, platform::DeviceErrorDomain);
}

TEST_F(Foundation_DeviceProfile, MemoryFiguresAddUpToTheTotal)
{
    FakeSystemRoot root;
    // Free, active and inactive take 600000 of the 1000000 kB, leaving 400000 kB as wired. With
    // 4096-byte pages that is 50000 + 75000 + 25000 + 100000 = 250000 pages.
    root.writeMeminfo("MemTotal:        1000000 kB\n"
                      "MemFree:          200000 kB\n"
                      "MemAvailable:     500000 kB\n"
                      "Active:           300000 kB\n"
                      "Inactive:         100000 kB\n");

    auto stats = profileAt(root).memoryStatistics();

    ASSERT_TRUE(stats.hasValue());
    // Expected counts are worked out from the reported page size, so the test also holds where
    // pages are not 4096 bytes.
    const uint64_t page = stats->pageSize;
    EXPECT_EQ(stats->freePages, 200000 * 1024 / page);
    EXPECT_EQ(stats->activePages, 300000 * 1024 / page);
    EXPECT_EQ(stats->inactivePages, 100000 * 1024 / page);
    // The sum must be exact even when a figure is no whole number of pages: with 64 KiB pages,
    // 300000 kB is 4687.5 pages and rounds down, and the wired count has to take up the
    // difference.
    EXPECT_EQ(stats->freePages + stats->activePages + stats->inactivePages + stats->wiredPages, 1000000 * 1024 / page);
}

TEST_F(Foundation_DeviceProfile, MemoryFiguresOfThisMachineAndAMissingFile)
{
    // The real figures are unknown, so the test asks only that they are not all zero.
    auto real = DeviceProfile::phone().memoryStatistics();
    ASSERT_TRUE(real.hasValue());
    EXPECT_GT(real->freePages + real->activePages + real->inactivePages + real->wiredPages, 0u);

    FakeSystemRoot root; // no proc/meminfo
    EXPECT_FALSE(profileAt(root).memoryStatistics().hasValue());
    // A well-formed line is not enough: a text without the total is refused.
    EXPECT_FALSE(platform::parseMemoryInfo("Active: 5 kB\n", 4096).hasValue());
}
