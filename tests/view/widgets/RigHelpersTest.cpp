#include "view/widgets/QVRigHelpers.h"

#include "platform/foundation/SharedSlot.h"

#include <gtest/gtest.h>

TEST(RigHelpers, PetAndTrainRigsShareOneTextureUntilTheDataReset)
{
    EXPECT_EQ(QVPetModelRig::getPetsTexture(), nullptr);
    Ref<LGRigModel> bare = QVPetModelRig::createRigModel_bodyType("house", "small");
    EXPECT_EQ(bare->texture(), nullptr); // drawn as a rig without a texture draws
    EXPECT_FLOAT_EQ(bare->scaleFactor(), 0.4f);
    EXPECT_FLOAT_EQ(QVPetModelRig::avatarScale(), 0.4f);

    Ref<CCTexture2D> pets = makeRef<CCTexture2D>();
    Weak<CCTexture2D> watched = pets;
    QVPetModelRig::setPetsTexture(pets);
    pets = nullptr; // the shared slot holds it
    ASSERT_NE(watched.lock(), nullptr);
    Ref<LGRigModel> pet = QVPetModelRig::createRigModel_bodyType("", "");
    Ref<LGRigModel> train = QVTrainDefRig::createRigModel();
    EXPECT_EQ(pet->texture(), watched.lock().get());
    EXPECT_EQ(train->texture(), watched.lock().get());
    EXPECT_FLOAT_EQ(train->scaleFactor(), 0.3f);
    EXPECT_EQ(train->dataSource(), nullptr);

    // Replacing it releases the old one; the data reset lets the new one go too.
    Ref<CCTexture2D> next = makeRef<CCTexture2D>();
    QVPetModelRig::setPetsTexture(next);
    EXPECT_EQ(watched.lock(), nullptr);
    platform::SharedSlots::resetAll();
    EXPECT_EQ(QVPetModelRig::getPetsTexture(), nullptr);
}
