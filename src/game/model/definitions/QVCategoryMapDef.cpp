/*
 * Finds the game category for a server category by walking from record to parent record until one
 * names a mapping. The walk looks up one definition per step and changes nothing, so the records
 * must be loaded beforehand.
 */
#include "game/model/definitions/QVCategoryMapDef.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

QV_DEFINE_DEFINITION(QVCategoryMapDef, QVGameDef)

bool QVCategoryMapDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_mappedPlaceCategoryName = record["mapped_qv_cat"].stringValue();
    m_parentLCategoryName = record["parent_lorvex_cat_key"].stringValue();
    return true;
}

Ref<QVCategoryMapDef> QVCategoryMapDef::getCategoryMapDefForID(std::string_view serverCategory)
{
    return definition(serverCategory);
}

Ref<QVPlaceCategoryDef> QVCategoryMapDef::getQVPlaceCategoryForLCategory(std::string_view serverCategory)
{
    Ref<QVCategoryMapDef> map = getCategoryMapDefForID(serverCategory);
    for (int steps = 0; map; ++steps) {
        // A record's own mapping wins over its parent's. If "cafe" has none and its parent "food"
        // maps to "restaurant", the second round returns "restaurant".
        if (!map->m_mappedPlaceCategoryName.empty())
            return QVPlaceCategoryDef::categoryDefByName(map->m_mappedPlaceCategoryName);
        // Tested after the mapping, so the record reached by the last permitted step can still
        // answer.
        if (steps >= kMaxParentSteps) {
            // Content, not code: a looping map gives the default category, with a log line.
            LLOG_ERROR(LogGroup::Definitions, "Place category mapping likely in infinite loop! (%@)",
                std::string(serverCategory));
            return {};
        }
        if (map->m_parentLCategoryName.empty())
            return {};
        map = getCategoryMapDefForID(map->m_parentLCategoryName);
    }
    // Reached when the starting category or a named parent has no record.
    return {};
}
