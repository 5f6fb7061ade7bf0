#pragma once

// The town's world answering the town's models: the queries run on the world of the town
// on screen (none without one). Registered by the shell at start-up.

#include "game/model/saved/QVTownWorldServices.h"

class QVIsoWorldServices final : public QVTownWorldServices {
public:
    static void registerServices();

    std::vector<Ref<QVBuildingModel>> buildingsWithinBoundsOfObjectAtGridPoint_incFlags_excFlags(
        platform::Point cell, uint32_t include, uint32_t exclude) override;
};
