#pragma once

// What the town's models ask of the town's world, which the town screen owns above the
// saved game. The town view registers its implementation at start-up; the neutral one
// answers as a game without a town on screen: there is no world, so no object is found.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <vector>

class QVBuildingModel;

class QVTownWorldServices : public platform::Object {
public:
    // The services in use (the neutral one when none is registered).
    static Ref<QVTownWorldServices> shared();

    // The world's object at the grid cell with the include flags and none of the exclude
    // flags, then the building models of every object with those flags within that
    // object's world bounds (it among them). None when there is no such object.
    virtual std::vector<Ref<QVBuildingModel>> buildingsWithinBoundsOfObjectAtGridPoint_incFlags_excFlags(
        platform::Point cell, uint32_t include, uint32_t exclude);
};
