// The sample pack's art as the game meets it: quillvale-content packs the frames
// into ".pvr.ccz" textures with a catalog per texture folder; the resource cache
// lists them; every frame the catalog names is then found by name and samples the
// placeholder colour it was drawn in.

#include "base/network/resources/LResourceCache.h"
#include "platform/gl/GLCapabilities.h"
#include "support/HeadlessGL.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTSpriteFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#ifdef QV_CONTENT_TOOL

namespace {

class World_SamplePackTextures : public ::testing::Test {
protected:
    // The content is packed once for the suite: every test reads the same pack through a
    // resource cache of its own, and a packing costs seconds in the sanitizer builds.
    static void SetUpTestSuite()
    {
        testsupport::HeadlessGL::open();
        packFolder = std::make_unique<testsupport::TemporaryFolder>("qv-sample-art");
        packStatus = -1;
        packOutput = testsupport::runShellCommand(std::string(QV_CONTENT_TOOL) + " --out "
                + testsupport::shellQuoted((packFolder->path() / "pack").string()) + " 2>&1",
            &packStatus);
    }
    static void TearDownTestSuite()
    {
        packFolder.reset();
        testsupport::HeadlessGL::close();
    }
    void SetUp() override
    {
        platform::GLCapabilities pinned = platform::GLCapabilities::probe();
        ASSERT_GE(pinned.maxTextureSize, 2048);
        pinned.maxTextureSize = 2048;
        platform::GLCapabilities::pin(pinned);
        ASSERT_EQ(packStatus, 0) << packOutput;
        std::filesystem::create_directories(folder.path() / "cache");
        resources = makeRef<LResourceCache>((folder.path() / "cache").string());
        resources->addResourcesFromBundle((packFolder->path() / "pack").string());
        LResourceCache::setSharedCache(resources);
        LTResourceCacheTextureServices::registerShared();
    }
    void TearDown() override
    {
        readBack.clear();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        LTContextZero(LTContextGetCurrent());
        LTTextureCatalog::resetSharedCatalog();
        LResourceCache::setSharedCache({});
        platform::GLCapabilities::unpin();
    }
    // The folder's catalog from the resource cache (which hands ".gz" files over
    // inflated), added to the shared catalog.
    void addCatalog(const std::string& folderName)
    {
        auto bytes = resources->dataForCachedResource_error(folderName + ".catalog.ltc.gz");
        ASSERT_TRUE(bytes) << bytes.error().description();
        ASSERT_GE(bytes->size(), 4u);
        ASSERT_EQ(std::string(bytes->begin(), bytes->begin() + 3), std::string("CTL", 3));
        auto added = LTTextureCatalog::sharedCatalog()->addEntriesFromData(std::move(*bytes));
        ASSERT_TRUE(added) << added.error().description();
    }
    // The pack's frame data (anchors, sizes, outlines), as the game's loading reads it.
    void addFrameData(LGFrameDataCache& cache)
    {
        auto bytes = resources->dataForCachedResource_error("art/anim_frame_data.json.gz");
        ASSERT_TRUE(bytes) << bytes.error().description();
        platform::Expected<platform::Value> frames
            = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        ASSERT_TRUE(frames) << frames.error().description();
        cache.addFramesFromFrameInfoArray(*frames);
    }
    // Drops the textures and frames of the catalog read last, with the texels read back.
    void purgeTextures()
    {
        readBack.clear();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LTTexture2D::lt_purgeTextureContext();
        LTTextureCatalog::sharedCatalog()->purgeCachedData();
    }
    // The texture's level 0 as RGBA8. The catalog's frames share a few large textures, and
    // reading one back costs far more than a frame's checks: a texture is read again only
    // once the context has placed another tile (in it or elsewhere; the context never
    // evicts one until it is zeroed, which purgeTextures() does).
    const std::vector<uint8_t>& texturePixels(const LTTextureRef& texture)
    {
        auto [entry, added] = readBack.try_emplace({ texture->glName, LTContextGetTileCount(LTContextGetCurrent()) });
        if (added)
            entry->second = testsupport::readTextureLevel0(texture->glName, texture->size.width, texture->size.height);
        return entry->second;
    }
    // The texel at the middle of the frame, as RGBA8.
    std::vector<uint8_t> middleTexel(const CCSpriteFrame& frame)
    {
        LTTextureRef texture = LTFrameGetTexture(static_cast<const LTSpriteFrame&>(frame).frame());
        const std::vector<uint8_t>& pixels = texturePixels(texture);
        const CGRect rect = frame.rectInPixels();
        const size_t x = size_t(rect.origin.x + rect.size.width / 2), y = size_t(rect.origin.y + rect.size.height / 2);
        const uint8_t* p = pixels.data() + (y * texture->size.width + x) * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    // The frame's texels as RGBA8, rows from the top, with its size in texels.
    std::vector<uint8_t> frameTexels(const CCSpriteFrame& frame, int32_t& width, int32_t& height)
    {
        LTTextureRef texture = LTFrameGetTexture(static_cast<const LTSpriteFrame&>(frame).frame());
        const std::vector<uint8_t>& pixels = texturePixels(texture);
        const CGRect rect = frame.rectInPixels();
        width = int32_t(rect.size.width), height = int32_t(rect.size.height);
        std::vector<uint8_t> texels;
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* row
                = pixels.data() + (size_t(rect.origin.y + float(r)) * texture->size.width + size_t(rect.origin.x)) * 4;
            texels.insert(texels.end(), row, row + size_t(width) * 4);
        }
        return texels;
    }

