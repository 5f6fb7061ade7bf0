// Sprite frames by name through a catalog our content tool wrote and CCZ textures
// on disk, on real GL: all frames of a texture come at once; a rotated frame
// samples its source's pixels; a missing name logs and falls back to
// "MissingFrame"; purging the engine's caches and looking up again keeps the
// context's frame pool flat.

#include "view/world/textures/LTSpriteFrame.h"

#include "CatalogWriter.h"
#include "base/core/Hash.h"
#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "base/network/resources/LResourceCache.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Services.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/graphics/Image.h"
#include "support/HeadlessGL.h"
#include "support/LogLines.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/sprites/CCSpriteFrameCatalogServices.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTTextureLoading.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

namespace {

// An RGBA8888 PVR whose pixel (c, r) is (c, r, 7, 255), in a CCZ container.
std::vector<uint8_t> markedCCZ8888(uint32_t width, uint32_t height)
{
    // The buffer starts zeroed, so the header fields that are not set below stay 0. The size is
    // widened to size_t before multiplying.
    std::vector<uint8_t> pvr(kLTPVRHeaderSize + size_t(width) * height * 4, 0);
    // Writes a header field lowest byte first, whatever the byte order of the machine running the
    // test.
    auto put = [&](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) {
            pvr[at + i] = uint8_t(value >> (8 * i));
        }
    };
    put(0, 52);
    // Height comes before width in this header. Swapping them would turn the 32 x 16 test texture
    // into a 16 x 32 one with the same data length, which a length check could not notice.
    put(4, height);
    put(8, width);
    put(16, 0x12);
    put(20, width * height * 4);
    put(40, 0xFF);
    std::memcpy(pvr.data() + 44, "PVR!", 4);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            uint8_t* p = pvr.data() + kLTPVRHeaderSize + (size_t(r) * width + c) * 4;
            // Column and row are stored as single bytes, so positions stay distinct only up to 256
            // pixels a side; at column 256 the red value would be 0 again.
            p[0] = uint8_t(c), p[1] = uint8_t(r), p[2] = 7, p[3] = 255;
        }
    }
    // compressBound gives the largest possible packed size. compress then overwrites packedLength
    // with the size actually used, and the resize drops the unused tail.
    uLongf packedLength = compressBound(uLong(pvr.size()));
    std::vector<uint8_t> packed(packedLength);
    EXPECT_EQ(compress(packed.data(), &packedLength, pvr.data(), uLong(pvr.size())), Z_OK);
    packed.resize(packedLength);
    // The container's numbers are stored highest byte first, unlike the PVR header inside it. The
    // loop appends the unpacked length that way: 0x0834 becomes 00 00 08 34.
    std::vector<uint8_t> file = { 'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0 };
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(uint8_t(pvr.size() >> shift));
    }
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

