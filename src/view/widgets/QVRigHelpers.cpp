/*
 * Builds rig models that differ only in scale, through one helper that gives each new model
 * whatever texture the shared slot holds at that moment, so the texture must be set first.
 */
#include "view/widgets/QVRigHelpers.h"

#include "platform/foundation/SharedSlot.h"

namespace {

Ref<CCTexture2D>& petsTextureSlot()
{
    // A rig model keeps only a pointer to it: the slot is what holds it.
    static platform::SharedSlot<Ref<CCTexture2D>> slot;
    return slot.value();
}

Ref<LGRigModel> sharedTextureRigModel(float scale)
{
    Ref<LGRigModel> model = LGRigModel::model();
    model->setScaleFactor(scale);
    model->setTexture(QVPetModelRig::getPetsTexture());
    return model;
}

} // namespace

float QVPetModelRig::avatarScale()
{
    return kAvatarScale;
}

void QVPetModelRig::setPetsTexture(Ref<CCTexture2D> texture)
{
    // Models made earlier are not handed the new texture; only later ones pick it up.
    petsTextureSlot() = std::move(texture);
}

CCTexture2D* QVPetModelRig::getPetsTexture()
{
    return petsTextureSlot().get();
}

Ref<LGRigModel> QVPetModelRig::createRigModel_bodyType(const std::string&, const std::string&)
{
    return sharedTextureRigModel(kAvatarScale);
}

Ref<LGRigModel> QVTrainDefRig::createRigModel()
{
    return sharedTextureRigModel(QVTrainDefRig::kTrainScale);
}