    static inline std::unique_ptr<testsupport::TemporaryFolder> packFolder;
    static inline int packStatus = -1;
    static inline std::string packOutput;
    testsupport::TemporaryFolder folder { "qv-sample-art" };
    Ref<LResourceCache> resources;
    std::map<std::pair<GLuint, uint32_t>, std::vector<uint8_t>> readBack;
};

} // namespace

TEST_F(World_SamplePackTextures, EveryCatalogFrameLoadsAndShowsItsColour)
{
    for (const std::string textureFolder : { "textures-hd", "textures" }) {
        addCatalog(textureFolder);
        ASSERT_FALSE(HasFatalFailure());
        Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
        std::set<std::string> names;
        for (const auto& [name, record] : catalog->spriteFramesByName()) {
            names.insert(name);
        }
        // A few of the names the game asks for by name.
        for (const char* name : { "MissingFrame", "tile", "hoplin", "Environments_Grass", "BG_sky", "cottage",
                 "road_dirt_1111", "bunny_head", "glowShadow", "Trains_TunnelPiece2" }) {
            EXPECT_EQ(names.count(name), 1u) << textureFolder << " " << name;
        }
        Ref<CCSpriteFrame> missing = CCSpriteFrame::spriteFrameNamed("MissingFrame");
        for (const std::string& name : names) {
            Ref<CCSpriteFrame> frame = CCSpriteFrame::spriteFrameNamed(name);
            ASSERT_NE(dynamic_cast<LTSpriteFrame*>(frame.get()), nullptr) << textureFolder << " " << name;
            EXPECT_TRUE(name == "MissingFrame" || frame != missing) << name;
        }
        // The two RGBA4444 catalog textures take at most one context texture each: they share
        // one while both fit in half-size zones (the packing itself is the context's own test);
        // the town's world texture has outgrown a zone, so it fills a context texture of its own.
        EXPECT_GE(LTContextGetTextureCount(LTContextGetCurrent()), 1u) << textureFolder;
        EXPECT_LE(LTContextGetTextureCount(LTContextGetCurrent()), 2u) << textureFolder;
        EXPECT_EQ(middleTexel(*missing), std::vector<uint8_t>({ 255, 0, 255, 255 })) << textureFolder;
        // (90, 170, 70) kept in four bits a channel.
        EXPECT_EQ(middleTexel(*CCSpriteFrame::spriteFrameNamed("tile")), std::vector<uint8_t>({ 85, 170, 68, 255 }))
            << textureFolder;

        purgeTextures();
    }
}

