/*
 * Checks and words a step dream tied to the business in "business_def_id". It builds on the
 * incremental base, whose checks and text entries come first, and then adds the business reference
 * and the business's own entries.
 */
#include "game/model/definitions/QVDreamCollectDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVIncrementalDreamDef.h"

QV_DEFINE_DEFINITION(QVDreamCollectDef, QVIncrementalDreamDef)

void QVDreamCollectDef::validate(std::vector<platform::Error>& errors) const
{
    QVIncrementalDreamDef::validate(errors);
    QVDefinitionReferences::require(errors, *this, QVBusinessDef::staticDefinitionType(),
        property("business_def_id").stringValue(), "business_def_id");
}

platform::Value QVDreamCollectDef::replacements() const
{
    platform::Value replacements = QVIncrementalDreamDef::replacements();
    // The same "businessName" argument as in QVDreamBusinessDef, so both kinds ask the business
    // for the same entries.
    merge(replacements, businessDef()->dreamReplacements("businessName"));
    return replacements;
}
