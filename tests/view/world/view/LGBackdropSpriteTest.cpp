// Backdrop layers on the real GL context: each frame must be the plain sprites' frame,
// pixel for pixel, while their clear and covered parts are left out.

#include "view/world/view/LGBackdropSprite.h"
#include "view/world/view/LGParallaxNode.h"

#include "../objects/WorldObjectSupport.h"
#include "support/DirectorTestSupport.h"

#include "platform/ui/GLSceneView.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/layers/CCScene.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr int kSide = 64;
constexpr int kFrameOrigin = 8, kFrameSide = 48;

// A 64 x 64 picture whose middle 48 x 48 (the frame) is clear in its top left, fades in
// along a diagonal and is opaque with changing colours beyond, but for a patch of one
// colour; around the frame lies an opaque ring (an atlas neighbour) that linear filtering
// may reach at the frame's edges.
Ref<CCTexture2D> makePicture(bool premultiplied)
{
    std::vector<uint8_t> rgba(size_t(kSide * kSide * 4));
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            uint8_t* p = &rgba[size_t(j * kSide + i) * 4];
            const int u = i - kFrameOrigin, v = j - kFrameOrigin;
            int r = 230, g = 30, b = 200, a = 255;
            if (u >= 0 && v >= 0 && u < kFrameSide && v < kFrameSide) {
                r = u * 5, g = v * 5, b = (u * v) % 256;
                a = u + v < 30 ? 0 : u + v < 40 ? (u + v - 30) * 25 : 255;
                // A patch of one colour in the opaque part, and one dot in it.
                if (u >= 26 && v >= 26 && !(u == 45 && v == 45))
                    r = 90, g = 170, b = 70;
            }
            if (premultiplied || a == 0) {
                r = r * a / 255, g = g * a / 255, b = b * a / 255;
            }
            p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
        }
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    EXPECT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        rgba.data(), kTexturePixelFormat_RGBA8888, kSide, kSide, CGSizeMake(kSide, kSide)));
    return texture;
}

struct Layer {
    const char* name;
    bool premultiplied;
    bool rotated;
    float scale;
    CGPoint position;
    bool flipX = false;
    float rotation = 0;
    uint8_t opacity = 255;
};

// The largest difference of any channel between two frames, and how many pixels differ.
struct FrameDifference {
    int largest = 0;
    size_t pixels = 0;
};

FrameDifference compare(const platform::GLImage& a, const platform::GLImage& b)
{
    FrameDifference d;
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    for (size_t i = 0; i + 3 < std::min(a.rgba.size(), b.rgba.size()); i += 4) {
        int largest = 0;
        for (size_t k = 0; k < 4; ++k)
            largest = std::max(largest, std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])));
        d.largest = std::max(d.largest, largest);
        d.pixels += largest != 0;
    }
    return d;
}

} // namespace

class World_LGBackdropSprite : public DirectorTest {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        makeDirector(true, 2); // 480 x 320 points, 960 x 640 pixels
    }

    // One sprite of the layer: a backdrop sprite or a plain one.
    Ref<CCSprite> sprite(const Layer& layer, bool backdrop)
    {
        Ref<CCTexture2D>& texture = layer.premultiplied ? m_premultiplied : m_straight;
        if (!texture)
            texture = makePicture(layer.premultiplied);
        // A turned frame is stored with its width along the texture's height: the same
        // texels, read the other way.
        const CGRect rect = CGRectMake(kFrameOrigin, kFrameOrigin, kFrameSide, kFrameSide);
        Ref<CCSpriteFrame> frame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            texture, rect, layer.rotated, CGPointZero, rect.size);
        Ref<CCSprite> made;
        if (backdrop)
            made = LGBackdropSprite::spriteWithSpriteFrame(frame);
        else
            made = CCSprite::spriteWithSpriteFrame(frame);
        if (layer.premultiplied)
            made->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA });
        made->setScale(layer.scale);
        made->setFlipX(layer.flipX);
        made->setRotation(layer.rotation);
        made->setOpacity(layer.opacity);
        return made;
    }

    // The frame of the layers (farthest first) in a parallax node over a blue ground.
    platform::GLImage drawLayers(
        const std::vector<Layer>& layers, bool backdrop, std::vector<Ref<CCSprite>>* made = nullptr)
    {
        Ref<CCScene> scene = CCScene::node();
        scene->addChild(CCLayerColor::layerWithColor({ 40, 90, 160, 255 }));
        Ref<LGParallaxNode> parallax = makeRef<LGParallaxNode>();
        Ref<CCNode> reference = CCNode::node();
        parallax->initWithReferenceNode_allowParallaxScaling(*reference, false);
        scene->addChild(parallax);
        int32_t z = -int32_t(layers.size());
        for (const Layer& layer : layers) {
            Ref<CCSprite> s = sprite(layer, backdrop);
            s->setScale(layer.scale); // the parallax node keeps the scale it finds
            parallax->addParallaxSprite_z_parallaxRatio_positionOffset(s, z++, CGPointMake(0.5f, 0.5f), layer.position);
            if (made)
                made->push_back(s);
        }
        CCDirector::currentDirector()->replaceScene(scene);
        runRefreshes(2);
        auto frame = static_cast<CCDirectorIOS*>(CCDirector::currentDirector())->readFrame();
        EXPECT_TRUE(frame) << frame.error().description();
        return frame ? *frame : platform::GLImage {};
    }

    Ref<CCTexture2D> m_premultiplied, m_straight;
};

