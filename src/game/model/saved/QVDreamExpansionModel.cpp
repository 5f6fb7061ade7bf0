/*
 * Counts cleared plots, one for each event, after starting from the number already cleared in the
 * local town.
 */
#include "game/model/saved/QVDreamExpansionModel.h"

#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVTownModel.h"

std::string_view QVDreamExpansionModel::eventName() const
{
    return QVGameEvent::kExpansionCleared;
}

void QVDreamExpansionModel::handleEvent(platform::Notification&)
{
    // The event is not inspected, because whichever plot was cleared counts.
    incrementProgress(1);
}

void QVDreamExpansionModel::applyRetroactiveProgress(QVPetModel&)
{
    if (Ref<QVTownModel> town = QVTownModel::localTown())
        incrementProgress(town->numberOfClearedExpansions());
}
