/*
 * Holds three scenes that share one way of working: tile maps in three orientations, a motion
 * streak following a moving sprite, and a grid of progress timers. Each opens a headless context
 * with the common drawing state, prepares its input files in the temporary folder, builds a node
 * tree and saves it through the same frame helper. Only the streak scene enters its tree and ticks
 * the scheduler, as the others are still pictures. A failure prints a message and returns 1; after
 * success the shared caches are purged while the context is still held.
 */
#include "TileMapScene.h"

#include "SceneDrawing.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Image.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/effects/CCMotionStreak.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/sprites/CCProgressTimer.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/engine/tilemaps/CCTMXLayer.h"
#include "view/engine/tilemaps/CCTMXTiledMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifndef QV_SAMPLE_MAPS_DIR
// A build may define another folder. It has to be a string literal, because copySampleMaps joins
// it to the neighbouring literals of its error text.
#define QV_SAMPLE_MAPS_DIR "content/maps"
#endif

namespace {

constexpr float kTileMapSceneWidth = 480, kTileMapSceneHeight = 320; // points; pixels are twice that

// A headless frame of the usual size with the GL state every frame starts with.
Ref<platform::GLContext> openTileMapSceneContext()
{
    // The scale is set before any node or texture exists, and the drawing state only after the
    // context does. A null result means that the message has been printed already; otherwise the
    // caller must hold the context for as long as it uses GL objects.
    g_ccContentScaleFactor = 2;
    CCEngineRenderingServices::install();
    auto created
        = platform::GLContext::createHeadless(uint32_t(kTileMapSceneWidth * 2), uint32_t(kTileMapSceneHeight * 2));
    if (!created) {
        std::fprintf(stderr, "qv-scene: no GL context: %s\n", created.error().description().c_str());
        return {};
    }
    setUpEngineSceneDrawing(kTileMapSceneWidth * 2, kTileMapSceneHeight * 2);
    return *created;
}

// Draws the tree as it stands and does not advance time, so an animated scene ticks the scheduler
// before calling this. The identity matrix is loaded first so that nothing left from an earlier
// frame shifts the picture.
bool drawTileMapSceneFrame(platform::GLContext& context, CCNode& root, const std::filesystem::path& png)
{
    glClearColor(0.12f, 0.12f, 0.16f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    root.visit();
    if (auto written = context.writePNG(png.string()); !written) {
        std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
        return false;
    }
    return true;
}

// To be called while the GL context is still held, since dropping cached textures deletes GL
// objects. The action manager goes before the scheduler that drives it.
void purgeTileMapSceneCaches()
{
    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
    CCTextureCache::purgeSharedTextureCache();
}

// The sample maps are copied next to the game's other downloaded resources, where
// resource names may point.
platform::Expected<std::string> copySampleMaps()
{
    std::string folder = platform::Paths::join(platform::Paths::temporaryDirectory(), "qv-scene-maps");
    if (auto made = platform::createDirectories(folder); !made)
        return made.error();
    std::error_code error;
    // With an error code the iterator does not throw when the folder cannot be opened: it equals
    // the end, the loop is skipped, and `error` is examined below.
    for (const auto& entry : std::filesystem::directory_iterator(QV_SAMPLE_MAPS_DIR, error)) {
        // The copies keep their file names and sit in one folder, so maps can go on naming their
        // neighbours as before. The first file that fails ends the copying with its error.
        auto bytes = platform::readFile(entry.path());
        if (!bytes)
            return bytes.error();
        auto written = platform::writeFileAtomically(
            platform::Paths::join(folder, entry.path().filename().string()), std::span<const uint8_t>(*bytes));
        if (!written)
            return written.error();
    }
    if (error)
        return platform::Error("qv-scene", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription",
                std::string("cannot list " QV_SAMPLE_MAPS_DIR ": ") + error.message() } }));
    return folder;
}

// An image of `size` pixels painted by `paint(x, y)` -> RGBA, written under the temporary folder.
template <typename Paint> std::string writeTileMapSceneImage(const std::string& name, uint32_t size, Paint paint)
{
    // `paint` gets coordinates from 0 to 1 with both ends included: for a size of 32, column 0
    // gives 0 and column 31 gives 1. `size` must be at least 2, as it is divided by `size - 1`.
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            std::array<uint8_t, 4> rgba = paint(float(x) / float(size - 1), float(y) / float(size - 1));
            std::copy(rgba.begin(), rgba.end(), &pixels[(size_t(y) * size + x) * 4]);
        }
    std::string path = platform::Paths::join(platform::Paths::temporaryDirectory(), name);
    auto png = platform::Image(size, size, std::move(pixels)).pngData();
    // A failed encoding and a failed write both come back as an empty path.
    if (!png || !platform::writeFileAtomically(path, std::span<const uint8_t>(*png)))
        return {};
    return path;
}

} // namespace