TEST_F(World_LGBackdropSprite,
    ALayerLooksAsThePlainSpriteWhileItsClearPartsAreLeftOutItsOpaquePartsNotBlendedAndItsFlatPartsNotTextured)
{
    CCDirector::currentDirector()->runWithScene(CCScene::node());
    const Layer cases[] = {
        { "premultiplied, scaled up, past the window's left edge", true, false, 9, CGPointMake(120, 160) },
        { "straight alpha, mirrored", false, false, 4.5f, CGPointMake(260, 150), true },
        { "a turned frame", true, true, 7, CGPointMake(300, 170) },
        { "see-through: nothing opaque", true, false, 6, CGPointMake(240, 160), false, 0, 180 },
        { "turned on screen: drawn whole", true, false, 5, CGPointMake(240, 160), false, 30 },
    };
    for (const Layer& layer : cases) {
        SCOPED_TRACE(layer.name);
        const platform::GLImage plain = drawLayers({ layer }, false);
        std::vector<Ref<CCSprite>> made;
        const platform::GLImage cut = drawLayers({ layer }, true, &made);
        const FrameDifference d = compare(plain, cut);
        EXPECT_LE(d.largest, 1) << d.pixels << " pixels differ";
        ASSERT_EQ(made.size(), 1u);
        const LGBackdropSprite::Plan& plan = static_cast<LGBackdropSprite&>(*made[0]).lastPlan();
        if (layer.rotation != 0) {
            EXPECT_FALSE(plan.cut);
            continue;
        }
        EXPECT_TRUE(plan.cut);
        EXPECT_GT(plan.clear, 0u);
        EXPECT_GT(plan.blended, 0u);
        if (layer.opacity == 255) {
            EXPECT_GT(plan.opaque, 0u);
            EXPECT_GT(plan.flat, 0u);
        } else {
            EXPECT_EQ(plan.opaque + plan.flat, 0u);
        }
    }
}

TEST_F(World_LGBackdropSprite, ANearerOpaqueLayerHidesTheFartherOnesWhereItCoversThemAndOnlyThere)
{
    CCDirector::currentDirector()->runWithScene(CCScene::node());
    // A far layer filling the window, and nearer ones whose opaque corner covers part of it.
    const std::vector<Layer> layers = {
        { "far", false, false, 24, CGPointMake(240, 160) },
        { "middle", true, false, 8, CGPointMake(200, 120) },
        { "near", true, true, 10, CGPointMake(330, 190) },
    };
    const platform::GLImage plain = drawLayers(layers, false);
    std::vector<Ref<CCSprite>> made;
    const platform::GLImage cut = drawLayers(layers, true, &made);
    const FrameDifference d = compare(plain, cut);
    EXPECT_LE(d.largest, 1) << d.pixels << " pixels differ";
    ASSERT_EQ(made.size(), 3u);
    const auto& far = static_cast<LGBackdropSprite&>(*made[0]).lastPlan();
    const auto& middle = static_cast<LGBackdropSprite&>(*made[1]).lastPlan();
    const auto& near = static_cast<LGBackdropSprite&>(*made[2]).lastPlan();
    EXPECT_GT(far.covered, middle.covered);
    EXPECT_GT(middle.covered, 0u);
    EXPECT_EQ(near.covered, 0u);
    // The far layer still shows where the nearer ones are clear or see-through.
    EXPECT_GT(far.opaque + far.blended, 0u);
}

