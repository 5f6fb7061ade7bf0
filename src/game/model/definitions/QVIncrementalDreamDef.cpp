/*
 * Extends the dream's text replacements with the number the dream asks for.
 */
#include "game/model/definitions/QVIncrementalDreamDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDreamDef.h"

QV_DEFINE_DEFINITION(QVIncrementalDreamDef, QVDreamDef)

platform::Value QVIncrementalDreamDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    // Stored as text, so a requirement of 5 becomes "5". Being set after the base's entries, it
    // wins over an entry of the same key.
    replacements.set("numRequired", platform::Value(std::to_string(numRequired().value_or(0))));
    return replacements;
}
