#pragma once

// A rig data source dressed by looks: the graphics of the named looks, indexed by
// the bone graphics key they dress, give each bone a world sprite (tag i × 1000)
// and each graphics key its frame name, anchor and tint ("c1" and "c2" take the
// two colours, anything else draws white). The probe and the benchmark draw the
// sample pet with it; the game's pet model is its own, fuller source.

#include "view/world/rig/LGRigModel.h"
#include "view/world/rig/LGRigModelGfxDef.h"

#include <map>
#include <string>
#include <vector>

class RigLookSource final : public LGRigModelDataSource {
public:
    // Looks that are not registered are skipped (their bones draw nothing).
    RigLookSource(const std::vector<std::string>& looks, ccColor3B first, ccColor3B second, float screenScale);

    std::vector<Ref<CCNode>> rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation) override;
    void rigModel_updateAnimBoneKeyInfo_forAnim(
        LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation) override;
    void rigModel_finishedWithSprites(LGRigModel&, const std::vector<Ref<CCNode>>&) override { }

    size_t graphicsCount() const { return m_byBone.size(); }

private:
    CGPoint anchorFor(const LGRigModelGfxDef& gfx, const LGRigModel& model) const;

    std::map<std::string, Ref<LGRigModelGfxDef>> m_byBone;
    ccColor3B m_first;
    ccColor3B m_second;
    float m_screenScale;
};
