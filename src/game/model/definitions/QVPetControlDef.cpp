/*
 * Builds a pet menu entry from its record and maps its identifier to a control type. The type is
 * worked out from the identifier on each request and not stored, so the name table in
 * controlTypeForIdentifier decides what an entry means. Validation reports an unknown identifier
 * or a negative time, but such a record is still accepted when built.
 */
#include "game/model/definitions/QVPetControlDef.h"

#include "game/model/definitions/QVDefinitionServices.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"

#include <array>
#include <utility>

QV_DEFINE_DEFINITION(QVPetControlDef, QVGameDef)

int32_t QVPetControlDef::controlTypeForIdentifier(std::string_view identifier)
{
    static constexpr std::array<std::pair<std::string_view, ControlType>, 5> kControls = { {
        { "CONTROL_DANCE", kControlDance },
        { "CONTROL_IDLE", kControlIdle },
        { "CONTROL_MISSION", kControlMission },
        { "CONTROL_INTERACT", kControlInteract },
        { "CONTROL_BIO", kControlBio },
    } };
    // The comparison is exact, including case: "CONTROL_IDLE" gives 1, while "control_idle" falls
    // through to -1.
    for (const auto& [name, type] : kControls)
        if (name == identifier)
            return type;
    return kControlUnknown;
}

bool QVPetControlDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_displayDef = QVCategoryDisplayDef::initFromDictionary_owner_prefix(record["display"], this, "display");
    m_controlTime = record["control_time"].intValue();
    return true;
}

void QVPetControlDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    if (controlType() == kControlUnknown)
        errors.emplace_back(
            platform::stringWithFormat("%@: the identifier names no control, so the entry does nothing", description()),
            0);
    // Zero passes, so an entry without "control_time" is not reported.
    if (m_controlTime < 0)
        errors.emplace_back(
            platform::stringWithFormat("%@ control_time: %d is negative", description(), m_controlTime), 0);
}

Ref<platform::Image> QVPetControlDef::interactionImage() const
{
    // Needs initWithDictionary to have run, since that is what sets m_displayDef.
    return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed(m_displayDef->uiIconName());
}
