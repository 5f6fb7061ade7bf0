// UI asset images and resource images from files the resource cache fetched from the
// local server, and the cost-bounded image cache that keeps them decoded.

#include "base/network/resources/ResourceCacheFixture.h"

#include "base/network/resources/LImageCache.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/NotificationCenter.h"

#include "base/core/UIImageHelpers.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/ImageView.h"

using namespace network_test;

namespace {

// Fills all four bytes of each pixel with the shade, alpha included; a side of 2 needs 2 * 2 * 4 =
// 16 bytes. The cast widens the product before it can overflow 32 bits. A failed encoding gives an
// empty string.
std::string pngOfSize(uint32_t side, uint8_t shade)
{
    platform::Image image(side, side, std::vector<uint8_t>(size_t(side) * side * 4, shade));
    platform::Expected<std::vector<uint8_t>> png = image.pngData();
    return png ? std::string(png->begin(), png->end()) : std::string();
}

// Puts the fixture's resource cache in place as the shared one, since the image functions under
// test take no cache argument. The served pictures differ in width, so the width of a result tells
// which file it came from.
class Network_UIImageResources : public ResourceCacheFixture {
protected:
    // The order matters: files are served first, then listed in the server's manifest, then merged
    // into the cache's manifest, and only then fetched by name.
    void SetUp() override
    {
        ResourceCacheFixture::SetUp();
        LResourceCache::setSharedCache(m_cache);
        // The image cache is shared by the whole process, so pictures decoded by an earlier test
        // could otherwise answer for this one.
        LImageCache::sharedCache().removeAllObjects();
        // The standard file is 2 pixels wide, the high-resolution one 4.
        serve("ui_assets/Icon_Gift.png", pngOfSize(2, 10));
        serve("ui_assets-hd/Icon_Gift.png", pngOfSize(4, 20));
        // Served and listed but left out of the fetch below, so the cache knows the name without
        // having the file.
        serve("ui_assets-hd/Not_Fetched.png", pngOfSize(4, 30));
        // Fetched like the others, because its digest matches; it fails only when it is decoded.
        serve("ui_assets-hd/Broken.png", "not a png");
        serve("Banner.png", pngOfSize(3, 40));
        serve("Banner@2x.png", pngOfSize(6, 50));
        writeServerManifest();
        ASSERT_TRUE(mergeServerManifest());
        LResourceCache::PathTable paths = fetchAll({ "ui_assets/Icon_Gift.png", "ui_assets-hd/Icon_Gift.png",
            "ui_assets-hd/Broken.png", "Banner.png", "Banner@2x.png" });
        // The broken file counts among the five, as fetching does not look at what the bytes
        // contain.
        ASSERT_EQ(paths.size(), 5u);
    }

    // Undoes the process-wide settings before the base class tears down, so neither the pinned
    // device nor this test's cache reaches the next test.
    void TearDown() override
    {
        platform::DeviceProfile::reset();
        LImageCache::sharedCache().removeAllObjects();
        LResourceCache::setSharedCache({});
        ResourceCacheFixture::TearDown();
    }
};

} // namespace