// Gives each test a folder holding one shipped texture, a resource cache that knows it, and a
// recorded log. No catalog is added here, so a test can look at the state before one exists and
// then call addCatalog itself. Caches, context, catalog and services are shared by the process,
// which is why TearDown has to empty them.
class World_LTSpriteFrame : public ::testing::Test {
protected:
    // The GL context is opened once for the whole suite. The state kept on top of it is cleared
    // after each test instead.
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override
    {
        // Starts from the probed capabilities and replaces only the size limit, so the limit is
        // the same on each machine while the other values match the real driver.
        platform::GLCapabilities pinned = platform::GLCapabilities::probe();
        pinned.maxTextureSize = 256;
        platform::GLCapabilities::pin(pinned);
        log = makeRef<testsupport::LogLines>();
        LLogger::sharedLogger().addReporter_withName(*log, "test");
        // The texture is a resource the resource cache holds (a shipped one, listed
        // in the bundle's manifest).
        std::filesystem::create_directories(folder.path() / "textures");
        ASSERT_TRUE(platform::writeFileAtomically(folder.path() / "textures/world_0.pvr.ccz",
            std::string_view(reinterpret_cast<const char*>(texture.data()), texture.size())));
        // The manifest's md5 is computed from the very bytes written above, so the entry keeps
        // matching if the texture's contents are changed.
        ASSERT_TRUE(platform::writeFileAtomically(folder.path() / "manifest.json",
            "{\"textures/world_0.pvr.ccz\": {\"path\": \"textures/world_0.pvr.ccz\", \"md5\": \"" + NSData::MD5(texture)
                + "\"}}"));
        resources = makeRef<LResourceCache>((folder.path() / "cache").string());
        std::filesystem::create_directories(folder.path() / "cache");
        resources->addResourcesFromBundle(folder.path().string());
        // The resource cache is in place before the texture services are registered, and both are
        // ready before a test makes its first lookup.
        LResourceCache::setSharedCache(resources);
        LTResourceCacheTextureServices::registerShared();
    }
    void TearDown() override
    {
        // The frame and texture caches go first, while the context their objects refer to is still
        // filled. Emptying the context first would leave cached frames pointing at entries that
        // are gone.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        LTContextZero(LTContextGetCurrent());
        LTTextureCatalog::resetSharedCatalog();
        LResourceCache::setSharedCache({});
        LLogger::sharedLogger().reset();
        // Undoes the pin from SetUp, so the limit of 256 does not reach other suites in the same
        // process.
        platform::GLCapabilities::unpin();
    }
    std::vector<uint8_t> catalogBytes()
    {
        // The catalog's size of 32 x 16 and its format must agree with the texture the fixture
        // wrote. "MissingFrame" is included because the fallback can only return a frame that the
        // catalog or the frame cache has.
        content::CatalogContents contents;
        contents.textures = { { "textures/world_0.pvr.ccz", 32, 16, 0x12 } };
        contents.frames = {
            { "tile", 0, 0, 8, 8, false, 0 },
            { "MissingFrame", 8, 0, 4, 4, false, 0 },
            // Stored rotated: a 6 x 3 picture kept as 3 x 6 at (16, 2).
            { "hoplin", 16, 2, 6, 3, true, 0 },
        };
        std::string error;
        return content::writeCatalog(contents, error);
    }
    // A failed ASSERT_TRUE returns from this helper only. The calling test is marked as failed but
    // goes on, so its later checks may then fail as well.
    void addCatalog() { ASSERT_TRUE(LTTextureCatalog::sharedCatalog()->addEntriesFromData(catalogBytes())); }
    // Searches for a part of a line, so a test does not depend on the rest of the message. It sees
    // what was logged since SetUp, not just the last call's output.
    bool logged(const std::string& part) const
    {
        for (const std::string& line : log->lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared first and so destroyed last: the folder's object outlives the log and the resource
    // cache below.
    testsupport::TemporaryFolder folder { "qv-sprite-frames" };
    const std::vector<uint8_t> texture = markedCCZ8888(32, 16);
    Ref<testsupport::LogLines> log;
    Ref<LResourceCache> resources;
};

} // namespace

// Both the catalog and the frame cache are empty, so there is no "MissingFrame" to fall back to
// either, and the answer is null. The texture count shows that the failed lookup left nothing in
// the context.
TEST_F(World_LTSpriteFrame, WithoutACatalogOnlyTheFrameCacheAnswers)
{
    EXPECT_EQ(LTSpriteFrame::spriteFrameNamed("tile"), nullptr);
    EXPECT_FALSE(LTSpriteFrame::spriteFrameExists("tile"));
    EXPECT_EQ(LTContextGetTextureCount(LTContextGetCurrent()), 0u);
}

TEST_F(World_LTSpriteFrame, FirstLookupMakesEveryFrameOfTheTexture)
{
    addCatalog();
    Ref<CCSpriteFrame> tile = LTSpriteFrame::spriteFrameNamed("tile");
    ASSERT_NE(tile, nullptr);
    LTContextRef context = LTContextGetCurrent();
    // One lookup of "tile" must make all three frames of the catalog. The same count after asking
    // for "hoplin" shows that the second lookup was answered from the cache.
    EXPECT_EQ(LTContextGetFrameCount(context), 3u);
    EXPECT_NE(CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("hoplin"), nullptr);
    EXPECT_EQ(LTSpriteFrame::spriteFrameNamed("hoplin"),
        CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("hoplin"));
    EXPECT_EQ(LTContextGetFrameCount(context), 3u);
    EXPECT_TRUE(LTSpriteFrame::spriteFrameExists("hoplin"));
    // Existence is asked about the name itself, so it stays false even though spriteFrameNamed
    // would answer "nobody" with the fallback frame.
    EXPECT_FALSE(LTSpriteFrame::spriteFrameExists("nobody"));
    // Compares pointers: asking for the texture by name gives the very object the frame draws
    // from, not a second one over the same pixels.
    EXPECT_EQ(LTTexture2D::textureNamed("textures/world_0.pvr.ccz")->get(), tile->texture());
}

TEST_F(World_LTSpriteFrame, RotatedFrameSamplesTheSourcePixels)
{
    addCatalog();
    Ref<CCSpriteFrame> frame = LTSpriteFrame::spriteFrameNamed("hoplin");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->rotated());
    const CGRect rect = frame->rectInPixels();
    // The rectangle keeps the picture's upright size of 6 x 3. Only the area read from the texture
    // has its sides swapped.
    EXPECT_EQ(rect.size.width, 6);
    EXPECT_EQ(rect.size.height, 3);
    // The cast relies on the frame having been made from the catalog. A frame put into the cache
    // by hand could be of another class.
    auto* ltFrame = static_cast<LTSpriteFrame*>(frame.get());
    LTTextureRef texture = LTFrameGetTexture(ltFrame->frame());
    // A frame made over the same context frame alone stands for the same place.
    Ref<LTSpriteFrame> again = makeRef<LTSpriteFrame>();
    again->initWithLTFrame(ltFrame->frame());
    EXPECT_EQ(again->rectInPixels(), frame->rectInPixels());
    EXPECT_EQ(again->rotated(), frame->rotated());
    EXPECT_EQ(again->texture()->name(), texture->glName);
    // The context owns the GL name. A second engine texture that deleted it on release would take
    // the pixels away from the first frame as well.
    EXPECT_FALSE(again->texture()->shouldDeleteOpenGLTexture());
    const std::vector<uint8_t> pixels
        = testsupport::readTextureLevel0(texture->glName, texture->size.width, texture->size.height);
    // A rotated frame occupies (height x width) in the texture from its origin; each
    // of those texture pixels is the same pixel of the source image.
    const LTTileRef tile = LTFrameGetTile(ltFrame->frame());
    // Zone offset plus tile offset is where the source image starts in the context's texture.
    // Subtracting it turns a texture position back into a source position, wherever the tile was
    // placed.
    const uint32_t baseX = LTTileGetZone(tile)->offset.x + tile->offset.x;
    const uint32_t baseY = LTTileGetZone(tile)->offset.y + tile->offset.y;
    // The subtraction below holds only for a tile stored upright, so the test stops here if the
    // tile itself was turned.
    ASSERT_FALSE(LTTileIsRotated(tile));
    // Walks 6 rows of 3 pixels, the swapped sides of the 6 x 3 picture. At dx 2 and dy 5 the
    // source pixel is (18, 7), so red must be 18 and green 7.
    for (uint32_t dy = 0; dy < 6; ++dy) {
        for (uint32_t dx = 0; dx < 3; ++dx) {
            const uint32_t x = uint32_t(rect.origin.x) + dx, y = uint32_t(rect.origin.y) + dy;
            const uint8_t* p = pixels.data() + (size_t(y) * texture->size.width + x) * 4;
            EXPECT_EQ(p[0], 16 + dx) << dx << ", " << dy;
            EXPECT_EQ(p[1], 2 + dy) << dx << ", " << dy;
            EXPECT_EQ(x - baseX, 16 + dx);
            EXPECT_EQ(y - baseY, 2 + dy);
        }
    }
}