// The town's sprites take their anchors, sizes and outlines from the pack's frame data, as
// the game's start-up loading reads it: every frame of the world texture has its entry (a
// sprite changing its node key to a frame without one keeps showing the old picture), sized
// as the frame is in points and anchored in the middle of its width (roads and plots in
// their middle); the Hoplins stand on their feet.
TEST_F(World_SamplePackTextures, FrameDataCoversEveryTownFrame)
{
    addCatalog("textures-hd");
    ASSERT_FALSE(HasFatalFailure());
    Ref<LGFrameDataCache> cache = makeRef<LGFrameDataCache>();
    addFrameData(*cache);
    ASSERT_FALSE(HasFatalFailure());

    Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
    size_t townFrames = 0;
    for (const auto& [name, record] : catalog->spriteFramesByName()) {
        if (catalog->textureNameForSpriteFrame(record).find("world_") == std::string::npos)
            continue;
        ++townFrames;
        LGFrameData* data = cache->frameDataForKey(name);
        ASSERT_NE(data, nullptr) << name;
        // The HD texture's pixels, two a point.
        const CGRect pixels = CCSpriteFrame::spriteFrameNamed(name)->rectInPixels();
        EXPECT_EQ(data->bounds().width, pixels.size.width / 2) << name;
        EXPECT_EQ(data->bounds().height, pixels.size.height / 2) << name;
        EXPECT_EQ(data->anchor().x, 0.5f) << name;
    }
    EXPECT_GT(townFrames, 50u);
    for (const char* name : { "road_dirt_0101", "road_dirt_1010", "road_dirt_1111", "expansion" }) {
        ASSERT_NE(cache->frameDataForKey(name), nullptr) << name;
        EXPECT_EQ(cache->frameDataForKey(name)->anchor().y, 0.5f) << name;
    }
    EXPECT_EQ(cache->frameDataForKey("hoplin")->anchor().y, 0.0f);
    ASSERT_NE(cache->frameDataForKey("expansion")->shape(), nullptr);
    // None of the rig's bone parts: the rig draws them itself.
    EXPECT_EQ(cache->frameDataForKey("bunny_head"), nullptr);
}

