// A table of 10,000 rows scrolled by a finger for 5 seconds of virtual time at 60
// frames per second: a fling every second, the table decelerating in between, each
// frame laid out and composited over a GL frame as the screen would show it. Prints
// the time a frame takes (real time: the scroll step and tiling, drawing the cells
// that came into sight, and compositing, which on a software GL is most of it) and
// how many cells the table made in all. A smoke run scrolls for one second.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace platform;

namespace {

constexpr int32_t kRows = 10000;
int scrollFrames()
{
    return qvbench::smoke() ? 60 : 5 * 60;
}

class BenchRows : public Object, public TableViewDataSource {
public:
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return kRows; }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath p) override
    {
        Ref<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = makeRef<TableViewCell>(TableViewCellStyle::Subtitle, "Row");
        cell->textLabel().setText("Pet house " + std::to_string(p.row));
        cell->detailTextLabel()->setText("level " + std::to_string(p.row % 12 + 1));
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

struct ScrollFigures {
    int frames = 0;
    double msPerFrame = 0;
    double tableMsPerFrame = 0; // scroll step, tiling and layout
    double drawingMsPerFrame = 0; // cells' backings drawn and uploaded
    double compositingMsPerFrame = 0;
    uint64_t cellsCreated = 0;
    float lastOffset = 0;
};
ScrollFigures g_figures;

void BM_TableScroll10000Rows5Seconds(benchmark::State& state)
{
    auto context = GLContext::createHeadless(960, 640);
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    ManualClock clock(100);
    Clock::ScopedOverride clockOverride(clock);
    RunLoop::main().reset();
    for (auto _ : state) {
        auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
        auto rows = makeRef<BenchRows>();
        auto table = makeRef<TableView>(Rect::make(0, 0, 480, 320));
        table->setDataSource(rows.get());
        window->addSubview(*table);
        auto compositor = makeRef<Compositor>(960, 640, 2);
        auto start = std::chrono::steady_clock::now();
        double stepping = 0, drawing = 0, compositing = 0;
        int frames = scrollFrames();
        for (int frame = 0; frame < frames; ++frame) {
            // A fling each second: five frames of a finger moving up 50 points a frame.
            int phase = frame % 60;
            double now = clock.now();
            float y = 300 - float(phase) * 50;
            if (phase == 0)
                window->handleFingers({ { 1, TouchPhase::Began, { 240, y } } }, now);
            else if (phase <= 5)
                window->handleFingers({ { 1, TouchPhase::Moved, { 240, y } } }, now);
            if (phase == 5)
                window->handleFingers({ { 1, TouchPhase::Ended, { 240, y } } }, now);
            auto stepStart = std::chrono::steady_clock::now();
            RunLoop::main().runFor(1.0 / 60);
            window->layoutIfNeeded();
            auto composeStart = std::chrono::steady_clock::now();
            compositor->renderWindow(*window);
            auto composeEnd = std::chrono::steady_clock::now();
            stepping += std::chrono::duration<double>(composeStart - stepStart).count();
            const auto& stats = compositor->lastFrame();
            drawing += stats.drawing + stats.upload;
            compositing
                += std::chrono::duration<double>(composeEnd - composeStart).count() - stats.drawing - stats.upload;
        }
        auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_figures.frames = frames;
        g_figures.msPerFrame = elapsed * 1000 / frames;
        g_figures.tableMsPerFrame = stepping * 1000 / frames;
        g_figures.drawingMsPerFrame = drawing * 1000 / frames;
        g_figures.compositingMsPerFrame = compositing * 1000 / frames;
        g_figures.cellsCreated = table->cellsCreatedCount();
        g_figures.lastOffset = table->contentOffset().y;
        compositor->purge();
        RunLoop::main().reset();
    }
    state.counters["ms_per_frame"] = g_figures.msPerFrame;
    state.counters["table_ms"] = g_figures.tableMsPerFrame;
    state.counters["cells_created"] = double(g_figures.cellsCreated);
}
BENCHMARK(BM_TableScroll10000Rows5Seconds)->Unit(benchmark::kMillisecond)->Iterations(qvbench::smoke() ? 1 : 3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    qvbench::runBenchmarks();
    if (g_figures.cellsCreated > 0) {
        std::printf("table of %d rows, %d frames at 60 fps: %.3f ms per frame (table %.3f, drawing cells %.3f, "
                    "compositing %.3f), %llu cells created, scrolled to %.0f points\n",
            kRows, g_figures.frames, g_figures.msPerFrame, g_figures.tableMsPerFrame, g_figures.drawingMsPerFrame,
            g_figures.compositingMsPerFrame, static_cast<unsigned long long>(g_figures.cellsCreated),
            double(g_figures.lastOffset));
        // 320 / 44 points: about nine rows in sight; the pool must keep it there.
        if (g_figures.cellsCreated > 20)
            qvbench::fail("the table made far more cells than it shows");
        if (g_figures.lastOffset < 44 * 20)
            qvbench::fail("the table hardly scrolled");
    }
    benchmark::Shutdown();
    return qvbench::exitStatus();
}