TEST_F(World_LTSpriteFrame, MissingNameLogsAndFallsBackToMissingFrame)
{
    addCatalog();
    Ref<CCSpriteFrame> frame = LTSpriteFrame::spriteFrameNamed("nobody");
    ASSERT_NE(frame, nullptr);
    // The fallback is the cached "MissingFrame" object itself, not a copy. The log line still
    // names the frame that was asked for, which is the only trace of the wrong name.
    EXPECT_EQ(frame, CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("MissingFrame"));
    EXPECT_TRUE(logged("no sprite frame named nobody"));
}

TEST_F(World_LTSpriteFrame, UnreadableTextureFallsBackWithoutStopping)
{
    addCatalog();
    // Neither the resource cache nor the bundle has the texture.
    std::filesystem::create_directories(folder.path() / "empty");
    // Replaces the shared cache after the catalog was added, so the names are still known but the
    // texture's bytes can no longer be found.
    LResourceCache::setSharedCache(makeRef<LResourceCache>((folder.path() / "empty").string()));
    // The texture's tile stays blank: "tile" is not made, and the fallback frame
    // over the blank tile draws nothing.
    Ref<CCSpriteFrame> frame = LTSpriteFrame::spriteFrameNamed("tile");
    EXPECT_TRUE(logged("could not be read"));
    EXPECT_TRUE(logged("no sprite frame named tile"));
    // Either result is accepted: null, or the cached fallback. What must not come back is some
    // other frame presented as "tile".
    EXPECT_TRUE(frame == nullptr
        || frame == CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("MissingFrame"));
}