TEST_F(Network_UIImageResources, AssetImageResolvesByScaleAndFolder)
{
    // The request is held as a function so that it runs after the device is pinned, and can be
    // made a second time to check for the cached image.
    struct Case {
        const char* name;
        bool tablet;
        std::function<Ref<platform::Image>()> ask;
        uint32_t pixelWidth;
        float scale;
        const char* key;
    };
    // The expected key is the folder, the name exactly as asked for, an underscore, the scale with
    // one decimal, and ".png". Asking for "Icon_Gift.png" at scale 2 therefore gives
    // "Icon_Gift.png_2.0.png", a separate entry from the one for "Icon_Gift".
    const Case cases[] = {
        { "phone", false, [] { return UIImage::assetImageNamed("Icon_Gift"); }, 4, 2.0f,
            "ui_assets-hd/Icon_Gift_2.0.png" },
        { "phone, name with extension", false, [] { return UIImage::assetImageNamed("Icon_Gift.png"); }, 4, 2.0f,
            "ui_assets-hd/Icon_Gift.png_2.0.png" },
        { "phone, unscaled", false, [] { return UIImage::unscaledAssetImageNamed("Icon_Gift"); }, 4, 1.0f,
            "ui_assets-hd/Icon_Gift_1.0.png" },
        { "tablet", true, [] { return UIImage::assetImageNamed("Icon_Gift"); }, 2, 1.0f,
            "ui_assets/Icon_Gift_1.0.png" },
        { "tablet preferring high resolution", true,
            [] { return UIImage::assetImageNamed_useHdOnIPad("Icon_Gift", true); }, 4, 1.0f,
            "ui_assets-hd/Icon_Gift_1.0.png" },
        { "phone ignores the tablet preference", false,
            [] { return UIImage::assetImageNamed_useHdOnIPad("Icon_Gift", true); }, 4, 2.0f,
            "ui_assets-hd/Icon_Gift_2.0.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DeviceProfile::pin(c.tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        // Emptied for each case, so the count of 1 below means that this request stored one image
        // under one key.
        LImageCache::sharedCache().removeAllObjects();
        Ref<platform::Image> image = c.ask();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(LImageCache::sharedCache().objectForKey(c.key).get(), image.get());
        EXPECT_EQ(LImageCache::sharedCache().images().count(), 1u);
        // Decoded once: the next request is the cached image itself.
        EXPECT_EQ(c.ask().get(), image.get());
    }
}

TEST_F(Network_UIImageResources, AssetThatIsNotPresentOrNotAnImageGivesNothingAndIsNotDownloaded)
{
    platform::DeviceProfile::pin(platform::DeviceProfile::phone());
    // Three different reasons for having no image: listed but not fetched, fetched but not
    // decodable, and absent from the manifest.
    for (const char* name : { "Not_Fetched", "Broken", "Unlisted" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UIImage::assetImageNamed(name));
    }
    // Failures leave no entry behind.
    EXPECT_EQ(LImageCache::sharedCache().images().count(), 0u);
    // Looking up an asset does not start a download, unlike setting an image view's resource,
    // which fetches this same file.
    EXPECT_EQ(requestsFor("ui_assets-hd/Not_Fetched.png"), 0u);
}

TEST_F(Network_UIImageResources, ResourceImagePrefersTheDoubleScaleNameOnAScaleTwoScreen)
{
    platform::DeviceProfile::pin(platform::DeviceProfile::phone());
    Ref<platform::Image> phone = UIImage::imageWithCachedResource("Banner.png");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->pixelWidth(), 6u);
    EXPECT_EQ(phone->scale(), 2.0f);

    platform::DeviceProfile::pin(platform::DeviceProfile::tablet());
    // The image cache is not emptied between the two devices, so this also shows that the phone's
    // picture is not handed out for the tablet.
    Ref<platform::Image> tablet = UIImage::imageWithCachedResource("Banner.png");
    ASSERT_TRUE(tablet);
    EXPECT_EQ(tablet->pixelWidth(), 3u);
    EXPECT_FALSE(UIImage::imageWithCachedResource("Unlisted.png"));
}

