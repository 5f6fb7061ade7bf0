#include "game/model/definitions/QVDreamDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"

QV_DEFINE_DEFINITION(QVDreamDef, QVGameDef)
QV_DEFINE_DEFINITION(QVIncrementalDreamDef, QVDreamDef)
QV_DEFINE_DEFINITION(QVDreamHouseDef, QVDreamDef)
QV_DEFINE_DEFINITION(QVDreamBusinessDef, QVDreamDef)
QV_DEFINE_DEFINITION(QVDreamVacationDef, QVDreamDef)
QV_DEFINE_DEFINITION(QVDreamAcquirePetDef, QVDreamDef)
QV_DEFINE_DEFINITION(QVDreamDecorationDef, QVIncrementalDreamDef)
QV_DEFINE_DEFINITION(QVDreamExpansionDef, QVIncrementalDreamDef)
QV_DEFINE_DEFINITION(QVDreamCollectDef, QVIncrementalDreamDef)
QV_DEFINE_DEFINITION(QVDreamDelightPetDef, QVIncrementalDreamDef)

namespace {

constexpr const char* kDreamLogGroup = "Definitions";

} // namespace

// ---- every dream ------------------------------------------------------------------------------

void QVDreamDef::logUnanswered(const char* question) const
{
    LLOG_ERROR(kDreamLogGroup, "Dream %@ has no %s for its kind; answering nothing", description(), question);
}

void QVDreamDef::merge(platform::Value& into, const platform::Value& from)
{
    for (const platform::Value::Entry& entry : from.dictionaryEntries())
        into.set(entry.key, entry.value);
}

void QVDreamDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    QVDefinitionReferences::check(
        errors, *this, "LRewardDef", property("completion_reward").stringValue(), "completion_reward");
    if (!isIncremental() && !property("num_required").isNull())
        errors.emplace_back(
            platform::stringWithFormat("%@ num_required: only step dreams count steps", description()), 0);
    if (isIncremental() && property("num_required").intValue() < 1)
        errors.emplace_back(platform::stringWithFormat("%@ num_required: must be at least 1", description()), 0);
}

std::optional<int32_t> QVDreamDef::numRequired() const
{
    logUnanswered("num_required");
    return std::nullopt;
}

std::string QVDreamDef::titleOverride() const
{
    return property("use_title_override").boolValue() ? localizedStringWithKey("title_override") : std::string();
}

Ref<LGameDefinitionProxy> QVDreamDef::rewardDef() const
{
    return LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", property("completion_reward").stringValue());
}

platform::Value QVDreamDef::replacements() const
{
    platform::Value replacements = platform::Value::dictionary();
    replacements.set("newline", platform::Value("\n"));
    return replacements;
}

platform::Value QVIncrementalDreamDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    replacements.set("numRequired", platform::Value(std::to_string(numRequired().value_or(0))));
    return replacements;
}

// ---- the kinds --------------------------------------------------------------------------------

void QVDreamHouseDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::check(
        errors, *this, QVHousingDef::staticDefinitionType(), definitionIdentifier(), "def_identifier");
}

platform::Value QVDreamHouseDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    merge(replacements, houseDef()->dreamReplacements("houseName"));
    return replacements;
}

void QVDreamBusinessDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::check(errors, *this, QVBusinessDef::staticDefinitionType(),
        property("business_def_id").stringValue(), "business_def_id");
}

platform::Value QVDreamBusinessDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    merge(replacements, businessDef()->dreamReplacements("businessName"));
    return replacements;
}

void QVDreamVacationDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::check(
        errors, *this, "CourierMissionDef", property("vacation_def_id").stringValue(), "vacation_def_id");
}

Ref<LGameDefinitionProxy> QVDreamVacationDef::vacationDef() const
{
    return LGameDefinitionProxy::proxyForType_andIdentifier(
        "CourierMissionDef", property("vacation_def_id").stringValue());
}

namespace {

const QVCourierMissionDefProtocol* courierMissionOfVacation(const QVDreamVacationDef& dream)
{
    // Content may name a mission that is missing: ask first, since loading it would raise.
    Ref<LGameDefinitionProxy> proxy = dream.vacationDef();
    Ref<LGameDefinition> mission = proxy && proxy->hasValidGameDefinition() ? proxy->definition() : nullptr;
    return dynamic_cast<const QVCourierMissionDefProtocol*>(mission.get());
}

} // namespace

platform::Value QVDreamVacationDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    if (const QVCourierMissionDefProtocol* mission = courierMissionOfVacation(*this))
        replacements.set("destinationName", mission->destinationName());
    return replacements;
}

Ref<platform::Image> QVDreamVacationDef::dreamGoalImage() const
{
    if (const QVCourierMissionDefProtocol* mission = courierMissionOfVacation(*this))
        return mission->petBookBackdropImage();
    LLOG_INFO(kDreamLogGroup, "Vacation dream %@ has no courier mission to show", description());
    return {};
}

void QVDreamAcquirePetDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::check(
        errors, *this, QVPetDef::staticDefinitionType(), property("pet_def_id").stringValue(), "pet_def_id");
}

platform::Value QVDreamAcquirePetDef::replacements() const
{
    platform::Value replacements = QVDreamDef::replacements();
    replacements.set("petName", platform::Value(petDef()->storeDisplayName()));
    return replacements;
}

void QVDreamCollectDef::validate(std::vector<platform::Error>& errors) const
{
    QVIncrementalDreamDef::validate(errors);
    QVDefinitionReferences::check(errors, *this, QVBusinessDef::staticDefinitionType(),
        property("business_def_id").stringValue(), "business_def_id");
}

platform::Value QVDreamCollectDef::replacements() const
{
    platform::Value replacements = QVIncrementalDreamDef::replacements();
    merge(replacements, businessDef()->dreamReplacements("businessName"));
    return replacements;
}

std::string QVDreamExpansionDef::dreamTitle() const
{
    return LStringTable::sharedStrings()->stringForKey("expansion.detail.title");
}

// ---- decoration dreams ------------------------------------------------------------------------

bool QVDreamDecorationDef::initWithDictionary(const platform::Value& record)
{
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
    return building ? building->skinDef()->fullSizeImage() : Ref<platform::Image>();
}