TEST_F(World_LTSpriteFrame, PurgeAndLookupKeepsTheFramePoolFlat)
{
    addCatalog();
    ASSERT_NE(LTSpriteFrame::spriteFrameNamed("tile"), nullptr);
    LTContextRef context = LTContextGetCurrent();
    // The counts are taken after the first lookup has filled the pools. If each reload made its
    // three frames anew, 100 rounds would add 300.
    const uint32_t frames = LTContextGetFrameCount(context);
    const uint32_t tiles = LTContextGetTileCount(context);
    for (int round = 0; round < 100; ++round) {
        // Only the engine's caches are emptied; the context keeps its entries. Each lookup
        // therefore has to wrap the existing ones again, and alternating the names makes either
        // frame the first one asked for.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        ASSERT_NE(LTSpriteFrame::spriteFrameNamed(round % 2 ? "tile" : "hoplin"), nullptr) << round;
    }
    EXPECT_EQ(LTContextGetFrameCount(context), frames);
    EXPECT_EQ(LTContextGetTileCount(context), tiles);
}

TEST_F(World_LTSpriteFrame, DataResetsAndReloadsKeepThePoolsAndTheCatalogFlat)
{
    addCatalog();
    ASSERT_NE(CCSpriteFrame::spriteFrameNamed("tile"), nullptr);
    LTContextRef context = LTContextGetCurrent();
    const uint32_t frames = LTContextGetFrameCount(context);
    const uint32_t tiles = LTContextGetTileCount(context);
    for (int round = 0; round < 100; ++round) {
        // What a data reset drops (the registry, the frame and texture caches), then
        // the loading's texture step adding its folder's catalog again.
        platform::Services::reset();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        // The reset dropped the registered texture services, so they are registered again before
        // the catalog is added and the next lookup runs.
        LTResourceCacheTextureServices::registerShared();
        addCatalog();
        // The cast succeeds only for a frame made through the catalog. A plain engine frame of the
        // same name would not pass.
        ASSERT_NE(
            dynamic_cast<LTSpriteFrame*>(CCSpriteFrame::spriteFrameNamed(round % 2 ? "tile" : "hoplin").get()), nullptr)
            << round;
    }
    EXPECT_EQ(LTContextGetFrameCount(context), frames);
    EXPECT_EQ(LTContextGetTileCount(context), tiles);
    EXPECT_EQ(LTContextGetTextureCount(context), 1u);
    // The same catalog was added 101 times, yet one file is held: adding it again must not pile up
    // entries.
    EXPECT_EQ(LTTextureCatalog::sharedCatalog()->fileCount(), 1u);
}

