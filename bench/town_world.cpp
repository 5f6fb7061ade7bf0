// The town screen over a full town: the sample pack's 30 x 30 town holding 200 buildings
// (houses, businesses, fountains, trees and the streets between them, in the sample art)
// and 50 Hoplins walking, on the town's parallax backdrop, with the town screen's HUD
// (the player panel with its money bar, the pets and menu buttons in their clouds) over
// it, as the game shows it: the view host composites the window's views over the
// headless world director's GL view (960 x 640 pixels, landscape) on Mesa's software
// renderer while the view scrolls across the town a few points a frame. Each frame is
// the director's own (scheduler tick, layout, compositing with the scene's visit and
// culling in its turn, present) and ends with glFinish, so rasterisation counts.
//
// Figures: frames per second (target 60); the engine's CPU share of a 16.7 ms frame
// outside the GL driver: the scheduler's tick (the scroll layer and actions), the world's
// simulation step with the walkers' moves (10 a second, so every sixth frame, averaged
// over the frames), and the object pool's own work (walk, culling test, sort and
// placement, timed from the backdrop's and ground's drawing up to the pool's first
// batch) and the backdrop's planning (timed apart), target at most 10%; and the UI's:
// the window's layout, the drawing of the views that need it, and the HUD's compositing
// (timed apart, with its own GL work, so an upper bound), target under 5%. Run again
// without the backdrop, the benchmark shows the backdrop's share of a frame.
// A frame's pixels (`BM_TownFramePixels`): the pixels the frame's draw calls cover, by
// part (the backdrop, the world, the views around and over it, the clears), in screens of
// the window: a frame that draws each pixel once draws about one screen.
//
// The benchmark checks its own work before timing: every building and walker and each
// layer of the backdrop shows its own picture (none the missing-frame one), the first
// frame shows the town (not the clear colour) and the HUD over it (its money bar's
// pixels). `--png=PATH` writes that frame; `--profile-frames=N` draws N frames of the
// same scrolling for a profiler instead of benchmarking (`--profile-hide=` leaves parts out).

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "base/core/LGameTimer.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLImage.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/ai/QVBehaviorAnimationPlayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/director/LGDirector.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGBackdropSprite.h"
#include "view/world/view/LGParallaxNode.h"
#include "view/world/view/LGScrollLayer.h"

#include "view/widgets/QVMoneyView.h"
#include "view/widgets/QVPlayerView.h"

#include "support/BenchCheck.h"
#include "support/PixelCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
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
    ~TownBench()
    {
        if (window)
            window->setRootViewController(nullptr);
        if (town) {
            town->dispose();
            if (LGWorld* world = town->isoViewController()->world())
                world->stopSimulation();
        }
        // The packed content stays for the benchmark's life: textures load from it when
        // the view first draws them.
        if (!content.empty())
            std::filesystem::remove_all(content);
    }
    std::string content;
    LGDirector* director = nullptr;
    Ref<platform::Window> window;
    Ref<QVTownViewController> town;
    QVIsoViewController* view = nullptr;
    Ref<TownBenchMarker> marker;
    CGPoint middle;
    size_t buildings = 0;
};

std::unique_ptr<TownBench> s_townBench;
std::string s_pngPath;

// The sprites that show the missing-frame picture or none, as "what (frame key)".
std::vector<std::string> spritesWithoutTheirPicture(TownBench& bench)
{
    // Loaded into the cache once something asked for it.
    const Ref<CCSpriteFrame> missing
        = CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName(kCCMissingSpriteFrameName);
    std::vector<std::string> wrong;
    auto check = [&](CCSprite* sprite, const std::string& what) {
        const Ref<CCSpriteFrame> shown = sprite ? sprite->displayedFrame() : Ref<CCSpriteFrame>();
        if (!shown || !sprite->texture() || (missing && sprite->isFrameDisplayed(missing.get())))
            wrong.push_back(what);
    };
    for (const Ref<LGObject>& object : bench.view->world()->objects())
        check(object->node(), "object " + (object->node() ? object->node()->nodeKey() : std::string("(no node)")));
    LGParallaxNode* backdrop = bench.view->world()->scene()->scrollLayer()->parallaxNode();
    if (!backdrop)
        wrong.push_back("the backdrop");
    else if (CCArray* children = backdrop->children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            if (auto* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i)))
                check(sprite, "a backdrop layer");
    }
    return wrong;
}

