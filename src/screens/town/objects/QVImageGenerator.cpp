/*
 * Draws building skins and pets off screen: each request builds a temporary town object and hands
 * its node to the base generator. The services class in the second half stands in front of that:
 * it turns the definitions' parameters into the engine's, fetches the shared generator and
 * forwards the request. A generator or object that cannot be made ends in a completion with an
 * empty image. Requests through platform::Services reach this code only after registerServices()
 * has run.
 */
#include "screens/town/objects/QVImageGenerator.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "platform/foundation/Services.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetAvatar.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/anim/LGActionAnimationPlayer.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRigModel.h"

#include <cmath>

// ---- The generator ---------------------------------------------------------------------------

Ref<QVImageGenerator> QVImageGenerator::sharedGenerator()
{
    if (Ref<LGImageGenerator> existing = LGImageGenerator::existingSharedGenerator()) {
        if (auto* mine = dynamic_cast<QVImageGenerator*>(existing.get()))
            return Ref<QVImageGenerator>(*mine);
        // A plain one made before the town asked: the town's takes its place.
        LGImageGenerator::resetSharedGenerator();
    }
    auto generator = makeRef<QVImageGenerator>();
    // Installed only after init() succeeds, so a failure shares nothing and the next call tries
    // again.
    if (!generator->init())
        return {};
    LGImageGenerator::installSharedGenerator(generator);
    return generator;
}

LGImageGeneratorParams QVImageGenerator::standardStoreParams(float scale)
{
    LGImageGeneratorParams params = LGImageGeneratorParamsMake(100, 130);
    params.offset.y = 65;
    params.maxScale = scale;
    return params;
}

void QVImageGenerator::generateImageForSkin_withParams_completionBlock(
    const QVSkinDef& skin, const LGImageGeneratorParams& params, const CompletionBlock& done)
{
    auto building = makeRef<QVBuildingIsoObject>();
    // Ref needs a non-const object, hence the cast. The definition must itself be reference
    // counted, not a copy on the stack.
    building->initWithDefinition(Ref<QVSkinDef>(const_cast<QVSkinDef&>(skin)));
    LGSprite* node = building->node();
    if (!node) {
        if (done)
            done({});
        return;
    }
    // Anchored at the middle of its bottom edge, so the building is placed by its foot rather than
    // by its centre.
    node->setAnchorPoint(CGPointMake(0.5f, 0));
    generateImageForNodeHierarchy_withParams_completionBlock(*node, params, done);
}

void QVImageGenerator::generateImageForPet_withParams_completionBlock(
    const QVPetDef& pet, const LGImageGeneratorParams& params, const CompletionBlock& done)
{
    // With no IdleStatic entry in the defaults the behaviour is empty, and the request still goes
    // on to the drawing step with that empty name.
    generateImageForPet_behavior_withParams_completionBlock(
        pet, QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleStatic).value_or(std::string()), params, done);
}

void QVImageGenerator::generateImageForPet_behavior_withParams_completionBlock(
    const QVPetDef& pet, const std::string& behavior, const LGImageGeneratorParams& params, const CompletionBlock& done)
{
    Ref<QVPetDef> definition(const_cast<QVPetDef&>(pet));
    Ref<LGRigModel> rig = QVPetAvatar::avatarForPetDef(definition)->createRigModel();
    // A missing rig gives a null body, so the one test below covers a failed rig, a failed object
    // and an object without a node.
    Ref<QVPetIsoObject> body = rig ? QVPetIsoObject::gameObjectWithRigModel_petDef(rig, definition) : nullptr;
    if (!body || !body->node()) {
        if (done)
            done({});
        return;
    }
    body->setBehavior(behavior);
    // The name joins rig type, behaviour and a fixed ending: rig type "cat" with behaviour "idle"
    // gives "cat_idle_fl".
    const std::string animation = pet.rigType() + "_" + behavior + "_fl";
    // A name the rig does not know is logged by the player, and the rig stands as it is.
    if (LGActionAnimationPlayer* player = body->animPlayer())
        player->playAnimation(animation);
    // The animation has to be started before this call, since the block draws the node tree in
    // whatever pose it holds then.
    generateImageForNodeHierarchy_withParams_renderBlock_completionBlock(
        *body->node(), params, [](CCNode& container) { container.visit(); }, done);
    // Detached last: the completion has run by the time the generator returns, so the picture no
    // longer needs the rig's source.
    rig->setDataSource(nullptr);
}

// ---- The definitions' pictures ---------------------------------------------------------------

void QVTownImageGeneratorServices::registerServices()
{
    platform::Services::set<QVImageGeneratorServices>(makeRef<QVTownImageGeneratorServices>());
}

LGImageGeneratorParams QVTownImageGeneratorServices::engineParams(const QVImageGeneratorParams& params)
{
    // Negative sizes are raised to 0 first, because converting a negative float to an unsigned
    // integer is undefined. Fractions are dropped, so 99.8 becomes 99.
    LGImageGeneratorParams engine
        = LGImageGeneratorParamsMake(uint32_t(std::max(params.width, 0.0f)), uint32_t(std::max(params.height, 0.0f)));
    engine.maxScale = params.scale;
    // A renderY that is not finite means none was given, and the offset keeps the value
    // LGImageGeneratorParamsMake set.
    if (std::isfinite(params.renderY))
        engine.offset.y = params.renderY;
    return engine;
}

QVImageGeneratorParams QVTownImageGeneratorServices::standardStoreParams(float scale)
{
    // The reverse of engineParams(): the store's 100 by 130 size and its line at 65 come back
    // unchanged when these values are passed in again.
    const LGImageGeneratorParams store = QVImageGenerator::standardStoreParams(scale);
    return { float(store.width), float(store.height), store.maxScale, store.offset.y };
}

void QVTownImageGeneratorServices::generateImageForPet_withParams_completionBlock(
    const QVPetDef& pet, const QVImageGeneratorParams& params, Completion done)
{
    // Looked up for each request instead of being kept, so a shared generator that has since been
    // replaced is picked up.
    Ref<QVImageGenerator> generator = QVImageGenerator::sharedGenerator();
    if (!generator)
        return done({});
    generator->generateImageForPet_withParams_completionBlock(pet, engineParams(params), done);
}

void QVTownImageGeneratorServices::generateImageForPet_behavior_withParams_completionBlock(
    const QVPetDef& pet, const std::string& animation, const QVImageGeneratorParams& params, Completion done)
{
    Ref<QVImageGenerator> generator = QVImageGenerator::sharedGenerator();
    if (!generator)
        return done({});
    generator->generateImageForPet_behavior_withParams_completionBlock(pet, animation, engineParams(params), done);
}

void QVTownImageGeneratorServices::generateImageForSkin_withParams_completionBlock(
    const QVSkinDef& skin, const QVImageGeneratorParams& params, Completion done)
{
    Ref<QVImageGenerator> generator = QVImageGenerator::sharedGenerator();
    if (!generator)
        return done({});
    generator->generateImageForSkin_withParams_completionBlock(skin, engineParams(params), done);
}

std::string QVTownImageGeneratorServices::staticIdleAnimation()
{
    // The same lookup generateImageForPet uses, so passing this name to the behaviour variant asks
    // for the same picture.
    return QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleStatic).value_or(std::string());
}

Ref<platform::Image> QVTownImageGeneratorServices::assetImageNamed(const std::string& name)
{
    return UIImage::assetImageNamed(name);
}