TEST_F(World_LTSpriteFrame, EngineLookupGoesThroughTheCatalogOnceOneIsAdded)
{
    // Before any catalog the engine's own frame cache answers, with its fallback.
    Ref<CCSpriteFrame> own = CCSpriteFrame::frameWithTexture_rect({}, CGRectMake(0, 0, 1, 1));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(own, "own");
    EXPECT_EQ(CCSpriteFrame::spriteFrameNamed("own"), own);
    EXPECT_EQ(CCSpriteFrame::spriteFrameNamed("tile"), nullptr);
    EXPECT_FALSE(CCSpriteFrame::spriteFrameExists("tile"));
    EXPECT_EQ(LTContextGetTextureCount(LTContextGetCurrent()), 0u);

    addCatalog();
    // Compare with the same question before addCatalog: the answer changes from false to true
    // through the catalog's entries alone, with no texture loaded.
    EXPECT_TRUE(CCSpriteFrame::spriteFrameExists("tile"));
    EXPECT_EQ(LTContextGetTextureCount(LTContextGetCurrent()), 0u) << "asking loads nothing";
    Ref<CCSpriteFrame> tile = CCSpriteFrame::spriteFrameNamed("tile");
    ASSERT_NE(dynamic_cast<LTSpriteFrame*>(tile.get()), nullptr);
    EXPECT_EQ(CCSpriteFrame::spriteFrameNamed("own"), own);
    EXPECT_EQ(CCSpriteFrame::spriteFrameNamed("nobody"),
        CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("MissingFrame"));

    // A reset registry is filled again by the next catalog the loading adds.
    platform::Services::reset();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    // Registry and frame cache are both empty now, so even a name found in the earlier catalog
    // gives null, and no fallback frame is left.
    EXPECT_EQ(CCSpriteFrame::spriteFrameNamed("hoplin"), nullptr);
    // The resource cache and the texture services are put back before the catalog, so the lookup
    // that follows can read the texture.
    LResourceCache::setSharedCache(resources);
    LTResourceCacheTextureServices::registerShared();
    addCatalog();
    EXPECT_NE(dynamic_cast<LTSpriteFrame*>(CCSpriteFrame::spriteFrameNamed("hoplin").get()), nullptr);
}

TEST_F(World_LTSpriteFrame, AddingTheWholeCatalogLoadsEveryTextureAndSkipsOneThatFails)
{
    content::CatalogContents contents;
    // The second texture has no file behind it. The catalog is still well formed and is accepted,
    // so the failure shows only when the textures are loaded.
    contents.textures = { { "textures/world_0.pvr.ccz", 32, 16, 0x12 }, { "textures/absent.pvr.ccz", 8, 8, 0x12 } };
    contents.frames
        = { { "tile", 0, 0, 8, 8, false, 0 }, { "hoplin", 16, 2, 6, 3, true, 0 }, { "ghost", 0, 0, 8, 8, false, 1 } };
    std::string error;
    Ref<LTTextureCatalog> catalog = makeRef<LTTextureCatalog>();
    ASSERT_TRUE(catalog->addEntriesFromData(content::writeCatalog(contents, error)));

    auto added = LTSpriteFrame::addSpriteFramesFromCatalog(*catalog);
    // The result reports failure although two frames were added. A false result therefore does not
    // mean that nothing changed: frames of readable textures stay in the cache, and only "ghost"
    // is left out.
    EXPECT_FALSE(added);
    Ref<CCSpriteFrameCache> cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_NE(cache->existingSpriteFrameByName("tile"), nullptr);
    EXPECT_NE(cache->existingSpriteFrameByName("hoplin"), nullptr);
    EXPECT_EQ(cache->existingSpriteFrameByName("ghost"), nullptr);
}

TEST_F(World_LTSpriteFrame, PurgingTheTextureContextDropsItsFramesAndLookupsStartOver)
{
    addCatalog();
    ASSERT_NE(LTSpriteFrame::spriteFrameNamed("tile"), nullptr);
    Ref<CCSpriteFrame> own = CCSpriteFrame::frameWithTexture_rect({}, CGRectMake(0, 0, 1, 1));
    // This frame does not draw from the context, so it tells a purge that picks out the context's
    // frames from one that empties the whole cache.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(own, "own");

    LTTexture2D::lt_purgeTextureContext();
    LTContextRef context = LTContextGetCurrent();
    EXPECT_EQ(LTContextGetTextureCount(context), 0u);
    EXPECT_EQ(LTContextGetFrameCount(context), 0u);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->count(), 0u);
    // No frame is left pointing into the emptied context; other frames stay.
    Ref<CCSpriteFrameCache> cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // "hoplin" was never asked for by name, but the lookup of "tile" made it too, so the purge has
    // to remove it as well.
    EXPECT_EQ(cache->existingSpriteFrameByName("tile"), nullptr);
    EXPECT_EQ(cache->existingSpriteFrameByName("hoplin"), nullptr);
    EXPECT_EQ(cache->existingSpriteFrameByName("own"), own);

    Ref<CCSpriteFrame> again = LTSpriteFrame::spriteFrameNamed("tile");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LTContextGetTextureCount(context), 1u);
    // The new frame's engine texture must carry the GL name the context holds now, not one
    // remembered from before the purge.
    EXPECT_EQ(again->texture()->name(), LTFrameGetTexture(static_cast<LTSpriteFrame*>(again.get())->frame())->glName);
}