// A building's frame holds its art with no empty margin (the game hangs the building's
// status bubble on the frame's top right corner), and its anchor is the middle of its
// footprint's origin cell, where the building stands on the grid: the ground's front corner
// lies (width + height - 1) half cells below it and (width - height) half cells across.
TEST_F(World_SamplePackTextures, BuildingFramesHoldTheirArtAndStandOnTheirOriginCell)
{
    addCatalog("textures-hd");
    ASSERT_FALSE(HasFatalFailure());
    Ref<LGFrameDataCache> cache = makeRef<LGFrameDataCache>();
    addFrameData(*cache);
    ASSERT_FALSE(HasFatalFailure());
    struct Building {
        const char* frame;
        int32_t cellsWide, cellsHigh;
    };
    // A cell is 50 x 25 points.
    constexpr float kHalfCellW = 25, kHalfCellH = 12.5f;
    for (const Building& b : { Building { "cottage", 2, 2 }, Building { "bakery", 3, 3 },
             Building { "carrot_stand", 2, 2 }, Building { "pip_dream_house", 3, 2 }, Building { "airport", 4, 3 } }) {
        Ref<CCSpriteFrame> frame = CCSpriteFrame::spriteFrameNamed(b.frame);
        LGFrameData* data = cache->frameDataForKey(b.frame);
        ASSERT_TRUE(frame && data) << b.frame;
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> texels = frameTexels(*frame, w, h);
        int32_t left = w, right = -1, top = h, bottom = -1;
        // The lowest drawn texels' middle column.
        double lowSum = 0;
        int32_t lowCount = 0;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                if (texels[(size_t(r) * size_t(w) + size_t(c)) * 4 + 3] != 0) {
                    left = std::min(left, c), right = std::max(right, c);
                    top = std::min(top, r);
                    if (r > bottom)
                        bottom = r, lowSum = 0, lowCount = 0;
                    lowSum += c + 0.5, ++lowCount;
                }
        ASSERT_GE(right, 0) << b.frame;
        // Two texels of room for filtering, one more for even sides.
        EXPECT_LE(top, 3) << b.frame;
        EXPECT_LE(h - 1 - bottom, 3) << b.frame;
        EXPECT_LE(std::min(left, w - 1 - right), 3) << b.frame;
        // Points from the anchor (y up), two texels a point.
        const CGPoint anchor = data->anchor();
        EXPECT_FLOAT_EQ(anchor.x, 0.5f) << b.frame; // turning mirrors about it
        const float below = anchor.y * data->bounds().height - float(h - 1 - bottom) / 2;
        const float across = float(lowSum / lowCount) / 2 - anchor.x * data->bounds().width;
        // The art stands on its footprint drawn a little inside its edges (down to 0.8 of it
        // around its middle), the origin cell at the back.
        const float cells = float(b.cellsWide + b.cellsHigh);
        EXPECT_GE(below, kHalfCellH * (cells / 2 - 1) + 0.8f * kHalfCellH * cells / 2 - 1) << b.frame;
        EXPECT_LE(below, kHalfCellH * (cells - 1) + 1) << b.frame;
        EXPECT_NEAR(across, kHalfCellW * float(b.cellsWide - b.cellsHigh), 6) << b.frame;
    }
}

// The pack's keyframe animations as the town plays them: each keyframe that shows a frame
// shows one the catalog has, with frame data (its anchor and size); the animation lasts as
// long as its keyframes (a shorter one never shows its last ones, a longer one stands on
// its last), at a frame rate above 0. Every attach point lies on its picture.
TEST_F(World_SamplePackTextures, KeyframesShowPackedFramesAndAttachPointsLieOnTheirPictures)
{
    addCatalog("textures-hd");
    ASSERT_FALSE(HasFatalFailure());
    auto parsed = [this](const char* name) {
        auto bytes = resources->dataForCachedResource_error(name);
        EXPECT_TRUE(bytes) << name << ": " << bytes.error().description();
        if (!bytes)
            return platform::Value();
        platform::Expected<platform::Value> value
            = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        EXPECT_TRUE(value) << name << ": " << value.error().description();
        return value ? *value : platform::Value();
    };
    const platform::Value frameInfo = parsed("art/anim_frame_data.json.gz");
    const platform::Value animations = parsed("art/frame_animations.json.gz");
    Ref<LGFrameDataCache> cache = makeRef<LGFrameDataCache>();
    cache->addFramesFromFrameInfoArray(frameInfo);

    ASSERT_FALSE(animations.arrayItems().empty());
    for (const platform::Value& animation : animations.arrayItems()) {
        const std::string name = animation["name"].stringValue();
        EXPECT_GT(animation["frameRate"].doubleValue(), 0) << name;
        int64_t ticks = 0;
        size_t shown = 0;
        for (const platform::Value& keyframe : animation["frames"].arrayItems()) {
            EXPECT_GT(keyframe["duration"].intValue(), 0) << name;
            ticks += keyframe["duration"].intValue();
            if (!keyframe["name"].isString())
                continue;
            ++shown;
            const std::string frame = keyframe["name"].stringValue();
            EXPECT_TRUE(CCSpriteFrame::spriteFrameNamed(frame)) << name << " shows " << frame;
            EXPECT_TRUE(cache->frameDataForKey(frame)) << name << " shows " << frame;
        }
        EXPECT_GT(shown, 0u) << name;
        EXPECT_EQ(animation["frameCount"].intValue(), ticks) << name;
    }

    size_t points = 0;
    for (const platform::Value& frame : frameInfo.arrayItems()) {
        LGFrameData* data = cache->frameDataForKey(frame["name"].stringValue());
        ASSERT_TRUE(data);
        for (const Ref<LGAttachPoint>& point : data->attachPoints()) {
            ++points;
            EXPECT_TRUE(
                point->offset().x >= 0 && point->offset().x <= 1 && point->offset().y >= 0 && point->offset().y <= 1)
                << point->name() << " of " << frame["name"].stringValue() << " at " << point->offset().x << ", "
                << point->offset().y;
        }
    }
    EXPECT_GT(points, 0u);
}

