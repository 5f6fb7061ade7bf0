#pragma once

// The common work of a rig data source that draws each bone with a sprite named by its graphic
// (the pet avatar, the train): anchors on whole pixels, the bones' nodes in order, the key info.

#include "view/world/rig/LGRigModel.h"
#include "view/world/rig/LGRigModelGfxDef.h"

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

class LGSprite;

// Bone identifier -> the graphic that dresses it.
using LGRigBoneMap = std::map<std::string, Ref<LGRigModelGfxDef>>;

// The scale a model's sprites are drawn at, in pixels (the model's scale on the screen's).
float LGRigSpriteScale(const LGRigModel& model);
// The graphic's anchor kept on the same point of the art once its size at `scale` is rounded up
// to whole pixels.
CGPoint LGRigSpriteAnchor(const LGRigModelGfxDef& gfx, float scale);
// A new sprite for the graphic, tinted and anchored for the model; none when its frame is not loaded.
Ref<LGSprite> LGRigMakeSprite(const LGRigModelGfxDef& gfx, const LGRigModel& model, ccColor3B color);

// The nodes for rigModel_spritesForAnim: for each bone of the animation, `spriteFor` of its
// graphic (none for a bone without one), anchored for the model and tagged with the bone's z order.
std::vector<Ref<CCNode>> LGRigSpritesForAnim(const LGRigModel& model, const LGRigAnimDef& animation,
    const LGRigBoneMap& bones, const std::function<Ref<CCNode>(const LGRigModelGfxDef&)>& spriteFor);
// Fills the key info for rigModel_updateAnimBoneKeyInfo_forAnim: every key whose graphic has a
// loaded frame gets the frame, the anchor for the model and the colour `colorFor` gives.
void LGRigFillKeyInfo(const LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo,
    const LGRigAnimDef& animation, const LGRigBoneMap& bones,
    const std::function<ccColor3B(const LGRigModelGfxDef&)>& colorFor);