TEST_F(World_LTSpriteFrame, TextureReportCountsEachGLTextureOnce)
{
    addCatalog();
    ASSERT_NE(LTSpriteFrame::spriteFrameNamed("tile"), nullptr);
    // A second key for the same GL texture counts under the same id, once.
    CCTextureCache::sharedTextureCache()->setTexture_forKey(
        CCTextureCache::sharedTextureCache()->textureForKey("textures/world_0.pvr.ccz"), "alias");
    const uint32_t glName = CCTextureCache::sharedTextureCache()->textureForKey("alias")->name();
    const std::vector<std::string> lines = LTTexture2D::lt_printTextureInfo();
    // One heading for the GL id, one line for each of the two keys, and one total. "alias" is
    // listed before "textures/world_0.pvr.ccz".
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "textureId: " + std::to_string(glName));
    EXPECT_NE(lines[1].find("\"alias\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"textures/world_0.pvr.ccz\""), std::string::npos) << lines[2];
    // The whole 32 x 16 RGBA8888 context texture (the tile is all of it here).
    EXPECT_NE(lines[2].find("32 x 16 @ 32 bpp => 2 KB"), std::string::npos) << lines[2];
    // 32 x 16 pixels at 4 bytes are 2048 bytes, or 2 KB. Counting both keys would give 4 KB; 2 KB
    // is about 0.002 MB, printed as 0.00.
    EXPECT_EQ(lines[3], "LTTexture2D: LTTexture2D dumpCachedTextureInfo: 1 textures, for 2 KB (0.00 MB)");
}

#ifdef QV_TEXINFO_PROBE
// Runs the separate program whose path the build passes in QV_TEXINFO_PROBE; without that macro
// the test is not compiled.
TEST_F(World_LTSpriteFrame, TexinfoListsACatalogAndWritesItsPackedTexture)
{
    const std::vector<uint8_t> bytes = catalogBytes();
    const std::filesystem::path catalogPath = folder.path() / "textures.catalog.ltc";
    ASSERT_TRUE(platform::writeFileAtomically(
        catalogPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    const std::filesystem::path png = folder.path() / "packed.png";
    // Starts at a failing value, so a status that was never written cannot be taken for success.
    int status = -1;
    const std::string output = testsupport::runShellCommand(std::string(QV_TEXINFO_PROBE) + " "
            + testsupport::shellQuoted(catalogPath.string()) + " --png " + testsupport::shellQuoted(png.string()),
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("texture 0: textures/world_0.pvr.ccz 32 x 16 pvr 0x12"), std::string::npos) << output;
    EXPECT_NE(output.find("frame hoplin: texture 0 rect (16, 2, 6, 3) rotated"), std::string::npos) << output;
    auto file = platform::readFile(png);
    ASSERT_TRUE(file);
    auto image = platform::Image::decode(*file);
    ASSERT_TRUE(image) << image.error().description();
    EXPECT_EQ((*image)->pixelWidth(), 32u);
    EXPECT_EQ((*image)->pixelHeight(), 16u);
    // Every texel of the source has blue 7 and full alpha, whichever way up it is drawn.
    const std::vector<uint8_t>& pixels = (*image)->pixels();
    // Steps through pixels of four bytes and checks only blue and alpha, which are the same in
    // each source pixel. Red and green depend on the position, so they would depend on the
    // direction of the rows. The failure message gives the pixel's index.
    for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
        ASSERT_EQ(pixels[at + 2], 7) << at / 4;
        ASSERT_EQ(pixels[at + 3], 255) << at / 4;
    }
}
#endif

// Whatever is reset, the world's catalog and the engine's view of it agree: the engine asks
// the catalog exactly while it holds entries.
TEST_F(World_LTSpriteFrame, AfterEveryResetTheEngineAndTheCatalogAgree)
{
    struct Case {
        const char* reset;
        std::function<void()> run;
    };
    const Case cases[] = {
        { "the registry's reset", [] { platform::Services::reset(); } },
        { "the catalog's reset", [] { LTTextureCatalog::resetSharedCatalog(); } },
        { "the catalog's purge", [] { LTTextureCatalog::sharedCatalog()->purgeCachedData(); } },
    };
    for (const Case& c : cases) {
        addCatalog();
        // Makes sure the engine sees entries before the reset. Otherwise the agreement checked
        // afterwards could hold without the reset having done anything.
        EXPECT_TRUE(platform::Services::get<CCSpriteFrameCatalogServices>()->hasEntries()) << c.reset;
        c.run();
        EXPECT_EQ(platform::Services::get<CCSpriteFrameCatalogServices>()->hasEntries(),
            LTTextureCatalog::sharedCatalog()->hasEntries())
            << c.reset;
        // Agreement alone would also hold if both sides still had entries, so this requires that
        // each kind of reset really empties the catalog.
        EXPECT_FALSE(LTTextureCatalog::sharedCatalog()->hasEntries()) << c.reset;
        // The registry's reset drops more than the catalog, so the resource cache and the texture
        // services are put back for each case before any lookup.
        LResourceCache::setSharedCache(resources);
        LTResourceCacheTextureServices::registerShared();
        // Nothing the catalog no longer holds is made.
        EXPECT_EQ(CCSpriteFrame::spriteFrameNamed("tile"), nullptr) << c.reset;
        // A catalog added afterwards is asked again.
        addCatalog();
        EXPECT_NE(CCSpriteFrame::spriteFrameNamed("tile"), nullptr) << c.reset;
        // Clears what this case loaded, in the same order as TearDown, so the null lookup in the
        // next case cannot be answered by a frame left in the cache.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        LTContextZero(LTContextGetCurrent());
        LTTextureCatalog::resetSharedCatalog();
    }
}

TEST_F(World_LTSpriteFrame, LoadingEverythingUpFrontLeavesTexturesToTheirFirstLookup)
{
    addCatalog();
    LTTextureCatalog::sharedCatalog()->loadAllTexturesAndSpriteFrames();
    // Despite the method's name, neither a texture nor a frame exists after the call. The cost of
    // loading still falls on the first lookup of a name.
    EXPECT_EQ(LTContextGetTextureCount(LTContextGetCurrent()), 0u);
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("tile"), nullptr);
}

