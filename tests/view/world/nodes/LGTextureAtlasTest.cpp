// The polygon atlas keeps polygons in atlas order with absolute index values:
// inserts, updates and removals move later polygons and rebase their indices, and
// polygons larger than the per-slot average grow the arrays instead of writing
// past them.

#include "view/world/nodes/LGTextureAtlas.h"

#include "platform/foundation/DeviceProfile.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A polygon of n vertices (fan triangles) whose vertices carry `tag` in x.
struct TestPolygon {
    std::vector<ccV3F_C4B_T2F> vertices;
    std::vector<uint16_t> indices;
    lgPolygon polygon() const
    {
        return { uint32_t(vertices.size()), vertices.data(), uint32_t(indices.size()), indices.data() };
    }
};

TestPolygon fan(uint32_t n, float tag)
{
    TestPolygon p;
    p.vertices.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        p.vertices[i].vertices.x = tag;
        p.vertices[i].vertices.y = float(i);
    }
    for (uint32_t i = 1; i + 1 < n; ++i) {
        p.indices.insert(p.indices.end(), { 0, uint16_t(i), uint16_t(i + 1) });
    }
    return p;
}

// Every polygon's vertices carry their tag in order and its indices point at its own vertices.
std::vector<float> tagsInOrder(const LGTextureAtlas& atlas)
{
    std::vector<float> tags;
    uint32_t vertex = 0, index = 0;
    for (uint32_t p = 0; p < atlas.totalPolygons(); ++p) {
        EXPECT_EQ(atlas.firstVertexOfPolygon(p), vertex) << p;
        EXPECT_EQ(atlas.firstIndexOfPolygon(p), index) << p;
        const uint32_t count = atlas.vertexCountOfPolygon(p);
        tags.push_back(atlas.vertices()[vertex].vertices.x);
        for (uint32_t v = 0; v < count; ++v) {
            EXPECT_EQ(atlas.vertices()[vertex + v].vertices.x, tags.back());
            EXPECT_EQ(atlas.vertices()[vertex + v].vertices.y, float(v));
        }
        const uint32_t indexCount = (count - 2) * 3;
        for (uint32_t i = 0; i < indexCount; ++i) {
            EXPECT_GE(atlas.indices()[index + i], vertex);
            EXPECT_LT(atlas.indices()[index + i], vertex + count);
        }
        vertex += count;
        index += indexCount;
    }
    EXPECT_EQ(atlas.totalVertices(), vertex);
    EXPECT_EQ(atlas.totalIndices(), index);
    return tags;
}

Ref<LGTextureAtlas> makeAtlas(uint32_t capacity)
{
    Ref<LGTextureAtlas> atlas = makeRef<LGTextureAtlas>();
    EXPECT_TRUE(atlas->initWithTexture_capacity(nullptr, capacity));
    return atlas;
}

} // namespace

TEST(World_LGTextureAtlas, InsertsKeepAtlasOrderAndAbsoluteIndices)
{
    Ref<LGTextureAtlas> atlas = makeAtlas(4);
    const TestPolygon first = fan(4, 1), second = fan(4, 2), third = fan(4, 3);
    atlas->insertPolygon_atIndex(first.polygon(), 0);
    atlas->insertPolygon_atIndex(second.polygon(), 0);
    atlas->insertPolygon_atIndex(third.polygon(), 1);
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 2, 3, 1 }));
    const std::vector<uint16_t> expected = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11 };
    EXPECT_EQ(std::vector<uint16_t>(atlas->indices(), atlas->indices() + 18), expected);
}

