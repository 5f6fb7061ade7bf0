/*
 * Holds two scenes, draws them in a chosen order while a subclass animates them, then hands the
 * director the incoming one. Initialisation picks the outgoing scene and turns touches off;
 * onEnter starts the incoming scene; the choreography ends by calling finish, which schedules
 * setNewScene to replace the transition and turn touches on. A choreography that does not reach
 * finish leaves touches off.
 */
#include "view/engine/transitions/CCTransitionScene.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCCallFunc.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCTouchDispatcher.h"
#include "view/engine/nodes/CCCamera.h"

CGSize CCTransitionScene::windowSize()
{
    CCDirector* director = CCDirector::currentDirector();
    return director ? director->winSize() : CGSizeZero;
}

ccGridSize CCTransitionScene::tileGridSize()
{
    CGSize s = windowSize();
    // The column count is cut to a whole number: 480 x 320 gives 12 x 1.5 = 18 columns.
    return ccg(int32_t(12.0f * s.width / s.height), 12);
}

void CCTransitionScene::initWithDuration_scene(ccTime duration, const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument scene must be non-nil");
    m_duration = duration;
    m_inScene = scene;
    CCDirector* director = CCDirector::currentDirector();
    m_outScene = Ref<CCScene>(director ? director->runningScene() : nullptr);
    // The first scene of all comes in from an empty one rather than from nothing.
    if (!m_outScene)
        m_outScene = CCScene::node();
    QV_ASSERT(m_inScene != m_outScene, "Incoming scene must be different from the outgoing scene");
    CCTouchDispatcher::sharedDispatcher().setDispatchEvents(false);
    // Virtual and called here, so a subclass must set what its override reads before this runs.
    sceneOrder();
}

void CCTransitionScene::draw()
{
    CCScene::draw();
    // The scene visited first ends up underneath.
    CCScene* first = m_inSceneOnTop ? m_outScene.get() : m_inScene.get();
    CCScene* second = m_inSceneOnTop ? m_inScene.get() : m_outScene.get();
    if (first)
        first->visit();
    if (second)
        second->visit();
}

void CCTransitionScene::prepareFrame()
{
    if (Ref<CCScene> out = m_outScene)
        out->prepareFrame();
    if (Ref<CCScene> in = m_inScene)
        in->prepareFrame();
}

// Undoes whatever the choreography did to position, scale, rotation and camera, so both scenes can
// be used normally afterwards.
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
    // The replacement waits for a scheduler tick instead of happening inside the running action or
    // onEnter that called finish.
    schedule_interval(CC_SELECTOR(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(ccTime)
{
    // An interval of 0 repeats every frame, so it is stopped on its first call.
    unschedule(CC_SELECTOR(CCTransitionScene::setNewScene));
    // Replacing the scene can release the last other reference to this transition while the method
    // is still running.
    Ref<CCTransitionScene> protect { *this };
    CCDirector* director = CCDirector::currentDirector();
    if (director) {
        // Kept for cleanup, which passes the call on to the outgoing scene only if this is set.
        m_sendCleanupToScene = director->sendCleanupToScene();
        director->replaceScene(m_inScene);
    }
    CCTouchDispatcher::sharedDispatcher().setDispatchEvents(true);
    // finish hid it; shown again in case it is run later.
    if (m_outScene)
        m_outScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn()
{
    m_inScene->setVisible(true);
    if (m_outScene)
        m_outScene->setVisible(false);
}

void CCTransitionScene::onEnter()
{
    CCScene::onEnter();
    m_inScene->onEnter();
}

void CCTransitionScene::onExit()
{
    CCScene::onExit();
    // The outgoing scene's exit is held back until the transition itself exits, so it stays active
    // during the animation.
    if (m_outScene)
        m_outScene->onExit();
    // It was already entered in onEnter, so it is only told that the transition is over.
    m_inScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup()
{
    CCScene::cleanup();
    if (m_sendCleanupToScene && m_outScene)
        m_outScene->cleanup();
}

Ref<CCFiniteTimeAction> CCTransitionScene::finishAction()
{
    return CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::finish));
}