// The engine texture's initWithLTTexture: the receiver goes, an LTTexture2D over the
// context texture takes its place and never deletes the context's GL name.
TEST_F(World_LTSpriteFrame, AnEngineTextureBecomesAContextTexture)
{
    addCatalog();
    Ref<CCSpriteFrame> frame = LTSpriteFrame::spriteFrameNamed("tile");
    ASSERT_NE(frame, nullptr);
    // A handle to the context's entry, not an owning reference: it stays usable here because the
    // context is not emptied before the test ends.
    LTTextureRef context = LTFrameGetTexture(static_cast<LTSpriteFrame*>(frame.get())->frame());

    Ref<CCTexture2D> plain = makeRef<CCTexture2D>();
    Weak<CCTexture2D> plainAlive { plain };
    // Moving the only strong reference into the call lets the old texture die there. The weak
    // reference can then tell whether something still holds it.
    Ref<LTTexture2D> made = LTTexture2D::initWithLTTexture(std::move(plain), context);
    EXPECT_FALSE(plainAlive.lock()) << "the receiver is released";
    ASSERT_TRUE(made);
    // Handle, GL name and both sizes must come from the context's entry. The plain texture was
    // never given any pixels, so none of these values can be left over from it.
    EXPECT_EQ(made->textureRef(), context);
    EXPECT_EQ(made->name(), context->glName);
    EXPECT_EQ(made->pixelsWide(), context->size.width);
    EXPECT_EQ(made->pixelsHigh(), context->size.height);
    EXPECT_TRUE(made->hasPremultipliedAlpha());
    EXPECT_FALSE(made->shouldDeleteOpenGLTexture());
    made = nullptr;
    // Dropping the new object must leave the GL name alive, because the context and its frames
    // still draw from it. glIsTexture needs the suite's GL context to be current for this answer.
    EXPECT_TRUE(glIsTexture(context->glName)) << "the context keeps its texture";
}