// The small textures hold each town picture whole at half the size (the large one's
// texels averaged in twos), not the top-left quarter of the large picture.
TEST_F(World_SamplePackTextures, SmallTownPicturesAreTheLargeOnesHalved)
{
    const std::vector<std::string> names = { "cottage", "bakery", "fountain", "tree", "road_dirt_1111" };
    std::map<std::string, std::vector<uint8_t>> large;
    std::map<std::string, std::pair<int32_t, int32_t>> largeSizes;
    for (const std::string textureFolder : { "textures-hd", "textures" }) {
        addCatalog(textureFolder);
        ASSERT_FALSE(HasFatalFailure());
        for (const std::string& name : names) {
            Ref<CCSpriteFrame> frame = CCSpriteFrame::spriteFrameNamed(name);
            ASSERT_TRUE(frame) << name;
            int32_t w = 0, h = 0;
            std::vector<uint8_t> texels = frameTexels(*frame, w, h);
            if (textureFolder == "textures-hd") {
                large[name] = std::move(texels);
                largeSizes[name] = { w, h };
                continue;
            }
            const auto [W, H] = largeSizes[name];
            ASSERT_EQ(w, W / 2) << name;
            ASSERT_EQ(h, H / 2) << name;
            const std::vector<uint8_t>& big = large[name];
            // Alpha of each small texel against the mean of its four large ones (both
            // stored in four bits a channel: a step is 17).
            size_t unlike = 0;
            for (int32_t r = 0; r < h; ++r) {
                for (int32_t c = 0; c < w; ++c) {
                    int32_t sum = 0;
                    for (int32_t j = 0; j < 2; ++j)
                        for (int32_t i = 0; i < 2; ++i)
                            sum += big[(size_t(2 * r + j) * size_t(W) + size_t(2 * c + i)) * 4 + 3];
                    unlike += std::abs(texels[(size_t(r) * size_t(w) + size_t(c)) * 4 + 3] - sum / 4) > 40;
                }
            }
            EXPECT_LT(unlike, size_t(w * h) / 50) << name << ": " << unlike << " of " << w * h << " texels unlike";
        }
        purgeTextures();
    }
}

