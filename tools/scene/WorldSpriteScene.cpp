/*
 * Draws one pool of sprites twice in a headless GL context, once per sort mode, and saves each
 * picture with a printed line of counts. The context comes first because the textures need it; the
 * textures come next because the sprites share them. The pool is built a single time, so any
 * difference between the two pictures comes from the sort mode alone. A failed step prints to
 * stderr and ends the run with status 1.
 */
#include "WorldSpriteScene.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawing2D.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/nodes/LGTextureAtlas.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float kWorldSceneWidth = 480, kWorldSceneHeight = 320; // points; pixels are twice that
constexpr int kFieldColumns = 20, kFieldRows = 15;
// A cell is 4 points wider and higher than the 16 x 12 shapes, so neighbours do not touch. The
// field covers 20 * 20 = 400 by 15 * 16 = 240 points, which leaves the strip right of x = 400 for
// the extra sprites.
constexpr float kCellWidth = 20, kCellHeight = 16; // points
constexpr int kCulledColumn = 5, kCulledRow = 5, kHiddenColumn = 6, kHiddenRow = 5;
constexpr uint32_t kFieldTags[4] = { 1, 4, 7, 8 };

// 32 x 24 pixels (16 x 12 points) of one colour with a darker border, so shapes show their edges.
Ref<CCTexture2D> worldSceneTexture(uint8_t r, uint8_t g, uint8_t b)
{
    constexpr uint32_t w = 32, h = 24;
    std::vector<uint8_t> pixels(w * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Two pixels make a border one point wide at the content scale of 2.
            bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            uint8_t* p = &pixels[(y * w + x) * 4];
            p[0] = border ? r / 2 : r;
            p[1] = border ? g / 2 : g;
            p[2] = border ? b / 2 : b;
            p[3] = 255;
        }
    }
    auto texture = makeRef<CCTexture2D>();
    if (!texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            pixels.data(), kTexturePixelFormat_RGBA8888, w, h, CGSizeMake(w, h)))
        return {};
    return texture;
}

// The points use the size of the rect but not its origin, so the rect should start at zero. For 16
// x 12 they are (4,0), (12,0), (16,6), (12,12), (4,12) and (0,6).
Ref<LGShape> hexagonShape(const CGRect& rect)
{
    float w = rect.size.width, h = rect.size.height;
    const CGPoint points[6]
        = { { w / 4, 0 }, { 3 * w / 4, 0 }, { w, h / 2 }, { 3 * w / 4, h }, { w / 4, h }, { 0, h / 2 } };
    // A fan around point 0: six corners give four triangles, twelve indices.
    const uint16_t indices[12] = { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5 };
    auto shape = makeRef<LGShape>();
    shape->initWithPoints_indices_vertexCount_rect(points, indices, 6, rect);
    return shape;
}

Ref<LGSprite> worldSceneSprite(
    const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape, CGPoint at, float z, uint32_t tag)
{
    auto sprite = makeRef<LGSprite>();
    sprite->initWithTexture_shape_rotated(texture, shape, false);
    // With the anchor at zero, the position is the shape's corner, and scaling grows the sprite
    // away from it.
    sprite->setAnchorPoint(CGPointZero);
    sprite->setPosition(at);
    sprite->setVertexZ(z);
    sprite->setDrawingTag(tag);
    return sprite;
}

