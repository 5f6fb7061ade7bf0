#pragma once

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoObject.h"

#include <vector>

class QVBuildingModel;

class QVRoadIsoObject : public QVBuildingIsoObject {
public:
    void initWithBuilding(const Ref<QVBuildingModel>& model) override;
    void setGridLocation(CGPoint cell) override;
    void updateVisuals() override;

    // The four neighbours (x - 1, y), (x, y + 1), (x + 1, y), (x, y - 1) as bits 0 to 3.
    void updateNodeKeyForRoad(QVRoadIsoObject* otherRoad);
    void updateNodeKey() { updateNodeKeyForRoad(nullptr); }
    void updateNodeKeyForNeighborsIgnoringSelf(bool ignoringSelf);
    void updateNodeKeyForNeighbors() { updateNodeKeyForNeighborsIgnoringSelf(false); }
    void _updateNodeKeyWithRoadMatrix(uint32_t mask);
    // 8 for a blocking road, else 4.
    uint32_t roadFlag() const;

private:
    Ref<QVFlags> m_flags;
};
