/*
 * Exercises the shared texture cache: which key a file is stored under, which file is picked, what
 * happens when a load fails, and when entries are dropped or answered without loading. Each case
 * writes its own small pictures into a private bundle, asks the cache for them, and checks
 * identity, keys and drawn pixels. The cache, the scale factor, the device profile and the
 * premultiplied alpha flag are process-wide, so TearDown puts them back after each case. Async
 * loads report to a listener while the case runs the main loop.
 */
#include "view/engine/textures/CCTextureCache.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/ScopedEnvironment.h"
#include "support/TextureTestSupport.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"

#include <zlib.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Solid pictures: every pixel the same RGBA.
std::vector<uint8_t> solid(uint32_t width, uint32_t height, std::vector<uint8_t> pixel)
{
    // The result holds width * height copies of the pixel, so a four-byte pixel gives tightly
    // packed rows with no padding.
    std::vector<uint8_t> rgba;
    for (uint32_t i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    return rgba;
}

// A CCZ-wrapped RGBA8888 PVR file of a solid picture.
std::vector<uint8_t> pvrCCZ(uint32_t width, uint32_t height, std::vector<uint8_t> pixel)
{
    // The header takes 52 bytes, and the fields not written below stay zero. For a 4 x 4 picture
    // the pixels add 64 bytes, 116 in total.
    std::vector<uint8_t> pvr(52, 0);
    auto put32 = [&](size_t offset, uint32_t value) {
        // Lowest byte first, so 52 is stored as 52, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            pvr[offset + size_t(i)] = uint8_t(value >> (8 * i));
    };
    std::vector<uint8_t> pixels = solid(width, height, pixel);
    put32(0, 52);
    put32(4, height);
    put32(8, width);
    put32(16, 0x12);
    put32(20, uint32_t(pixels.size()));
    put32(40, 0xFF);
    put32(44, 0x21525650);
    pvr.insert(pvr.end(), pixels.begin(), pixels.end());
    uLongf length = compressBound(uLong(pvr.size()));
    std::vector<uint8_t> body(length);
    // On entry length is the room in body, on return the size of the compressed stream. Only that
    // many bytes are appended below; the rest of body is slack.
    compress(body.data(), &length, pvr.data(), uLong(pvr.size()));
    std::vector<uint8_t> file = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
    // The unpacked size is stored highest byte first, unlike the fields of the PVR header. It
    // completes a 16-byte header, and the zlib stream follows directly.
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(uint8_t(pvr.size() >> shift));
    file.insert(file.end(), body.begin(), body.begin() + long(length));
    return file;
}

// Records what an async load reports. Each call overwrites the texture of the one before, so a
// failed load after a good one shows up as an empty loaded, while calls tells whether an answer
// came at all.
class LoadListener : public platform::Object {
public:
    void textureLoaded(CCTexture2D* texture)
    {
        ++calls;
        loaded = Ref<CCTexture2D>(texture);
        onMainThread = platform::isMainThread();
    }
    int calls = 0;
    bool onMainThread = false;
    Ref<CCTexture2D> loaded;
};

// A private bundle of pictures; the device is a phone at scale 1 unless a case says otherwise.
class Engine_CCTextureCache : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }

    void SetUp() override
    {
        m_bundleSetting.emplace("texture-bundle");
        m_bundle = m_bundleSetting->path();
        platform::DeviceProfile::pin(platform::DeviceProfile::phone());
    }

    // The cache goes first, while the bundle and the device settings its textures were loaded
    // under are still in place. The final check makes a case fail if it left a GL error behind,
    // even when its own expectations held.
    void TearDown() override
    {
        CCTextureCache::purgeSharedTextureCache();
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        m_bundleSetting.reset();
        platform::DeviceProfile::reset();
        g_ccContentScaleFactor = 1;
        CCFileUtils::reset();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    void addPicture(const std::string& name, uint32_t width, uint32_t height, std::vector<uint8_t> pixel)
    {
        platform::Image image(width, height, solid(width, height, std::move(pixel)));
        writeTestFile((m_bundle / name).string(), *image.pngData());
    }
    void addFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        writeTestFile((m_bundle / name).string(), bytes);
    }

    fs::path m_bundle;
    // Optional, so that the bundle can be set up in SetUp and ended at a chosen point of TearDown
    // instead of with the fixture.
    std::optional<testsupport::ScopedBundle> m_bundleSetting;
};

} // namespace

