/*
 * Builds the bone nodes and the key info that a rig data source hands to its model. Both start
 * from the animation's graphics key names, look them up in the bone map and place anchors with the
 * same rounding rule, so a sprite keeps its place when its frame changes.
 */
#include "view/world/rig/LGRigSprites.h"

#include "view/engine/support/ccMacros.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRig.h"
#include "view/world/rig/LGRigAnimDef.h"

#include <cmath>

float LGRigSpriteScale(const LGRigModel& model)
{
    return model.scaleFactor() * CC_CONTENT_SCALE_FACTOR();
}

CGPoint LGRigSpriteAnchor(const LGRigModelGfxDef& gfx, float scale)
{
    // With a width of 10.5 pixels and an anchor of 0.5, the anchor point is 5.25 pixels in; on the
    // 11 pixel frame that is 5.25 / 11, about 0.477. A zero size keeps the plain anchor, which
    // avoids dividing by zero.
    const float w = scale * gfx.size().width, h = scale * gfx.size().height;
    return CGPoint { w > 0 ? gfx.anchor().x * w / std::ceil(w) : gfx.anchor().x,
        h > 0 ? gfx.anchor().y * h / std::ceil(h) : gfx.anchor().y };
}

Ref<LGSprite> LGRigMakeSprite(const LGRigModelGfxDef& gfx, const LGRigModel& model, ccColor3B color)
{
    const std::string& key = gfx.definitionIdentifier();
    if (!LGSprite::spriteFrameForNodeKey(key))
        return nullptr;
    Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey(key);
    sprite->setColor(color);
    sprite->setAnchorPoint(LGRigSpriteAnchor(gfx, LGRigSpriteScale(model)));
    return sprite;
}

std::vector<Ref<CCNode>> LGRigSpritesForAnim(const LGRigModel& model, const LGRigAnimDef& animation,
    const LGRigBoneMap& bones, const std::function<Ref<CCNode>(const LGRigModelGfxDef&)>& spriteFor)
{
    std::vector<Ref<CCNode>> nodes;
    for (int32_t i = 0; i < animation.boneCount(); ++i) {
        LGRigBoneTag rest;
        // Only this bone's rest record is decoded, to learn its graphics key.
        LGRigSetRigBonesFromFileBones(&rest, animation.bones() + size_t(i) * kLRAFBoneSize, 1);
        // The no-key mark is tested first because it is not an index into the key names.
        auto found = rest.gfxKeyIndex == kLGRigNoGfxKey ? bones.end()
                                                        : bones.find(animation.boneGfxKeyAtIndex(rest.gfxKeyIndex));
        Ref<CCNode> sprite = found == bones.end() ? nullptr : spriteFor(*found->second);
        if (sprite) {
            sprite->setAnchorPoint(LGRigSpriteAnchor(*found->second, LGRigSpriteScale(model)));
            // Bone 3 gets 3000, so later bones draw over earlier ones.
            sprite->setTag(i * 1000);
        }
        // A bone without a node still adds an empty entry, because the model matches nodes to
        // bones by index.
        nodes.push_back(sprite);
    }
    return nodes;
}

void LGRigFillKeyInfo(const LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo,
    const LGRigAnimDef& animation, const LGRigBoneMap& bones,
    const std::function<ccColor3B(const LGRigModelGfxDef&)>& colorFor)
{
    for (size_t k = 0; k < keyInfo.size(); ++k) {
        auto found = bones.find(animation.boneGfxKeyAtIndex(int32_t(k)));
        // A skipped key keeps its empty name, which hides the bones that select it.
        if (found == bones.end() || !LGSprite::spriteFrameForNodeKey(found->second->definitionIdentifier()))
            continue;
        const LGRigModelGfxDef& gfx = *found->second;
        keyInfo[k].object = gfx.definitionIdentifier();
        keyInfo[k].anchor = LGRigSpriteAnchor(gfx, LGRigSpriteScale(model));
        keyInfo[k].color = colorFor(gfx);
    }
}
