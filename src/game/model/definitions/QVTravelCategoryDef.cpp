/*
 * Passes the record's "display" part to QVCategoryDisplayDef, with this definition as owner and
 * "display" as prefix, once the base class accepts the record.
 */
#include "game/model/definitions/QVTravelCategoryDef.h"

QV_DEFINE_DEFINITION(QVTravelCategoryDef, QVGameDef)

LDefinitionProxy<QVTravelCategoryDef> QVTravelCategoryDef::availableMissions()
{
    return proxyWithIdentifier("available_missions");
}

bool QVTravelCategoryDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_displayDef = QVCategoryDisplayDef::initFromDictionary_owner_prefix(record["display"], this, "display");
    return true;
}
