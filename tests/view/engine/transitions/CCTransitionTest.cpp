/*
 * Runs scene transitions through the real director and checks what they leave behind: the running
 * scene, the enter, exit and cleanup counts, the node state and whether touches are dispatched. A
 * table pairs each name with a callable that builds the transition, so one loop can treat the
 * plain, oriented and page-turn factories alike. Each round puts an outgoing scene on, hands the
 * director a transition to an incoming one, and looks once while it runs and once after it ends.
 * The other tests cover refused arguments, the state fixed at creation and a start with no running
 * scene.
 */
#include "platform/foundation/Assert.h"
#include "support/GridTestSupport.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/nodes/CCCamera.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/transitions/CCTransitionCrossFade.h"
#include "view/engine/transitions/CCTransitionFade.h"
#include "view/engine/transitions/CCTransitionFadeBL.h"
#include "view/engine/transitions/CCTransitionFadeDown.h"
#include "view/engine/transitions/CCTransitionFadeTR.h"
#include "view/engine/transitions/CCTransitionFadeUp.h"
#include "view/engine/transitions/CCTransitionFlipAngular.h"
#include "view/engine/transitions/CCTransitionFlipX.h"
#include "view/engine/transitions/CCTransitionFlipY.h"
#include "view/engine/transitions/CCTransitionJumpZoom.h"
#include "view/engine/transitions/CCTransitionMoveInB.h"
#include "view/engine/transitions/CCTransitionMoveInL.h"
#include "view/engine/transitions/CCTransitionMoveInR.h"
#include "view/engine/transitions/CCTransitionMoveInT.h"
#include "view/engine/transitions/CCTransitionPageTurn.h"
#include "view/engine/transitions/CCTransitionRadialCCW.h"
#include "view/engine/transitions/CCTransitionRadialCW.h"
#include "view/engine/transitions/CCTransitionRotoZoom.h"
#include "view/engine/transitions/CCTransitionScene.h"
#include "view/engine/transitions/CCTransitionSceneOriented.h"
#include "view/engine/transitions/CCTransitionShrinkGrow.h"
#include "view/engine/transitions/CCTransitionSlideInB.h"
#include "view/engine/transitions/CCTransitionSlideInL.h"
#include "view/engine/transitions/CCTransitionSlideInR.h"
#include "view/engine/transitions/CCTransitionSlideInT.h"
#include "view/engine/transitions/CCTransitionSplitCols.h"
#include "view/engine/transitions/CCTransitionSplitRows.h"
#include "view/engine/transitions/CCTransitionTurnOffTiles.h"
#include "view/engine/transitions/CCTransitionZoomFlipAngular.h"
#include "view/engine/transitions/CCTransitionZoomFlipX.h"
#include "view/engine/transitions/CCTransitionZoomFlipY.h"

#include <functional>
#include <string>

