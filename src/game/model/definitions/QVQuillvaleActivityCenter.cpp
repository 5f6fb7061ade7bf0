#include "game/model/definitions/QVQuillvaleActivityCenter.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr std::array<std::string_view, 5> kActiveActivities
    = { "wander", "social", "emote", "item_interact", "afternoon_delight" };
constexpr std::array<std::string_view, 1> kIdleActivities = { "idle" };

} // namespace

QVQuillvaleActivityCenter& QVQuillvaleActivityCenter::sharedActivityCenter()
{
    // One per game: the data reset drops it, so the next game counts its own pets
    // against the limits of the definitions it loaded.
    static platform::SharedSlot<std::unique_ptr<QVQuillvaleActivityCenter>> slot;
    std::unique_ptr<QVQuillvaleActivityCenter>& center = slot.value();
    if (!center)
        center.reset(new QVQuillvaleActivityCenter());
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
    // A pet that was never counted out (one that goes home from its first arrival) takes
    // nothing away: a count below zero would lift the limit by one for every such move.
    if (from == "home" && to != "home")
        ++m_currentPetsOnGrid;
    else if (from != "home" && to == "home")
        m_currentPetsOnGrid = std::max(0, m_currentPetsOnGrid - 1);
    if (from != "active" && to == "active")
        ++m_currentActivePets;
    else if (from == "active" && to != "active")
        m_currentActivePets = std::max(0, m_currentActivePets - 1);
}
