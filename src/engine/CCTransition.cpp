/*
 * Plays an animation between the running scene and the next one. Initialization captures both
 * scenes and turns touch events off; onEnter() then places the scenes and runs actions on them, on
 * a cover layer or on the transition itself. When the animation is over, finish() resets both
 * scenes and schedules setNewScene(), which hands the incoming scene to the director and turns
 * touches back on. The scenes are not added as children here, so drawing, entry, exit and cleanup
 * are passed on to them by hand.
 */
#include "engine/CCTransition.h"

#include "engine/CCCamera.h"
#include "engine/CCDirector.h"
#include "engine/CCRenderTexture.h"
#include "engine/CCSprite.h"
#include "engine/CCTouchDispatcher.h"
#include "engine/actions/CCActionGrid.h"
#include "engine/actions/CCActionGrid3D.h"
#include "engine/actions/CCActionTiledGrid.h"
#include "engine/actions/CCCallFunc.h"
#include "engine/actions/CCDelayTime.h"
#include "engine/actions/CCEaseInOut.h"
#include "engine/actions/CCEaseOut.h"
#include "engine/actions/CCFadeIn.h"
#include "engine/actions/CCFadeOut.h"
#include "engine/actions/CCFadeTo.h"
#include "engine/actions/CCHide.h"
#include "engine/actions/CCJumpBy.h"
#include "engine/actions/CCMoveBy.h"
#include "engine/actions/CCMoveTo.h"
#include "engine/actions/CCOrbitCamera.h"
#include "engine/actions/CCReverseTime.h"
#include "engine/actions/CCRotateBy.h"
#include "engine/actions/CCScaleBy.h"
#include "engine/actions/CCScaleTo.h"
#include "engine/actions/CCSequence.h"
#include "engine/actions/CCShow.h"
#include "engine/actions/CCSpawn.h"
#include "engine/layers/CCLayerColor.h"
#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"


// CCTransitionScene

CGSize CCTransitionScene::windowSize()
{
    CCDirector* director = CCDirector::currentDirector();
    return director ? director->winSize() : CGSizeZero;
}

ccGridSize CCTransitionScene::tileGridSize()
{
    CGSize s = windowSize();
    // Twelve tiles high, with a column count that keeps them about square: 480 x 320 gives 18 x
    // 12, and fractions are cut off.
    return ccg(int32_t(12.0f * s.width / s.height), 12);
}

void CCTransitionScene::initWithDuration_scene(ccTime duration, const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument scene must be non-nil");
    m_duration = duration;
    m_inScene = scene;
    CCDirector* director = CCDirector::currentDirector();
    // The outgoing scene is whichever one runs now, so the transition must be initialized before
    // the director moves on to another.
    m_outScene = Ref<CCScene>(director ? director->runningScene() : nullptr);
    QV_ASSERT(m_inScene != m_outScene, "Incoming scene must be different from the outgoing scene");
    CCTouchDispatcher::sharedDispatcher().setDispatchEvents(false);
    sceneOrder();
}

void CCTransitionScene::draw()
{
    CCScene::draw();
    CCScene* first = m_inSceneOnTop ? m_outScene.get() : m_inScene.get();
    CCScene* second = m_inSceneOnTop ? m_inScene.get() : m_outScene.get();
    if (first)
        first->visit();
    if (second)
        second->visit();
}

