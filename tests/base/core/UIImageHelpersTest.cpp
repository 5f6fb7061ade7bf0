/*
 * Checks small helpers around platform classes: unpacking packed colours, building images from
 * data and costing them for a cache, calling a method on the main thread, and reading the bundle's
 * version and documents folder. Hud and Bystander serve the main-thread calls alone, one as a
 * receiver that records what reached it, the other as an object of an unrelated class.
 */
#include "base/core/UIImageHelpers.h"
#include "base/core/NSBundleVersion.h"
#include "base/core/NSObjectPerform.h"
#include "base/core/UIColorHelpers.h"

#include "platform/foundation/Paths.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Hud : public platform::Object {
public:
    void showReward_forPet(const std::string& reward, int pet)
    {
        calls.push_back(reward + " for " + std::to_string(pet));
    }
    std::vector<std::string> calls;
};

class Bystander : public platform::Object { };

} // namespace

TEST(Core_UIColor, PackedValuesUnpackAsRedGreenBlueAlpha)
{
    // The highest byte is red and the lowest is alpha, each divided by 255: in 0xFF000080 red is
    // 255 / 255 = 1 and alpha is 0x80 = 128, so 128 / 255.
    EXPECT_EQ(UIColor::colorFromUInt(0xFF000080u), (platform::Color { 1.0f, 0.0f, 0.0f, 128 / 255.0f }));
    EXPECT_EQ(UIColor::colorWithPackedValue(0x00FF00FFu), (platform::Color { 0.0f, 1.0f, 0.0f, 1.0f }));
    EXPECT_EQ(UIColor::initWithPackedValue(0x336699CCu),
        (platform::Color { 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 0xCC / 255.0f }));
}

TEST(Core_UIImage, ImageFromEncodedDataKeepsScaleOrientationAndCostsItsPixels)
{
    auto source = makeRef<platform::Image>(3, 2, std::vector<uint8_t>(3 * 2 * 4, 0x7F));
    std::vector<uint8_t> png = source->pngData().valueOr({});
    ASSERT_FALSE(png.empty());

    Ref<platform::Image> image
        = UIImage::imageWithData_scale_orientation_cached(png, 2, platform::ImageOrientation::Down, true);

    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->orientation(), platform::ImageOrientation::Down);
    EXPECT_EQ(image->pixels(), source->pixels());
    // The cost is four bytes for each pixel, 3 * 2 * 4 = 24, and the scale of 2 does not enter
    // into it. setImage_forKey hands the cache the same figure, as its total shows.
    EXPECT_EQ(UIImageCacheCost(*image), 3u * 4 * 2);

    platform::ImageCache cache;
    NSCache::setImage_forKey(cache, *image, "hut");
    EXPECT_EQ(cache.totalCost(), 24u);
    EXPECT_EQ(cache.objectForKey("hut"), image);
}

TEST(Core_UIImage, DataWithoutAnImageGivesNoneAndALogLine)
{
    testsupport::TraceCapture capture;
    const std::vector<uint8_t> text = { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' };
    EXPECT_FALSE(UIImage::initWithData_scale_orientation_cached(text, 1, platform::ImageOrientation::Up, false));
    ASSERT_EQ(capture.lines().size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the beginning of the line
    // and leaves its end open.
    EXPECT_EQ(capture.lines()[0].rfind("E [Image] No image in 12 bytes of data", 0), 0u) << capture.lines()[0];
}

TEST(Core_NSObjectPerform, PerformsOnTheMainThreadNowOrInTheNextPassAndSkipsOtherClasses)
{
    auto hud = makeRef<Hud>();
    NSObject::performSelectorOnMainThread_withObject_withObject_waitUntilDone(
        *hud, &Hud::showReward_forPet, std::string("coins"), 3, true);
    EXPECT_EQ(hud->calls, std::vector<std::string> { "coins for 3" });

    // Without waiting the call is only queued: calls stays at one entry until runOnce() makes the
    // next pass of the main loop.
    NSObject::performSelectorOnMainThread_withObject_withObject_waitUntilDone(
        *hud, &Hud::showReward_forPet, std::string("gems"), 4, false);
    EXPECT_EQ(hud->calls.size(), 1u);
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(hud->calls, (std::vector<std::string> { "coins for 3", "gems for 4" }));

    auto other = makeRef<Bystander>();
    // The method belongs to Hud and the object is a Bystander, so the call is dropped without an
    // error.
    NSObject::performSelectorOnMainThread_withObject_withObject_waitUntilDone(
        *other, &Hud::showReward_forPet, std::string("nothing"), 0, true);
    EXPECT_EQ(hud->calls.size(), 2u);
}

TEST(Core_NSBundle, VersionNumbersAndDocumentsFolder)
{
    EXPECT_EQ(NSBundle::shortVersionNumber(), "1.0");
    EXPECT_EQ(NSBundle::longVersionNumber(), "29");
    EXPECT_EQ(LDocumentsPath(), platform::Paths::documentsDirectory());
    EXPECT_NE(LDocumentsPath().find("Documents"), std::string::npos);
}