// A town frame's drawing shape leaves out only fragments that would sample clear texels:
// in both texture folders, every texel of the frame that is not clear, widened by the
// half texel linear filtering reaches, lies inside the shape (so a sprite drawn through
// the shape looks as one drawn through the whole frame).
TEST_F(World_SamplePackTextures, TownFrameShapesHoldEveryTexelThatShows)
{
    Ref<LGFrameDataCache> cache = makeRef<LGFrameDataCache>();
    addFrameData(*cache);
    ASSERT_FALSE(HasFatalFailure());
    for (const std::string textureFolder : { "textures-hd", "textures" }) {
        addCatalog(textureFolder);
        ASSERT_FALSE(HasFatalFailure());
        Ref<LTTextureCatalog> catalog = LTTextureCatalog::sharedCatalog();
        size_t shaped = 0;
        for (const auto& [name, record] : catalog->spriteFramesByName()) {
            LGFrameData* data = cache->frameDataForKey(name);
            LGShape* shape = data ? data->shape() : nullptr;
            if (shape) {
                // Its triangles cover the whole polygon (an empty triangle list draws nothing).
                auto cross = [](CGPoint o, CGPoint a, CGPoint b) {
                    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
                };
                const CGPoint* v = shape->vertices();
                double polygonArea = 0, triangleArea = 0;
                for (uint32_t i = 1; i + 1 < shape->vertexCount(); ++i)
                    polygonArea += cross(v[0], v[i], v[i + 1]) / 2;
                for (uint32_t i = 0; i + 2 < shape->indexCount(); i += 3)
                    triangleArea += std::fabs(cross(
                                        v[shape->indices()[i]], v[shape->indices()[i + 1]], v[shape->indices()[i + 2]]))
                        / 2;
                EXPECT_NEAR(triangleArea, std::fabs(polygonArea), 1e-3 * std::fabs(polygonArea) + 1e-3) << name;
            }
            // Expansion plots are drawn opaque: their shape is their ground, not their texels.
            if (!shape || name == "expansion")
                continue;
            ++shaped;
            Ref<CCSpriteFrame> frame = CCSpriteFrame::spriteFrameNamed(name);
            LTTextureRef texture = LTFrameGetTexture(static_cast<const LTSpriteFrame&>(*frame).frame());
            const std::vector<uint8_t>& pixels = texturePixels(texture);
            const CGRect rect = frame->rectInPixels();
            const CGSize box = data->bounds(); // points
            const float toPoints = 1 / shape->scale();
            const int32_t x0 = int32_t(rect.origin.x), y0 = int32_t(rect.origin.y);
            const int32_t w = int32_t(rect.size.width), h = int32_t(rect.size.height);
            const float tx = box.width / float(w), ty = box.height / float(h);
            // Inside the convex shape, either way round: on the same side of every edge.
            auto inside = [&](float x, float y) {
                float sign = 0;
                for (uint32_t i = 0; i < shape->vertexCount(); ++i) {
                    const CGPoint a = shape->vertices()[i], b = shape->vertices()[(i + 1) % shape->vertexCount()];
                    const float cross
                        = (b.x - a.x) * toPoints * (y - a.y * toPoints) - (b.y - a.y) * toPoints * (x - a.x * toPoints);
                    if (std::fabs(cross) < 1e-3f)
                        continue;
                    if (sign == 0)
                        sign = cross;
                    else if ((cross > 0) != (sign > 0))
                        return false;
                }
                return true;
            };
            size_t outside = 0;
            for (int32_t r = 0; r < h; ++r) {
                for (int32_t c = 0; c < w; ++c) {
                    const uint8_t* p = pixels.data() + (size_t(y0 + r) * texture->size.width + size_t(x0 + c)) * 4;
                    if ((p[0] | p[1] | p[2] | p[3]) == 0)
                        continue;
                    // The texel widened by half a texel, within the frame's box (y up).
                    const float left = std::max(0.0f, (float(c) - 0.5f) * tx);
                    const float right = std::min(box.width, (float(c) + 1.5f) * tx);
                    const float top = std::min(box.height, box.height - (float(r) - 0.5f) * ty);
                    const float bottom = std::max(0.0f, box.height - (float(r) + 1.5f) * ty);
                    if (!inside(left, bottom) || !inside(right, bottom) || !inside(left, top) || !inside(right, top))
                        ++outside;
                }
            }
            EXPECT_EQ(outside, 0u) << textureFolder << " " << name;
        }
        // Buildings, roads and Hoplins are among them (a tree's frame is cut so close around
        // its round top that cutting its corners saves too little).
        EXPECT_GT(shaped, 30u) << textureFolder;
        for (const char* name : { "cottage", "bakery", "road_dirt_0101", "hoplin_walk_f_0" })
            EXPECT_NE(cache->frameDataForKey(name)->shape(), nullptr) << name;

        purgeTextures();
    }
}

#endif