// The first frame shows the town: mostly other than the clear colour, in many colours.
void checkTheTownIsDrawn(LGDirector& director)
{
    auto image = director.readFrame();
    if (!image) {
        qvbench::fail("the frame cannot be read: " + image.error().description());
        return;
    }
    const uint8_t* px = image->rgba.data();
    const size_t count = size_t(image->width) * image->height;
    auto colourAt = [px](size_t i) { return uint32_t(px[4 * i]) << 16 | uint32_t(px[4 * i + 1]) << 8 | px[4 * i + 2]; };
    const uint32_t clearColour = 0; // the director clears to black
    size_t clear = 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = colourAt(i);
        if (rgb == clearColour)
            ++clear;
        if (colours.size() < 1000)
            colours.insert(rgb);
    }
    if (clear > count / 2 || colours.size() < 200)
        qvbench::fail("the frame does not show the town (" + std::to_string(colours.size()) + " colours)");
    if (!s_pngPath.empty()) {
        if (auto written = image->writePNG(s_pngPath); !written)
            qvbench::fail(s_pngPath + ": " + written.error().description());
    }
}

// The HUD shows over the town: its money bar's pixels change when the bar is hidden.
void checkTheHudIsDrawn(TownBench& bench)
{
    QVPlayerView* player = bench.town->playerView();
    platform::View* money = player ? player->moneyView().get() : nullptr;
    if (!money || money->isHidden() || !money->window()) {
        qvbench::fail("the town screen shows no money bar");
        return;
    }
    const platform::Rect box = money->convertRect_toView(money->bounds(), nullptr);
    auto shown = bench.director->readFrame();
    money->setHidden(true);
    bench.director->drawScene();
    auto without = bench.director->readFrame();
    money->setHidden(false);
    bench.director->drawScene();
    glFinish();
    if (!shown || !without || shown->width != without->width) {
        qvbench::fail("the frame cannot be read");
        return;
    }
    // Window points to frame pixels.
    const float scale = float(shown->width) / float(bench.window->bounds().size.width);
    const auto x0 = uint32_t(std::max(0.0f, box.origin.x * scale)), y0 = uint32_t(std::max(0.0f, box.origin.y * scale));
    const uint32_t x1 = std::min(shown->width, uint32_t(box.maxX() * scale));
    const uint32_t y1 = std::min(shown->height, uint32_t(box.maxY() * scale));
    size_t changed = 0, all = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x, ++all) {
            const size_t at = 4 * (size_t(y) * shown->width + x);
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference += std::abs(int(shown->rgba[at + c]) - int(without->rgba[at + c]));
            changed += difference > 24;
        }
    }
    if (all == 0 || changed < all / 4)
        qvbench::fail("the money bar does not show over the town (" + std::to_string(changed) + " of "
            + std::to_string(all) + " pixels drawn)");
}

// Leaving out the backdrop under the world's opaque ground changes no pixel of the frame.
void checkTheGroundHidesNothingItShould(TownBench& bench)
{
    LGParallaxNode* parallax = bench.view->world()->scene()->scrollLayer()->parallaxNode();
    if (!parallax)
        return;
    bench.director->pause(); // the same frame twice
    parallax->setLeavesOutUnderGround(false);
    bench.director->drawScene();
    auto whole = bench.director->readFrame();
    parallax->setLeavesOutUnderGround(true);
    bench.director->drawScene();
    auto leftOut = bench.director->readFrame();
    bench.director->resume();
    if (!whole || !leftOut || whole->rgba != leftOut->rgba)
        qvbench::fail("the frame drawn leaving out the backdrop under the world's ground is not the frame drawn whole");
}

