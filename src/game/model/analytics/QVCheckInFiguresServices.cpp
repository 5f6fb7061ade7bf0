/*
 * Reads the check-in figures from the local saved game for the session end events.
 */
#include "game/model/analytics/QVCheckInFiguresServices.h"

#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"

int8_t QVCheckInFiguresServices::numPetsForCheckinStatus(int32_t status)
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? stable->numPetsForCheckinStatus(status) : 0;
}

int32_t QVCheckInFiguresServices::numberOfAvailableCheckIns()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // A player can exist without check-in data, so both are tested before counting; either one
    // missing gives 0.
    return player && player->checkinData() ? player->checkinData()->numberOfAvailableCheckIns() : 0;
}