TEST(World_LGTextureAtlas, UpdatesAndRemovalsMoveTheFollowingPolygons)
{
    Ref<LGTextureAtlas> atlas = makeAtlas(4);
    for (float tag : { 1.0f, 2.0f, 3.0f }) {
        atlas->insertPolygon_atIndex(fan(4, tag).polygon(), atlas->totalPolygons());
    }
    atlas->updatePolygon_atIndex(fan(6, 1).polygon(), 0);
    EXPECT_EQ(atlas->firstVertexOfPolygon(1), 6u);
    EXPECT_EQ(atlas->indices()[atlas->firstIndexOfPolygon(1)], 6u); // grew by 2
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 1, 2, 3 }));

    atlas->updatePolygon_atIndex(fan(5, 2).polygon(), 1); // second-to-last: the last one moves too
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 1, 2, 3 }));

    atlas->removePolygonAtIndex(0);
    EXPECT_EQ(atlas->firstVertexOfPolygon(0), 0u);
    EXPECT_EQ(atlas->indices()[0], 0u);
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 2, 3 }));

    // An update past the end inserts.
    atlas->updatePolygon_atIndex(fan(3, 4).polygon(), 2);
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 2, 3, 4 }));
    atlas->removeAllPolygons();
    EXPECT_EQ(atlas->totalPolygons(), 0u);
    EXPECT_EQ(atlas->totalVertices(), 0u);
    atlas->drawPolygons(); // nothing to draw: no GL call is made
}

TEST(World_LGTextureAtlas, PolygonsAboveTheSlotAverageGrowTheArrays)
{
    // Two slots give room for 12 vertices; two 10-vertex polygons need 20.
    Ref<LGTextureAtlas> atlas = makeAtlas(2);
    atlas->insertPolygon_atIndex(fan(10, 1).polygon(), 0);
    atlas->insertPolygon_atIndex(fan(10, 2).polygon(), 0);
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 2, 1 }));
    atlas->updatePolygon_atIndex(fan(16, 2).polygon(), 0);
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 2, 1 }));

    EXPECT_TRUE(atlas->resizeCapacity(2));
    EXPECT_TRUE(atlas->resizeCapacity(8));
    EXPECT_EQ(tagsInOrder(*atlas), (std::vector<float> { 2, 1 }));
    EXPECT_TRUE(atlas->hasSpaceForIndex(7));
    EXPECT_FALSE(atlas->hasSpaceForIndex(8));
}

// The debugging aids: the first tinted polygon, and the dumps of indices and polygons;
// emptying by the engine atlas's name empties the polygons.
TEST(World_LGTextureAtlas, DumpsAndTheTintedPolygonSearch)
{
    Ref<LGTextureAtlas> atlas = makeAtlas(4);
    std::vector<TestPolygon> polygons;
    for (float tag : { 1.0f, 2.0f, 3.0f }) {
        polygons.push_back(fan(3, tag));
        for (ccV3F_C4B_T2F& v : polygons.back().vertices)
            v.colors = { 255, 255, 255, 255 };
    }
    polygons[2].vertices[0].colors = { 255, 0, 255, 255 };
    for (const TestPolygon& p : polygons)
        atlas->insertPolygon_atIndex(p.polygon(), atlas->totalPolygons());
    EXPECT_EQ(atlas->findColoredPolygon(), 2u);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(atlas->dumpBufferFromIndex_length(3, 1),
        "index(3) ==> vertex[3] -> (2.000000, 0.000000, 0.000000) (0.000000, 0.000000) (255, 255, 255, 255)\n");
    const std::string second = atlas->dumpPolygonsFromIndex_length(1, 1);
    // Printed on standard output, each line once.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "index(3) ==> vertex[3] -> (2.000000, 0.000000, 0.000000) (0.000000, 0.000000) (255, 255, 255, 255)\n"
            + second);
    EXPECT_EQ(second.rfind("--- polygon: 1 ---\nindex(3) ==> vertex[3]", 0), 0u) << second;
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 4);
    // Three polygons: the first two, then the last two.
    const std::string all = atlas->dumpPolygons();
    EXPECT_NE(all.find("--- polygon: 0 ---"), std::string::npos);
    EXPECT_NE(all.find("--- polygon: 2 ---"), std::string::npos);
    size_t headers = 0;
    for (size_t at = all.find("--- polygon:"); at != std::string::npos; at = all.find("--- polygon:", at + 1))
        ++headers;
    EXPECT_EQ(headers, 4u);

    atlas->removeAllQuads();
    EXPECT_EQ(atlas->totalPolygons(), 0u);
    EXPECT_EQ(atlas->findColoredPolygon(), LGTextureAtlas::kLGNoPolygon);
}