TownBench& townBench()
{
    if (s_townBench)
        return *s_townBench;
    s_townBench = std::make_unique<TownBench>();
    TownBench& made = *s_townBench;
    platform::Random::seed(3);
    made.director = LGDirector::lorvexDirector();
    // Headless directors draw only the frames that are read; a benchmark draws each one.
    made.director->setDrawsOnlyFramesRead(false);
    if (!made.director->openGLView()) {
        qvbench::fail("no GL view");
        std::exit(qvbench::exitStatus());
    }
    made.director->enableRetinaDisplay(true);
    // With the game's bundle: the town screen's layouts and the HUD's pictures.
    made.content = samplepack::packSampleContent("qv_bench_town_world", true);
    if (!made.content.empty() && platform::Settings::string("QUILLVALE_BUNDLE").empty()) {
        ::setenv("QUILLVALE_BUNDLE", (std::filesystem::path(made.content) / "bundle").c_str(), 1);
        platform::Paths::reset();
    }
    std::string error;
    // The walkers' frame animations (walk, idle) and the pets' rigs, as the game's loading
    // steps register them before the town is shown.
    if (made.content.empty() || !townworld::loadContent(made.content, error)
        || !townworld::loadWalkerArt(made.content, error)) {
        qvbench::fail("the sample content does not load: " + error);
        s_townBench.reset();
        std::exit(qvbench::exitStatus());
    }
    townworld::denseTown(kTownBenchBuildings);
    made.buildings = QVTownModel::localTown()->buildings().size();

    // The HUD's pictures and texts, as the game has them; no start-up popup over the town.
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    cache->addResourcesFromBundle(made.content);
    cache->updateCacheContents();
    if (auto strings = LStringTable::readStringsFile(made.content + "/strings_EN.json.gz"))
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);

    // The town screen as the game shows it: its HUD's views composited by the view host
    // over the world director's GL view.
    made.window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    made.window->makeKeyAndVisible();
    made.town = makeRef<QVTownViewController>();
    made.view = made.town->isoViewController();
    made.window->setRootViewController(made.town.get()); // the buildings and the first Hoplins go on the grid
    made.view->addHoplinsToGrid(kTownBenchWalkers - int32_t(made.view->hoplins().size()));
    LGWorld& world = *made.view->world();
    world.stopSimulation(); // stepped by the benchmark itself
    LGScene& scene = *world.scene();
    made.director->drawScene(); // the screen laid out: the scene knows its view's frame
    scene.scrollToCenterAtGridPoint(CGPointMake(15, 15));
    made.middle = scene.scrollLayer()->contentOffset();
    made.marker = makeRef<TownBenchMarker>();
    scene.renderLayer()->addChild_z(made.marker, -1);
    made.director->drawScene();
    made.director->drawScene();
    glFinish();
    if (made.view->hoplins().size() != size_t(kTownBenchWalkers))
        qvbench::fail("the town holds " + std::to_string(made.view->hoplins().size()) + " walkers");
    // Each walker's walk and idle, facing either way, have their animations: without one
    // the walker stands on a single frame.
    size_t missing = 0;
    for (const Ref<QVHoplinIsoObject>& hoplin : made.view->hoplins()) {
        for (const std::string& behavior : { hoplin->behavior(), hoplin->getBehaviorForRandomIdle() }) {
            for (int32_t facing : { 0, kQVOrientationAwayBit }) {
                const std::string name
                    = QVBehaviorAnimationPlayer::animationName(hoplin->objectName(), behavior, facing);
                missing += LGAnimationCache::sharedCache()->animationForKey(name) == nullptr;
            }
        }
    }
    if (missing > 0)
        qvbench::fail(std::to_string(missing) + " walk or idle animations of the walkers are missing");
    if (made.director->runningScene() != &scene || scene.renderLayer()->objectBatchNode()->nodeCount() == 0)
        qvbench::fail("the director does not draw the town's scene");
    if (!made.director->viewHost() || &made.director->viewHost()->window() != made.window.get())
        qvbench::fail("the town's HUD is not composited over the world");
    const std::vector<std::string> wrong = spritesWithoutTheirPicture(made);
    if (!wrong.empty())
        qvbench::fail(std::to_string(wrong.size()) + " sprites show no picture of their own, the first: " + wrong[0]);
    checkTheHudIsDrawn(made);
    checkTheTownIsDrawn(*made.director);
    checkTheGroundHidesNothingItShould(made);
    return made;
}

