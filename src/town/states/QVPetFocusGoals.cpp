#include "town/states/QVPetFocusGoals.h"

#include "town/ai/QVAIGoal.h"
#include "town/objects/QVPetIsoObject.h"

namespace QVPetFocusGoals {

// The delight and control goals come with the pets' behaviour; until a pet's brain
// runs them, there is nothing to ask here.

QVAIGoal* delightGoal(QVPetIsoObject&)
{
    return nullptr;
}

void holdForChoice(QVPetIsoObject&)
{
}

void setDelightDestination(QVPetIsoObject&, QVIsoObject&)
{
}

QVIsoObject* delightDestination(QVPetIsoObject&)
{
    return nullptr;
}

std::string delightEmoteIdentifier(QVPetIsoObject&)
{
    return {};
}

void resetRootGoal(QVPetIsoObject&)
{
}

void startControl(QVPetIsoObject&)
{
}

void endControlWhenInteractionComplete(QVPetIsoObject&)
{
}

} // namespace QVPetFocusGoals