// Puts both scenes back to their resting position, scale, rotation and camera, whatever the
// animation left behind. The swap itself is left to the scheduler, because this usually runs
// inside an action, and replacing the scene there could tear down nodes whose actions are still
// being stepped.
void CCTransitionScene::finish()
{
    m_inScene->setVisible(true);
    m_inScene->setPosition(ccp(0, 0));
    m_inScene->setScale(1);
    m_inScene->setRotation(0);
    m_inScene->camera()->restore();
    if (m_outScene) {
        m_outScene->setVisible(false);
        m_outScene->setPosition(ccp(0, 0));
        m_outScene->setScale(1);
        m_outScene->setRotation(0);
        m_outScene->camera()->restore();
    }
    schedule_interval(CC_SELECTOR(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(ccTime)
{
    // The timer repeats until it is removed, and the scene must be replaced just once.
    unschedule(CC_SELECTOR(CCTransitionScene::setNewScene));
    // replaceScene() may drop the last outside reference to this transition, yet m_outScene is
    // still read below.
    Ref<CCTransitionScene> protect { *this };
    CCDirector* director = CCDirector::currentDirector();
    if (director) {
        // Noted before the replacement, since cleanup() relies on it when this transition is torn
        // down.
        m_sendCleanupToScene = director->sendCleanupToScene();
        director->replaceScene(m_inScene);
    }
    CCTouchDispatcher::sharedDispatcher().setDispatchEvents(true);
    // Undoes the hiding in finish(), so a scene that is kept and shown again later is not
    // invisible.
    if (m_outScene)
        m_outScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn()
{
    m_inScene->setVisible(true);
    if (m_outScene)
        m_outScene->setVisible(false);
}

// The outgoing scene was already running and gets no second onEnter(); it is the one to receive
// onExit() later.
void CCTransitionScene::onEnter()
{
    CCScene::onEnter();
    m_inScene->onEnter();
}

void CCTransitionScene::onExit()
{
    CCScene::onExit();
    if (m_outScene)
        m_outScene->onExit();
    m_inScene->onEnterTransitionDidFinish();
}

// The outgoing scene is cleaned up only if the director's flag asked for it when the scenes were
// swapped.
void CCTransitionScene::cleanup()
{
    CCScene::cleanup();
    if (m_sendCleanupToScene && m_outScene)
        m_outScene->cleanup();
}

// Each transition puts this in just one of its sequences. Without it setNewScene() would not be
// scheduled and touches would stay off.
Ref<CCFiniteTimeAction> CCTransitionScene::finishAction()
{
    return CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::finish));
}

// CCTransitionSceneOriented

void CCTransitionSceneOriented::initWithDuration_scene_orientation(
    ccTime duration, const Ref<CCScene>& scene, int32_t orientation)
{
    m_orientation = orientation;
    initWithDuration_scene(duration, scene);
}

// Zoom and jump

void CCTransitionRotoZoom::onEnter()
{
    CCTransitionScene::onEnter();
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1);
    m_inScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_outScene->setAnchorPoint(ccp(0.5f, 0.5f));
    // In a 2-second transition the outgoing scene spins twice and shrinks to 0.001 in the first
    // second, then waits. Reversed, the sequence waits a second and then grows by a factor of
    // 1000, which is why the incoming scene starts at 0.001: 0.001 x 1000 = 1.
    Ref<CCFiniteTimeAction> rotoZoom
        = CCSequence::actions(CCSpawn::actions(CCScaleBy::actionWithDuration_scale(m_duration / 2, 0.001f),
                                  CCRotateBy::actionWithDuration_angle(m_duration / 2, 360 * 2)),
            CCDelayTime::actionWithDuration(m_duration / 2));
    m_outScene->runAction(rotoZoom);
    m_inScene->runAction(CCSequence::actions(rotoZoom->reverse(), finishAction()));
}

void CCTransitionJumpZoom::onEnter()
{
    CCTransitionScene::onEnter();
    CGSize s = windowSize();
    m_inScene->setScale(0.5f);
    m_inScene->setPosition(ccp(s.width, 0));
    m_inScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_outScene->setAnchorPoint(ccp(0.5f, 0.5f));
    // Four quarters: the outgoing scene shrinks, then jumps off to the left; the incoming one
    // waits for both, jumps in from the right and grows. At a width of 480 each moves by -480, in
    // two hops 120 high.
    Ref<CCFiniteTimeAction> jump
        = CCJumpBy::actionWithDuration_position_height_jumps(m_duration / 4, ccp(-s.width, 0), s.width / 4, 2);
    Ref<CCFiniteTimeAction> scaleIn = CCScaleTo::actionWithDuration_scale(m_duration / 4, 1.0f);
    Ref<CCFiniteTimeAction> scaleOut = CCScaleTo::actionWithDuration_scale(m_duration / 4, 0.5f);
    m_outScene->runAction(CCSequence::actions(scaleOut, jump));
    // An action keeps the target and progress of its run, so the second scene needs its own copy
    // of the jump.
    m_inScene->runAction(CCSequence::actions(
        CCDelayTime::actionWithDuration(m_duration / 2), ccCopyAction(*jump), scaleIn, finishAction()));
}

// Move in

void CCTransitionMoveInL::onEnter()
{
    CCTransitionScene::onEnter();
    // Comes before the action, which moves from wherever the scene stands to (0, 0); the R, T and
    // B variants change just this starting point.
    initScenes();
    m_inScene->runAction(CCSequence::actions(easeActionWithAction(action()), finishAction()));
}

Ref<CCActionInterval> CCTransitionMoveInL::action()
{
    return CCMoveTo::actionWithDuration_position(m_duration, ccp(0, 0));
}

Ref<CCActionInterval> CCTransitionMoveInL::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}

void CCTransitionMoveInL::initScenes()
{
    m_inScene->setPosition(ccp(-windowSize().width, 0));
}

