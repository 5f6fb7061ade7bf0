/*
 * Takes one picture of the outgoing scene and shrinks it away with a progress timer above the
 * incoming scene. onEnter makes the snapshot while the outgoing scene is still visible, swaps the
 * scenes, then runs the wipe, whose sequence ends in finish. onExit removes the timer by its tag.
 */
#include "view/engine/transitions/CCTransitionRadialCCW.h"

#include "view/engine/actions/CCProgressFromTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/sprites/CCProgressTimer.h"
#include "view/engine/textures/CCRenderTexture.h"

// Read once by onEnter; a subclass overrides it to turn the wipe the other way.
int32_t CCTransitionRadialCCW::radialType() const
{
    return kCCProgressTimerTypeRadialCCW;
}

void CCTransitionRadialCCW::onEnter()
{
    CCTransitionScene::onEnter();
    CGSize s = windowSize();
    Ref<CCRenderTexture> snapshot = CCRenderTexture::renderTextureWithWidth_height(int32_t(s.width), int32_t(s.height));
    if (!snapshot) { // logged by the render texture; go straight to the new scene
        hideOutShowIn();
        finish();
        return;
    }
    snapshot->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    snapshot->setPosition(ccp(s.width / 2, s.height / 2));
    snapshot->setAnchorPoint(ccp(0.5f, 0.5f));
    // Cleared to opaque black, so places the scene leaves undrawn still cover the incoming scene.
    snapshot->beginWithClear_g_b_a(0, 0, 0, 1);
    m_outScene->visit();
    snapshot->end();

    // From now on the incoming scene is drawn live, under the wipe.
    hideOutShowIn();

    Ref<CCProgressTimer> wipe = CCProgressTimer::progressWithTexture(Ref<CCTexture2D>(snapshot->texture()));
    // The rendered texture is upside down for the timer's sprite.
    wipe->sprite()->setFlipY(true);
    wipe->setType(radialType());
    wipe->setPercentage(100);
    wipe->setPosition(ccp(s.width / 2, s.height / 2));
    wipe->setAnchorPoint(ccp(0.5f, 0.5f));
    // From the full picture to none: halfway through, 50 percent is left.
    wipe->runAction(
        CCSequence::actions(CCProgressFromTo::actionWithDuration_from_to(m_duration, 100, 0), finishAction()));
    addChild_z_tag(wipe, 2, kSceneRadial);
}

void CCTransitionRadialCCW::onExit()
{
    removeChildByTag_cleanup(kSceneRadial, false);
    CCTransitionScene::onExit();
}