// The backdrop's layers (sky, hills, the ground island, the foreground).
std::vector<LGBackdropSprite*> backdropLayers(TownBench& bench)
{
    std::vector<LGBackdropSprite*> layers;
    if (LGParallaxNode* backdrop = bench.view->world()->scene()->scrollLayer()->parallaxNode()) {
        if (CCArray* children = backdrop->children()) {
            for (uint32_t i = 0; i < children->count(); ++i)
                if (auto* layer = dynamic_cast<LGBackdropSprite*>(children->objectAtIndex(i)))
                    layers.push_back(layer);
        }
    }
    return layers;
}

// One frame's movement: the view scrolls back and forth around the town's middle, and
// the walkers step at the simulation's own 10 Hz (every sixth frame).
class TownScroller {
public:
    explicit TownScroller(TownBench& bench)
        : m_bench(bench)
        , m_world(*bench.view->world())
        , m_scroll(*m_world.scene()->scrollLayer())
    {
    }
    void scroll()
    {
        const CGPoint offset = m_scroll.contentOffset();
        if (std::fabs(offset.x + m_step.x - m_bench.middle.x) > 500)
            m_step.x = -m_step.x;
        if (std::fabs(offset.y + m_step.y - m_bench.middle.y) > 250)
            m_step.y = -m_step.y;
        m_scroll.setContentOffset(CGPointMake(offset.x + m_step.x, offset.y + m_step.y));
    }
    void stepWalkers()
    {
        if (m_frame++ % 6 != 0)
            return;
        const auto& walkers = m_bench.view->hoplins();
        for (size_t i = 0; i < walkers.size(); ++i) {
            const CGPoint at = walkers[i]->worldPosition();
            const float dx = (m_frame / 60 + i) % 2 ? 2.5f : -2.5f;
            walkers[i]->setWorldPosition(CGPointMake(at.x + dx, at.y + dx * 0.5f));
        }
        m_world.update(1.0f / m_world.simulationFrequency());
    }
    // A whole frame as the benchmark draws it.
    void frame()
    {
        scroll();
        CCScheduler::sharedScheduler()->tick(float(kTownBenchFrameBudget));
        stepWalkers();
        m_bench.director->drawScene();
        glFinish();
    }

private:
    TownBench& m_bench;
    LGWorld& m_world;
    LGScrollLayer& m_scroll;
    CGPoint m_step = CGPointMake(6, 3);
    uint64_t m_frame = 0;
};