void CCTransitionMoveInR::initScenes()
{
    m_inScene->setPosition(ccp(windowSize().width, 0));
}

void CCTransitionMoveInT::initScenes()
{
    m_inScene->setPosition(ccp(0, windowSize().height));
}

void CCTransitionMoveInB::initScenes()
{
    m_inScene->setPosition(ccp(0, -windowSize().height));
}

// Slide in (half a point short of the edge, so the two scenes never show a seam)

void CCTransitionSlideInL::onEnter()
{
    CCTransitionScene::onEnter();
    initScenes();
    m_inScene->runAction(easeActionWithAction(action()));
    // action() is called once for each scene because a running action belongs to one target. Both
    // move by the same distance, so they travel as one strip.
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(action()), finishAction()));
}

Ref<CCActionInterval> CCTransitionSlideInL::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}

void CCTransitionSlideInL::initScenes()
{
    m_inScene->setPosition(ccp(-(windowSize().width - 0.5f), 0));
}

// Must match the distance in initScenes(): at a width of 480 the scene starts at -479.5 and moves
// by 479.5 to land on 0. A difference would show as a jump when finish() resets the position.
Ref<CCActionInterval> CCTransitionSlideInL::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(windowSize().width - 0.5f, 0));
}

void CCTransitionSlideInR::initScenes()
{
    m_inScene->setPosition(ccp(windowSize().width - 0.5f, 0));
}

Ref<CCActionInterval> CCTransitionSlideInR::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(-(windowSize().width - 0.5f), 0));
}

void CCTransitionSlideInT::initScenes()
{
    m_inScene->setPosition(ccp(0, windowSize().height - 0.5f));
}

Ref<CCActionInterval> CCTransitionSlideInT::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(0, -(windowSize().height - 0.5f)));
}

void CCTransitionSlideInB::initScenes()
{
    m_inScene->setPosition(ccp(0, -(windowSize().height - 0.5f)));
}

Ref<CCActionInterval> CCTransitionSlideInB::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(0, windowSize().height - 0.5f));
}

// Shrink and grow

void CCTransitionShrinkGrow::onEnter()
{
    CCTransitionScene::onEnter();
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1);
    // The scenes scale around different points: in a width of 480, x = 320 for the growing one and
    // x = 160 for the shrinking one.
    m_inScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_outScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));
    m_inScene->runAction(easeActionWithAction(CCScaleTo::actionWithDuration_scale(m_duration, 1.0f)));
    m_outScene->runAction(CCSequence::actions(
        easeActionWithAction(CCScaleTo::actionWithDuration_scale(m_duration, 0.01f)), finishAction()));
}

Ref<CCActionInterval> CCTransitionShrinkGrow::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}

// Flips

namespace {

struct FlipAngles {
    float inAngleZ, deltaZ, inAngleX, outAngleX;
};

// `overOrientation` is the orientation that turns from 270 degrees by +90.
FlipAngles transitionFlipAngles(int32_t orientation, int32_t overOrientation, float inAngleX, float outAngleX)
{
    // The outgoing scene turns from 0 to 90 and vanishes edge-on; the incoming one goes on from
    // 270 to 360, facing front again. The other direction mirrors this with 0 to -90 and 90 to 0.
    if (orientation == overOrientation)
        return { 270, 90, inAngleX, outAngleX };
    return { 90, -90, inAngleX, outAngleX };
}

Ref<CCFiniteTimeAction> transitionOrbit(ccTime duration, float angleZ, float deltaZ, float angleX)
{
    return CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
        duration, 1, 0, angleZ, deltaZ, angleX, 0);
}

} // namespace

// Runs a flip in two halves, with the scenes changing places while edge-on. For a duration of 1,
// the outgoing scene turns during the first 0.5 and hides; the incoming one appears at 0.5 and
// turns to face front. finish() later restores the cameras that the orbits moved.
void CCTransitionSceneOriented::runFlip(int32_t overOrientation, float inAngleX, float outAngleX, bool zoom)
{
    FlipAngles a = transitionFlipAngles(m_orientation, overOrientation, inAngleX, outAngleX);
    CCScene& in = *m_inScene;
    CCScene& out = *m_outScene;
    Ref<CCFiniteTimeAction> finish = finishAction();
    ccTime half = m_duration / 2;
    in.setVisible(false);
    // The outgoing scene shrinks to 0.5 and the incoming one grows from 0.5, so the sizes agree at
    // the switch.
    if (zoom) {
        in.setScale(0.5f);
        in.runAction(CCSequence::actions(CCDelayTime::actionWithDuration(half),
            CCSpawn::actions(transitionOrbit(half, a.inAngleZ, a.deltaZ, a.inAngleX),
                CCScaleTo::actionWithDuration_scale(half, 1), CCShow::action()),
            finish));
        out.runAction(CCSequence::actions(CCSpawn::actions(transitionOrbit(half, 0, a.deltaZ, a.outAngleX),
                                              CCScaleTo::actionWithDuration_scale(half, 0.5f)),
            CCHide::action(), CCDelayTime::actionWithDuration(half)));
        return;
    }
    in.runAction(CCSequence::actions(CCDelayTime::actionWithDuration(half), CCShow::action(),
        transitionOrbit(half, a.inAngleZ, a.deltaZ, a.inAngleX), finish));
    out.runAction(CCSequence::actions(
        transitionOrbit(half, 0, a.deltaZ, a.outAngleX), CCHide::action(), CCDelayTime::actionWithDuration(half)));
}


void CCTransitionFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, false);
}

void CCTransitionFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, false);
}

void CCTransitionFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    // Opposite tilts of 45 degrees make the turn diagonal.
    runFlip(kOrientationRightOver, -45, 45, false);
}

void CCTransitionZoomFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, true);
}

void CCTransitionZoomFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, true);
}

void CCTransitionZoomFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, true);
}

// Fade through a colour

Ref<CCTransitionFade> CCTransitionFade::transitionWithDuration_scene_withColor(
    ccTime duration, const Ref<CCScene>& scene, ccColor3B color)
{
    Ref<CCTransitionFade> transition = makeRef<CCTransitionFade>();
    transition->initWithDuration_scene_withColor(duration, scene, color);
    return transition;
}

void CCTransitionFade::initWithDuration_scene(ccTime duration, const Ref<CCScene>& scene)
{
    initWithDuration_scene_withColor(duration, scene, ccBLACK);
}

void CCTransitionFade::initWithDuration_scene_withColor(ccTime duration, const Ref<CCScene>& scene, ccColor3B color)
{
    // The qualified name is needed: this class overrides initWithDuration_scene() to call back
    // here, and an unqualified call would never end.
    CCTransitionScene::initWithDuration_scene(duration, scene);
    // Alpha 0 keeps the layer unseen until the fade-in raises it.
    m_color = { color.r, color.g, color.b, 0 };
}

void CCTransitionFade::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor(m_color);
    m_inScene->setVisible(false);
    addChild_z_tag(layer, 2, kSceneFade);
    // The scenes are switched while the layer is opaque, so the change itself cannot be seen. With
    // a duration of 2, the colour covers the screen at 1 and is gone at 2.
    layer->runAction(CCSequence::actions(CCFadeIn::actionWithDuration(m_duration / 2),
        CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::hideOutShowIn)),
        CCFadeOut::actionWithDuration(m_duration / 2), finishAction()));
}

void CCTransitionFade::onExit()
{
    CCTransitionScene::onExit();
    removeChildByTag_cleanup(kSceneFade, false);
}

// Cross-fade of two snapshots

void CCTransitionCrossFade::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor(ccc4(0, 0, 0, 0));
    CGSize s = windowSize();
    Ref<CCRenderTexture> inTexture
        = CCRenderTexture::renderTextureWithWidth_height(int32_t(s.width), int32_t(s.height));
    Ref<CCRenderTexture> outTexture
        = CCRenderTexture::renderTextureWithWidth_height(int32_t(s.width), int32_t(s.height));
    if (!inTexture || !outTexture) { // logged by the render texture; go straight to the new scene
        // These are the steps the animation would end with; finish() must still run, or touches
        // would stay off.
        hideOutShowIn();
        finish();
        return;
    }
    for (CCRenderTexture* texture : { inTexture.get(), outTexture.get() }) {
        texture->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
        texture->setPosition(ccp(s.width / 2, s.height / 2));
        texture->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    // Drawing between begin() and end() goes into the texture instead of the screen. Each scene is
    // drawn into its texture once, so the fade blends two still images.
    inTexture->begin();
    m_inScene->visit();
    inTexture->end();
    outTexture->begin();
    m_outScene->visit();
    outTexture->end();

    inTexture->sprite()->setBlendFunc({ GL_ONE, GL_ONE });
    outTexture->sprite()->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
    // Order matters: the outgoing snapshot is drawn over the incoming one, so fading it from 255
    // to 0 uncovers the new scene. At opacity 64 about a quarter of the outgoing image remains.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->sprite()->setOpacity(255);
    outTexture->sprite()->setOpacity(255);
    outTexture->sprite()->runAction(CCSequence::actions(CCFadeTo::actionWithDuration_opacity(m_duration, 0),
        CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::hideOutShowIn)), finishAction()));
    addChild_z_tag(layer, 2, kSceneFade);
}

