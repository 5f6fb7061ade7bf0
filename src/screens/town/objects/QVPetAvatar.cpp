/*
 * Dresses a pet's rig and recycles the bone sprites. When the rig asks for an animation's sprites,
 * the avatar looks up each bone's graphic in its bone map, takes a sprite of that frame from the
 * shared pool or makes one, and tints it with the pet's colours. Sprites the rig has finished with
 * go back to the pool, where another pet's avatar may pick them up. The bone map belongs to one
 * avatar and is built on first use, while the pool is shared by all avatars.
 */
#include "screens/town/objects/QVPetAvatar.h"

#include "base/core/LObjectPool.h"
#include "game/model/definitions/QVColorDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/support/ccMacros.h"
#include "view/widgets/QVRigHelpers.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRig.h"
#include "view/world/rig/LGRigAnimDef.h"
#include "view/world/rig/LGRigModelLookDef.h"
#include "view/world/rig/LGRigSprites.h"

namespace {

// Node key -> sprites handed back by rigs that finished with them; a memory warning empties
// it. Main thread only. The sprites hold the last game's frames and colours: the data reset
// drops them.
LObjectPool& spritePool()
{
    static platform::SharedSlot<Ref<LObjectPool>> pool;
    Ref<LObjectPool>& shared = pool.value();
    // The slot can be empty on a later call too, once a reset has dropped the pool, so the check
    // is made each time. Callers should fetch the pool anew and not keep the reference.
    if (!shared)
        shared = makeRef<LObjectPool>();
    return *shared;
}

} // namespace

Ref<QVPetAvatar> QVPetAvatar::avatarForPet(const Ref<QVPetModel>& pet)
{
    auto avatar = makeRef<QVPetAvatar>();
    avatar->m_pet = pet;
    return avatar;
}

Ref<QVPetAvatar> QVPetAvatar::avatarForPetDef(const Ref<QVPetDef>& petDef)
{
    return avatarForPet(QVPetModel::initWithPetDef_petId(petDef, -1));
}

Ref<LGRigModel> QVPetAvatar::createRigModel()
{
    Ref<LGRigModel> rig = QVPetModelRig::createRigModel_bodyType({}, {});
    // The avatar becomes the data source before any animation is loaded, so the bones loaded below
    // can be dressed by it.
    rig->setDataSource(this);
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    std::optional<std::string> idle = QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy);
    if (def && idle) {
        // The name joins rig type, idle name and the front-facing suffix: rig type "dog" with idle
        // "sit" gives "dog_sit_fl". If no such definition exists, the rig is returned without
        // loading one.
        if (Ref<LGRigAnimDef> animation = LGRigAnimDef::definition(def->rigType() + "_" + *idle + "_fl"))
            rig->loadRigForAnim(animation);
    }
    return rig;
}

Ref<LGRigModelLookDef> QVPetAvatar::getShadowLookDef() const
{
    return LGRigModelLookDef::definition(m_pet && m_pet->isSelected() ? "glowShadow" : "shadow");
}

ccColor3B QVPetAvatar::colorForKey(const std::string& key) const
{
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    // Points at a reference held by the definition, which the local def keeps alive until the
    // colour has been read.
    const Ref<QVColorDef>* color = nullptr;
    if (def && key == "c1")
        color = &def->colorOne();
    else if (def && key == "c2")
        color = &def->colorTwo();
    if (color && *color)
        return (*color)->cc3Color();
    return ccColor3B { 255, 255, 255 };
}

const std::map<std::string, Ref<LGRigModelGfxDef>>& QVPetAvatar::boneMap()
{
    if (m_boneMapBuilt)
        return m_boneMap;
    // A flag marks the map as built, since an empty map is also a possible result and would
    // otherwise be built again on each call.
    m_boneMapBuilt = true;
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    std::vector<Ref<LGRigModelGfxDef>> graphics;
    graphics.reserve(100);
    for (const Ref<LGRigModelLookDef>& look :
        { def ? LGRigModelLookDef::definition(def->species()) : Ref<LGRigModelLookDef>(), getShadowLookDef() }) {
        if (look)
            for (const Ref<LGRigModelGfxDef>& gfx : look->computeGfxDefs())
                LGRigAddUniqueDef(graphics, gfx);
    }
    // A later graphic for the same bone replaces an earlier one.
    for (const Ref<LGRigModelGfxDef>& gfx : graphics)
        m_boneMap[gfx->boneIdentifier()] = gfx;
    return m_boneMap;
}

Ref<CCNode> QVPetAvatar::spriteForGfxDef_rigModel(const LGRigModelGfxDef& gfx, LGRigModel& model)
{
    const std::string& key = gfx.definitionIdentifier();
    if (Ref<LGSprite> sprite = dynamicRefCast<LGSprite>(spritePool().dequeueObjectForReuseWithKey(key))) {
        // A pooled sprite still has the tint of the pet that used it last, so it is coloured again
        // before reuse.
        sprite->setColor(colorForKey(gfx.colorKey()));
        return sprite;
    }
    return LGRigMakeSprite(gfx, model, colorForKey(gfx.colorKey()));
}

size_t QVPetAvatar::spritePoolSize()
{
    return spritePool().idleObjectCount();
}

std::vector<Ref<CCNode>> QVPetAvatar::rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation)
{
    // Pooled sprites come back anchored for another pet's scale: the helper anchors every one.
    return LGRigSpritesForAnim(
        model, animation, boneMap(), [&](const LGRigModelGfxDef& gfx) { return spriteForGfxDef_rigModel(gfx, model); });
}

void QVPetAvatar::rigModel_updateAnimBoneKeyInfo_forAnim(
    LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation)
{
    LGRigFillKeyInfo(model, keyInfo, animation, boneMap(),
        [this](const LGRigModelGfxDef& gfx) { return colorForKey(gfx.colorKey()); });
}

void QVPetAvatar::rigModel_finishedWithSprites(LGRigModel&, const std::vector<Ref<CCNode>>& sprites)
{
    LObjectPool& pool = spritePool();
    for (const Ref<CCNode>& node : sprites) {
        auto sprite = dynamicRefCast<LGSprite>(node);
        if (!sprite)
            continue;
        // Detached first, because a node can have only one parent and the next rig will add it to
        // its own.
        sprite->removeFromParentAndCleanup(true);
        // Copied before the call below, which moves the sprite away. Reuse works only when this
        // node key equals the graphic's identifier used for the lookup.
        const std::string key = sprite->nodeKey();
        pool.addObjectForReuse_withKey(std::move(sprite), key);
    }
}
