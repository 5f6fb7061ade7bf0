#include "game/model/definitions/QVQuillvaleActivityCenter.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 5> kActiveActivities
    = { "wander", "social", "emote", "item_interact", "afternoon_delight" };
constexpr std::array<std::string_view, 1> kIdleActivities = { "idle" };

} // namespace

QVQuillvaleActivityCenter& QVQuillvaleActivityCenter::sharedActivityCenter()
{
    // Never destroyed: pets may report their moves while the process ends.
    static QVQuillvaleActivityCenter* center = new QVQuillvaleActivityCenter();
    return *center;
}

QVQuillvaleActivityCenter::QVQuillvaleActivityCenter()
{
    if (Ref<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::definition("default")) {
        m_maxActivePets = tuning->maxActivePets();
        m_maxPetsOnGrid = tuning->maxPetsOnGrid();
    } else {
        LLOG_ERROR(LogGroup::Pets, "GameplayDefaultDef:default is missing: no pet may be active or on the grid");
    }
}

std::string QVQuillvaleActivityCenter::getActivityType(std::string_view activity)
{
    if (std::ranges::find(kActiveActivities, activity) != kActiveActivities.end())
        return "active";
    if (std::ranges::find(kIdleActivities, activity) != kIdleActivities.end())
        return "passive";
    return "home";
}

std::string QVQuillvaleActivityCenter::getModifiedActivity(std::string_view activity) const
{
    std::string type = getActivityType(activity);
    std::string modified(activity);
    if (type == "active" && m_currentActivePets >= m_maxActivePets) {
        modified = "idle";
        type = "passive";
    }
    if (type == "passive" && m_currentPetsOnGrid >= m_maxPetsOnGrid)
        return "home";
    if (type == "home")
        return "home";
    return modified;
}

void QVQuillvaleActivityCenter::updatePetActivity_currentActivity(std::string_view previous, std::string_view current)
{
    const std::string from = getActivityType(previous);
    const std::string to = getActivityType(current);
    if (from == "home" && to != "home")
        ++m_currentPetsOnGrid;
    else if (from != "home" && to == "home")
        --m_currentPetsOnGrid;
    if (from != "active" && to == "active")
        ++m_currentActivePets;
    else if (from == "active" && to != "active")
        --m_currentActivePets;
}