void CCTransitionCrossFade::onExit()
{
    removeChildByTag_cleanup(kSceneFade, false);
    CCTransitionScene::onExit();
}

// Tiled transitions

void CCTransitionTurnOffTiles::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> toff = CCTurnOffTiles::actionWithSize_duration(tileGridSize(), m_duration);
    // finish() merely schedules the swap, so CCStopGrid still runs after it and takes the tile
    // grid off the outgoing scene.
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(toff), finishAction(), CCStopGrid::action()));
}

void CCTransitionSplitCols::onEnter()
{
    CCTransitionScene::onEnter();
    m_inScene->setVisible(false);
    Ref<CCActionInterval> split = action();
    Ref<CCFiniteTimeAction> seq = CCSequence::actions(split,
        CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::hideOutShowIn)), split->reverse());
    // Runs on the transition, so the grid takes in whichever scene is visible: the old one splits
    // apart, the two are switched, and the new one closes up. Two parts of m_duration / 2 fill the
    // whole time, and the easing spans both. The cast holds because a sequence is itself an
    // interval action.
    runAction(CCSequence::actions(easeActionWithAction(staticRefCast<CCActionInterval>(seq)), finishAction(), CCStopGrid::action()));
}

Ref<CCActionInterval> CCTransitionSplitCols::action()
{
    return CCSplitCols::actionWithCols_duration(3, m_duration / 2.0f);
}

Ref<CCActionInterval> CCTransitionSplitCols::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseInOut::actionWithAction_rate(action, 3.0f);
}

Ref<CCActionInterval> CCTransitionSplitRows::action()
{
    return CCSplitRows::actionWithRows_duration(3, m_duration / 2.0f);
}

void CCTransitionFadeTR::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> fade = actionWithSize(tileGridSize());
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(fade), finishAction(), CCStopGrid::action()));
}

Ref<CCActionInterval> CCTransitionFadeTR::actionWithSize(ccGridSize size)
{
    return CCFadeOutTRTiles::actionWithSize_duration(size, m_duration);
}

Ref<CCActionInterval> CCTransitionFadeBL::actionWithSize(ccGridSize size)
{
    return CCFadeOutBLTiles::actionWithSize_duration(size, m_duration);
}

Ref<CCActionInterval> CCTransitionFadeUp::actionWithSize(ccGridSize size)
{
    return CCFadeOutUpTiles::actionWithSize_duration(size, m_duration);
}

Ref<CCActionInterval> CCTransitionFadeDown::actionWithSize(ccGridSize size)
{
    return CCFadeOutDownTiles::actionWithSize_duration(size, m_duration);
}

// Page turn

Ref<CCTransitionPageTurn> CCTransitionPageTurn::transitionWithDuration_scene_backwards(
    ccTime duration, const Ref<CCScene>& scene, bool backwards)
{
    Ref<CCTransitionPageTurn> transition = makeRef<CCTransitionPageTurn>();
    transition->initWithDuration_scene_backwards(duration, scene, backwards);
    return transition;
}

void CCTransitionPageTurn::initWithDuration_scene_backwards(ccTime duration, const Ref<CCScene>& scene, bool backwards)
{
    m_back = backwards; // before the base, whose sceneOrder reads it
    initWithDuration_scene(duration, scene);
}

Ref<CCActionInterval> CCTransitionPageTurn::actionWithSize(ccGridSize size)
{
    Ref<CCActionInterval> turn = CCPageTurn3D::actionWithSize_duration(size, m_duration);
    // Played backwards in time, the page unrolls onto the screen instead of curling away.
    if (m_back)
        return CCReverseTime::actionWithAction(turn);
    return turn;
}

void CCTransitionPageTurn::onEnter()
{
    CCTransitionScene::onEnter();
    CGSize s = windowSize();
    // More cells go along the longer side: 480 x 320 gives 16 x 12, while portrait and square
    // windows get 12 x 16.
    ccGridSize grid = s.width > s.height ? ccg(16, 12) : ccg(12, 16);
    Ref<CCActionInterval> turn = actionWithSize(grid);
    if (!m_back) {
        m_outScene->runAction(CCSequence::actions(turn, finishAction(), CCStopGrid::action()));
        return;
    }
    // Stays hidden until its sequence starts, or the new scene could show flat for a frame before
    // the backward turn takes hold.
    m_inScene->setVisible(false);
    m_inScene->runAction(CCSequence::actions(CCShow::action(), turn, finishAction(), CCStopGrid::action()));
}