// Memory an atlas cannot have: making one fails with a log line; growing one fails and
// leaves it empty, with no capacity. In a process of its own, where the sanitizer's
// allocator answers an impossible request as the system's does, with a failure.
TEST(World_LGTextureAtlas, WithoutTheMemoryMakingFailsAndGrowingEmptiesTheAtlas)
{
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string withFailures = std::string(options ? options : "") + ":allocator_may_return_null=1";
    ::setenv("ASAN_OPTIONS", withFailures.c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto check = [](bool ok, const char* what) {
                if (!ok) {
                    std::fprintf(stderr, "%s\n", what);
                    std::_Exit(1);
                }
            };
            constexpr uint32_t kImpossible = 0xFFFFFFF0u;
            Ref<LGTextureAtlas> huge = makeRef<LGTextureAtlas>();
            check(!huge->initWithTexture_capacity(nullptr, kImpossible), "an impossible atlas was made");
            check(huge->capacity() == 0, "the failed atlas has a capacity");
            Ref<LGTextureAtlas> atlas = makeRef<LGTextureAtlas>();
            check(atlas->initWithTexture_capacity(nullptr, 4), "a small atlas was not made");
            const TestPolygon polygon = fan(4, 1);
            atlas->insertPolygon_atIndex(polygon.polygon(), 0);
            check(!atlas->resizeCapacity(kImpossible), "an impossible growth succeeded");
            check(atlas->capacity() == 0 && atlas->totalPolygons() == 0, "the atlas kept its polygons");
            std::fflush(nullptr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "engine: LGTextureAtlas: not enough memory");
    if (options)
        ::setenv("ASAN_OPTIONS", options, 1);
    else
        ::unsetenv("ASAN_OPTIONS");
}

TEST(World_LGTextureAtlas, BadIndexesAreProgrammingErrors)
{
    Ref<LGTextureAtlas> atlas = makeAtlas(2);
    const TestPolygon quad = fan(4, 1);
    EXPECT_ANY_THROW(atlas->insertPolygon_atIndex(quad.polygon(), 1)); // beyond totalPolygons
    EXPECT_ANY_THROW(atlas->removePolygonAtIndex(0));
    EXPECT_ANY_THROW(atlas->insertPolygon_atIndex(lgPolygon {}, 0));
    EXPECT_EQ(atlas->totalPolygons(), 0u);
}

namespace {

// A quad over [x0, x1] of clip space, the full height, in one colour.
TestPolygon colouredQuad(float x0, float x1, ccColor4B colour)
{
    TestPolygon p;
    const float corners[4][2] = { { x0, -1 }, { x1, -1 }, { x1, 1 }, { x0, 1 } };
    for (const auto& corner : corners) {
        ccV3F_C4B_T2F vertex {};
        vertex.vertices = { corner[0], corner[1], 0 };
        vertex.colors = colour;
        p.vertices.push_back(vertex);
    }
    p.indices = { 0, 1, 2, 0, 2, 3 };
    return p;
}

// The colour drawn at the middle of the left and of the right half of a 16 x 16 frame.
std::vector<uint8_t> leftAndRight()
{
    const std::vector<uint8_t> pixels = testsupport::TextureFramebuffer::readPixels(16, 16);
    const size_t left = (8 * 16 + 4) * 4, right = (8 * 16 + 12) * 4;
    return { pixels[left], pixels[left + 1], pixels[left + 2], pixels[right], pixels[right + 1], pixels[right + 2] };
}

void clearFrame()
{
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

TEST(World_LGTextureAtlasDrawing, BufferObjectsAndClientArraysDrawTheSamePolygons)
{
    Ref<platform::GLContext> gl = testsupport::HeadlessGL::create(16, 16);
    ASSERT_TRUE(gl);
    for (bool buffers : { true, false }) {
        // An older phone without vertex buffers, or a newer one.
        platform::DeviceProfile device = platform::DeviceProfile::phone();
        device.model = buffers ? "iPhone3,1" : "iPhone1,1";
        device.systemVersion = buffers ? "6.1.0" : "3.1.3";
        platform::DeviceProfile::pin(device);
        Ref<LGTextureAtlas> atlas = makeAtlas(2);
        ASSERT_EQ(atlas->usesVertexBuffers(), buffers);
        const TestPolygon red = colouredQuad(-1, 0, { 255, 0, 0, 255 });
        const TestPolygon green = colouredQuad(0, 1, { 0, 255, 0, 255 });
        atlas->insertPolygon_atIndex(red.polygon(), 0);
        atlas->insertPolygon_atIndex(green.polygon(), 1);

        clearFrame();
        atlas->drawPolygons();
        EXPECT_EQ(leftAndRight(), std::vector<uint8_t>({ 255, 0, 0, 0, 255, 0 })) << buffers;
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);

        // A change after a draw reaches the next draw; a run from polygon 1 draws only it.
        const TestPolygon blue = colouredQuad(-1, 0, { 0, 0, 255, 255 });
        atlas->updatePolygon_atIndex(blue.polygon(), 0);
        clearFrame();
        atlas->drawPolygons();
        EXPECT_EQ(leftAndRight(), std::vector<uint8_t>({ 0, 0, 255, 0, 255, 0 })) << buffers;
        clearFrame();
        atlas->drawNumberOfPolygons_fromIndex(1, 1);
        EXPECT_EQ(leftAndRight(), std::vector<uint8_t>({ 0, 0, 0, 0, 255, 0 })) << buffers;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    platform::DeviceProfile::reset();
}

// Polygons whose vertices are all opaque white draw their texels with GL_REPLACE (less
// work for the driver, the same pixels as the product with white); any other colour
// multiplies, and a texture mode the caller set stays in force and in place.
TEST(World_LGTextureAtlasDrawing, WhitePolygonsShowTheirTexelsAndTheCallersTextureModeStays)
{
    Ref<platform::GLContext> gl = testsupport::HeadlessGL::create(16, 16);
    ASSERT_TRUE(gl);
    // Two texels: the left half of the frame shows the first, the right half the second.
    const uint8_t texels[8] = { 200, 100, 50, 255, 10, 20, 30, 255 };
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    ASSERT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        texels, kTexturePixelFormat_RGBA8888, 2, 1, CGSizeMake(2, 1)));
    texture->setAliasTexParameters();
    Ref<LGTextureAtlas> atlas = makeRef<LGTextureAtlas>();
    ASSERT_TRUE(atlas->initWithTexture_capacity(texture, 2));
    auto textured = [](float x0, float x1, ccColor4B colour, float s) {
        TestPolygon p = colouredQuad(x0, x1, colour);
        for (ccV3F_C4B_T2F& vertex : p.vertices)
            vertex.texCoords = { s, 0.5f };
        return p;
    };
    const TestPolygon white = textured(-1, 0, { 255, 255, 255, 255 }, 0.25f);
    const TestPolygon tinted = textured(0, 1, { 128, 255, 255, 255 }, 0.75f);
    atlas->insertPolygon_atIndex(white.polygon(), 0);
    atlas->insertPolygon_atIndex(tinted.polygon(), 1);

    struct Case {
        const char* name;
        GLint mode;
        uint32_t first, count;
        std::vector<uint8_t> shown;
    };
    const Case cases[] = {
        // Alone, the white polygon is drawn with GL_REPLACE; with the tinted one, multiplied.
        { "white alone", GL_MODULATE, 0, 1, { 200, 100, 50, 0, 0, 0 } },
        { "white and tinted", GL_MODULATE, 0, 2, { 200, 100, 50, 5, 20, 30 } },
        // The caller's GL_ADD: texels plus white are white.
        { "white alone, added", GL_ADD, 0, 1, { 255, 255, 255, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFrame();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.mode);
        atlas->drawNumberOfPolygons_fromIndex(c.count, c.first);
        const std::vector<uint8_t> shown = leftAndRight();
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i], c.shown[i], 1) << i;
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, c.mode);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
