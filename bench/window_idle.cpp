// What a screen costs in a desktop window at the display's pace: the game's frames run by
// the director's display link on the run loop in real time (60 a second, or as many as the
// machine draws), for a few seconds, and the process's CPU time over the wall time is the
// cores it keeps busy. In the game's own window (the device's pixels, OpenGL ES 1 on Mesa):
// - `idle_town`: the sample pack's town (200 buildings, 50 Hoplins walking, the parallax
//   backdrop) with the town screen's HUD, nobody touching it (goal: under 0.2 cores);
// - `static_screen`: a full-screen screen over the town that does not change (a panel of
//   60 drawn cards, as a pet book or a store list at rest; goal: under 0.05 cores);
// - `scrolling_town`: the same town scrolled a few points every frame, as a finger drags
//   it, so that every frame is drawn whole (goal: 60 frames a second).
// Counters: `cores` and `frames_per_second` (the director's frames, drawn or not).
// The window is on the display the caller sets (`DISPLAY`, e.g. under `xvfb-run -a`);
// without one it is SDL's offscreen window, and without any window at all the program
// says so and exits 0.

#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/world/director/LGDirector.h"

#include "support/BenchCheck.h"
#include "support/WindowTown.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using IdleBench = qvbench::WindowTown;

// A card of a panel: a gradient rounded card drawn once.
class IdleBenchCard : public platform::View {
public:
    using View::View;
    void drawRect(const platform::Rect&) override
    {
        platform::GraphicsContext* context = platform::currentGraphicsContext();
        if (!context)
            return;
        platform::Rect card = platform::Rect::make(2, 2, bounds().size.width - 4, bounds().size.height - 4);
        context->saveGState();
        context->addRoundedRect(card, 6);
        context->clip();
        auto gradient = platform::Gradient::gradientWithColors({ { 0.9f, 0.8f, 0.5f, 1 }, { 0.6f, 0.4f, 0.2f, 1 } });
        context->drawLinearGradient(*gradient, card.origin, { card.origin.x, card.maxY() }, 0);
        context->restoreGState();
    }
};

std::unique_ptr<IdleBench> s_bench;

IdleBench* idleBench()
{
    if (!s_bench)
        s_bench = qvbench::openWindowTown({ .program = "qv_bench_window_idle", .buildings = 200, .walkers = 50 });
    return s_bench.get();
}

// Scrolls the town's view by a few points at every tick of the engine's scheduler (once a
// frame), back and forth around the town's middle.
class IdleBenchScroller : public platform::Object {
public:
    explicit IdleBenchScroller(IdleBench& bench)
        : m_bench(bench)
    {
    }
    void update(float) { qvbench::scrollTownOneStep(m_bench, m_step); }

private:
    IdleBench& m_bench;
    CGPoint m_step = CGPointMake(6, 3);
};

// Runs the game's run loop for `seconds` of real time, the director's display link drawing
// its frames; the cores the process kept busy meanwhile.
void runInWindow(benchmark::State& state, IdleBench& bench, const char* screen, const char* goal,
    const char* doing = "at rest", const char* unit = "cores")
{
    const double seconds = qvbench::minTime(4.0);
    double cpu = 0, wall = 0;
    uint32_t frames = 0;
    for (auto _ : state) {
        // Settles first: whatever the screen did on its way in is not counted.
        platform::RunLoop::main().runFor(qvbench::smoke() ? 0.05 : 0.5);
        const uint32_t framesBefore = bench.director->totalFrames();
        const double cpuBefore = qvbench::cpuSeconds(), wallBefore = qvbench::wallSeconds();
        platform::RunLoop::main().runFor(seconds);
        cpu += qvbench::cpuSeconds() - cpuBefore;
        wall += qvbench::wallSeconds() - wallBefore;
        frames += bench.director->totalFrames() - framesBefore;
    }
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    if (wall <= 0)
        return;
    state.counters["cores"] = cpu / wall;
    state.counters["frames_per_second"] = frames / wall;
    std::printf("%s %s in the window: %.3f cores, %.1f frames a second (goal: %s %s)\n", screen, doing, cpu / wall,
        frames / wall, goal, unit);
}

void BM_IdleTownInWindow(benchmark::State& state)
{
    IdleBench* bench = idleBench();
    if (!bench) {
        for (auto _ : state) { }
        return;
    }
    runInWindow(state, *bench, "the town with its HUD, 200 buildings and 50 walkers", "under 0.2");
}
BENCHMARK(BM_IdleTownInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StaticScreenInWindow(benchmark::State& state)
{
    IdleBench* bench = idleBench();
    if (!bench) {
        for (auto _ : state) { }
        return;
    }
    // A full-screen panel over the town: an opaque background and 60 cards.
    const platform::Rect bounds = bench->window->bounds();
    auto panel = platform::View::viewWithFrame(bounds);
    panel->setBackgroundColor(platform::Color { 0.95f, 0.9f, 0.8f, 1 });
    for (int i = 0; i < 60; ++i) {
        auto card = makeRef<IdleBenchCard>(platform::Rect::make(
            float(20 + (i % 10) * (bounds.size.width - 40) / 10), float(60 + (i / 10) * 100), 90, 90));
        panel->addSubview(*card);
    }
    bench->window->addSubview(*panel);
    runInWindow(state, *bench, "a full-screen screen over the town", "under 0.05");
    panel->removeFromSuperview();
}
BENCHMARK(BM_StaticScreenInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollingTownInWindow(benchmark::State& state)
{
    IdleBench* bench = idleBench();
    if (!bench) {
        for (auto _ : state) { }
        return;
    }
    auto scroller = makeRef<IdleBenchScroller>(*bench);
    CCScheduler::sharedScheduler()->scheduleUpdateForTarget_priority_paused(scroller.get(), 0, false);
    runInWindow(
        state, *bench, "the town with its HUD, 200 buildings and 50 walkers", "60", "scrolling", "frames a second");
    CCScheduler::sharedScheduler()->unscheduleUpdateForTarget(scroller.get());
}
BENCHMARK(BM_ScrollingTownInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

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
