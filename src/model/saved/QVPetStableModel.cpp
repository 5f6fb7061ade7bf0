/*
 * Makes the default pet stable, a new object with nothing set.
 */
#include "model/saved/QVPetStableModel.h"

Ref<QVPetStableModel> QVPetStableModel::createDefaultPetStable()
{
    return makeRef<QVPetStableModel>();
}
