/*
 * Checks and words a dream about one house. The record needs no separate reference field, because
 * the dream's own identifier doubles as the house's, and that is what validation looks up.
 */
#include "game/model/definitions/QVDreamHouseDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDreamDef.h"

QV_DEFINE_DEFINITION(QVDreamHouseDef, QVDreamDef)

void QVDreamHouseDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    // A dream "cottage" is checked against a housing definition "cottage".
    QVDefinitionReferences::check(
        errors, *this, QVHousingDef::staticDefinitionType(), definitionIdentifier(), "def_identifier");
}

platform::Value QVDreamHouseDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    merge(replacements, houseDef()->dreamReplacements("houseName"));
    return replacements;
}