TEST(Network_LImageCache, EvictsAtItsCostLimitAndCountsWhatItHolds)
{
    LImageCache cache;
    auto image = [](uint32_t side) {
        return makeRef<platform::Image>(side, side, std::vector<uint8_t>(size_t(side) * side * 4, 0));
    };
    Ref<platform::Image> a = image(16), b = image(16), c = image(16);
    const size_t cost = UIImageCacheCost(*a); // 16 * 4 bytes per row, 16 rows
    ASSERT_EQ(cost, 1024u);
    // Room for exactly two of these images, so storing a third has to evict one.
    cache.setTotalCostLimit(2 * cost);

    cache.setImage_forKey(*a, "a");
    cache.setImage_forKey(*a, "a"); // stored again: still one image's cost
    cache.setImage_forKey(*b, "b");
    EXPECT_EQ(cache.usedCost(), 2 * cost);
    // The lookup itself changes the eviction order. Without it "a" would be the oldest entry, and
    // storing "c" would drop "a" instead of "b".
    ASSERT_TRUE(cache.objectForKey("a")); // "a" is now the most recently used
    cache.setImage_forKey(*c, "c");

    EXPECT_TRUE(cache.objectForKey("a"));
    EXPECT_FALSE(cache.objectForKey("b"));
    EXPECT_TRUE(cache.objectForKey("c"));
    EXPECT_EQ(cache.usedCost(), 2 * cost);
    cache.removeAllObjects();
    EXPECT_EQ(cache.usedCost(), 0u);

    // The limit grows with the square of the scale, as the pixel count does: 6291456 * 2 * 2 =
    // 25165824.
    EXPECT_EQ(LImageCache::costLimitForScale(2), 25165824u);
    EXPECT_EQ(LImageCache::costLimitForScale(1), 6291456u);
    EXPECT_EQ(LImageCache::sharedCache().name(), "ImageCache");
}

TEST(Network_LImageCache, AMemoryWarningEmptiesIt)
{
    Ref<LImageCache> cache = makeRef<LImageCache>();
    Ref<platform::Image> image = makeRef<platform::Image>(4, 4, std::vector<uint8_t>(64, 0));
    cache->setImage_forKey(*image, "a");
    // The checks follow with no run loop turn in between, so the cache has to empty itself while
    // the notification is being posted.
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        platform::ApplicationDidReceiveMemoryWarningNotification, nullptr);
    EXPECT_FALSE(cache->objectForKey("a"));
    EXPECT_EQ(cache->usedCost(), 0u);
}

TEST_F(Network_UIImageResources, ImageViewShowsItsPlaceholderThenTheFetchedResource)
{
    // One pixel wide, unlike any served picture, so it cannot be mistaken for a loaded one.
    Ref<platform::Image> placeholder = makeRef<platform::Image>(1, 1, std::vector<uint8_t>(4, 99));
    struct Case {
        const char* name;
        uint32_t shownWidth; // 0: the placeholder stays
    };
    // Not yet present (downloaded now), present, unknown, not an image.
    for (const Case& test : { Case { "ui_assets-hd/Not_Fetched.png", 4 }, Case { "Banner.png", 3 },
             Case { "Unlisted.png", 0 }, Case { "ui_assets-hd/Broken.png", 0 } }) {
        SCOPED_TRACE(test.name);
        Ref<platform::ImageView> view = makeRef<platform::ImageView>();
        UIImageView::setImageResource_placeholder(*view, test.name, placeholder);
        EXPECT_EQ(view->image(), placeholder) << "shown at once";
        if (test.shownWidth) {
            // The image arrives later through the run loop, so the test keeps it turning until the
            // view shows something else. Banner.png is expected 3 pixels wide, the file of exactly
            // that name and not its @2x version.
            ASSERT_TRUE(runUntil([&] { return view->image() != placeholder; }));
            EXPECT_EQ(view->image()->pixelWidth(), test.shownWidth);
        } else {
            // The file is read and decoded off the main thread: give it time to fail.
            runUntil([] { return false; }, 0.5);
            EXPECT_EQ(view->image(), placeholder);
        }
    }
    // Without a placeholder the view keeps what it showed until the image arrives.
    Ref<platform::ImageView> view = makeRef<platform::ImageView>(placeholder);
    // The view already holds the one-pixel image from its constructor, and this call must not
    // clear it.
    UIImageView::setImageResource(*view, "ui_assets/Icon_Gift.png");
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(runUntil([&] { return view->image() != placeholder; }));
    EXPECT_EQ(view->image()->pixelWidth(), 2u);
}
