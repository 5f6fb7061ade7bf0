#include "screens/town/objects/QVPetAvatar.h"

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

#include <cmath>

namespace {

// Frame name -> sprites handed back by rigs that finished with them. Main thread only.
// The sprites hold the last game's frames and colours: the data reset drops them.
std::map<std::string, std::vector<Ref<LGSprite>>>& spritePool()
{
    static platform::SharedSlot<std::map<std::string, std::vector<Ref<LGSprite>>>> pool;
    return pool.value();
}

float screenScale()
{
    return CC_CONTENT_SCALE_FACTOR();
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
    rig->setDataSource(this);
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    std::optional<std::string> idle = QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy);
    if (def && idle) {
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

CGPoint QVPetAvatar::anchorForGfxDef_animationScale(const LGRigModelGfxDef& gfx, float scale)
{
    const float w = scale * gfx.size().width, h = scale * gfx.size().height;
    return CGPoint { w > 0 ? gfx.anchor().x * w / std::ceil(w) : gfx.anchor().x,
        h > 0 ? gfx.anchor().y * h / std::ceil(h) : gfx.anchor().y };
}

Ref<CCNode> QVPetAvatar::spriteForGfxDef_rigModel(const LGRigModelGfxDef& gfx, LGRigModel& model)
{
    const std::string& key = gfx.definitionIdentifier();
    auto& pool = spritePool();
    if (auto pooled = pool.find(key); pooled != pool.end() && !pooled->second.empty()) {
        Ref<LGSprite> sprite = std::move(pooled->second.back());
        pooled->second.pop_back();
        sprite->setColor(colorForKey(gfx.colorKey()));
        return sprite;
    }
    if (!LGSprite::spriteFrameForNodeKey(key))
        return nullptr;
    Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey(key);
    sprite->setColor(colorForKey(gfx.colorKey()));
    sprite->setAnchorPoint(anchorForGfxDef_animationScale(gfx, model.scaleFactor() * screenScale()));
    return sprite;
}

size_t QVPetAvatar::spritePoolSize()
{
    size_t count = 0;
    for (const auto& [key, sprites] : spritePool())
        count += sprites.size();
    return count;
}

std::vector<Ref<CCNode>> QVPetAvatar::rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation)
{
    std::vector<Ref<CCNode>> nodes;
    const auto& bones = boneMap();
    for (int32_t i = 0; i < animation.boneCount(); ++i) {
        LGRigBoneTag rest;
        LGRigSetRigBonesFromFileBones(&rest, animation.bones() + size_t(i) * kLRAFBoneSize, 1);
        auto found = rest.gfxKeyIndex == kLGRigNoGfxKey ? bones.end()
                                                        : bones.find(animation.boneGfxKeyAtIndex(rest.gfxKeyIndex));
        Ref<CCNode> sprite = found == bones.end() ? nullptr : spriteForGfxDef_rigModel(*found->second, model);
        if (sprite) {
            sprite->setAnchorPoint(anchorForGfxDef_animationScale(*found->second, model.scaleFactor() * screenScale()));
            sprite->setTag(i * 1000);
        }
        nodes.push_back(sprite);
    }
    return nodes;
}

void QVPetAvatar::rigModel_updateAnimBoneKeyInfo_forAnim(
    LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation)
{
    const auto& bones = boneMap();
    for (size_t k = 0; k < keyInfo.size(); ++k) {
        auto found = bones.find(animation.boneGfxKeyAtIndex(int32_t(k)));
        if (found == bones.end() || !LGSprite::spriteFrameForNodeKey(found->second->definitionIdentifier()))
            continue;
        const LGRigModelGfxDef& gfx = *found->second;
        keyInfo[k].object = gfx.definitionIdentifier();
        keyInfo[k].anchor = anchorForGfxDef_animationScale(gfx, model.scaleFactor() * screenScale());
        keyInfo[k].color = colorForKey(gfx.colorKey());
    }
}

void QVPetAvatar::rigModel_finishedWithSprites(LGRigModel&, const std::vector<Ref<CCNode>>& sprites)
{
    auto& pool = spritePool();
    for (const Ref<CCNode>& node : sprites) {
        auto sprite = dynamicRefCast<LGSprite>(node);
        if (!sprite)
            continue;
        sprite->removeFromParentAndCleanup(true);
        pool[sprite->nodeKey()].push_back(std::move(sprite));
    }
}
