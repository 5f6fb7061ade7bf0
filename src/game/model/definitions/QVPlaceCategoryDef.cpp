/*
 * Reads a place category's number and optional skin from its record, and finds registered
 * categories by identifier.
 */
#include "game/model/definitions/QVPlaceCategoryDef.h"

QV_DEFINE_DEFINITION(QVPlaceCategoryDef, QVGameDef)

bool QVPlaceCategoryDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_categoryIdx = record["category_value"].intValue();
    const platform::Value& skin = record["skin"];
    // A missing, non-text or empty skin leaves a null reference, so callers must test skinDef()
    // before using it.
    m_skinDef = skin.isString() && !skin.stringValue().empty()
        ? LGameDefinitionProxy::proxyForType_andIdentifier("SkinDef", skin.stringValue())
        : Ref<LGameDefinitionProxy>();
    return true;
}

Ref<QVPlaceCategoryDef> QVPlaceCategoryDef::categoryDefByName(std::string_view identifier)
{
    return definition(identifier);
}
