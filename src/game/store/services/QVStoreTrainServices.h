#pragma once

// The store's answers to the train station (QVTrainStationStoreServices): the state of
// a track store item of the shared catalogue, its lock decided in the context of the
// item's game item.

#include "game/model/saved/QVTrainStationModel.h"

class QVStoreTrainServices : public QVTrainStationStoreServices {
public:
    // Registers these answers with platform::Services (QVStoreCatalogueServices does it).
    static void registerServices();

    TrackItemState trackStoreItemState(const std::string& identifier) override;
};