int runTileMapScene(const std::filesystem::path& output)
{
    Ref<platform::GLContext> context = openTileMapSceneContext();
    if (!context)
        return 1;
    auto folder = copySampleMaps();
    if (!folder) {
        std::fprintf(stderr, "qv-scene: cannot copy the sample maps: %s\n", folder.error().description().c_str());
        return 1;
    }
    // `file` is looked up in the copied folder, `name` goes into the messages and the PNG's name,
    // and `scale` enlarges the map on the screen.
    struct SampleMap {
        const char* file;
        const char* name;
        float scale;
    };
    const SampleMap maps[] = {
        { "town-orthogonal.tmx", "orthogonal", 1 },
        { "town-isometric.tmx", "isometric", 1 },
        { "town-hexagonal.tmx", "hexagonal", 2 },
    };
    for (const SampleMap& sample : maps) {
        Ref<CCTMXTiledMap> map = CCTMXTiledMap::tiledMapWithTMXFile(platform::Paths::join(*folder, sample.file));
        if (!map) {
            std::fprintf(stderr, "qv-scene: %s did not load\n", sample.file);
            return 1;
        }
        map->setScale(sample.scale);
        CGSize size = map->contentSize();
        // Centres the scaled map: one of 200 x 100 points at scale 2 is placed at ((480 - 400) /
        // 2, (320 - 200) / 2) = (40, 60). A map larger than the screen gets a negative position
        // and overflows equally on both sides.
        map->setPosition(ccp((kTileMapSceneWidth - size.width * sample.scale) / 2,
            (kTileMapSceneHeight - size.height * sample.scale) / 2));
        std::printf("qv-scene: %s: %s map of %.0f x %.0f tiles of %.0f x %.0f pixels, %u layer(s)\n", sample.file,
            sample.name, map->mapSize().width, map->mapSize().height, map->tileSize().width, map->tileSize().height,
            map->children() ? map->children()->count() : 0u);
        // Editing tiles is shown on the orthogonal map only, and only when it has a layer of this
        // name.
        if (CCTMXLayer* ground = map->layerNamed("ground");
            ground && sample.scale == 1 && map->mapOrientation() == CCTMXOrientationOrtho) {
            // A tile changed in place, and one taken out as a sprite and tinted.
            ground->setTileGID_at(4, ccp(1, 1));
            // Coordinates are column and row in tiles. An empty cell has no sprite to give, hence
            // the test before tinting.
            if (CCSprite* tile = ground->tileAt(ccp(2, 1)))
                tile->setColor(ccc3(255, 120, 120));
            std::printf("  tile (1, 1) is now %u; %u quads in the ground layer\n", ground->tileGIDAt(ccp(1, 1)),
                ground->textureAtlas()->totalQuads());
            for (const Ref<CCTMXObjectGroup>& group : map->objectGroups())
                for (const platform::Value& object : group->objects().arrayItems())
                    std::printf("  object %s (%s) at (%d, %d)\n", object["name"].stringValue().c_str(),
                        object["type"].stringValue().c_str(), object["x"].intValue(), object["y"].intValue());
        }
        // A fresh root per map keeps the earlier maps out of the picture; root and map are both
        // released at the end of the iteration.
        Ref<CCNode> root = CCNode::node();
        root->addChild(map);
        std::filesystem::path png = output / (std::string("qv-scene-map-") + sample.name + ".png");
        if (!drawTileMapSceneFrame(*context, *root, png))
            return 1;
        std::printf("  drawn into %s\n", png.c_str());
    }
    purgeTileMapSceneCaches();
    return 0;
}

