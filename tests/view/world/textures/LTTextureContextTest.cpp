// The texture context on real GL: where tiles go, tiles told apart by their whole
// name, frame rectangles in a turned tile, and requests the pools, the GL size or
// a tile's image cannot hold refused with an error while the context stays usable.

#include "view/world/textures/LTTextureContext.h"

#include "base/core/Hash.h"
#include "platform/gl/GLCapabilities.h"
#include "support/HeadlessGL.h"

#include "platform/foundation/Assert.h"

#include <gtest/gtest.h>

namespace {

class World_LTTextureContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override
    {
        platform::GLCapabilities pinned = platform::GLCapabilities::probe();
        pinned.maxTextureSize = 2048;
        platform::GLCapabilities::pin(pinned);
        context = LTContextCreate(0xFFFFFFFFu, 4, 8, 16, 16);
    }
    void TearDown() override
    {
        LTContextFree(context);
        platform::GLCapabilities::unpin();
    }
    LTContextRef context = nullptr;
};

} // namespace

TEST_F(World_LTTextureContext, SmallRGBA4444TilesShareOneMaximumSizeTexture)
{
    auto first = LTContextAddTile(context, "textures-hd/a.pvr.ccz", 100, 60, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(first) << first.error().description();
    EXPECT_EQ(LTContextGetTextureCount(context), 1u);
    EXPECT_EQ(LTTileGetTexture(*first)->size, (LTSizei { 2048, 2048 }));
    EXPECT_EQ(LTTileGetZone(*first)->size, (LTSizei { 1024, 1024 }));
    EXPECT_EQ(LTTileGetZone(*first)->offset, (LTPoint2Di { 0, 0 }));
    EXPECT_EQ(LTTileGetOffset(*first), (LTPoint2Di { 0, 0 }));
    EXPECT_EQ(LTContextGetAllocatedTextureSize(context), 2048u * 2048u * 2u);

    auto second = LTContextAddTile(context, "textures-hd/b.pvr.ccz", 100, 60, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(LTTileGetZone(*second), LTTileGetZone(*first));
    EXPECT_EQ(LTContextGetZoneCount(context), 1u);

    // Another format gets a texture of its own size, filled by one zone and the tile.
    auto own = LTContextAddTile(context, "textures-hd/c.pvr.ccz", 300, 200, kLTPixelFormatRGB565, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(LTTileGetTexture(*own)->size, (LTSizei { 300, 200 }));
    auto another = LTContextAddTile(context, "textures-hd/d.pvr.ccz", 300, 200, kLTPixelFormatRGB565, 0);
    ASSERT_TRUE(another);
    EXPECT_NE(LTTileGetTexture(*another), LTTileGetTexture(*own));
    EXPECT_EQ(LTContextGetTextureCount(context), 3u);

    LTContextZero(context);
    EXPECT_EQ(LTContextGetTextureCount(context), 0u);
    EXPECT_EQ(LTContextGetTileCount(context), 0u);
    EXPECT_EQ(LTContextGetAllocatedTextureSize(context), 0u);
    EXPECT_EQ(LTContextGetTileForKey(context, "textures-hd/a.pvr.ccz", 0), nullptr);
}

TEST_F(World_LTTextureContext, NamesWithTheSameHashAreDifferentTiles)
{
    // "bC" and "cb" have the same DJB hash.
    ASSERT_EQ(NSString::DJBHash("bC"), NSString::DJBHash("cb"));
    auto a = LTContextAddTile(context, "bC", 8, 8, kLTPixelFormatRGBA4444, 0);
    auto b = LTContextAddTile(context, "cb", 8, 8, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(LTContextGetTileForKey(context, "bC", 0), *a);
    EXPECT_EQ(LTContextGetTileForKey(context, "cb", 0), *b);
    EXPECT_EQ(LTContextGetTileForKey(context, "bC", (*a)->glName), *a);
    EXPECT_EQ(LTContextGetTileForKey(context, "nobody", 0), nullptr);
}

// Textures are made linear and clamped; their sampling can be changed, but a texture whose
// side is not a power of two only clamps.
TEST_F(World_LTTextureContext, TextureParametersAreSetOnTheTextureAndNPOTOnesOnlyClamp)
{
    auto read = [](LTTextureRef texture, GLenum parameter) {
        glBindTexture(GL_TEXTURE_2D, texture->glName);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        return value;
    };
    auto square = LTContextAddTile(context, "textures-hd/pot.pvr.ccz", 64, 64, kLTPixelFormatRGBA8888, 0);
    auto odd = LTContextAddTile(context, "textures-hd/npot.pvr.ccz", 60, 64, kLTPixelFormatRGBA8888, 0);
    ASSERT_TRUE(square && odd);
    LTTextureRef pot = LTTileGetTexture(*square);
    LTTextureRef npot = LTTileGetTexture(*odd);
    ASSERT_NE(pot, npot);
    EXPECT_EQ(read(pot, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(read(npot, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    LTTextureSetTexParameters(pot, { GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, 0 });
    EXPECT_EQ(read(pot, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(read(pot, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(read(pot, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(read(pot, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_THROW(LTTextureSetTexParameters(npot, { GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE, 0 }),
        platform::AssertionFailedException);
    LTTextureSetTexParameters(npot, { GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, 0 });
    EXPECT_EQ(read(npot, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(World_LTTextureContext, RequestsThatCannotBeHeldAreRefused)
{
    const struct {
        const char* name;
        uint32_t width, height;
        uint8_t format;
        LTContextErrorCode code;
    } cases[] = {
        { "wider than GL allows", 2049, 8, kLTPixelFormatRGBA4444, kLTContextErrorTooLarge },
        { "empty", 0, 8, kLTPixelFormatRGBA4444, kLTContextErrorTooLarge },
        { "RGB888 cannot be placed", 8, 8, 3, kLTContextErrorPixelFormat },
    };
    for (const auto& c : cases) {
        auto tile = LTContextAddTile(context, c.name, c.width, c.height, c.format, 0);
        ASSERT_FALSE(tile) << c.name;
        EXPECT_EQ(tile.error().code, c.code) << c.name;
    }
    EXPECT_EQ(LTContextGetTextureCount(context), 0u);

    // Four texture slots: the fifth texture of its own size is refused, and the
    // context still places tiles where there is room.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(LTContextAddTile(context, "own" + std::to_string(i), 16, 16, kLTPixelFormatRGBA8888, 0));
    }
    auto refused = LTContextAddTile(context, "own4", 16, 16, kLTPixelFormatRGBA8888, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, kLTContextErrorPoolExhausted);
    EXPECT_EQ(LTContextGetTextureCount(context), 4u);
}

TEST_F(World_LTTextureContext, FramePoolThatRunsOutRefusesAndFramesStayInsideTheirTile)
{
    auto tile = LTContextAddTile(context, "t", 64, 64, kLTPixelFormatRGBA8888, 0);
    ASSERT_TRUE(tile);
    auto outside = LTTileInsertFrame(*tile, "f", { 60, 0 }, { 8, 8 }, false);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().code, kLTContextErrorFrameOutsideTile);
    // Stored rotated, a 8 x 4 frame takes 4 x 8 in the image.
    EXPECT_TRUE(LTTileInsertFrame(*tile, "r", { 60, 0 }, { 8, 4 }, true));
    for (int i = 1; i < 16; ++i) {
        ASSERT_TRUE(LTTileInsertFrame(*tile, "f" + std::to_string(i), { 0, 0 }, { 1, 1 }, false));
    }
    auto exhausted = LTTileInsertFrame(*tile, "one too many", { 0, 0 }, { 1, 1 }, false);
    ASSERT_FALSE(exhausted);
    EXPECT_EQ(exhausted.error().code, kLTContextErrorPoolExhausted);
}

TEST_F(World_LTTextureContext, FrameRectanglesFollowATurnedTile)
{
    // A 1024 x 1000 tile leaves a 1024 x 24 strip of its zone; a 24 x 100 tile
    // only fits there turned, placed 100 x 24 at (0, 1000).
    ASSERT_TRUE(LTContextAddTile(context, "big", 1024, 1000, kLTPixelFormatRGBA4444, 0));
    auto added = LTContextAddTile(context, "tall", 24, 100, kLTPixelFormatRGBA4444, 0);
    ASSERT_TRUE(added);
    LTTileRef tile = *added;
    ASSERT_TRUE(LTTileIsRotated(tile));
    EXPECT_EQ(LTTileGetOffset(tile), (LTPoint2Di { 0, 1000 }));
    EXPECT_EQ(tile->placedSize, (LTSizei { 100, 24 }));

    // Image rows 10..15 turn into texture columns 84..89; image columns 2..5 into rows 1002..1005.
    auto plain = LTTileInsertFrame(tile, "plain", { 2, 10 }, { 4, 6 }, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(LTFrameGetTextureRect(*plain), (LTRecti { { 84, 1002 }, { 4, 6 } }));
    // A frame stored rotated takes (6, 4) in the image: rows 10..13 -> columns 86..89.
    auto rotated = LTTileInsertFrame(tile, "rotated", { 2, 10 }, { 4, 6 }, true);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(LTFrameGetTextureRect(*rotated), (LTRecti { { 86, 1002 }, { 4, 6 } }));
}

namespace {

// Every format packed like RGBA4444, in 64 x 64 textures whose zones fill them.
LTSizei sharedTextureSide(LTContextRef, const LTParams&)
{
    return { 64, 64 };
}
LTSizei wholeTextureZone(LTContextRef, const LTParams&)
{
    return { 64, 64 };
}
bool onlyEmptyZones(LTContextRef context, LTZoneRef zone, const LTParams& params)
{
    return zone->tiles.empty() && LTContextDefaultSelectZoneCallback(context, zone, params);
}
LTSizei oversizedTexture(LTContextRef, const LTParams&)
{
    return { 4096, 4096 };
}

} // namespace

TEST_F(World_LTTextureContext, CallbacksDecideHowTexturesAndZonesAreCutAndChosen)
{
    const LTContextCallbacks packed { nullptr, nullptr, sharedTextureSide, wholeTextureZone };
    LTContextRef custom = LTContextCreate(0xFFFFFFFFu, 4, 8, 16, 16, &packed);
    for (const char* name : { "textures/a.pvr.ccz", "textures/b.pvr.ccz", "textures/c.pvr.ccz" }) {
        ASSERT_TRUE(LTContextAddTile(custom, name, 20, 20, kLTPixelFormatRGB565, 0));
    }
    // Three RGB565 tiles in one shared texture (by default each would have its own).
    EXPECT_EQ(LTContextGetTextureCount(custom), 1u);
    EXPECT_EQ(LTContextGetZoneCount(custom), 1u);
    EXPECT_EQ(LTContextGetTexture(custom, 0)->size, (LTSizei { 64, 64 }));
    const LTParams request { 20, 20, 400, kLTPixelFormatRGB565, 0 };
    EXPECT_EQ(LTContextGetZones(custom, request), std::vector<uint32_t>({ 0 }));
    EXPECT_TRUE(LTContextGetZones(custom, { 20, 20, 400, kLTPixelFormatRGBA4444, 0 }).empty());
    LTContextFree(custom);

    // Zones of the image's size that take one tile each, in a shared texture.
    const LTContextCallbacks oneEach { onlyEmptyZones, nullptr, sharedTextureSide, nullptr };
    custom = LTContextCreate(0xFFFFFFFFu, 4, 8, 16, 16, &oneEach);
    auto a = LTContextAddTile(custom, "textures/a.pvr.ccz", 20, 20, kLTPixelFormatRGB565, 0);
    auto b = LTContextAddTile(custom, "textures/b.pvr.ccz", 20, 20, kLTPixelFormatRGB565, 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(LTTileGetZone(*a), LTTileGetZone(*b));
    EXPECT_EQ(LTTileGetTexture(*a), LTTileGetTexture(*b));
    EXPECT_EQ(LTTileGetZone(*b)->size, (LTSizei { 20, 20 }));
    LTContextFree(custom);

    // A texture size beyond the GL maximum from a callback is refused before anything is made.
    const LTContextCallbacks huge { nullptr, nullptr, oversizedTexture, nullptr };
    custom = LTContextCreate(0xFFFFFFFFu, 4, 8, 16, 16, &huge);
    auto tooLarge = LTContextAddTile(custom, "textures/a.pvr.ccz", 20, 20, kLTPixelFormatRGB565, 0);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().code, kLTContextErrorTooLarge);
    EXPECT_EQ(LTContextGetTextureCount(custom), 0u);
    LTContextFree(custom);
}