namespace {

// 64 x 64 opaque texels in changing colours.
Ref<CCTexture2D> makeOpaquePicture()
{
    std::vector<uint8_t> rgba(size_t(kSide * kSide * 4));
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            uint8_t* p = &rgba[size_t(j * kSide + i) * 4];
            p[0] = uint8_t(i * 4), p[1] = uint8_t(j * 4), p[2] = uint8_t((i * j) % 256), p[3] = 255;
        }
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    EXPECT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        rgba.data(), kTexturePixelFormat_RGBA8888, kSide, kSide, CGSizeMake(kSide, kSide)));
    return texture;
}

struct SceneOverViewsCase {
    const char* name;
    bool opaquePicture; // else the picture with a clear corner
    float scale;
    CGPoint position; // of the sky, standing still on screen (the window is 480 x 320 points)
    bool hideBackdrop = false;
    bool layerUnderBackdrop = false; // something of the scene drawn before the backdrop
    bool fills = false; // what the scene answers
};

class World_SceneOverViews : public DirectorTest, public testing::WithParamInterface<SceneOverViewsCase> {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        CCDirectorDisplayLink& director = makeDirector(true, 2); // 960 x 640 pixels
        director.setDrawsOnlyFramesRead(false);
        window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
        // The screen's own opaque background under the world, as the town's view has.
        auto background = platform::View::viewWithFrame(platform::Rect::make(0, 0, 480, 320));
        background->setBackgroundColor(platform::Color { 0, 0, 1, 1 });
        window->addSubview(*background);
        sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
        background->addSubview(*sceneView);
        host = EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView());
        director.setViewHost(host);
    }
    void TearDown() override
    {
        if (world)
            world->stopSimulation();
        DirectorTest::TearDown();
        host = nullptr;
        sceneView = nullptr;
        window = nullptr;
        world = nullptr;
    }

    Ref<platform::Window> window;
    Ref<platform::GLSceneView> sceneView;
    Ref<EAGLViewHost> host;
    Ref<LGWorld> world;
};

// A world scene whose backdrop covers the window with opaque texels says so, and the
// views under it are then left out; each frame is the frame drawn with them, pixel for
// pixel. Where the backdrop leaves any pixel to what lies under it, the scene says no.
TEST_P(World_SceneOverViews, ViewsUnderAWorldWhoseBackdropFillsTheWindowAreLeftOutPixelForPixel)
{
    const SceneOverViewsCase& c = GetParam();
    world = worldtest::makeIsoWorld();
    world->stopSimulation();
    LGScene& scene = *world->scene();
    scene.activateParallaxModeWithParallaxScaling(false);
    Ref<CCTexture2D> texture = c.opaquePicture ? makeOpaquePicture() : makePicture(true);
    const CGRect rect = CGRectMake(kFrameOrigin, kFrameOrigin, kFrameSide, kFrameSide);
    Ref<LGBackdropSprite> sky = LGBackdropSprite::spriteWithSpriteFrame(
        CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            texture, rect, false, CGPointZero, rect.size));
    sky->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA });
    sky->setScale(c.scale);
    sky->setVisible(!c.hideBackdrop);
    scene.addParallaxSprite_z_parallaxRatio_positionOffset(sky, -3, CGPointZero, CGPointZero);
    if (c.layerUnderBackdrop)
        scene.scrollLayer()->addChild_z(CCLayerColor::layerWithColor({ 200, 40, 40, 255 }), -1);
    auto& director = *static_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    director.runWithScene(Ref<CCScene>(&scene));
    director.drawScene();
    // Where the scroll left the world, the sky stands at its place on screen.
    sky->setPosition(sky->parent()->convertToNodeSpace(c.position));

    EXPECT_EQ(host->scene().fillsViewportOpaquely(*sceneView), c.fills);
    platform::Compositor* compositor = host->compositor();
    ASSERT_TRUE(compositor);
    compositor->setSkipsCoveredViews(false);
    auto whole = director.readFrame();
    ASSERT_TRUE(whole) << whole.error().description();
    director.drawScene();
    whole = director.readFrame();
    compositor->setSkipsCoveredViews(true);
    director.drawScene();
    auto skipped = director.readFrame();
    ASSERT_TRUE(skipped);
    // The window under the screen's background, and that background under the world.
    EXPECT_EQ(compositor->lastFrame().viewsCovered, c.fills ? 2u : 1u);
    const FrameDifference d = compare(*whole, *skipped);
    EXPECT_EQ(d.pixels, 0u);
}