TEST_F(Engine_CCTextureCache, ResolutionVariantsShareOneEntryAndTheBestFileIsLoaded)
{
    // At scale 2 the -hd file is preferred. The two pictures differ in size and colour, so 4 x 4
    // and green prove which one was read, even for a request that names the plain file.
    g_ccContentScaleFactor = 2;
    addPicture("icon.png", 2, 2, { 255, 0, 0, 255 });
    addPicture("icon-hd.png", 4, 4, { 0, 255, 0, 255 });
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();

    Ref<CCTexture2D> hd = cache->addImage("icon-hd.png");
    ASSERT_TRUE(hd);
    EXPECT_EQ(cache->addImage("icon.png"), hd);
    EXPECT_EQ(hd->contentSizeInPixels(), CGSizeMake(4, 4));
    EXPECT_EQ(hd->resolutionType(), kCCResolutioniPhoneRetinaDisplay);
    EXPECT_EQ(drawnPixels(*hd, 1, 1), std::vector<uint8_t>({ 0, 255, 0, 255 }));
    // The entry is stored under the name without the -hd suffix, which is why both spellings meet
    // in it.
    EXPECT_EQ(cache->keys(), std::vector<std::string>({ "icon.png" }));
    EXPECT_EQ(cache->textureForKey("icon.png"), hd);
}

TEST_F(Engine_CCTextureCache, PVRNamesTakeThePVRPathWhateverTheirCase)
{
    // Has to be set before the load for the texture to report premultiplied alpha; TearDown
    // switches it off again.
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    addFile("Map.PVR.CCZ", pvrCCZ(4, 4, { 10, 20, 30, 255 }));
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage("Map.PVR.CCZ");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->pixelFormat(), kTexturePixelFormat_RGBA8888);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_FLOAT_EQ(texture->maxS(), 1);
    EXPECT_EQ(drawnPixels(*texture, 1, 1), std::vector<uint8_t>({ 10, 20, 30, 255 }));
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addPVRImage("Map.PVR.CCZ"), texture);
}

// A texture class of the caller's, as the world's textures are.
class KeyedTexture : public CCTexture2D { };

TEST_F(Engine_CCTextureCache, PVRFilesUnderAKeyLoadOnceInTheContainerAndClassAsked)
{
    // A CCZ file whose name does not say so: only the named container reads it.
    addFile("trees.pvr", pvrCCZ(2, 2, { 40, 50, 60, 255 }));
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    // Going by the ending, the file would be read as a plain PVR, and its CCZ wrapping makes that
    // fail. The key stays free, so the next attempt can name the container.
    EXPECT_FALSE(cache->addPVRImage_forKey("trees.pvr", "world/trees"));
    EXPECT_EQ(cache->count(), 0u);

    // The factory returns the base type but builds a KeyedTexture, and the dynamic_cast below
    // tells whether the cache really used it.
    auto make = [] { return Ref<CCTexture2D>(makeRef<KeyedTexture>()); };
    Ref<CCTexture2D> texture = cache->addPVRImage_forKey_format_class("trees.pvr", "world/trees", "ccz", make);
    ASSERT_TRUE(texture);
    EXPECT_NE(dynamic_cast<KeyedTexture*>(texture.get()), nullptr);
    EXPECT_EQ(cache->keys(), std::vector<std::string>({ "world/trees" }));
    EXPECT_EQ(drawnPixels(*texture, 1, 1), std::vector<uint8_t>({ 40, 50, 60, 255 }));
    // Asked again with the same path and key: the same texture, not a second load.
    EXPECT_EQ(cache->addPVRImage_forKey_format_class("trees.pvr", "world/trees", "ccz", make), texture);
    // This is the call that failed above. It succeeds now because the entry under the key answers
    // it, without the file being read as a plain PVR.
    EXPECT_EQ(cache->addPVRImage_forKey("trees.pvr", "world/trees"), texture);

    // By the path's ending when no container is named.
    addFile("bushes.pvr.ccz", pvrCCZ(2, 2, { 1, 2, 3, 255 }));
    Ref<CCTexture2D> bushes = cache->addPVRImage_forKey_class<KeyedTexture>("bushes.pvr.ccz", "world/bushes");
    ASSERT_TRUE(bushes);
    EXPECT_NE(dynamic_cast<KeyedTexture*>(bushes.get()), nullptr);
    EXPECT_EQ(cache->count(), 2u);
}

TEST_F(Engine_CCTextureCache, FailedLoadsCacheNothingAndAreTriedAgain)
{
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    addFile("broken.png", { 0x89, 'P', 'N', 'G', 1, 2, 3 });
    // The header announces 64 unpacked bytes, but only two bytes of stream follow.
    addFile("broken.pvr.ccz", { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 64, 1, 2 });
    EXPECT_FALSE(cache->addImage("missing.png"));
    EXPECT_FALSE(cache->addImage("broken.png"));
    EXPECT_FALSE(cache->addImage("broken.pvr.ccz"));
    EXPECT_FALSE(cache->addImage("../outside.png")); // names may not leave the bundle
    EXPECT_EQ(cache->count(), 0u);

    // A failure is not remembered: once the file exists, the same name loads.
    addPicture("missing.png", 2, 2, { 1, 2, 3, 255 });
    EXPECT_TRUE(cache->addImage("missing.png"));
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_THROW(cache->addImage(""), platform::AssertionFailedException);
}

