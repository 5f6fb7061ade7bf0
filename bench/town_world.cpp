// The town's world view over a full town: the sample pack's 30 x 30 town holding 200
// buildings (houses, businesses, fountains, trees and the streets between them, in the
// sample art) and 50 Hoplins walking, on the town's parallax backdrop, drawn by the
// headless world director in the game's own view (960 x 640 pixels, landscape) on Mesa's
// software renderer while the view scrolls across the town a few points a frame. Each
// frame is the director's own (scheduler tick, scene visit with culling, present) and
// ends with glFinish, so rasterisation counts.
//
// Figures: frames per second (target 60), and the engine's CPU share of a 16.7 ms frame
// outside the GL driver: the scheduler's tick (the scroll layer and actions), the world's
// simulation step with the walkers' moves (10 a second, so every sixth frame, averaged
// over the frames), and the object pool's own work (walk, culling test, sort and
// placement, timed from the backdrop's and ground's drawing up to the pool's first
// batch). Target: at most 10%.

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "core/LGameTimer.h"
#include "engine/director/CCDirectorIOS.h"
#include "engine/layers/CCScene.h"
#include "engine/nodes/CCScheduler.h"
#include "model/saved/QVTownModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/gl/GL.h"
#include "town/QVIsoViewController.h"
#include "town/objects/QVBuildingIsoObject.h"
#include "town/objects/QVPetIsoObject.h"
#include "world/director/LGDirector.h"
#include "world/nodes/LGBatchPool.h"
#include "world/scene/LGRenderWorldLayer.h"
#include "world/scene/LGScene.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kTownBenchBuildings = 200;
constexpr int kTownBenchWalkers = 50;
constexpr double kTownBenchFrameBudget = 1.0 / 60;

// Marks the end of the backdrop's and the ground's drawing: the render layer visits it
// just before the objects (z 0).
class TownBenchMarker : public CCNode {
public:
    void visit() override { visitedAt = platform::RealClock::instance().now(); }
    double visitedAt = 0;
};

struct TownBench {
    LGDirector* director = nullptr;
    Ref<QVIsoViewController> view;
    Ref<TownBenchMarker> marker;
    CGPoint middle;
    size_t buildings = 0;
};

std::unique_ptr<TownBench> s_townBench;

TownBench& townBench()
{
    if (s_townBench)
        return *s_townBench;
    s_townBench = std::make_unique<TownBench>();
    TownBench& made = *s_townBench;
    platform::Random::seed(3);
    made.director = LGDirector::lorvexDirector();
    if (!made.director->openGLView()) {
        qvbench::fail("no GL view");
        std::exit(qvbench::exitStatus());
    }
    made.director->enableRetinaDisplay(true);
    const std::string content = samplepack::packSampleContent("qv_bench_town_world");
    std::string error;
    if (content.empty() || !townworld::loadContent(content, error)) {
        qvbench::fail("the sample content does not load: " + error);
        std::exit(qvbench::exitStatus());
    }
    std::filesystem::remove_all(content);
    townworld::denseTown(kTownBenchBuildings);
    made.buildings = QVTownModel::localTown()->buildings().size();

    made.view = makeRef<QVIsoViewController>();
    (void)made.view->view(); // the buildings and the first Hoplins go on the grid
    made.view->addHoplinsToGrid(kTownBenchWalkers - int32_t(made.view->hoplins().size()));
    LGWorld& world = *made.view->world();
    world.stopSimulation(); // stepped by the benchmark itself
    LGScene& scene = *world.scene();
    const CGSize win = made.director->winSize();
    scene.setViewFrame(CGRectMake(0, 0, win.width, win.height));
    scene.setContentSize(win);
    scene.scrollToCenterAtGridPoint(CGPointMake(15, 15));
    made.middle = scene.scrollLayer()->contentOffset();
    made.marker = makeRef<TownBenchMarker>();
    scene.renderLayer()->addChild_z(made.marker, -1);
    made.director->runWithScene(Ref<CCScene>(&scene));
    made.director->drawScene();
    made.director->drawScene();
    glFinish();
    if (made.view->hoplins().size() != size_t(kTownBenchWalkers))
        qvbench::fail("the town does not hold every walker");
    if (made.director->runningScene() != &scene || scene.renderLayer()->objectBatchNode()->nodeCount() == 0)
        qvbench::fail("the director does not draw the town's scene");
    return made;
}

void BM_TownWorldScrolling(benchmark::State& state)
{
    TownBench& bench = townBench();
    LGWorld& world = *bench.view->world();
    LGScene& scene = *world.scene();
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
    const CGPoint middle = bench.middle;
    CGPoint step = CGPointMake(6, 3);
    uint64_t frame = 0;
    for (auto _ : state) {
        const double start = platform::RealClock::instance().now();
        CGPoint offset = scroll.contentOffset();
        if (std::fabs(offset.x + step.x - middle.x) > 500)
            step.x = -step.x;
        if (std::fabs(offset.y + step.y - middle.y) > 250)
            step.y = -step.y;
        scroll.setContentOffset(CGPointMake(offset.x + step.x, offset.y + step.y));
        scheduler.tick(float(kTownBenchFrameBudget));
        const double ticked = platform::RealClock::instance().now();
        // The simulation steps at its own 10 Hz: every sixth frame. Each walker takes a step.
        if (frame++ % 6 == 0) {
            const auto& walkers = bench.view->hoplins();
            for (size_t i = 0; i < walkers.size(); ++i) {
                const CGPoint at = walkers[i]->worldPosition();
                const float dx = (frame / 60 + i) % 2 ? 2.5f : -2.5f;
                walkers[i]->setWorldPosition(CGPointMake(at.x + dx, at.y + dx * 0.5f));
            }
            world.update(1.0f / world.simulationFrequency());
        }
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
    state.counters["engine_share"] = engine / kTownBenchFrameBudget;
    std::printf("town world view, %zu buildings and %d walkers on a 30 x 30 town, scrolling: %.1f frames per second "
                "(%.2f ms a frame, %.0f sprites drawn on average; target 60)\n",
        bench.buildings, kTownBenchWalkers, frames / frameTime, 1000 * frameTime / frames, double(drawn) / frames);
    std::printf("the engine's CPU outside the GL driver: %.3f ms a frame (tick %.3f, world %.3f, object pool %.3f), "
                "%.1f%% of a 16.7 ms frame (target: at most 10%%)\n",
        1000 * engine, 1000 * tickTime / frames, 1000 * worldTime / frames, 1000 * poolTime / frames,
        100 * engine / kTownBenchFrameBudget);
}
BENCHMARK(BM_TownWorldScrolling)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    int status = qvbench::runBenchmarks();
    s_townBench.reset();
    benchmark::Shutdown();
    return status;
}
