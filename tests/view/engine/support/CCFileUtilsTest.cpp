/*
 * Checks how CCFileUtils turns a requested name into a file of the bundle, choosing a variant by
 * content scale and device, and how it loads whole files. Each case works in a bundle folder of
 * its own, fills it with small files, sets the device and compares the resolved path and its type.
 * Device, content scale and suffixes are shared by the whole process, so the fixture puts them
 * back after each case. The remaining cases cover names that climb out of the permitted folders,
 * suffix removal and load failures.
 */
#include "view/engine/support/CCFileUtils.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "support/ScopedEnvironment.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

// A private bundle folder; the device and the content scale are set per case.
class Engine_CCFileUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bundleSetting.emplace("bundle-under-test");
        m_bundle = m_bundleSetting->path();
    }

    void TearDown() override
    {
        // Ends the bundle override first, then undoes the process-wide settings, which would
        // otherwise leak into later tests.
        m_bundleSetting.reset();
        platform::DeviceProfile::reset();
        g_ccContentScaleFactor = 1;
        CCFileUtils::reset();
    }

    // Scale and device are set independently, so a tablet with a scale of 2 can be tried as well.
    void useDevice(float scale, bool tablet)
    {
        platform::DeviceProfile::pin(tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        g_ccContentScaleFactor = scale;
    }

    void addToBundle(const std::string& name, std::string_view bytes = "x")
    {
        fs::path path = m_bundle / name;
        // Lets names with a folder, such as "ui/button.png", be added directly.
        fs::create_directories(path.parent_path());
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(platform::writeFileAtomically(path, bytes));
    }

    std::string inBundle(const std::string& name) const { return (m_bundle / name).string(); }

    fs::path m_bundle;
    // Optional so that the override begins in SetUp and ends in TearDown, not with the fixture's
    // own lifetime.
    std::optional<testsupport::ScopedBundle> m_bundleSetting;
};

TEST_F(Engine_CCFileUtils, ResolvesTheBestVariantPresentForTheDevice)
{
    struct Case {
        const char* request;
        float scale;
        bool tablet;
        std::vector<const char*> files;
        const char* expected; // relative to the bundle; "" means the name as given
        // In the table, 1 is the plain file, 2 the "-hd" variant and 3 the "-ipad" one.
        int type;
    };
    // The suffix goes before the whole extension, and a compressed file's double extension counts
    // as one: "atlas.pvr.ccz" becomes "atlas-hd.pvr.ccz", while "data.gz" becomes "data-hd.gz". A
    // request that already carries "-hd" is not given a second one, yet still reports type 2.
    const Case cases[] = {
        { "sprites.png", 2, false, { "sprites.png", "sprites-hd.png" }, "sprites-hd.png", 2 },
        { "sprites.png", 2, false, { "sprites.png" }, "sprites.png", 1 },
        { "sprites.png", 1, false, { "sprites.png", "sprites-hd.png" }, "sprites.png", 1 },
        { "bg-hd.png", 2, false, { "bg-hd.png" }, "bg-hd.png", 2 },
        { "atlas.pvr.ccz", 2, false, { "atlas.pvr.ccz", "atlas-hd.pvr.ccz" }, "atlas-hd.pvr.ccz", 2 },
        { "town.json.gz", 2, false, { "town.json.gz", "town-hd.json.gz" }, "town-hd.json.gz", 2 },
        { "data.gz", 2, false, { "data.gz", "data-hd.gz" }, "data-hd.gz", 2 },
        { "ui/button.png", 2, false, { "ui/button.png", "ui/button-hd.png" }, "ui/button-hd.png", 2 },
        { "menu.plist", 1, true, { "menu.plist", "menu-ipad.plist" }, "menu-ipad.plist", 3 },
        { "menu.plist", 1, true, { "menu.plist" }, "menu.plist", 1 },
        // A scale-2 screen never takes the tablet variant, nor the tablet the "-hd" one.
        { "menu.plist", 2, true, { "menu.plist", "menu-ipad.plist" }, "menu.plist", 1 },
        { "menu.plist", 1, true, { "menu.plist", "menu-hd.plist" }, "menu.plist", 1 },
        { "missing.png", 2, false, {}, "", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.request << " scale " << c.scale << (c.tablet ? " tablet" : " phone"));
        // Files left from the previous case could be picked as a variant, so the bundle is emptied
        // first.
        fs::remove_all(m_bundle);
        fs::create_directories(m_bundle);
        for (const char* file : c.files)
            addToBundle(file);
        useDevice(c.scale, c.tablet);

        // Starts at a value no case expects, so a call that fails to write the type is noticed.
        int type = 0;
        std::string path = CCFileUtils::fullPathFromRelativePath_resolutionType(c.request, &type);
        EXPECT_EQ(path, *c.expected ? inBundle(c.expected) : std::string(c.request));
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(Engine_CCFileUtils, AbsolutePathInsideTheBundleStillGetsItsVariant)
{
    addToBundle("sprites.png");
    addToBundle("sprites-hd.png");
    useDevice(2, false);
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath(inBundle("sprites.png")), inBundle("sprites-hd.png"));
}

TEST_F(Engine_CCFileUtils, NamesLeavingTheBundleOrDataFoldersAreRefused)
{
    addToBundle("sprites.png");
    // Lies two levels above the bundle folder. It is never created, as refusal must not depend on
    // the file existing.
    fs::path outside = m_bundle.parent_path().parent_path() / "outside.png";
    for (const std::string& name : { std::string("../secret.png"), std::string("ui/../../secret.png"),
             std::string("/etc/passwd"), outside.string() }) {
        SCOPED_TRACE(name);
        int type = 0;
        // A refused name gives an empty path, unlike a missing file, which gives back the name as
        // requested.
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath_resolutionType(name, &type), "");
        EXPECT_EQ(type, 1);
        // An empty suffix normally answers true without looking for the file, so false here shows
        // that the location is still checked.
        EXPECT_FALSE(CCFileUtils::fileExistsAtPath_withSuffix(name, ""));
    }
    // Going up is fine as long as the result stays inside, and the "ui" folder need not exist.
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("ui/../sprites.png"), inBundle("sprites.png"));
}

