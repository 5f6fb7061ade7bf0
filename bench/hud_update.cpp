// The town's HUD (the player panel with its money bar, from its layout) over the GL
// scene, bound to a new game: every frame the player earns coins and experience as a
// game-timer tick would pay them, the HUD follows the model's events (rewriting only
// the labels and the bar that changed) and the compositor redraws and composites the
// frame. Prints the time per frame of that UI work and, as counters, the milliseconds a
// frame spends following the model, drawing, uploading and compositing. The target is
// under 1 ms of a 16.7 ms frame.

#include "base/core/NSObjectLNotifications.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Window.h"
#include "view/widgets/QVPlayerView.h"
#include "view/widgets/QVWidgetClasses.h"

#include "support/BenchCheck.h"
#include "support/BuildTree.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

class TownScene : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t, int32_t, int32_t, int32_t) override
    {
        glClearColor(0.38f, 0.62f, 0.30f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

bool startNewGame()
{
    QVDefinitions::definitionSetup();
    QVSaveGameClasses::registerAll();
    NSObject::setupLNotifications();
    Expected<Value> records = parseJSON(R"([
      {"def_type": "GameplayDefaultDef", "def_identifier": "default", "seconds_to_auto_persist": 100000},
      {"def_type": "PlayerDefaultDef", "def_identifier": "default",
       "initial_xp": 0, "initial_soft_currency": 500, "initial_hard_currency": 10},
      {"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": [
         {"xp_required": 0, "user_level": 1}, {"xp_required": 100000000, "user_level": 2}]}])");
    if (!records)
        return false;
    LGameDefinition::loadDefinitions(*records);
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    return true;
}

void BM_HudFollowsMoneyAndExperienceEveryTick(benchmark::State& state)
{
    auto context = GLContext::createHeadless(960, 640);
    if (!context || !startNewGame()) {
        state.SkipWithError("no GL context or no game");
        return;
    }
    QVWidgetClasses::registerAll();
    Expected<LoadedLayout> layout = LayoutLoader::loadFile(
        std::string(testsupport::sourceTreePath("content/layouts")) + "/QVPlayerView.json", nullptr);
    Ref<QVPlayerView> panel = layout ? QVPlayerView::createFromLayout(*layout) : nullptr;
    if (!panel) {
        state.SkipWithError("the player panel's layout did not load");
        return;
    }
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto town = makeRef<GLSceneView>(Rect::make(0, 0, 480, 320));
    auto scene = makeRef<TownScene>();
    town->setScene(scene.get());
    window->addSubview(*town);
    window->addSubview(*panel);
    panel->bind(true);
    auto compositor = makeRef<Compositor>(960, 640, 2);
    compositor->renderWindow(*window);

    Ref<QVPlayerModel> player = QVSaveGame::localSaveGame()->player();
    double following = 0, drawing = 0, upload = 0, compositing = 0, views = 0;
    for (auto _ : state) {
        double start = Clock::sharedNow();
        player->modifySoftCash(7);
        player->grantXP(1);
        RunLoop::main().runUntilDate(Clock::sharedNow());
        following += Clock::sharedNow() - start;
        compositor->renderWindow(*window);
        const auto& frame = compositor->lastFrame();
        drawing += frame.drawing;
        upload += frame.upload;
        compositing += frame.compositing;
        views += double(frame.viewsDrawn);
    }
    if (panel->moneyView()->softCurrencyLabel()->text() == "500")
        state.SkipWithError("the money bar did not follow the player");
    double frames = double(state.iterations());
    state.counters["following_ms"] = following * 1000 / frames;
    state.counters["drawing_ms"] = drawing * 1000 / frames;
    state.counters["upload_ms"] = upload * 1000 / frames;
    state.counters["compositing_ms"] = compositing * 1000 / frames;
    state.counters["views_redrawn"] = views / frames;
    compositor->purge();
    QVSaveGame::setLocalSaveGame(nullptr);
}
BENCHMARK(BM_HudFollowsMoneyAndExperienceEveryTick)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_MAIN()