TEST_F(Engine_CCTextureCache, UnusedTexturesAreDroppedAndLoadedAgainOnDemand)
{
    addPicture("shown.png", 2, 2, { 255, 255, 255, 255 });
    addPicture("hidden.png", 2, 2, { 0, 0, 0, 255 });
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    Ref<CCTexture2D> shown = cache->addImage("shown.png");
    // The temporary Ref ends with this statement, which leaves the cache as the only owner. The
    // raw pointer dangles after the removal below and must not be dereferenced; comparing
    // addresses would prove nothing either, since the allocator may reuse one.
    CCTexture2D* hiddenBefore = cache->addImage("hidden.png").get();

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("shown.png"), shown);
    EXPECT_FALSE(cache->textureForKey("hidden.png"));
    Ref<CCTexture2D> hiddenAgain = cache->addImage("hidden.png");
    ASSERT_TRUE(hiddenAgain);
    EXPECT_TRUE(glIsTexture(hiddenAgain->name()));
    (void)hiddenBefore; // gone with its entry; the new one is a fresh load

    cache->removeTexture(shown.get());
    // A null texture and, further down, an unknown key are accepted and change nothing.
    cache->removeTexture(nullptr);
    EXPECT_FALSE(cache->textureForKey("shown.png"));
    cache->removeTextureForKey("hidden.png");
    cache->removeTextureForKey("never-there.png");
    EXPECT_EQ(cache->count(), 0u);
}

TEST_F(Engine_CCTextureCache, ImagesAreCachedUnderTheCallersKeyOnly)
{
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    platform::Image red(1, 1, { 255, 0, 0, 255 });
    platform::Image blue(1, 1, { 0, 0, 255, 255 });
    Ref<CCTexture2D> first = cache->addCGImage_forKey(&red, "");
    Ref<CCTexture2D> second = cache->addCGImage_forKey(&red, "");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Neither texture got an entry, so the two Refs held here are what keeps them alive.
    EXPECT_EQ(cache->count(), 0u);

    Ref<CCTexture2D> keyed = cache->addCGImage_forKey(&red, "portrait");
    // The first image under a key wins: blue is ignored, and the pixel drawn below is still red.
    EXPECT_EQ(cache->addCGImage_forKey(&blue, "portrait"), keyed);
    EXPECT_EQ(drawnPixels(*keyed, 1, 1), std::vector<uint8_t>({ 255, 0, 0, 255 }));
    EXPECT_THROW(cache->addCGImage_forKey(nullptr, "x"), platform::AssertionFailedException);
}

TEST_F(Engine_CCTextureCache, SharedCacheIsOneAndPurgingStartsAnEmptyOne)
{
    addPicture("a.png", 1, 1, { 1, 1, 1, 255 });
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(CCTextureCache::sharedTextureCache(), cache);
    // Building a second cache while the shared one exists is refused.
    EXPECT_THROW(makeRef<CCTextureCache>(), platform::AssertionFailedException);
    cache->addImage("a.png");
    EXPECT_NE(cache->description().find("| num of textures =  1 | keys: "), std::string::npos) << cache->description();

    CCTextureCache::purgeSharedTextureCache();
    // The Ref held here keeps the old cache alive past the purge, so the new one cannot land on
    // its address and the comparison is meaningful.
    EXPECT_NE(CCTextureCache::sharedTextureCache(), cache);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->count(), 0u);
    cache->removeAllTextures();
    EXPECT_EQ(cache->count(), 0u);
}

TEST_F(Engine_CCTextureCache, AsyncLoadUploadsInASharedContextAndCallsBackOnTheMainThread)
{
    addPicture("async.png", 4, 2, { 40, 80, 120, 255 });
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    Ref<LoadListener> listener = makeRef<LoadListener>();
    cache->addImageAsync_target_selector("async.png", *listener, &LoadListener::textureLoaded);
    platform::RunLoop& loop = platform::RunLoop::main();
    // The callback arrives through the main loop, so the loop has to run here. The deadline turns
    // a lost callback into a failure instead of a hang.
    ASSERT_TRUE(loop.runUntil([&] { return listener->calls == 1; }, loop.now() + 30));
    EXPECT_TRUE(listener->onMainThread);
    ASSERT_TRUE(listener->loaded);
    EXPECT_EQ(cache->textureForKey("async.png"), listener->loaded);
    // Made by the loader's context, drawn by this one.
    EXPECT_TRUE(glIsTexture(listener->loaded->name()));
    EXPECT_EQ(drawnPixels(*listener->loaded, 4, 2), solid(4, 2, { 40, 80, 120, 255 }));

    // Cached: answered at once. Missing: answered with none.
    cache->addImageAsync_target_selector("async.png", *listener, &LoadListener::textureLoaded);
    // Already counted before the loop runs again, so a cached texture is delivered inside the call
    // itself.
    EXPECT_EQ(listener->calls, 2);
    cache->addImageAsync_target_selector("absent.png", *listener, &LoadListener::textureLoaded);
    ASSERT_TRUE(loop.runUntil([&] { return listener->calls == 3; }, loop.now() + 30));
    // The listener still held the earlier texture, so an empty Ref shows that the third call
    // really passed none.
    EXPECT_FALSE(listener->loaded);
}
