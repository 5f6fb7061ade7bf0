/*
 * Ties a dream to the courier mission that its record names in vacation_def_id. Validation checks
 * that reference, while the text replacements and the goal image look the mission up again on each
 * call. Both go through one helper, which turns a missing mission or one of an unsuitable class
 * into null, so neither has to tell the two cases apart.
 */
#include "game/model/definitions/QVDreamVacationDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVDreamDef.h"
#include "platform/foundation/LogGroups.h"

namespace {

const QVCourierMissionDefProtocol* courierMissionOfVacation(const QVDreamVacationDef& dream)
{
    // Content may name a mission that is missing: ask first, since loading it would raise.
    Ref<LGameDefinitionProxy> proxy = dream.vacationDef();
    Ref<LGameDefinition> mission = proxy && proxy->hasValidGameDefinition() ? proxy->definition() : nullptr;
    // The cast gives null for a null mission as well as for a class without the protocol, so
    // callers test one pointer.
    return dynamic_cast<const QVCourierMissionDefProtocol*>(mission.get());
}

} // namespace

QV_DEFINE_DEFINITION(QVDreamVacationDef, QVDreamDef)

void QVDreamVacationDef::validate(std::vector<platform::Error>& errors) const
{
    QVDreamDef::validate(errors);
    QVDefinitionReferences::require(
        errors, *this, "CourierMissionDef", property("vacation_def_id").stringValue(), "vacation_def_id");
}

Ref<LGameDefinitionProxy> QVDreamVacationDef::vacationDef() const
{
    return LGameDefinitionProxy::proxyForType_andIdentifier(
        "CourierMissionDef", property("vacation_def_id").stringValue());
}

platform::Value QVDreamVacationDef::replacements() const
{
    // The base dream's replacements stay in place when no mission is found; destinationName is
    // then not set here.
    platform::Value replacements = QVDreamDef::replacements();
    if (const QVCourierMissionDefProtocol* mission = courierMissionOfVacation(*this))
        replacements.set("destinationName", mission->destinationName());
    return replacements;
}

Ref<platform::Image> QVDreamVacationDef::dreamGoalImage() const
{
    if (const QVCourierMissionDefProtocol* mission = courierMissionOfVacation(*this))
        return mission->petBookBackdropImage();
    LLOG_INFO(LogGroup::Definitions, "Vacation dream %@ has no courier mission to show", description());
    return {};
}
