/*
 * Supplies the title of expansion dreams from the shared string table. The key is fixed, so every
 * dream of this kind gets the same title text.
 */
#include "game/model/definitions/QVDreamExpansionDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVIncrementalDreamDef.h"

QV_DEFINE_DEFINITION(QVDreamExpansionDef, QVIncrementalDreamDef)

std::string QVDreamExpansionDef::dreamTitle() const
{
    return LStringTable::sharedStrings()->stringForKey("expansion.detail.title");
}
