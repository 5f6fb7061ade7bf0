/*
 * Checks and words a dream about one business, named by "business_def_id". The base class does the
 * common part first; the business then supplies its own text entries under the "businessName"
 * prefix or key it is handed.
 */
#include "game/model/definitions/QVDreamBusinessDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDreamDef.h"

QV_DEFINE_DEFINITION(QVDreamBusinessDef, QVDreamDef)

void QVDreamBusinessDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::require(errors, *this, QVBusinessDef::staticDefinitionType(),
        property("business_def_id").stringValue(), "business_def_id");
}

platform::Value QVDreamBusinessDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    // Merged after the base entries, so on an equal key the business's value stays.
    merge(replacements, businessDef()->dreamReplacements("businessName"));
    return replacements;
}
