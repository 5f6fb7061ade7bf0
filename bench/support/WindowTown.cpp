/*
 * Sets up one real game window for a benchmark and takes it apart again. openWindowTown works in a
 * fixed order: surface, GL context, director, content on disk, town, then the window that shows
 * it, each step relying on those before. All of it is held in one WindowTown, so an early return
 * with null runs the destructor over whatever was made so far. Callers then move the view with
 * scrollTownOneStep and read the two clocks around their frames.
 */
#include "support/WindowTown.h"

#include "SamplePack.h"
#include "TownWorldSetup.h"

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
#include "view/world/director/LGDirector.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include "support/BenchCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace qvbench {

// Sums the time of all the process's threads, so work a driver does on its own threads counts too,
// and the value can grow faster than wallSeconds().
double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The start point is arbitrary: use differences only. Setting the system clock does not make it
// jump.
double wallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Users go before what they use: the town leaves the window, the director ends, the thread's GL
// context is purged, and only then the surface closes. The checks let this run on a town whose
// setup stopped halfway.
WindowTown::~WindowTown()
{
    if (window)
        window->setRootViewController(nullptr);
    if (town)
        town->dispose();
    town = nullptr;
    window = nullptr;
    if (CCDirector* current = CCDirector::currentDirector())
        current->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    surface.reset();
    // Last, since textures may still load from this folder while the town lives.
    if (!content.empty())
        std::filesystem::remove_all(content);
}

namespace {

// The window, on the caller's display or else SDL's offscreen driver; none when neither
// gives an OpenGL ES 1 window here.
std::unique_ptr<platform::WindowSurface> openWindow(const WindowTownOptions& options, int width, int height)
{
    // Must come before the open, which picks the video driver. A caller who names either variable
    // keeps that choice.
    if (platform::Settings::string("DISPLAY").empty() && platform::Settings::string("SDL_VIDEODRIVER").empty())
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened
        = platform::WindowSurface::open({ .title = options.program,
            .width = width,
            .height = height,
            .stencilBits = 8,
            .unpacedSwaps = options.unpacedSwaps });
    // Only printed, while later setup errors go through fail(); the caller gets null in both
    // cases.
    if (!opened) {
        std::printf("no window here (%s): nothing to measure\n", opened.error().localizedDescription().c_str());
        return nullptr;
    }
    std::printf("%s\n", (*opened)->description().c_str());
    return std::move(*opened);
}

} // namespace

std::unique_ptr<WindowTown> openWindowTown(const WindowTownOptions& options)
{
    auto made = std::make_unique<WindowTown>();
    // The game's own window: the device's pixels (a tablet's 1024 x 768 points at scale 1).
    const platform::Screen screen = platform::Screen::mainScreen();
    const platform::Rect bounds = screen.landscapeBounds();
    made->surface
        = openWindow(options, int(bounds.size.width * screen.scale()), int(bounds.size.height * screen.scale()));
    if (!made->surface)
        return nullptr;
    // Set before the director is asked for its GL view, so that it draws into this window.
    ES1Renderer::setThreadContext(EAGLContext::windowContext(*made->surface));
    // A fixed seed, so that random choices during setup repeat from run to run.
    platform::Random::seed(3);
    made->director = LGDirector::lorvexDirector();
    if (!made->director->openGLView()) {
        fail("no GL view in the window");
        return nullptr;
    }
    made->director->enableRetinaDisplay(true);
    made->content = samplepack::packSampleContent(options.program, true);
    // A bundle named by the caller wins. After setting the variable, the paths are reset so that
    // one worked out earlier is not kept.
    if (!made->content.empty() && platform::Settings::string("QUILLVALE_BUNDLE").empty()) {
        ::setenv("QUILLVALE_BUNDLE", (std::filesystem::path(made->content) / "bundle").c_str(), 1);
        platform::Paths::reset();
    }
    std::string error;
    // The order counts: nothing is loaded from an empty path, and the walkers' art only once the
    // content is in.
    if (made->content.empty() || !townworld::loadContent(made->content, error)
        || !townworld::loadWalkerArt(made->content, error)) {
        fail("the sample content does not load: " + error);
        return nullptr;
    }
    townworld::denseTown(options.buildings);
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    cache->addResourcesFromBundle(made->content);
    cache->updateCacheContents();
    if (auto strings = LStringTable::readStringsFile(made->content + "/strings_EN.json.gz"))
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    // Marks the prompt as already run, before the town screen exists, so that no popup covers the
    // town.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);

    made->window = platform::Window::windowWithFrame(bounds);
    made->window->makeKeyAndVisible();
    made->town = makeRef<QVTownViewController>();
    QVIsoViewController* view = made->town->isoViewController();
    made->window->setRootViewController(made->town.get());
    // Setting the root controller has already put some walkers on the grid, so only the difference
    // is added: with 50 wanted and 8 there, 42.
    view->addHoplinsToGrid(options.walkers - int32_t(view->hoplins().size()));
    if (options.beforeFirstFrame)
        options.beforeFirstFrame(*made);
    LGScene& scene = *view->world()->scene();
    // This first frame lays out the screen, which the centring below needs to know the view's
    // size. The second draws the centred town, and glFinish keeps the setup's GL work out of the
    // caller's first measurement.
    made->director->drawScene();
    scene.scrollToCenterAtGridPoint(CGPointMake(15, 15));
    made->middle = scene.scrollLayer()->contentOffset();
    made->director->drawScene();
    glFinish();
    if (!made->director->viewHost() || &made->director->viewHost()->window() != made->window.get())
        fail("the town's HUD is not composited over the world");
    return made;
}

// The direction lives in the caller's `step`, so the same variable must be passed each time. Each
// axis turns on its own: 498 points right of the middle with a step of 6 would reach 504, so the
// step becomes -6 and the view goes to 492.
void scrollTownOneStep(WindowTown& town, CGPoint& step)
{
    LGScrollLayer& scroll = *town.town->isoViewController()->world()->scene()->scrollLayer();
    const CGPoint offset = scroll.contentOffset();
    if (std::fabs(offset.x + step.x - town.middle.x) > 500)
        step.x = -step.x;
    if (std::fabs(offset.y + step.y - town.middle.y) > 250)
        step.y = -step.y;
    scroll.setContentOffset(CGPointMake(offset.x + step.x, offset.y + step.y));
}

} // namespace qvbench
