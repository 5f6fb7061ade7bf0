/*
 * Checks how the shared sprite frame cache fills from property lists, looks frames up by name and
 * lets them go again. The tests write a small list to a test file, load it with a given texture or
 * with the one the list names, and compare the resulting frames. A collecting reporter on the
 * shared logger lets a test count the messages of failed lookups. Cache, texture cache and logger
 * are shared by the whole process, so TearDown() purges or resets them and each test starts from
 * an empty cache.
 */
#include "view/engine/sprites/CCSpriteFrameCache.h"

#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "support/LogLines.h"
#include "support/TextureTestSupport.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

#include <string>
#include <vector>

namespace {

class Engine_CCSpriteFrameCache : public ::testing::Test {
protected:
    // The GL context is opened once for the suite, before the first SetUp() creates a texture.
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void SetUp() override
    {
        log = makeRef<testsupport::LogLines>();
        LLogger::sharedLogger().addReporter_withName(*log, "test");
        cache = CCSpriteFrameCache::sharedSpriteFrameCache();
        texture = textureWithPixels(256, 256);
    }
    void TearDown() override
    {
        // Lets go of the fixture's own reference first; otherwise it would keep the old cache
        // alive past the purge.
        cache = nullptr;
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        LLogger::sharedLogger().reset();
        g_ccContentScaleFactor = 1;
    }

    // Without metadata the list reads as format 0.
    static std::string xmlList(const std::string& frames, int format, bool withMetadata = true)
    {
        // The texture name matters only to a test that loads the list without handing over a
        // texture.
        std::string metadata = !withMetadata ? ""
                                             : "<key>metadata</key><dict><key>format</key><integer>"
                + std::to_string(format) + "</integer><key>textureFileName</key><string>sheet.png</string></dict>";
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames + "</dict>"
            + metadata + "</dict></plist>";
    }
    // Returns the full path to load from. Writing the same name again replaces the earlier list,
    // which the loops below rely on.
    static std::string writeList(const std::string& name, const std::string& text)
    {
        std::string path = textureTestPath(name);
        writeTestFile(path, std::vector<uint8_t>(text.begin(), text.end()));
        return path;
    }

    Ref<testsupport::LogLines> log;
    Ref<CCSpriteFrameCache> cache;
    Ref<CCTexture2D> texture;
};

} // namespace

TEST_F(Engine_CCSpriteFrameCache, EveryFormatVersionReadsItsKeys)
{
    struct Case {
        // A negative number stands for a list without metadata, which must read as format 0.
        int format;
        std::string frame;
        CGRect rect;
        bool rotated;
        CGPoint offset;
        CGSize original;
    };
    // The expected values hold the quirks of each format. Format 0 drops the sign and the fraction
    // of the original size, so -64 becomes 64 and 8.9 becomes 8. Format 1 ignores the rotated key
    // that format 2 obeys. Format 3 takes the origin from textureRect but the size from
    // spriteSize, so {{2,4},{100,100}} with {30,40} gives (2, 4, 30, 40).
    const Case cases[] = {
        { -1,
            "<key>x</key><real>1</real><key>y</key><integer>2</integer><key>width</key><real>3.5</real>"
            "<key>height</key><real>4</real><key>offsetX</key><real>-1</real><key>offsetY</key><real>2</real>"
            "<key>originalWidth</key><integer>-64</integer><key>originalHeight</key><real>8.9</real>",
            CGRectMake(1, 2, 3.5f, 4), false, ccp(-1, 2), CGSizeMake(64, 8) },
        { 1,
            "<key>frame</key><string>{{5,6},{7,8}}</string><key>offset</key><string>{1,-1}</string>"
            "<key>sourceSize</key><string>{9,10}</string><key>rotated</key><true/>",
            CGRectMake(5, 6, 7, 8), false, ccp(1, -1), CGSizeMake(9, 10) },
        { 2,
            "<key>frame</key><string>{{5,6},{7,8}}</string><key>offset</key><string>{1,-1}</string>"
            "<key>sourceSize</key><string>{9,10}</string><key>rotated</key><true/>",
            CGRectMake(5, 6, 7, 8), true, ccp(1, -1), CGSizeMake(9, 10) },
        { 3,
            "<key>textureRect</key><string>{{2,4},{100,100}}</string><key>spriteSize</key><string>{30,40}</string>"
            "<key>textureRotated</key><true/><key>spriteOffset</key><string>{3,4}</string>"
            "<key>spriteSourceSize</key><string>{50,60}</string><key>aliases</key><array><string>alias</string></"
            "array>",
            CGRectMake(2, 4, 30, 40), true, ccp(3, 4), CGSizeMake(50, 60) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each case names its frame "hut", so a frame left from the case before could hide a
        // failed load.
        cache->removeSpriteFrames();
        std::string path
            = writeList("frames.plist", xmlList("<key>hut</key><dict>" + c.frame + "</dict>", c.format, c.format >= 0));
        cache->addSpriteFramesWithFile_texture(path, texture);
        Ref<CCSpriteFrame> frame = cache->existingSpriteFrameByName("hut");
        // Stops the test here, because the checks below dereference the frame.
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->rectInPixels(), c.rect);
        EXPECT_EQ(frame->rotated(), c.rotated);
        EXPECT_EQ(frame->offsetInPixels(), c.offset);
        EXPECT_EQ(frame->originalSizeInPixels(), c.original);
        EXPECT_EQ(frame->texture(), texture.get());
    }
    // The cache still holds the format 3 list, the last case. Its alias must lead to the very same
    // frame object, not to a copy.
    EXPECT_EQ(cache->existingSpriteFrameByName("alias"), cache->existingSpriteFrameByName("hut"));
    // Removing by alias removes the real frame too, and the alias no longer finds anything.
    cache->removeSpriteFrameByName("alias");
    EXPECT_FALSE(cache->existingSpriteFrameByName("hut"));
    EXPECT_FALSE(cache->existingSpriteFrameByName("alias"));
}

