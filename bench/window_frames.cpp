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

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/GL.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int kWindowBenchBuildings = 200;
constexpr int kWindowBenchWalkers = 50;

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct WindowBench {
    ~WindowBench()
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
    CGPoint middle;
};

std::unique_ptr<WindowBench> s_bench;

// The window, on the caller's display or else SDL's offscreen driver; none when neither
// gives an OpenGL ES 1 window here.
std::unique_ptr<platform::WindowSurface> openWindow(int width, int height)
{
    if (platform::Settings::string("DISPLAY").empty() && platform::Settings::string("SDL_VIDEODRIVER").empty())
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened
        = platform::WindowSurface::open({ .title = "qv_bench_window_frames",
            .width = width,
            .height = height,
            .stencilBits = 8,
            .unpacedSwaps = true });
    if (!opened) {
        std::printf("no window here (%s): nothing to measure\n", opened.error().localizedDescription().c_str());
        return nullptr;
    }
    std::printf("%s\n", (*opened)->description().c_str());
    return std::move(*opened);
}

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
    auto made = std::make_unique<WindowBench>();
    // The game's own window: the device's pixels (a tablet's 1024 x 768 points at scale 1).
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
    made->content = samplepack::packSampleContent("qv_bench_window_frames", true);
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
    townworld::denseTown(kWindowBenchBuildings);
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
    view->addHoplinsToGrid(kWindowBenchWalkers - int32_t(view->hoplins().size()));
    view->world()->stopSimulation(); // stepped by the benchmark itself
    LGScene& scene = *view->world()->scene();
    made->director->drawScene();
    scene.scrollToCenterAtGridPoint(CGPointMake(15, 15));
    made->middle = scene.scrollLayer()->contentOffset();
    made->director->drawScene();
    glFinish();
    if (!made->director->viewHost() || &made->director->viewHost()->window() != made->window.get())
        qvbench::fail("the town's HUD is not composited over the world");
    s_bench = std::move(made);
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
    LGScrollLayer& scroll = *world.scene()->scrollLayer();
    CCScheduler& scheduler = *CCScheduler::sharedScheduler();
    bench->director->pause(); // the benchmark ticks the scheduler itself
    CGPoint step = CGPointMake(6, 3);
    uint64_t frame = 0;
    auto drawFrame = [&] {
        const CGPoint offset = scroll.contentOffset();
        if (std::fabs(offset.x + step.x - bench->middle.x) > 500)
            step.x = -step.x;
        if (std::fabs(offset.y + step.y - bench->middle.y) > 250)
            step.y = -step.y;
        scroll.setContentOffset(CGPointMake(offset.x + step.x, offset.y + step.y));
        scheduler.tick(1.0f / 60);
        if (frame++ % 6 == 0)
            world.update(1.0f / world.simulationFrequency());
        bench->director->drawScene();
        glFinish();
    };
    double windowCpu = 0, headlessCpu = 0;
    for (auto _ : state) {
        context->setShowsFrames(true);
        double start = cpuSeconds();
        drawFrame();
        windowCpu += cpuSeconds() - start;
        context->setShowsFrames(false);
        start = cpuSeconds();
        drawFrame();
        headlessCpu += cpuSeconds() - start;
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
