/*
 * Looks up the local pet stable afresh on each call and reports how many pets it holds.
 */
#include "game/model/analytics/QVStableFiguresServices.h"

#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"

int64_t QVStableFiguresServices::petCount()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? int64_t(stable->pets().size()) : 0;
}
