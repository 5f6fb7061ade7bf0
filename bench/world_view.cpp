// The town-sized world scene on the headless world director: a 60 x 60 isometric
// world holding 2,000 world sprites (buildings and figures on three textures) over a
// ground of tiles, drawn in the game's own view (960 x 640 pixels, landscape) on
// Mesa's software renderer while the view scrolls across the world a few points a
// frame. Each frame is the director's own (scheduler tick, scene visit with
// culling, present) and ends with glFinish, so rasterisation counts.
//
// Figures: frames per second, and the engine's CPU share of a 16.7 ms frame outside
// the GL driver: the scheduler's tick (the scroll layer and actions), the world's
// simulation step (10 a second, so every sixth frame, averaged over the frames), and the object pool's own work (walk,
// culling test, sort and placement, timed from the end of the ground's drawing up to the pool's first batch). Target:
// at most 10%.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/director/LGDirector.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGScene.h"
#include "view/world/tiles/LGTileLayerDataSource.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kViewBenchSprites = 2000;
constexpr int32_t kViewBenchSide = 60;
constexpr double kViewBenchFrameBudget = 1.0 / 60;

Ref<CCTexture2D> viewBenchTexture(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const bool edge = i % w < 2 || i / w < 2;
        pixels[i * 4 + 0] = edge ? r / 2 : r;
        pixels[i * 4 + 1] = edge ? g / 2 : g;
        pixels[i * 4 + 2] = edge ? b / 2 : b;
        pixels[i * 4 + 3] = 255;
    }
    auto texture = makeRef<CCTexture2D>();
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels.data(), kTexturePixelFormat_RGBA8888, w, h, CGSizeMake(float(w), float(h)));
    return texture;
}

class ViewBenchGround : public platform::Object, public LGTileLayerDataSource {
public:
    std::string tileLayer_nameForTileAtPoint(LGTileLayerProtocol&, CGPoint) override { return "grass"; }
    void tileLayer_configureTile_atPoint(LGTileLayerProtocol&, LGSprite&, CGPoint) override { }
};

// Marks the end of the ground's drawing: the render layer visits it between the
// ground (z -10) and the objects (z 0).
class ViewBenchMarker : public CCNode {
public:
    void visit() override { visitedAt = platform::RealClock::instance().now(); }
    double visitedAt = 0;
};

struct ViewBenchScene {
    LGDirector* director = nullptr;
    Ref<LGWorld> world;
    Ref<ViewBenchGround> ground;
    Ref<ViewBenchMarker> marker;
    CGPoint middle; // the content offset that shows the middle of the world
};

std::unique_ptr<ViewBenchScene> s_viewBenchScene;

ViewBenchScene& viewBenchScene()
{
    if (s_viewBenchScene)
        return *s_viewBenchScene;
    s_viewBenchScene = std::make_unique<ViewBenchScene>([] {
        ViewBenchScene made;
        made.director = LGDirector::lorvexDirector();
        // Headless directors draw only the frames that are read; a benchmark draws each one.
        made.director->setDrawsOnlyFramesRead(false);
        if (!made.director->openGLView()) {
            qvbench::fail("no GL view");
            std::exit(qvbench::exitStatus());
        }
        made.director->enableRetinaDisplay(true);
        const CGSize tile = CGSizeMake(50, 25);
        const CGSize dimensions = CGSizeMake(kViewBenchSide, kViewBenchSide);
        auto database = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
            CGSizeMake(kViewBenchSide / 2 + 1, kViewBenchSide / 2 + 1), CGSizeMake(100, 50), 4 * kViewBenchSprites);
        made.world = LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(dimensions, tile,
            kViewBenchSprites, database, LGIsoCoordinateConverter::converterWithTileSize_dimensions(tile, dimensions));
        made.world->stopSimulation(); // stepped by the benchmark itself
        LGScene& scene = *made.world->scene();
        const CGSize win = made.director->winSize();
        scene.setViewFrame(CGRectMake(0, 0, win.width, win.height));
        scene.setContentSize(win);

        Ref<CCTexture2D> grass = viewBenchTexture(50, 25, 70, 140, 60);
        made.ground = makeRef<ViewBenchGround>();
        LGBackgroundTileLayer& ground = *scene.worldBackgroundLayer();
        ground.setTileSize(tile);
        ground.setTexture(grass);
        ground.setTileFrames({ { "grass", CCSpriteFrame::frameWithTexture_rect(grass, CGRectMake(0, 0, 50, 25)) } });
        ground.setBackgroundLayerToWorldScale(1.2f);
        ground.setGridDimensionsWithWorldSize(made.world->bounds().size);
        ground.setDataSource(made.ground.get());

        const Ref<CCTexture2D> textures[3] = { viewBenchTexture(48, 40, 200, 80, 60),
            viewBenchTexture(40, 48, 90, 110, 200), viewBenchTexture(16, 24, 240, 240, 240) };
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> cell(0, kViewBenchSide - 1);
        for (int i = 0; i < kViewBenchSprites; ++i) {
            const Ref<CCTexture2D>& texture = textures[i % 3];
            const CGSize size = texture->contentSize();
            auto sprite = makeRef<LGSprite>();
            sprite->initWithTexture_shape_rotated(
                texture, LGShape::rectangleWithBounds(CGRectMake(0, 0, size.width, size.height)), false);
            sprite->setAnchorPoint(CGPointMake(0.5f, 0.25f));
            auto object = makeRef<LGObject>();
            const CGPoint at = CGPointMake(float(cell(random)), float(cell(random)));
            object->initWithNode_gridBounds_collisionFlags(sprite, CGRectMake(at.x, at.y, 1, 1), 0);
            made.world->addObject_atGridPoint(object, at);
        }
        scene.scrollToCenterAtGridPoint(CGPointMake(kViewBenchSide / 2, kViewBenchSide / 2));
        made.middle = scene.scrollLayer()->contentOffset();
        made.marker = makeRef<ViewBenchMarker>();
        scene.renderLayer()->addChild_z(made.marker, -5);
        made.director->runWithScene(Ref<CCScene>(&scene));
        made.director->drawScene(); // switch to the scene
        made.director->drawScene(); // every visible polygon placed
        glFinish();
        if (made.world->countOfObjectsInGrid() != uint32_t(kViewBenchSprites))
            qvbench::fail("the world does not hold every object");
        if (made.director->runningScene() != &scene || scene.renderLayer()->objectBatchNode()->nodeCount() == 0)
            qvbench::fail("the director does not draw the world's scene");
        return made;
    }());
    return *s_viewBenchScene;
}

