/*
 * Makes a default town whose kept record carries the given id as "town_id".
 */
#include "model/saved/QVTownModel.h"

Ref<QVTownModel> QVTownModel::createDefaultTown(int64_t townId)
{
    Ref<QVTownModel> town = makeRef<QVTownModel>();
    town->keptRecord().set("town_id", platform::Value(static_cast<long long>(townId)));
    return town;
}