INSTANTIATE_TEST_SUITE_P(World, World_SceneOverViews,
    testing::Values(
        SceneOverViewsCase { "opaque sky over the window", true, 24, CGPointMake(240, 160), false, false, true },
        SceneOverViewsCase { "sky short of the right edge", true, 24, CGPointMake(90, 160) },
        SceneOverViewsCase { "sky with a clear corner", false, 24, CGPointMake(240, 160) },
        SceneOverViewsCase { "sky hidden", true, 24, CGPointMake(240, 160), true },
        SceneOverViewsCase { "a layer drawn before the sky", true, 24, CGPointMake(240, 160), false, true }),
    [](const testing::TestParamInfo<SceneOverViewsCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace

namespace {

// 64 x 64 texels: opaque in changing colours, or with a clear left half.
Ref<CCTexture2D> makeLandPicture(bool clearLeftHalf)
{
    std::vector<uint8_t> rgba(size_t(kSide * kSide * 4));
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            uint8_t* p = &rgba[size_t(j * kSide + i) * 4];
            const bool clear = clearLeftHalf && i < kSide / 2;
            p[0] = clear ? 0 : uint8_t(60 + i), p[1] = clear ? 0 : uint8_t(120 + j), p[2] = clear ? 0 : 40;
            p[3] = clear ? 0 : 255;
        }
    }
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    EXPECT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        rgba.data(), kTexturePixelFormat_RGBA8888, kSide, kSide, CGSizeMake(kSide, kSide)));
    return texture;
}

struct GroundCase {
    const char* name;
    bool blend; // drawn blended (else replacing what lies behind)
    bool clearLeftHalf; // the land's texels
    uint8_t opacity = 255;
    bool diamond = false; // the land's polygon: a diamond in its square (else the square)
    bool covers = true; // the land hides some of the backdrop's blocks
};

class World_GroundCover : public DirectorTest, public testing::WithParamInterface<GroundCase> {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        makeDirector(true, 2); // 960 x 640 pixels
    }
    void TearDown() override
    {
        if (world)
            world->stopSimulation();
        DirectorTest::TearDown();
        world = nullptr;
    }
    Ref<LGWorld> world;
};