void BM_WorldSceneScrolling2000Sprites(benchmark::State& state)
{
    ViewBenchScene& bench = viewBenchScene();
    LGScene& scene = *bench.world->scene();
    LGScrollLayer& scroll = *scene.scrollLayer();
    LGBatchPool& pool = *scene.renderLayer()->objectBatchNode();
    CCScheduler& scheduler = *CCScheduler::sharedScheduler();
    bench.director->pause(); // the benchmark ticks the scheduler itself, to time it
    double frameTime = 0, tickTime = 0, worldTime = 0, poolTime = 0;
    bool firstBatch = false;
    uint64_t drawn = 0;
    pool.setBatchWillDrawBlock([&](const LGDrawingInfo&) {
        if (!firstBatch)
            return;
        firstBatch = false;
        poolTime += platform::RealClock::instance().now() - bench.marker->visitedAt;
    });
    // Back and forth across the middle of the world, where the town is.
    const CGPoint middle = bench.middle;
    CGPoint step = CGPointMake(6, 3);
    uint64_t frame = 0;
    for (auto _ : state) {
        const double start = platform::RealClock::instance().now();
        CGPoint offset = scroll.contentOffset();
        if (std::fabs(offset.x + step.x - middle.x) > 600)
            step.x = -step.x;
        if (std::fabs(offset.y + step.y - middle.y) > 300)
            step.y = -step.y;
        scroll.setContentOffset(CGPointMake(offset.x + step.x, offset.y + step.y));
        scheduler.tick(float(kViewBenchFrameBudget));
        const double ticked = platform::RealClock::instance().now();
        // The simulation steps at its own 10 Hz: every sixth frame.
        if (frame++ % 6 == 0)
            bench.world->update(1.0f / bench.world->simulationFrequency());
        const double stepped = platform::RealClock::instance().now();
        firstBatch = true;
        bench.director->drawScene();
        glFinish();
        const double end = platform::RealClock::instance().now();
        tickTime += ticked - start;
        worldTime += stepped - ticked;
        frameTime += end - start;
        drawn += pool.nodeCount();
    }
    pool.setBatchWillDrawBlock(nullptr);
    bench.director->resume();
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    const double frames = double(state.iterations());
    const double engine = (tickTime + worldTime + poolTime) / frames;
    state.counters["fps"] = frames / frameTime;
    state.counters["engine_share"] = engine / kViewBenchFrameBudget;
    std::printf("world scene, %d world sprites, scrolling: %.1f frames per second (%.2f ms a frame, %.0f sprites "
                "drawn on average)\n",
        kViewBenchSprites, frames / frameTime, 1000 * frameTime / frames, double(drawn) / frames);
    std::printf("the engine's CPU outside the GL driver: %.3f ms a frame (tick %.3f, world %.3f, object pool %.3f), "
                "%.1f%% of a 16.7 ms frame (target: at most 10%%)\n",
        1000 * engine, 1000 * tickTime / frames, 1000 * worldTime / frames, 1000 * poolTime / frames,
        100 * engine / kViewBenchFrameBudget);
}
BENCHMARK(BM_WorldSceneScrolling2000Sprites)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    int status = qvbench::runBenchmarks();
    benchmark::Shutdown();
    return status;
}
