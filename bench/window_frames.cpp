// The town screen in a desktop window against the same frames headless. The sample pack's
// town (200 buildings, 50 Hoplins walking, the parallax backdrop) with the town screen's
// HUD composited over the world director's GL view, as the game shows it, drawn into a
// real SDL window (OpenGL ES 1 on Mesa) while the view scrolls a few points a frame. In
// turns, one frame is shown in the window (drawn straight into the window's own
// framebuffer and swapped) and the next one is drawn as headless draws it (into the GL
// view's framebuffer, left there); each frame ends with glFinish.
//
// Figure: `window_over_headless`, the process's CPU time a window frame over a headless
// frame's (goal at most 1.25), with the milliseconds of each. The window is on the
// display the caller sets (`DISPLAY`, e.g. under `xvfb-run -a`); without one it is SDL's
// offscreen window, and without any window at all the program says so and exits 0.
// The benchmark checks before timing that the window shows the town (not the clear
// colour) after a frame.

#include "platform/gl/GL.h"
#include "platform/gl/WindowSurface.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/world/director/LGDirector.h"

#include "support/BenchCheck.h"
#include "support/WindowTown.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kWindowBenchBuildings = 200;
constexpr int kWindowBenchWalkers = 50;

using WindowBench = qvbench::WindowTown;

std::unique_ptr<WindowBench> s_bench;

// The window shows the town: after a frame, its surface is mostly other than the clear
// colour, in many colours.
void checkTheWindowShowsTheTown(WindowBench& bench)
{
    bench.director->drawScene();
    if (!bench.director->redrawIntoWindow()) {
        qvbench::fail("the director's frames do not go into the window");
        return;
    }
    platform::Expected<platform::GLImage> shown = bench.surface->readPixels();
    if (!shown) {
        qvbench::fail("the window cannot be read: " + shown.error().description());
        return;
    }
    std::set<uint32_t> colours;
    size_t black = 0;
    const size_t count = size_t(shown->width) * shown->height;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* px = &shown->rgba[4 * i];
        const uint32_t rgb = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
        black += rgb == 0;
        if (colours.size() < 1000)
            colours.insert(rgb);
    }
    if (black > count / 2 || colours.size() < 200)
        qvbench::fail("the window does not show the town (" + std::to_string(colours.size()) + " colours)");
}

WindowBench* windowBench()
{
    if (s_bench)
        return s_bench.get();
    s_bench = qvbench::openWindowTown({ .program = "qv_bench_window_frames",
        .buildings = kWindowBenchBuildings,
        .walkers = kWindowBenchWalkers,
        .unpacedSwaps = true,
        // Stepped by the benchmark itself.
        .beforeFirstFrame = [](WindowBench& bench) { bench.town->isoViewController()->world()->stopSimulation(); } });
    if (s_bench)
        checkTheWindowShowsTheTown(*s_bench);
    return s_bench.get();
}

void BM_TownFramesWindowAndHeadless(benchmark::State& state)
{
    WindowBench* bench = windowBench();
    if (!bench) {
        // No window on this machine (or the town did not load: reported apart).
        for (auto _ : state) { }
        return;
    }
    EAGLContext* context = ES1Renderer::mainThreadContext();
    QVIsoViewController* view = bench->town->isoViewController();
    LGWorld& world = *view->world();
    CCScheduler& scheduler = *CCScheduler::sharedScheduler();
    bench->director->pause(); // the benchmark ticks the scheduler itself
    CGPoint step = CGPointMake(6, 3);
    uint64_t frame = 0;
    auto drawFrame = [&] {
        qvbench::scrollTownOneStep(*bench, step);
        scheduler.tick(1.0f / 60);
        if (frame++ % 6 == 0)
            world.update(1.0f / world.simulationFrequency());
        bench->director->drawScene();
        glFinish();
    };
    double windowCpu = 0, headlessCpu = 0;
    for (auto _ : state) {
        context->setShowsFrames(true);
        double start = qvbench::cpuSeconds();
        drawFrame();
        windowCpu += qvbench::cpuSeconds() - start;
        context->setShowsFrames(false);
        start = qvbench::cpuSeconds();
        drawFrame();
        headlessCpu += qvbench::cpuSeconds() - start;
    }
    context->setShowsFrames(true);
    bench->director->resume();
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    const double frames = double(state.iterations());
    if (frames == 0 || headlessCpu <= 0)
        return;
    state.counters["window_over_headless"] = windowCpu / headlessCpu;
    state.counters["window_ms"] = 1000 * windowCpu / frames;
    state.counters["headless_ms"] = 1000 * headlessCpu / frames;
    std::printf("the town screen with its HUD, %d buildings and %d walkers, scrolling: %.2f ms of CPU a frame in the "
                "window, %.2f ms headless: window over headless %.3f (goal: at most 1.25)\n",
        kWindowBenchBuildings, kWindowBenchWalkers, 1000 * windowCpu / frames, 1000 * headlessCpu / frames,
        windowCpu / headlessCpu);
}
BENCHMARK(BM_TownFramesWindowAndHeadless)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(3.0));

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    int status = qvbench::runBenchmarks();
    s_bench.reset();
    benchmark::Shutdown();
    return status;
}