// A world whose land covers part of its backdrop: the frame drawn leaving out the backdrop
// under the land's opaque pixels is the frame drawn with all of it, pixel for pixel. The
// land draws no depth, so the backdrop's depth stays where the land hides it: a square
// drawn later behind the backdrop's plane, with the depth test, stays hidden there.
TEST_P(World_GroundCover, TheBackdropLeftOutUnderOpaqueLandLeavesTheFrameAsItWas)
{
    const GroundCase& c = GetParam();
    world = worldtest::makeIsoWorld();
    world->stopSimulation();
    LGScene& scene = *world->scene();
    scene.activateParallaxModeWithParallaxScaling(false);
    const CGRect rect = CGRectMake(kFrameOrigin, kFrameOrigin, kFrameSide, kFrameSide);
    Ref<LGBackdropSprite> island = LGBackdropSprite::spriteWithSpriteFrame(
        CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            makeOpaquePicture(), rect, false, CGPointZero, rect.size));
    island->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA });
    island->setScale(24);
    scene.addParallaxSprite_z_parallaxRatio_positionOffset(island, -1, CGPointZero, CGPointZero);
    auto& director = *static_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    director.runWithScene(Ref<CCScene>(&scene));
    director.drawScene();
    island->setPosition(island->parent()->convertToNodeSpace(CGPointMake(240, 160)));

    // The land: 64 x 64 texels scaled to 320 x 240 points around the window's middle.
    LGRenderWorldLayer& render = *scene.renderLayer();
    Ref<LGShape> shape = c.diamond ? LGShape::isoTileWithBounds(CGRectMake(0, 0, kSide, kSide)) : Ref<LGShape>();
    Ref<LGSprite> land = worldtest::worldSprite(makeLandPicture(c.clearLeftHalf), CGPointZero, 0, shape);
    LGDrawingInfo info;
    info.blend = c.blend;
    info.opaque = !c.blend;
    info.layer = 1;
    land->setDrawingInfo(info);
    land->setScaleX(5);
    land->setScaleY(3.75f);
    land->setOpacity(c.opacity);
    render.objectBatchNode()->addChild(land);
    land->setPosition(render.objectBatchNode()->convertToNodeSpace(CGPointMake(80, 40)));
    // Behind the backdrop's plane, drawn after the land with the depth test.
    Ref<CCLayerColor> behind = CCLayerColor::layerWithColor_width_height({ 250, 20, 20, 255 }, 200, 120);
    behind->setVertexZ(-20);
    render.addChild_z(behind, 5);
    behind->setPosition(render.convertToNodeSpace(CGPointMake(140, 100)));

    LGParallaxNode& parallax = *scene.scrollLayer()->parallaxNode();
    parallax.setLeavesOutUnderGround(false);
    director.drawScene();
    auto whole = director.readFrame();
    ASSERT_TRUE(whole) << whole.error().description();
    EXPECT_EQ(island->lastPlan().depthOnly, 0u);
    parallax.setLeavesOutUnderGround(true);
    director.drawScene();
    auto leftOut = director.readFrame();
    ASSERT_TRUE(leftOut) << leftOut.error().description();
    const LGBackdropSprite::Plan& plan = island->lastPlan();
    EXPECT_TRUE(plan.cut);
    if (c.covers)
        EXPECT_GT(plan.depthOnly, 10u);
    else
        EXPECT_EQ(plan.depthOnly, 0u);
    const FrameDifference d = compare(*whole, *leftOut);
    EXPECT_EQ(d.pixels, 0u);
    // The land shows over the backdrop.
    land->setVisible(false);
    director.drawScene();
    auto withoutLand = director.readFrame();
    ASSERT_TRUE(withoutLand);
    EXPECT_GT(compare(*whole, *withoutLand).pixels, 20000u);
}