namespace {

// A scene that counts its lifecycle calls.
class LifecycleScene : public CCScene {
public:
    void onEnter() override
    {
        ++enters;
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        ++didFinish;
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override
    {
        ++exits;
        CCScene::onExit();
    }
    void cleanup() override
    {
        ++cleanups;
        CCScene::cleanup();
    }
    // Each override raises its counter and then calls CCScene, so the scene behaves as usual while
    // being counted. Counts, not flags, let a test catch a second call.
    int enters = 0, didFinish = 0, exits = 0, cleanups = 0;
};

using Maker = std::function<Ref<CCTransitionScene>(ccTime, const Ref<CCScene>&)>;

// T is fixed when the table is built, and what comes back is a common callable, so transitions of
// unrelated types can sit in one list.
template <typename T> Maker plainTransition()
{
    return [](ccTime d, const Ref<CCScene>& s) { return CCTransitionScene::transitionWithDuration_scene<T>(d, s); };
}
template <typename T> Maker oriented(int32_t orientation)
{
    // The orientation is captured by value because the callable outlives this call: the table
    // keeps it for later rounds.
    return [orientation](ccTime d, const Ref<CCScene>& s) {
        return CCTransitionSceneOriented::transitionWithDuration_scene_orientation<T>(d, s, orientation);
    };
}

const std::vector<std::pair<const char*, Maker>>& everyTransition()
{
    // Built on the first call and kept, so the returned reference stays valid. Each entry makes a
    // fresh transition when called, and its name marks the failure messages of that round.
    static const std::vector<std::pair<const char*, Maker>> makers = {
        { "RotoZoom", plainTransition<CCTransitionRotoZoom>() },
        { "JumpZoom", plainTransition<CCTransitionJumpZoom>() },
        { "MoveInL", plainTransition<CCTransitionMoveInL>() },
        { "MoveInR", plainTransition<CCTransitionMoveInR>() },
        { "MoveInT", plainTransition<CCTransitionMoveInT>() },
        { "MoveInB", plainTransition<CCTransitionMoveInB>() },
        { "SlideInL", plainTransition<CCTransitionSlideInL>() },
        { "SlideInR", plainTransition<CCTransitionSlideInR>() },
        { "SlideInT", plainTransition<CCTransitionSlideInT>() },
        { "SlideInB", plainTransition<CCTransitionSlideInB>() },
        { "ShrinkGrow", plainTransition<CCTransitionShrinkGrow>() },
        { "FlipX", oriented<CCTransitionFlipX>(kOrientationLeftOver) },
        { "FlipY", oriented<CCTransitionFlipY>(kOrientationDownOver) },
        { "FlipAngular", oriented<CCTransitionFlipAngular>(kOrientationRightOver) },
        { "ZoomFlipX", oriented<CCTransitionZoomFlipX>(kOrientationRightOver) },
        { "ZoomFlipY", oriented<CCTransitionZoomFlipY>(kOrientationUpOver) },
        { "ZoomFlipAngular", oriented<CCTransitionZoomFlipAngular>(kOrientationLeftOver) },
        { "Fade", plainTransition<CCTransitionFade>() },
        { "CrossFade", plainTransition<CCTransitionCrossFade>() },
        { "TurnOffTiles", plainTransition<CCTransitionTurnOffTiles>() },
        { "SplitCols", plainTransition<CCTransitionSplitCols>() },
        { "SplitRows", plainTransition<CCTransitionSplitRows>() },
        { "FadeTR", plainTransition<CCTransitionFadeTR>() },
        { "FadeBL", plainTransition<CCTransitionFadeBL>() },
        { "FadeUp", plainTransition<CCTransitionFadeUp>() },
        { "FadeDown", plainTransition<CCTransitionFadeDown>() },
        { "PageTurn",
            [](ccTime d, const Ref<CCScene>& s) {
                return CCTransitionPageTurn::transitionWithDuration_scene_backwards(d, s, false);
            } },
        { "PageTurnBack",
            [](ccTime d, const Ref<CCScene>& s) {
                return CCTransitionPageTurn::transitionWithDuration_scene_backwards(d, s, true);
            } },
        { "RadialCCW", plainTransition<CCTransitionRadialCCW>() },
        { "RadialCW", plainTransition<CCTransitionRadialCW>() },
    };
    return makers;
}

class Engine_CCTransition : public GridTest {
protected:
    // A scene starts with no children, so the layer gives the transition some content to move or
    // capture. The caller gets the LifecycleScene type back to read its counters.
    Ref<LifecycleScene> sceneWithLayer(ccColor4B color)
    {
        Ref<LifecycleScene> scene = makeRef<LifecycleScene>();
        scene->addChild(CCLayerColor::layerWithColor(color));
        return scene;
    }
};

} // namespace

TEST_F(Engine_CCTransition, EveryTransitionEndsInTheNewSceneWithTheOldOneCleanedUp)
{
    for (const auto& [name, make] : everyTransition()) {
        CCDirector& director = *CCDirector::currentDirector();
        Ref<LifecycleScene> outgoing = sceneWithLayer(ccc4(200, 40, 40, 255));
        Ref<LifecycleScene> incoming = sceneWithLayer(ccc4(40, 160, 60, 255));
        // The director lives on from round to round. In later rounds the incoming scene of the
        // previous one is still running, so the new outgoing scene has to replace it instead of
        // starting the director.
        if (!director.runningScene())
            director.runWithScene(outgoing);
        else
            director.replaceScene(outgoing);
        runRefreshes(2);
        ASSERT_EQ(director.runningScene(), outgoing.get()) << name;
        // The outgoing scene has already been entered by its own start. Keeping the count now lets
        // the end of the round show that the transition did not enter it again.
        int enteredBefore = outgoing->enters;

        // The duration and the refresh counts belong together: 10 refreshes have to fall inside
        // the 0.5 seconds, and 10 + 30 = 40 have to reach past them. Change one and the other must
        // still fit.
        Ref<CCTransitionScene> transition = make(0.5f, incoming);
        EXPECT_FALSE(CCTouchDispatcher::sharedDispatcher().dispatchEvents()) << name << ": touches off from creation";
        director.replaceScene(transition);
        runRefreshes(10);
        EXPECT_EQ(director.runningScene(), transition.get()) << name;
        EXPECT_EQ(outgoing->exits, 0) << name << ": the outgoing scene stays on while the transition runs";
        // The incoming scene is entered as soon as the transition runs, but it hears of the finish
        // later. Between the two calls both scenes are on.
        EXPECT_EQ(incoming->enters, 1) << name;
        EXPECT_EQ(incoming->didFinish, 0) << name;
        EXPECT_FALSE(CCTouchDispatcher::sharedDispatcher().dispatchEvents()) << name;

        // After these refreshes the transition is over and the director holds the incoming scene
        // itself, no longer the transition that wrapped it.
        runRefreshes(30);
        EXPECT_EQ(director.runningScene(), incoming.get()) << name;
        EXPECT_EQ(incoming->enters, 1) << name << ": entered once, by the transition";
        EXPECT_EQ(incoming->didFinish, 1) << name;
        EXPECT_EQ(outgoing->exits, 1) << name;
        EXPECT_EQ(outgoing->cleanups, 1) << name;
        EXPECT_EQ(outgoing->enters, enteredBefore) << name;
        EXPECT_FALSE(outgoing->isRunning()) << name;
        EXPECT_TRUE(outgoing->visible()) << name << ": made visible again for whoever keeps it";
        EXPECT_TRUE(incoming->visible()) << name;
        // Moves, zooms and turns change these values on the way. Whichever choreography ran, the
        // scene must end at scale 1, x 0 and rotation 0, or it would stay displaced for good.
        EXPECT_FLOAT_EQ(incoming->scaleX(), 1) << name;
        EXPECT_FLOAT_EQ(incoming->position().x, 0) << name;
        EXPECT_FLOAT_EQ(incoming->rotation(), 0) << name;
        EXPECT_FALSE(incoming->camera()->dirty()) << name;
        // A scene that was never given a grid has a null one, which is as good as an inactive
        // grid. The test for null also guards the call behind it.
        EXPECT_TRUE(!incoming->grid() || !incoming->grid()->active()) << name;
        EXPECT_TRUE(!outgoing->grid() || !outgoing->grid()->active()) << name;
        EXPECT_TRUE(CCTouchDispatcher::sharedDispatcher().dispatchEvents()) << name;
        // children() can be null when a node has none, so null counts as 0 here.
        EXPECT_EQ(transition->children() ? transition->children()->count() : 0u, 0u)
            << name << ": the colour layer and snapshots leave with the transition";
    }
}

TEST_F(Engine_CCTransition, NoSceneOrTheRunningSceneIsAProgrammingError)
{
    CCDirector& director = *CCDirector::currentDirector();
    Ref<CCScene> running = CCScene::node();
    director.runWithScene(running);
    // The second refusal depends on the director's current scene, so that scene has to be in place
    // before the factory is called.
    runRefreshes(1);
    // The refusal comes from the factory itself, before a transition reaches the director. A null
    // scene and the scene already running both raise the assertion.
    EXPECT_THROW(CCTransitionScene::transitionWithDuration_scene<CCTransitionFade>(1, nullptr),
        platform::AssertionFailedException);
    EXPECT_THROW(CCTransitionScene::transitionWithDuration_scene<CCTransitionFade>(1, running),
        platform::AssertionFailedException);
}

TEST_F(Engine_CCTransition, GridsAndColoursFollowTheWindow)
{
    CCDirector& director = *CCDirector::currentDirector();
    Ref<CCScene> running = CCScene::node();
    director.runWithScene(running);
    runRefreshes(1);

    // 480 x 320 points: 18 x 12 tiles, and a page of 16 x 12.
    Ref<CCTransitionFadeTR> fade
        = CCTransitionScene::transitionWithDuration_scene<CCTransitionFadeTR>(1, CCScene::node());
    // The grid belongs to the outgoing scene and is looked for after the transition has started,
    // so this one has to be run, unlike those built further down.
    director.replaceScene(fade);
    runRefreshes(2);
    // An ASSERT, because the next line goes through the pointer.
    ASSERT_TRUE(running->grid());
    // These counts give square tiles: 480 / 18 and 320 / 12 are both about 26.7 points.
    EXPECT_EQ(running->grid()->gridSize(), ccg(18, 12));

    Ref<CCTransitionPageTurn> page
        = CCTransitionPageTurn::transitionWithDuration_scene_backwards(1, CCScene::node(), false);
    // Drawing order can be read straight after creation. A forward page turn keeps the incoming
    // scene underneath, and a backward one lays it on top.
    EXPECT_EQ(page->isInSceneOnTop(), false);
    EXPECT_EQ(
        CCTransitionPageTurn::transitionWithDuration_scene_backwards(1, CCScene::node(), true)->isInSceneOnTop(), true);
    EXPECT_EQ(CCTransitionScene::transitionWithDuration_scene<CCTransitionFade>(1, CCScene::node())->color(),
        ccc4(0, 0, 0, 0));
    // The two slides differ in order as well as direction: coming from the left the new scene lies
    // below, from the right above.
    EXPECT_FALSE(
        CCTransitionScene::transitionWithDuration_scene<CCTransitionSlideInL>(1, CCScene::node())->isInSceneOnTop());
    EXPECT_TRUE(
        CCTransitionScene::transitionWithDuration_scene<CCTransitionSlideInR>(1, CCScene::node())->isInSceneOnTop());
}

TEST_F(Engine_CCTransition, FirstSceneOfAllComesInFromAnEmptyScene)
{
    // No scene runs yet: the choreography still has an outgoing scene to move.
    CCDirector& director = *CCDirector::currentDirector();
    Ref<LifecycleScene> incoming = sceneWithLayer(ccc4(40, 160, 60, 255));
    Ref<CCTransitionScene> transition
        = CCTransitionScene::transitionWithDuration_scene<CCTransitionRotoZoom>(0.25f, incoming);
    ASSERT_TRUE(transition->outScene());
    EXPECT_EQ(transition->outScene()->children(), nullptr);
    // Nothing is running yet, so the transition itself starts the director. The 30 refreshes that
    // follow have to outlast its 0.25 seconds.
    director.runWithScene(transition);
    runRefreshes(30);
    EXPECT_EQ(director.runningScene(), incoming.get());
    EXPECT_EQ(incoming->enters, 1);
}
