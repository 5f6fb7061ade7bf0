/*
 * Makes the default inventory, a new object with nothing set.
 */
#include "model/saved/QVPlayerInventoryModel.h"

Ref<QVPlayerInventoryModel> QVPlayerInventoryModel::createDefaultInventory()
{
    return makeRef<QVPlayerInventoryModel>();
}