Ref<LGBatchPool> buildWorldField(const std::vector<Ref<CCTexture2D>>& textures)
{
    auto pool = LGBatchPool::pool();
    pool->setCullingEnabled(true);
    const CGRect box = CGRectMake(0, 0, 16, 12);
    for (int row = 0; row < kFieldRows; ++row) {
        for (int column = 0; column < kFieldColumns; ++column) {
            Ref<LGShape> shape;
            // Shapes change along the diagonals, textures by column and tags by row, so sprites
            // that share one property differ in others.
            switch ((column + row) % 3) {
            case 0:
                shape = LGShape::rectangleWithBounds(box);
                break;
            case 1:
                shape = LGShape::isoTileWithBounds(box);
                break;
            default:
                shape = hexagonShape(box);
                break;
            }
            // Row 0 gets depth 15 and row 14 gets 1, so lower rows are nearer.
            auto sprite = worldSceneSprite(textures[size_t(column % 3)], shape,
                CGPointMake(column * kCellWidth, row * kCellHeight), float(kFieldRows - row), kFieldTags[row % 4]);
            // The largest tinted column is 17 and the largest row 14, giving 216 and 228, which
            // still fit in a byte.
            if (column % 3 == 2) // the white texture, tinted
                sprite->setColor(ccc3(uint8_t(80 + 8 * column), uint8_t(60 + 12 * row), 200));
            if (column == kCulledColumn && row == kCulledRow)
                sprite->setFlag_mask_recursive(0x10000, 0x30000, true);
            if (column == kHiddenColumn && row == kHiddenRow)
                sprite->setVisible(false);
            pool->addChild(sprite);
        }
    }

    // Red in layer 250 but deep; white tinted blue in layer 100 but near: the depth
    // test shows blue in front, painter's order red.
    auto back = worldSceneSprite(
        textures[0], LGShape::rectangleWithBounds(CGRectMake(0, 0, 16, 12)), CGPointMake(410, 20), 10, 11);
    // Scaled to 40 x 30 points, this one covers (410,20) to (450,50) and the next (430,40) to
    // (470,70); they overlap in 20 x 10 points.
    back->setScale(2.5f);
    auto front = worldSceneSprite(
        textures[2], LGShape::rectangleWithBounds(CGRectMake(0, 0, 16, 12)), CGPointMake(430, 40), 500, 7);
    front->setScale(2.5f);
    front->setColor(ccc3(60, 60, 255));
    pool->addChild(back);
    pool->addChild(front);

    // Colour (200, 100, 50) at opacity 128, premultiplied: (100, 50, 25, 128) over black.
    auto tinted = worldSceneSprite(
        textures[2], LGShape::rectangleWithBounds(CGRectMake(0, 0, 16, 12)), CGPointMake(410, 200), 0, 7);
    tinted->setScale(2.5f);
    tinted->setOpacityModifyRGB(true);
    tinted->setColor(ccc3(200, 100, 50));
    tinted->setOpacity(128);
    pool->addChild(tinted);
    return pool;
}

} // namespace

int runWorldSpriteScene(const std::filesystem::path& output)
{
    // Set before any texture or sprite is made, so that all of them see two pixels per point.
    g_ccContentScaleFactor = 2;
    auto created = platform::GLContext::createHeadless(uint32_t(kWorldSceneWidth * 2), uint32_t(kWorldSceneHeight * 2));
    if (!created) {
        std::fprintf(stderr, "qv-scene: no GL context: %s\n", created.error().description().c_str());
        return 1;
    }
    Ref<platform::GLContext> context = *created;
    // The order matters: the field and the extra sprites pick by index, and index 2 must stay
    // white for the tints to show true.
    std::vector<Ref<CCTexture2D>> textures { worldSceneTexture(220, 40, 40), worldSceneTexture(40, 200, 60),
        worldSceneTexture(255, 255, 255) };
    for (const Ref<CCTexture2D>& texture : textures) {
        if (!texture) {
            std::fprintf(stderr, "qv-scene: cannot make the world textures\n");
            return 1;
        }
    }
    Ref<LGBatchPool> pool = buildWorldField(textures);

    for (int32_t mode : { 0, 2 }) {
        platform::setUpTexturedDrawing2D(kWorldSceneWidth * 2, kWorldSceneHeight * 2, 1024);
        glClearColor(0, 0, 0, 1);
        // Depth left from the first mode would otherwise reject sprites of the second.
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        pool->setSortMode(mode);
        // The counter is a running total, so this pass is the difference.
        uint64_t before = LGTextureAtlas::drawCallCount();
        pool->visit();
        uint64_t drawCalls = LGTextureAtlas::drawCallCount() - before;

        std::filesystem::path png = output / ("qv-scene-world-sprites-mode" + std::to_string(mode) + ".png");
        if (auto written = context->writePNG(png.string()); !written) {
            std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
            return 1;
        }
        std::printf("qv-scene: sort mode %d: %u sprites collected, %u batches, %llu draw calls, %zu atlases; %s\n",
            mode, pool->nodeCount(), pool->batchCount(), static_cast<unsigned long long>(drawCalls), pool->atlasCount(),
            png.c_str());
    }
    pool->removeSpritesWithCleanup(true);
    return 0;
}
