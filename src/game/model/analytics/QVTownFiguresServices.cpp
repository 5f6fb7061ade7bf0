/*
 * Has the town model fill a zero-initialised struct through its three arguments, so every count
 * stays 0 without a town.
 */
#include "game/model/analytics/QVTownFiguresServices.h"

#include "game/model/saved/QVTownModel.h"

QVTownFiguresServices::BuildingCounts QVTownFiguresServices::buildingCounts()
{
    BuildingCounts counts;
    if (Ref<QVTownModel> town = QVTownModel::localTown())
        town->generateBuildingCount_withHousingCount_withDecorationCount(
            counts.businesses, counts.housing, counts.decorations);
    return counts;
}