// Argument 0: the town as it is; 1: without its backdrop, to show the backdrop's share.
void BM_TownWorldScrolling(benchmark::State& state)
{
    TownBench& bench = townBench();
    const bool withBackdrop = state.range(0) == 0;
    const std::vector<LGBackdropSprite*> layers = backdropLayers(bench);
    if (layers.size() != 5) {
        state.SkipWithError("the backdrop does not have its five layers");
        return;
    }
    for (LGBackdropSprite* layer : layers)
        layer->setVisible(withBackdrop);
    LGBackdropSprite::Plan blocks;
    LGWorld& world = *bench.view->world();
    LGScene& scene = *world.scene();
    LGBatchPool& pool = *scene.renderLayer()->objectBatchNode();
    CCScheduler& scheduler = *CCScheduler::sharedScheduler();
    bench.director->pause(); // the benchmark ticks the scheduler itself, to time it
    double frameTime = 0, tickTime = 0, worldTime = 0, poolTime = 0;
    double layoutTime = 0, viewDrawing = 0, viewUpload = 0, viewsDrawn = 0, viewsCovered = 0;
    bool firstBatch = false;
    uint64_t drawn = 0;
    pool.setBatchWillDrawBlock([&](const LGDrawingInfo&) {
        if (!firstBatch)
            return;
        firstBatch = false;
        poolTime += platform::RealClock::instance().now() - bench.marker->visitedAt;
    });
    TownScroller scroller(bench);
    for (auto _ : state) {
        const double start = platform::RealClock::instance().now();
        scroller.scroll();
        scheduler.tick(float(kTownBenchFrameBudget));
        const double ticked = platform::RealClock::instance().now();
        scroller.stepWalkers();
        const double stepped = platform::RealClock::instance().now();
        // The HUD's layout, which the compositor would otherwise do first thing.
        bench.window->layoutIfNeeded();
        const double laidOut = platform::RealClock::instance().now();
        firstBatch = true;
        bench.director->drawScene();
        glFinish();
        const double end = platform::RealClock::instance().now();
        if (const platform::Compositor* compositor = bench.director->viewHost()->compositor()) {
            viewDrawing += compositor->lastFrame().drawing;
            viewUpload += compositor->lastFrame().upload;
            viewsDrawn += compositor->lastFrame().viewsDrawn;
            viewsCovered += compositor->lastFrame().viewsCovered;
        }
        tickTime += ticked - start;
        worldTime += stepped - ticked;
        layoutTime += laidOut - stepped;
        frameTime += end - start;
        drawn += pool.nodeCount();
        for (LGBackdropSprite* layer : layers) {
            const LGBackdropSprite::Plan& plan = layer->lastPlan();
            blocks.blended += plan.blended, blocks.opaque += plan.opaque, blocks.flat += plan.flat;
            blocks.clear += plan.clear, blocks.covered += plan.covered, blocks.depthOnly += plan.depthOnly;
        }
    }
    for (LGBackdropSprite* layer : layers)
        layer->setVisible(true);
    // The backdrop's planning (which blocks each layer draws, and how) runs inside the frame's
    // drawing: timed apart, at the last frame's scroll position, as engine work.
    double planTime = 0;
    if (withBackdrop) {
        const std::vector<LGBackdropSprite*> nearestFirst(layers.rbegin(), layers.rend());
        const CGSize window = bench.director->winSizeInPixels();
        constexpr int kPlans = 100;
        const double start = platform::RealClock::instance().now();
        for (int i = 0; i < kPlans; ++i)
            LGBackdropSprite::coverLayers(nearestFirst, window.width, window.height);
        // A frame plans twice: when the compositor asks whether the world fills the window
        // (to leave out the views under it), and in the visit.
        planTime = 2 * (platform::RealClock::instance().now() - start) / kPlans;
    }
    // The HUD's compositing at the last frame's state: frames with the world's view
    // hidden, less frames with the HUD hidden too (the clear and the present). It holds
    // the HUD's own GL work (its quads' drawing), so the UI's share below is at most it.
    platform::GLSceneView& worldView = bench.director->viewHost()->sceneView();
    platform::View* hud = bench.town->view();
    auto timeFrames = [&] {
        constexpr int kFrames = 30;
        bench.director->drawScene();
        glFinish();
        const double start = platform::RealClock::instance().now();
        for (int i = 0; i < kFrames; ++i) {
            bench.director->drawScene();
            glFinish();
        }
        return (platform::RealClock::instance().now() - start) / kFrames;
    };
    worldView.setHidden(true);
    const double hudFrame = timeFrames();
    std::vector<platform::View*> hidden;
    for (const Ref<platform::View>& view : hud->subviews()) {
        if (view.get() != &worldView && !view->isHidden()) {
            view->setHidden(true);
            hidden.push_back(view.get());
        }
    }
    const double emptyFrame = timeFrames();
    for (platform::View* view : hidden)
        view->setHidden(false);
    worldView.setHidden(false);
    const double hudCompositing = std::max(0.0, hudFrame - emptyFrame);
    pool.setBatchWillDrawBlock(nullptr);
    bench.director->resume();
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    const double frames = double(state.iterations());
    const double engine = (tickTime + worldTime + poolTime) / frames + planTime;
    state.counters["fps"] = frames / frameTime;
    state.counters["engine_share"] = engine / kTownBenchFrameBudget;
    const double ui = (layoutTime + viewDrawing) / frames + hudCompositing;
    state.counters["ui_share"] = ui / kTownBenchFrameBudget;
    std::printf("town world view%s, %zu buildings and %d walkers on a 30 x 30 town, scrolling: %.1f frames per "
                "second (%.2f ms a frame, %.0f sprites drawn on average; target 60)\n",
        withBackdrop ? "" : " without its backdrop", bench.buildings, kTownBenchWalkers, frames / frameTime,
        1000 * frameTime / frames, double(drawn) / frames);
    if (withBackdrop) {
        // Blocks of 32 x 32 window pixels, over the five layers.
        std::printf(
            "the backdrop's blocks a frame: %.0f drawn blended, %.0f drawn opaque, %.0f drawn in one colour, "
            "%.0f left out as clear, %.0f left out as covered by a nearer layer, %.0f drawn for their depth only "
            "under the world's opaque ground\n",
            blocks.blended / frames, blocks.opaque / frames, blocks.flat / frames, blocks.clear / frames,
            blocks.covered / frames, blocks.depthOnly / frames);
    }
    std::printf("the engine's CPU outside the GL driver: %.3f ms a frame (tick %.3f, world %.3f, object pool %.3f, "
                "backdrop planning %.3f), %.1f%% of a 16.7 ms frame (target: at most 10%%)\n",
        1000 * engine, 1000 * tickTime / frames, 1000 * worldTime / frames, 1000 * poolTime / frames, 1000 * planTime,
        100 * engine / kTownBenchFrameBudget);
    std::printf("the UI's CPU outside the GL driver: at most %.3f ms a frame (layout %.3f, drawing of %.2f views "
                "%.3f, the HUD's compositing %.3f with its own GL work; uploads %.3f apart), %.1f%% of a 16.7 ms "
                "frame (target: under 5%%); %.1f views a frame left out under the world\n",
        1000 * ui, 1000 * layoutTime / frames, viewsDrawn / frames, 1000 * viewDrawing / frames, 1000 * hudCompositing,
        1000 * viewUpload / frames, 100 * ui / kTownBenchFrameBudget, viewsCovered / frames);
}
BENCHMARK(BM_TownWorldScrolling)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

