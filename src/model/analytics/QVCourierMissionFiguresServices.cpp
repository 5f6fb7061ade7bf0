/*
 * Counts the local stable's pets that are on courier missions, giving 0 without a stable.
 */
#include "model/analytics/QVCourierMissionFiguresServices.h"

#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"

int64_t QVCourierMissionFiguresServices::petsOnCourierMissionsCount()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? int64_t(stable->petsOnCourierMissions().size()) : 0;
}
