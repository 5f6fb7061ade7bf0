#pragma once

// The town's lookups in its world: the building object that shows a saved building.

class LGWorld;
class QVBuildingIsoObject;
class QVBuildingModel;

namespace LGWorldTown {

// The first object on the grid (collision flag 1) whose building has the model's building
// id; none when the building is not placed.
QVBuildingIsoObject* buildingIsoForModel(LGWorld& world, const QVBuildingModel& model);

} // namespace LGWorldTown