// Names the part of the frame the pixel counter adds the next draws to, when visited.
class TownBenchPartMarker : public CCNode {
public:
    explicit TownBenchPartMarker(std::string part)
        : m_part(std::move(part))
    {
    }
    void visit() override { qvbench::pixels::setPart(m_part); }

private:
    std::string m_part;
};

// The pixels a frame draws, by part, in screens (the window's pixels): the backdrop's
// layers, the world (its ground and objects), the views composited around the world's
// view (the HUD) and the clears. Markers between the parallax node's children and at the
// end of the scene name the parts; the frames are the benchmark's own, not timed.
void BM_TownFramePixels(benchmark::State& state)
{
    TownBench& bench = townBench();
    LGScene& scene = *bench.view->world()->scene();
    LGParallaxNode* backdrop = scene.scrollLayer()->parallaxNode();
    if (!backdrop || !backdrop->children()) {
        state.SkipWithError("the town has no backdrop");
        return;
    }
    // The parallax node's children in their order, each after a marker of its part: the
    // world's own content (the scroll layer's container) or a backdrop layer.
    backdrop->sortAllChildren();
    std::vector<Ref<CCNode>> children;
    for (uint32_t i = 0; i < backdrop->children()->count(); ++i)
        children.push_back(Ref<CCNode>(static_cast<CCNode*>(backdrop->children()->objectAtIndex(i))));
    const std::vector<int32_t> zOrders = [&] {
        std::vector<int32_t> z;
        for (const Ref<CCNode>& child : children)
            z.push_back(child->zOrder());
        return z;
    }();
    std::vector<Ref<CCNode>> markers;
    for (size_t i = 0; i < children.size(); ++i) {
        backdrop->reorderChild_z(children[i], int32_t(2 * i + 1));
        auto marker
            = makeRef<TownBenchPartMarker>(dynamic_cast<LGBackdropSprite*>(children[i].get()) ? "backdrop" : "world");
        backdrop->addChild_z(marker, int32_t(2 * i));
        markers.push_back(marker);
    }
    auto end = makeRef<TownBenchPartMarker>("views");
    scene.addChild_z(end, std::numeric_limits<int32_t>::max());
    bench.director->pause();
    TownScroller scroller(bench);
    for (int i = 0; i < 10; ++i)
        scroller.frame();
    const CGSize window = bench.director->winSizeInPixels();
    const double screen = double(window.width) * double(window.height);
    std::map<std::string, qvbench::pixels::Tally> parts;
    double frames = 0;
    for (auto _ : state) {
        qvbench::pixels::setPart("views");
        qvbench::pixels::start();
        scroller.frame();
        qvbench::pixels::stop();
        for (const auto& [part, tally] : qvbench::pixels::tallies()) {
            parts[part].pixels += tally.pixels;
            parts[part].calls += tally.calls;
        }
        ++frames;
    }
    bench.director->resume();
    scene.removeChild_cleanup(end, true);
    for (const Ref<CCNode>& marker : markers)
        backdrop->removeChild_cleanup(marker, true);
    for (size_t i = 0; i < children.size(); ++i)
        backdrop->reorderChild_z(children[i], zOrders[i]);
    if (frames == 0)
        return;
    double all = 0;
    std::string line;
    for (const auto& [part, tally] : parts) {
        const double screens = tally.pixels / frames / screen;
        all += screens;
        state.counters[part + "_screens"] = screens;
        line += " " + part + " " + std::to_string(screens).substr(0, 4) + " ("
            + std::to_string(int(double(tally.calls) / frames + 0.5)) + " draws)";
    }
    state.counters["screens"] = all;
    std::printf("pixels drawn a town frame: %.2f screens of %.0f x %.0f:%s\n", all, double(window.width),
        double(window.height), line.c_str());
}
BENCHMARK(BM_TownFramePixels)->Iterations(qvbench::smoke() ? 2 : 60)->Unit(benchmark::kMillisecond);

