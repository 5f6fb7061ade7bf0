/*
 * Fetches the registered town world from platform::Services and supplies the neutral query, which
 * ignores its arguments and returns an empty list.
 */
#include "game/model/saved/QVTownWorldServices.h"

#include "game/model/saved/QVBuildingModel.h"
#include "platform/foundation/Services.h"

Ref<QVTownWorldServices> QVTownWorldServices::shared()
{
    return platform::Services::get<QVTownWorldServices>();
}

std::vector<Ref<QVBuildingModel>> QVTownWorldServices::buildingsWithinBoundsOfObjectAtGridPoint_incFlags_excFlags(
    platform::Point, uint32_t, uint32_t)
{
    return {};
}
