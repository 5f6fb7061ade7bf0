/*
 * Builds the level curve from a record's list of entries and looks levels up in it. Each list
 * element becomes one QVLevelEntryDef in the same order, so an entry's position is its level
 * index. The static lookup goes through the registered default curve, so it finds nothing until
 * that curve has been loaded.
 */
#include "game/model/definitions/QVLevelCurveDef.h"

#include "platform/foundation/Format.h"

QV_DEFINE_DEFINITION(QVLevelCurveDef, QVGameDef)

Ref<QVLevelCurveDef> QVLevelCurveDef::defaultLevelCurve()
{
    return definition(kDefaultIdentifier);
}

Ref<QVLevelEntryDef> QVLevelCurveDef::getLevelEntryForLevel(uint32_t level)
{
    Ref<QVLevelCurveDef> curve = defaultLevelCurve();
    // With 10 entries, levels 0 to 9 are found and 10 gives none. The level is unsigned, so no
    // test for negative values is needed.
    if (!curve || level >= curve->m_levels.size())
        return {};
    return curve->m_levels[level];
}

bool QVLevelCurveDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // A curve without levels would leave every level lookup empty; it is downloaded
    // content, so it is refused rather than asserted.
    const platform::Value& entries = record["level_entries"];
    if (!entries.isArray() || entries.empty())
        return refuseRecord(record, "\"level_entries\" is missing or empty");
    m_levels.reserve(entries.size());
    for (const platform::Value& entry : entries.arrayItems())
        m_levels.push_back(makeRef<QVLevelEntryDef>(entry));
    return true;
}

void QVLevelCurveDef::validate(std::vector<platform::Error>& errors) const
{
    // The index goes into the context, so an error in the fourth entry is reported under
    // "level_entries[3]".
    for (size_t index = 0; index < m_levels.size(); ++index)
        m_levels[index]->validate_context(
            errors, platform::stringWithFormat("%@ level_entries[%zu]", description(), index));
}