TEST_F(Engine_CCFileUtils, EmptyNameIsAProgrammingError)
{
    EXPECT_THROW(CCFileUtils::fullPathFromRelativePath(""), platform::AssertionFailedException);
}

TEST_F(Engine_CCFileUtils, SuffixIsRemovedFromTheLastComponentForTheDevice)
{
    struct Case {
        float scale;
        bool tablet;
        const char* path;
        const char* expected;
    };
    // Repeated suffixes all go, but only from the file name: the folder "x-hd" keeps its own. The
    // device decides which suffix counts, so "-ipad" is removed on a scale-1 tablet and stays on a
    // scale-2 one.
    const Case cases[] = {
        { 2, false, "dir/a-hd-hd.png", "dir/a.png" },
        { 2, false, "x-hd/a.png", "x-hd/a.png" },
        { 2, true, "b-ipad.png", "b-ipad.png" },
        { 1, true, "b-ipad.png", "b.png" },
        { 1, false, "c-hd-ipad.png", "c-hd-ipad.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        useDevice(c.scale, c.tablet);
        EXPECT_EQ(CCFileUtils::removeSuffixFromFile(c.path), c.expected);
    }
    EXPECT_EQ(CCFileUtils::removeSuffix_fromPath("", "a-hd.png"), "a-hd.png");
}

TEST_F(Engine_CCFileUtils, VariantExistenceFollowsTheBundleAndTheSuffixes)
{
    addToBundle("tree.png");
    addToBundle("tree-hd.png");
    // No device has been set here; each of these calls asks about its own suffix.
    EXPECT_TRUE(CCFileUtils::retinaDisplayFileExistsAtPath("tree.png"));
    EXPECT_FALSE(CCFileUtils::iPadFileExistsAtPath("tree.png"));
    EXPECT_TRUE(CCFileUtils::fileExistsAtPath_withSuffix("nothing.png", "")); // no suffix asks nothing

    // Both the old and the new variant are present, so choosing "@2x" proves that the new suffix
    // replaced "-hd".
    CCFileUtils::setRetinaDisplaySuffix("@2x");
    addToBundle("tree@2x.png");
    useDevice(2, false);
    int type = 0;
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath_resolutionType("tree.png", &type), inBundle("tree@2x.png"));
    EXPECT_EQ(type, 2);
}

TEST_F(Engine_CCFileUtils, LoadFileIntoMemoryReadsWholeFilesAndReportsFailures)
{
    addToBundle("three.bin", "abc");
    addToBundle("empty.bin", "");
    unsigned char* buffer = nullptr;

    // The result is the byte count. The buffer belongs to the caller, who releases it with free.
    EXPECT_EQ(ccLoadFileIntoMemory(inBundle("three.bin").c_str(), &buffer), 3);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
    std::free(buffer);

    buffer = nullptr;
    // An empty file is a success of length 0, distinct from the -1 of a failure.
    EXPECT_EQ(ccLoadFileIntoMemory(inBundle("empty.bin").c_str(), &buffer), 0);
    std::free(buffer);

    // A made-up non-null pointer, to show that a failed load overwrites it with null. It must
    // never be read or freed.
    buffer = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ccLoadFileIntoMemory(inBundle("missing.bin").c_str(), &buffer), -1);
    EXPECT_EQ(buffer, nullptr);

    EXPECT_THROW(ccLoadFileIntoMemory("x", nullptr), platform::AssertionFailedException);
}
