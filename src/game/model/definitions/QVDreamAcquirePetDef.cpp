/*
 * Checks and words a dream whose goal is one pet, named by the record's "pet_def_id". Both methods
 * run the base version first and then add the pet's part, so the common checks and the "newline"
 * entry are kept.
 */
#include "game/model/definitions/QVDreamAcquirePetDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDreamDef.h"

QV_DEFINE_DEFINITION(QVDreamAcquirePetDef, QVDreamDef)

void QVDreamAcquirePetDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::require(
        errors, *this, QVPetDef::staticDefinitionType(), property("pet_def_id").stringValue(), "pet_def_id");
}

platform::Value QVDreamAcquirePetDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    // Read through the proxy on each call, so the pet's name is not stored in the dream.
    replacements.set("petName", platform::Value(petDef()->storeDisplayName()));
    return replacements;
}
