/*
 * Counts the local stable's pets on courier missions for the session end events, giving 0 when
 * there is no stable.
 */
#include "game/model/analytics/QVCourierMissionFiguresServices.h"

#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"

int64_t QVCourierMissionFiguresServices::petsOnCourierMissionsCount()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? int64_t(stable->petsOnCourierMissions().size()) : 0;
}
