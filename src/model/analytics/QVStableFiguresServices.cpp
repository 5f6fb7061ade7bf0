/*
 * Reports how many pets the local stable holds, or 0 without a stable.
 */
#include "model/analytics/QVStableFiguresServices.h"

#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"

int64_t QVStableFiguresServices::petCount()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? int64_t(stable->pets().size()) : 0;
}
