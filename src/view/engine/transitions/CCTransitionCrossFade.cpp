/*
 * Renders each scene once into a window-sized texture and blends the outgoing picture into the
 * incoming one. onEnter puts both pictures into a layer and fades the upper one out; since the
 * header leaves draw empty, the scenes are not drawn live during the blend. When the fade ends,
 * the same sequence swaps the scenes' visibility and calls finish, and onExit takes the layer off
 * again.
 */
#include "view/engine/transitions/CCTransitionCrossFade.h"

#include "platform/gl/GL.h"
#include "view/engine/actions/CCCallFunc.h"
#include "view/engine/actions/CCFadeTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/textures/CCRenderTexture.h"
#include "view/engine/transitions/CCTransitionScene.h"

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
        hideOutShowIn();
        finish();
        return;
    }
    for (CCRenderTexture* texture : { inTexture.get(), outTexture.get() }) {
        texture->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
        texture->setPosition(ccp(s.width / 2, s.height / 2));
        texture->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    inTexture->begin();
    m_inScene->visit();
    inTexture->end();
    outTexture->begin();
    m_outScene->visit();
    outTexture->end();

    // The incoming picture is added to what lies behind it, the outgoing one mixed over it by
    // alpha: at alpha 0.25 a pixel is a quarter outgoing and three quarters incoming.
    inTexture->sprite()->setBlendFunc({ GL_ONE, GL_ONE });
    outTexture->sprite()->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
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
    // Found by the tag given in onEnter.
    removeChildByTag_cleanup(kSceneFade, false);
    CCTransitionScene::onExit();
}
