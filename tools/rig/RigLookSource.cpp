/*
 * Indexes the graphics of several looks by bone key once, at construction, then answers a rig
 * model's callbacks from that table. One callback makes a sprite for each bone with a matching
 * graphic; the other fills in frame, anchor and colour per graphics key. Both compute anchors
 * through the same helper, so the two agree for a given model scale.
 */
#include "RigLookSource.h"

#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRigModelLookDef.h"

#include <cmath>

RigLookSource::RigLookSource(
    const std::vector<std::string>& looks, ccColor3B first, ccColor3B second, float screenScale)
    : m_first(first)
    , m_second(second)
    , m_screenScale(screenScale)
{
    // emplace keeps the first entry for a key, so when two looks dress the same bone the earlier
    // name wins.
    for (const std::string& name : looks)
        if (Ref<LGRigModelLookDef> look = LGRigModelLookDef::definition(name))
            for (const Ref<LGRigModelGfxDef>& gfx : look->computeGfxDefs())
                m_byBone.emplace(gfx->boneIdentifier(), gfx);
}

CGPoint RigLookSource::anchorFor(const LGRigModelGfxDef& gfx, const LGRigModel& model) const
{
    // The frame is whole pixels wide: keep the anchor on the same point of the art.
    const float s = model.scaleFactor() * m_screenScale;
    // With anchor 0.5 and a width of 10.4 pixels, the frame is 11 wide and the result is 5.2 / 11,
    // about 0.473. A zero size skips the division, which would give NaN.
    const float w = s * gfx.size().width, h = s * gfx.size().height;
    return CGPoint { w > 0 ? gfx.anchor().x * w / std::ceil(w) : gfx.anchor().x,
        h > 0 ? gfx.anchor().y * h / std::ceil(h) : gfx.anchor().y };
}

std::vector<Ref<CCNode>> RigLookSource::rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation)
{
    std::vector<Ref<CCNode>> nodes;
    for (int32_t i = 0; i < animation.boneCount(); ++i) {
        const LGRigBoneTag rest = [&] {
            LGRigBoneTag bone;
            LGRigSetRigBonesFromFileBones(&bone, animation.bones() + size_t(i) * kLRAFBoneSize, 1);
            return bone;
        }();
        // A null entry holds the bone's place, so that nodes[i] stays bone i.
        if (rest.gfxKeyIndex == kLGRigNoGfxKey) {
            nodes.push_back(nullptr);
            continue;
        }
        auto found = m_byBone.find(animation.boneGfxKeyAtIndex(rest.gfxKeyIndex));
        if (found == m_byBone.end()) {
            nodes.push_back(nullptr);
            continue;
        }
        Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey(found->second->definitionIdentifier());
        sprite->setTag(i * 1000);
        sprite->setAnchorPoint(anchorFor(*found->second, model));
        nodes.push_back(sprite);
    }
    return nodes;
}

void RigLookSource::rigModel_updateAnimBoneKeyInfo_forAnim(
    LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation)
{
    for (size_t k = 0; k < keyInfo.size(); ++k) {
        auto found = m_byBone.find(animation.boneGfxKeyAtIndex(int32_t(k)));
        // Keys without a graphic keep whatever their entry already held.
        if (found == m_byBone.end())
            continue;
        const LGRigModelGfxDef& gfx = *found->second;
        keyInfo[k].object = gfx.definitionIdentifier();
        keyInfo[k].anchor = anchorFor(gfx, model);
        const std::string colorKey = gfx.colorKey();
        keyInfo[k].color = colorKey == "c1" ? m_first : colorKey == "c2" ? m_second : ccColor3B { 255, 255, 255 };
    }
}
