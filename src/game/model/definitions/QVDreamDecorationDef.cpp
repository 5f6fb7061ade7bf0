/*
 * Handles step dreams that accept decorations, given as explicit definitions, as groups, or both.
 * Loading fills the two collections; one representative decoration is then picked from them and
 * supplies the text entries and the goal picture.
 */
#include "game/model/definitions/QVDreamDecorationDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVIncrementalDreamDef.h"

QV_DEFINE_DEFINITION(QVDreamDecorationDef, QVIncrementalDreamDef)

bool QVDreamDecorationDef::initWithDictionary(const platform::Value& record)
{
    // The base must accept the record first; on failure both collections stay untouched.
    if (!QVIncrementalDreamDef::initWithDictionary(record))
        return false;
    for (const platform::Value& group : record["decoration_group_ids"].arrayItems())
        if (group.isString())
            m_groups.insert(group.stringValue());
    for (const platform::Value& element : record["decoration_defs"].arrayItems())
        m_decorations.push_back(LGameDefinitionProxy::proxyForType_andIdentifier(
            element["def_type"].stringValue(), element["def_id"].stringValue()));
    return true;
}

void QVDreamDecorationDef::validate(std::vector<platform::Error>& errors) const
{
    QVIncrementalDreamDef::validate(errors);
    for (const Ref<LGameDefinitionProxy>& decoration : m_decorations)
        if (!decoration->hasValidGameDefinition())
            decoration->validate_context(errors, description() + " decoration_defs");
}

Ref<LGameDefinitionProxy> QVDreamDecorationDef::firstMatchingDef() const
{
    if (m_firstMatching)
        return m_firstMatching;
    if (!m_decorations.empty()) {
        m_firstMatching = m_decorations.front();
        return m_firstMatching;
    }
    // The set iterates in sorted order, not record order: for groups "b", "a" the search starts
    // with "a".
    for (const std::string& group : m_groups)
        if (const auto* decorations = QVDecorationBaseDef::decorationDefsForGroup(group);
            decorations && !decorations->empty()) {
            m_firstMatching = decorations->front();
            break;
        }
    return m_firstMatching;
}

platform::Value QVDreamDecorationDef::replacements() const
{
    platform::Value replacements = QVIncrementalDreamDef::replacements();
    if (Ref<LGameDefinitionProxy> decoration = firstMatchingDef())
        if (Ref<QVBuildingDef> building = dynamicRefCast<QVBuildingDef>(decoration->definition()))
            merge(replacements, building->dreamReplacements("decorationName"));
    return replacements;
}

Ref<platform::Image> QVDreamDecorationDef::dreamGoalImage() const
{
    Ref<LGameDefinitionProxy> decoration = firstMatchingDef();
    Ref<QVBuildingDef> building = decoration ? dynamicRefCast<QVBuildingDef>(decoration->definition()) : nullptr;
    // With no decoration, or one that is not a building, the image is null.
    return building ? building->skinDef()->fullSizeImage() : Ref<platform::Image>();
}
