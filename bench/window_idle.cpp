// What a screen at rest costs in a desktop window: the game's frames run by the director's
// display link on the run loop in real time (60 a second, or as many as the machine draws),
// for a few seconds, and the process's CPU time over the wall time is the cores it keeps
// busy. Two screens, in the game's own window (the device's pixels, OpenGL ES 1 on Mesa):
// - `idle_town`: the sample pack's town (200 buildings, 50 Hoplins walking, the parallax
//   backdrop) with the town screen's HUD, nobody touching it (goal: under 0.2 cores);
// - `static_screen`: a full-screen screen over the town that does not change (a panel of
//   60 drawn cards, as a pet book or a store list at rest; goal: under 0.05 cores).
// Counters: `cores` and `frames_per_second` (the director's frames, drawn or not).
// The window is on the display the caller sets (`DISPLAY`, e.g. under `xvfb-run -a`);
// without one it is SDL's offscreen window, and without any window at all the program
// says so and exits 0.

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/GL.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kIdleBenchBuildings = 200;
constexpr int kIdleBenchWalkers = 50;

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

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

struct IdleBench {
    ~IdleBench()
    {
        if (window)
            window->setRootViewController(nullptr);
        if (town)
            town->dispose();
        town = nullptr;
        window = nullptr;
        if (CCDirector* director = CCDirector::currentDirector())
            director->end();
        CCDirector::setSharedDirector(nullptr);
        ES1Renderer::purgeThreadContext();
        surface.reset();
        if (!content.empty())
            std::filesystem::remove_all(content);
    }
    std::unique_ptr<platform::WindowSurface> surface;
    std::string content;
    LGDirector* director = nullptr;
    Ref<platform::Window> window;
    Ref<QVTownViewController> town;
};

std::unique_ptr<IdleBench> s_bench;

std::unique_ptr<platform::WindowSurface> openWindow(int width, int height)
{
    if (platform::Settings::string("DISPLAY").empty() && platform::Settings::string("SDL_VIDEODRIVER").empty())
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened = platform::WindowSurface::open(
        { .title = "qv_bench_window_idle", .width = width, .height = height, .stencilBits = 8 });
    if (!opened) {
        std::printf("no window here (%s): nothing to measure\n", opened.error().localizedDescription().c_str());
        return nullptr;
    }
    std::printf("%s\n", (*opened)->description().c_str());
    return std::move(*opened);
}

IdleBench* idleBench()
{
    if (s_bench)
        return s_bench.get();
    auto made = std::make_unique<IdleBench>();
    const platform::Screen screen = platform::Screen::mainScreen();
    const platform::Rect bounds = screen.landscapeBounds();
    made->surface = openWindow(int(bounds.size.width * screen.scale()), int(bounds.size.height * screen.scale()));
    if (!made->surface)
        return nullptr;
    ES1Renderer::setThreadContext(EAGLContext::windowContext(*made->surface));
    platform::Random::seed(3);
    made->director = LGDirector::lorvexDirector();
    if (!made->director->openGLView()) {
        qvbench::fail("no GL view in the window");
        return nullptr;
    }
    made->director->enableRetinaDisplay(true);
    made->content = samplepack::packSampleContent("qv_bench_window_idle", true);
    if (!made->content.empty() && platform::Settings::string("QUILLVALE_BUNDLE").empty()) {
        ::setenv("QUILLVALE_BUNDLE", (std::filesystem::path(made->content) / "bundle").c_str(), 1);
        platform::Paths::reset();
    }
    std::string error;
    if (made->content.empty() || !townworld::loadContent(made->content, error)
        || !townworld::loadWalkerArt(made->content, error)) {
        qvbench::fail("the sample content does not load: " + error);
        return nullptr;
    }
    townworld::denseTown(kIdleBenchBuildings);
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    cache->addResourcesFromBundle(made->content);
    cache->updateCacheContents();
    if (auto strings = LStringTable::readStringsFile(made->content + "/strings_EN.json.gz"))
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);

    made->window = platform::Window::windowWithFrame(bounds);
    made->window->makeKeyAndVisible();
    made->town = makeRef<QVTownViewController>();
    QVIsoViewController* view = made->town->isoViewController();
    made->window->setRootViewController(made->town.get());
    view->addHoplinsToGrid(kIdleBenchWalkers - int32_t(view->hoplins().size()));
    made->director->drawScene();
    view->world()->scene()->scrollToCenterAtGridPoint(CGPointMake(15, 15));
    made->director->drawScene();
    glFinish();
    if (!made->director->viewHost() || &made->director->viewHost()->window() != made->window.get())
        qvbench::fail("the town's HUD is not composited over the world");
    s_bench = std::move(made);
    return s_bench.get();
}

// Runs the game's run loop for `seconds` of real time, the director's display link drawing
// its frames; the cores the process kept busy meanwhile.
void runAtRest(benchmark::State& state, IdleBench& bench, const char* screen, const char* goal)
{
    const double seconds = qvbench::minTime(4.0);
    double cpu = 0, wall = 0;
    uint32_t frames = 0;
    for (auto _ : state) {
        // Settles first: whatever the screen did on its way in is not counted.
        platform::RunLoop::main().runFor(qvbench::smoke() ? 0.05 : 0.5);
        const uint32_t framesBefore = bench.director->totalFrames();
        const double cpuBefore = cpuSeconds(), wallBefore = wallSeconds();
        platform::RunLoop::main().runFor(seconds);
        cpu += cpuSeconds() - cpuBefore;
        wall += wallSeconds() - wallBefore;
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
    std::printf("%s at rest in the window: %.3f cores, %.1f frames a second (goal: under %s cores)\n", screen,
        cpu / wall, frames / wall, goal);
}

void BM_IdleTownInWindow(benchmark::State& state)
{
    IdleBench* bench = idleBench();
    if (!bench) {
        for (auto _ : state) { }
        return;
    }
    runAtRest(state, *bench, "the town with its HUD, 200 buildings and 50 walkers", "0.2");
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
    runAtRest(state, *bench, "a full-screen screen over the town", "0.05");
    panel->removeFromSuperview();
}
BENCHMARK(BM_StaticScreenInWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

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
