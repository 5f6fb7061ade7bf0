#pragma once

// The rig models through which pets and trains are drawn in menus and in the town, all
// sharing one texture: the pets texture, held for the whole game (the data reset lets it
// go), every pet rig at the avatar scale (0.4) and every train rig at 0.3. Main thread only.

#include "view/engine/textures/CCTexture2D.h"
#include "view/world/rig/LGRigModel.h"

// Extensions of the pet model (class level).
namespace QVPetModelRig {

// The scale of every pet rig.
inline constexpr float kAvatarScale = 0.4f;

float avatarScale();
// Replaces the shared texture (releasing the old one); none empties it.
void setPetsTexture(Ref<CCTexture2D> texture);
CCTexture2D* getPetsTexture();
// An empty rig model at the avatar scale with the shared texture, no data source and
// nothing loaded; the name and body type are not used (the town's buildings fill it).
Ref<LGRigModel> createRigModel_bodyType(const std::string& name, const std::string& bodyType);

} // namespace QVPetModelRig

// Extensions of the train definition.
namespace QVTrainDefRig {

inline constexpr float kTrainScale = 0.3f;
// An empty rig model of a train, with the shared texture; the train screens load the rig.
Ref<LGRigModel> createRigModel();

} // namespace QVTrainDefRig