INSTANTIATE_TEST_SUITE_P(World, World_GroundCover,
    testing::Values(GroundCase { "replacing", false, false }, GroundCase { "replacing clear texels too", false, true },
        GroundCase { "replacing, a diamond", false, false, 255, true },
        GroundCase { "blended opaque texels", true, false }, GroundCase { "blended, a clear half", true, true },
        GroundCase { "blended, see-through", true, false, 200, false, false }),
    [](const testing::TestParamInfo<GroundCase>& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

} // namespace

namespace {

// What a rectangle of texels holds, found texel by texel: the answers the coverage tables give.
struct TexelPicture {
    const char* name;
    int32_t width, height;
    std::function<std::array<uint8_t, 4>(int32_t i, int32_t j)> texel;
};

std::array<uint8_t, 4> opaqueTexel(int value)
{
    return { uint8_t(value * 37), uint8_t(value * 11 + 5), uint8_t(value), 255 };
}

// Opaque runs of like texels crossing the bit words' boundaries, their colours coming
// back in later runs; clear, see-through and clear-but-coloured texels; flat patches.
const TexelPicture kTexelPictures[] = {
    { "runs across word boundaries", 150, 4, [](int32_t i, int32_t j) { return opaqueTexel((i + j * 3) / 13 % 3); } },
    { "flat patches between clear and see-through ones", 70, 7,
        [](int32_t i, int32_t j) -> std::array<uint8_t, 4> {
            if (i % 20 < 4)
                return { 0, 0, 0, 0 };
            if (i % 20 < 6)
                return { 10, 10, 10, 128 };
            if (j == 5 && i % 20 == 12)
                return { 0, 0, 0, 255 }; // a dot in the patch
            return opaqueTexel(i / 20);
        } },
    { "clear texels of some colour and alpha alone unlike", 66, 5,
        [](int32_t i, int32_t j) -> std::array<uint8_t, 4> {
            if (i < 20)
                return { 0, 0, i < 10 ? uint8_t(0) : uint8_t(1), 0 };
            if (i >= 64)
                return { 50, 60, 70, j == 2 ? uint8_t(254) : uint8_t(255) };
            return { 50, 60, 70, 255 };
        } },
    { "noise", 131, 3,
        [](int32_t i, int32_t j) -> std::array<uint8_t, 4> {
            const uint32_t h = uint32_t(i * 7919 + j * 104729) * 2654435761u >> 24;
            if (h < 40)
                return { 0, 0, 0, 0 };
            if (h < 60)
                return { uint8_t(h), 0, 0, uint8_t(h) };
            return opaqueTexel(int(h % 4));
        } },
};

LGTexelCoverage::Kind referenceKind(
    const TexelPicture& picture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::array<uint8_t, 4>* colour)
{
    if (x0 < 0 || y0 < 0 || x1 >= picture.width || y1 >= picture.height || x1 < x0 || y1 < y0)
        return LGTexelCoverage::Mixed;
    bool clear = true, opaque = true, flat = true;
    const std::array<uint8_t, 4> first = picture.texel(x0, y0);
    for (int32_t j = y0; j <= y1; ++j) {
        for (int32_t i = x0; i <= x1; ++i) {
            const std::array<uint8_t, 4> t = picture.texel(i, j);
            clear = clear && t == std::array<uint8_t, 4> {};
            opaque = opaque && t[3] == 255;
            flat = flat && t == first;
        }
    }
    *colour = first;
    return clear  ? LGTexelCoverage::Clear
        : !opaque ? LGTexelCoverage::Mixed
        : flat    ? LGTexelCoverage::Flat
                  : LGTexelCoverage::Opaque;
}

} // namespace

// The tables kept of the texels read back answer for every rectangle as the texels
// themselves do: clear, opaque, flat (and in which colour), mixed, or all opaque for the
// ground; rectangles reaching outside the texels read are mixed and not opaque.
TEST(World_TexelCoverage, EveryRectangleIsAnsweredAsItsTexelsSay)
{
    constexpr int32_t kOriginX = 5, kOriginY = 9; // where the texels read lie in the texture
    size_t kinds[4] = {};
    for (const TexelPicture& picture : kTexelPictures) {
        SCOPED_TRACE(picture.name);
        std::vector<uint8_t> rgba;
        for (int32_t j = 0; j < picture.height; ++j) {
            for (int32_t i = 0; i < picture.width; ++i) {
                const std::array<uint8_t, 4> t = picture.texel(i, j);
                rgba.insert(rgba.end(), t.begin(), t.end());
            }
        }
        const LGTexelCoverage coverage(kOriginX, kOriginY, picture.width, picture.height, rgba.data());
        const LGOpaqueTexels ground(kOriginX, kOriginY, picture.width, picture.height, rgba.data());
        size_t wrong = 0;
        for (int32_t y0 = -1; y0 <= picture.height; ++y0) {
            for (int32_t y1 = y0 - 1; y1 <= picture.height; ++y1) {
                for (int32_t x0 = -1; x0 <= picture.width; ++x0) {
                    for (int32_t x1 = x0 - 1; x1 <= std::min(picture.width, x0 + 70); ++x1) {
                        std::array<uint8_t, 4> expectedColour {};
                        const LGTexelCoverage::Kind expected = referenceKind(picture, x0, y0, x1, y1, &expectedColour);
                        ++kinds[expected];
                        ccColor4B colour { 1, 2, 3, 4 };
                        const LGTexelCoverage::Kind kind = coverage.kindOfTexels(
                            x0 + kOriginX, y0 + kOriginY, x1 + kOriginX, y1 + kOriginY, &colour);
                        const bool allOpaque
                            = ground.allOpaque(x0 + kOriginX, y0 + kOriginY, x1 + kOriginX, y1 + kOriginY);
                        const bool sameColour = expected != LGTexelCoverage::Flat
                            || std::array<uint8_t, 4> { colour.r, colour.g, colour.b, colour.a } == expectedColour;
                        const bool expectedOpaque
                            = expected == LGTexelCoverage::Opaque || expected == LGTexelCoverage::Flat;
                        if (kind != expected || !sameColour || allOpaque != expectedOpaque) {
                            if (++wrong <= 5)
                                ADD_FAILURE()
                                    << "[" << x0 << ", " << x1 << "] x [" << y0 << ", " << y1 << "]: kind " << int(kind)
                                    << ", expected " << int(expected) << (sameColour ? "" : ", another colour")
                                    << (allOpaque != expectedOpaque ? ", opacity wrong" : "");
                        }
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
    // The pictures hold every kind of rectangle.
    for (size_t kind = 0; kind < 4; ++kind)
        EXPECT_GT(kinds[kind], 0u) << "kind " << kind;
}
