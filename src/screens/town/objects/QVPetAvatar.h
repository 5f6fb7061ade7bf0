#pragma once

// A pet model as the data source of its rig: the pet's look (its species) and its shadow
// dress the bones, its two colours tint them, and the bone sprites are pooled across all
// pets by frame name, so changing animations does not make sprites anew.

#include "platform/foundation/Object.h"
#include "view/world/rig/LGRigModel.h"
#include "view/world/rig/LGRigModelGfxDef.h"

#include <map>
#include <string>
#include <vector>

class LGRigModelLookDef;
class LGSprite;
class QVPetDef;
class QVPetModel;

class QVPetAvatar final : public platform::Object, public LGRigModelDataSource {
public:
    // The pet's avatar (a pet model of its own for a definition alone: pet id -1).
    static Ref<QVPetAvatar> avatarForPet(const Ref<QVPetModel>& pet);
    static Ref<QVPetAvatar> avatarForPetDef(const Ref<QVPetDef>& petDef);

    // A rig model at the avatar scale with the shared pets texture, dressed by this avatar,
    // with the bones of the pet's happy idle loaded when its rig has one (else empty).
    Ref<LGRigModel> createRigModel();

    QVPetModel* pet() const { return m_pet.get(); }
    // "glowShadow" while the pet is selected, else "shadow".
    Ref<LGRigModelLookDef> getShadowLookDef() const;
    // "c1" and "c2": the pet's colours; anything else (or a missing colour): white.
    ccColor3B colorForKey(const std::string& key) const;
    // Bone identifier -> the graphics that dress it; built once.
    const std::map<std::string, Ref<LGRigModelGfxDef>>& boneMap();
    Ref<CCNode> spriteForGfxDef_rigModel(const LGRigModelGfxDef& gfx, LGRigModel& model);

    // The sprites every pet shares, by frame name (emptied by the data reset).
    static size_t spritePoolSize();

    std::vector<Ref<CCNode>> rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation) override;
    void rigModel_updateAnimBoneKeyInfo_forAnim(
        LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation) override;
    void rigModel_finishedWithSprites(LGRigModel& model, const std::vector<Ref<CCNode>>& sprites) override;

private:
    Ref<QVPetModel> m_pet;
    bool m_boneMapBuilt = false;
    std::map<std::string, Ref<LGRigModelGfxDef>> m_boneMap;
};