int runStreakScene(const std::filesystem::path& output, int frames)
{
    Ref<platform::GLContext> context = openTileMapSceneContext();
    if (!context)
        return 1;
    // A strip brighter in the middle than at its edges.
    std::string strip = writeTileMapSceneImage("qv-scene-streak.png", 32, [](float u, float) {
        // The value falls linearly from the middle to both edges: u = 0.25 gives 0.5 and so 127.
        // All four channels are equal because that is premultiplied white, as the blending
        // expects. The other coordinate is ignored, so the strip looks the same along its length.
        uint8_t a = uint8_t(255 * std::max(0.0f, 1 - std::abs(u - 0.5f) * 2));
        return std::array<uint8_t, 4> { a, a, a, a };
    });
    std::string ball = writeTileMapSceneImage("qv-scene-ball.png", 32, [](float u, float v) {
        // 0.2 is the squared radius, so the disc reaches about 0.45 of the image's width from the
        // centre and leaves a transparent rim.
        bool inside = (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) < 0.2f;
        return inside ? std::array<uint8_t, 4> { 250, 220, 80, 255 } : std::array<uint8_t, 4> { 0, 0, 0, 0 };
    });
    // With a fade of 1.2 seconds, roughly the last 72 frames of the path remain visible at 60
    // frames a second.
    Ref<CCMotionStreak> streak = CCMotionStreak::streakWithFade_minSeg_image_width_length_color(
        1.2f, 3, strip, 20, 32, ccc4(120, 200, 255, 255));
    Ref<CCSprite> head = CCSprite::spriteWithFile(ball);
    if (!streak || !head) {
        std::fprintf(stderr, "qv-scene: the streak images did not load\n");
        return 1;
    }
    Ref<CCNode> root = CCNode::node();
    // Both children have the same z, so the order of adding draws the ball over its trail.
    root->addChild(streak);
    root->addChild(head);
    root->onEnter();
    root->onEnterTransitionDidFinish();
    int written = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        // The vertical sine runs at twice the horizontal rate, which gives the eight. It spans x
        // from 70 to 410 and y from 60 to 260, and closes after 2π / 1.7, about 3.7 seconds or 222
        // frames.
        float t = float(frame) / 60;
        // A figure of eight across the screen.
        CGPoint p = ccp(240 + 170 * std::sin(t * 1.7f), 160 + 100 * std::sin(t * 3.4f));
        // The position is set before the tick, so the streak's update already sees this frame's
        // point and the trail keeps up with the ball.
        streak->setPosition(p);
        head->setPosition(p);
        CCScheduler::sharedScheduler()->tick(1.0f / 60);
        // Saves each thirtieth frame and the last: 100 frames give PNGs for 30, 60, 90 and 100.
        if (frame % 30 == 0 || frame == frames) {
            if (!drawTileMapSceneFrame(*context, *root, output / ("qv-scene-streak-" + std::to_string(frame) + ".png")))
                return 1;
            ++written;
        } else {
            // Frames that are not saved are drawn all the same, so that a visit follows each tick.
            // The clear colour does not matter for them.
            glClear(GL_COLOR_BUFFER_BIT);
            root->visit();
        }
    }
    std::printf("qv-scene: a motion streak over %d frames: %zu segment(s); %d PNGs in %s\n", frames,
        streak->ribbon()->segments().size(), written, output.c_str());
    // Takes the streak off the scheduler before the scheduler itself is purged.
    root->onExit();
    root->cleanup();
    purgeTileMapSceneCaches();
    return 0;
}

int runProgressScene(const std::filesystem::path& output)
{
    Ref<platform::GLContext> context = openTileMapSceneContext();
    if (!context)
        return 1;
    // A round gauge face: a colour wheel, so every part of the sweep can be told apart.
    std::string face = writeTileMapSceneImage("qv-scene-gauge.png", 64, [](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float angle = std::atan2(dy, dx);
        // The three offsets are about a third of a turn apart, so the hue runs once around the
        // circle. Values stay within 0 to 254; at angle 0 they are 254, 62 and 64.
        auto channel = [&](float offset) { return uint8_t(127 + 127 * std::cos(angle + offset)); };
        // A disc that touches the image's sides. The corners are opaque grey, so the bar types
        // visibly uncover a square.
        bool ring = dx * dx + dy * dy < 0.25f;
        return ring ? std::array<uint8_t, 4> { channel(0), channel(2.1f), channel(4.2f), 255 }
                    : std::array<uint8_t, 4> { 90, 90, 110, 255 };
    });
    const float percentages[] = { 15, 40, 75, 100 };
    Ref<CCNode> root = CCNode::node();
    // Relies on the type constants being consecutive. The type is also the column, from x = 50 for
    // type 0 to 430 for type 5, and the rows run down from y = 270 to 48.
    for (int32_t type = kCCProgressTimerTypeRadialCCW; type <= kCCProgressTimerTypeVerticalBarTB; ++type) {
        for (size_t row = 0; row < std::size(percentages); ++row) {
            Ref<CCProgressTimer> timer = CCProgressTimer::progressWithFile(face);
            if (!timer) {
                std::fprintf(stderr, "qv-scene: the gauge image did not load\n");
                return 1;
            }
            timer->setType(type);
            timer->setPercentage(percentages[row]);
            timer->setPosition(ccp(50 + 76 * float(type), 270 - 74 * float(row)));
            root->addChild(timer);
        }
    }
    std::filesystem::path png = output / "qv-scene-progress.png";
    // The percentages are fixed and nothing moves, so one frame is enough without entering the
    // scene or ticking.
    if (!drawTileMapSceneFrame(*context, *root, png))
        return 1;
    std::printf(
        "qv-scene: progress timers of types 0-5 (columns) at 15, 40, 75 and 100 %% (rows) in %s\n", png.c_str());
    purgeTileMapSceneCaches();
    return 0;
}