TEST_F(Engine_CCSpriteFrameCache, BinaryListsReadLikeXMLOnes)
{
    // The same keys as a format 2 XML list, built as values and written in binary form; the loader
    // gets no hint about which kind of file it reads.
    platform::Value frames = platform::Value::dictionary({ { "barn",
        platform::Value::dictionary({ { "frame", "{{0,0},{16,8}}" }, { "offset", "{0,0}" }, { "rotated", false },
            { "sourceSize", "{16,8}" } }) } });
    platform::Value list = platform::Value::dictionary(
        { { "frames", frames }, { "metadata", platform::Value::dictionary({ { "format", 2 } }) } });
    auto bytes = platform::binaryPropertyListFromValue(list);
    ASSERT_TRUE(bytes);
    writeTestFile(textureTestPath("binary.plist"), *bytes);
    cache->addSpriteFramesWithFile_texture(textureTestPath("binary.plist"), texture);
    ASSERT_TRUE(cache->existingSpriteFrameByName("barn"));
    EXPECT_EQ(cache->existingSpriteFrameByName("barn")->rectInPixels(), CGRectMake(0, 0, 16, 8));
}

TEST_F(Engine_CCSpriteFrameCache, UnknownFormatsAndUnreadableListsAddNothing)
{
    std::string frame = "<key>a</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>";
    // 4 lies just above the highest format read in these tests, and -1 - 0x7FFF is -32768, a large
    // negative number written into the metadata.
    for (int format : { 4, -1 - 0x7FFF }) {
        cache->addSpriteFramesWithFile_texture(writeList("bad.plist", xmlList(frame, format)), texture);
        EXPECT_EQ(cache->count(), 0u) << format;
    }
    // A list cut off in the middle, a file that does not exist and a path that climbs out of its
    // directory: each call must return without throwing and leave the cache empty.
    cache->addSpriteFramesWithFile_texture(writeList("broken.plist", "<plist><dict><key>frames</key>"), texture);
    cache->addSpriteFramesWithFile_texture(textureTestPath("absent.plist"), texture);
    cache->addSpriteFramesWithFile_texture("../../etc/passwd", texture);
    EXPECT_EQ(cache->count(), 0u);
}

TEST_F(Engine_CCSpriteFrameCache, ListNamesItsTextureBesideItself)
{
    // 4 x 4 pixels of four bytes, all opaque white.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    writeTestPNG("sheet.png", 4, 4, rgba);
    std::string frame = "<key>leaf</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>";
    // No texture is passed, so the cache has to load sheet.png, the name given in the metadata.
    cache->addSpriteFramesWithFile(writeList("leaves.plist", xmlList(frame, 1)));
    ASSERT_TRUE(cache->existingSpriteFrameByName("leaf"));
    // The width tells the loaded picture from the fixture's texture, which is 256 wide.
    EXPECT_EQ(cache->existingSpriteFrameByName("leaf")->texture()->pixelsWide(), 4u);

    cache->removeSpriteFramesFromTexture(cache->existingSpriteFrameByName("leaf")->texture());
    EXPECT_EQ(cache->count(), 0u);
}

TEST_F(Engine_CCSpriteFrameCache, MissingFramesFallBackToMissingFrameWithALogLine)
{
    EXPECT_FALSE(cache->spriteFrameByName("nowhere"));
    EXPECT_FALSE(CCSprite::spriteWithSpriteFrameName("nowhere")) << "no sprite, no crash";
    Ref<CCSpriteFrame> placeholder = CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(0, 0, 4, 4));
    // From here on a failed lookup returns this frame instead of null, so the same name that gave
    // no sprite above now gives one.
    cache->addSpriteFrame_name(placeholder, kCCMissingSpriteFrameName);
    EXPECT_EQ(cache->spriteFrameByName("nowhere"), placeholder);
    Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrameName("nowhere");
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->isFrameDisplayed(placeholder.get()));
    // Counts lines, not occurrences. The four are two direct lookups and two through CCSprite, one
    // of each before and after the placeholder was added; finding the placeholder does not silence
    // the message.
    size_t mentions = 0;
    for (const std::string& line : log->lines)
        mentions += line.find("nowhere") != std::string::npos;
    EXPECT_EQ(mentions, 4u) << "each failed lookup says so";
}

TEST_F(Engine_CCSpriteFrameCache, UnusedFramesGoAndFramesInUseStay)
{
    cache->addSpriteFrame_name(CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(0, 0, 4, 4)), "shown");
    cache->addSpriteFrame_name(CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(4, 0, 4, 4)), "idle");
    Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrameName("shown");
    // A reference outside the cache marks the frame as in use. For "idle" the test keeps none,
    // since the frame was passed as a temporary.
    Ref<CCSpriteFrame> held = cache->existingSpriteFrameByName("shown");
    cache->removeUnusedSpriteFrames();
    EXPECT_TRUE(cache->existingSpriteFrameByName("shown"));
    EXPECT_FALSE(cache->existingSpriteFrameByName("idle"));
    // The fixture still holds the shared cache, and constructing a second one beside it must
    // throw.
    EXPECT_THROW(makeRef<CCSpriteFrameCache>(), std::exception) << "one shared cache";
}
