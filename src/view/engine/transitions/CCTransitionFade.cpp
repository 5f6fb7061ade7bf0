/*
 * Covers the outgoing scene with a colour layer, swaps the scenes while the layer is opaque, and
 * clears the layer again. onEnter builds the layer from the stored colour and runs the whole fade
 * as one sequence on it, ending in finish; onExit removes it by tag.
 */
#include "view/engine/transitions/CCTransitionFade.h"

#include "view/engine/actions/CCCallFunc.h"
#include "view/engine/actions/CCFadeIn.h"
#include "view/engine/actions/CCFadeOut.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/transitions/CCTransitionScene.h"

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
    CCTransitionScene::initWithDuration_scene(duration, scene);
    // Alpha 0 lets the layer start out invisible.
    m_color = { color.r, color.g, color.b, 0 };
}

void CCTransitionFade::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor(m_color);
    // Incoming is drawn on top by default, so it would hide the outgoing scene during the first
    // half.
    m_inScene->setVisible(false);
    addChild_z_tag(layer, 2, kSceneFade);
    // With a duration of 1, the colour closes in over 0.5, the scenes swap unseen, and it opens
    // over the other 0.5.
    layer->runAction(CCSequence::actions(CCFadeIn::actionWithDuration(m_duration / 2),
        CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::hideOutShowIn)),
        CCFadeOut::actionWithDuration(m_duration / 2), finishAction()));
}

void CCTransitionFade::onExit()
{
    CCTransitionScene::onExit();
    removeChildByTag_cleanup(kSceneFade, false);
}