// Frames for a profiler (`--profile-frames=N`): the town set up and warmed up as for the
// benchmark, then N frames drawn inside this one function (for callgrind:
// --collect-atstart=no --toggle-collect='*profiledTownFrames*').
[[gnu::noinline]] void profiledTownFrames(TownScroller& scroller, int frames)
{
    for (int i = 0; i < frames; ++i)
        scroller.frame();
}

// What `--profile-hide=` leaves out of the profiled frames (comma-separated: backdrop,
// objects, hud), to see each one's part of a frame.
std::string s_profileHidden;

int profileTownFrames(int frames)
{
    TownBench& bench = townBench();
    bench.director->pause();
    auto hides = [](const char* what) { return s_profileHidden.find(what) != std::string::npos; };
    if (hides("backdrop")) {
        for (LGBackdropSprite* layer : backdropLayers(bench))
            layer->setVisible(false);
    }
    if (hides("objects"))
        bench.view->world()->scene()->renderLayer()->setVisible(false);
    if (hides("hud")) {
        platform::GLSceneView& worldView = bench.director->viewHost()->sceneView();
        // Every view but the world's and those it lies in.
        std::vector<platform::View*> walk { bench.town->view() };
        while (!walk.empty()) {
            platform::View* parent = walk.back();
            walk.pop_back();
            for (const Ref<platform::View>& view : parent->subviews()) {
                if (view.get() == &worldView)
                    continue;
                if (worldView.isDescendantOfView(*view))
                    walk.push_back(view.get());
                else
                    view->setHidden(true);
            }
        }
    }
    TownScroller scroller(bench);
    for (int i = 0; i < 30; ++i)
        scroller.frame();
    const double profileStart = platform::RealClock::instance().now();
    profiledTownFrames(scroller, frames);
    const double took = platform::RealClock::instance().now() - profileStart;
    bench.director->resume();
    std::printf("%d frames drawn for the profiler, %.2f ms a frame\n", frames, 1000 * took / frames);
    return qvbench::exitStatus();
}

} // namespace

int main(int argc, char** argv)
{
    // Our own option, taken out before the benchmark library reads the rest.
    int kept = 1, profileFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--png="))
            s_pngPath = argv[i] + 6;
        else if (std::string_view(argv[i]).starts_with("--profile-frames="))
            profileFrames = std::atoi(argv[i] + 17);
        else if (std::string_view(argv[i]).starts_with("--profile-hide="))
            s_profileHidden = argv[i] + 15;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (profileFrames > 0) {
        const int status = profileTownFrames(profileFrames);
        s_townBench.reset();
        return status;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    int status = qvbench::runBenchmarks();
    s_townBench.reset();
    benchmark::Shutdown();
    return status;
}
