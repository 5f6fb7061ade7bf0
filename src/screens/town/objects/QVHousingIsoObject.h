/*
 * Declares the world object for a housing building, which specialises the general building object
 * through overridden hooks for set-up, updates, visuals, construction and moving in, and keeps a
 * single flag that starts false and is read through almostDone().
 */
#pragma once

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoObject.h"

#include <vector>

// A forward declaration is enough because the class is used here only through a pointer.
class QVHousingModel;

class QVHousingIsoObject : public QVBuildingIsoObject {
public:
    QVHousingModel* house() const;
    void finalizeInit() override;
    void update(float seconds) override;
    void updateVisuals() override;
    void initialConstructionComplete() override;
    void beginMovingInPet() override;
    void houseAlmostDoneConstructing() override;
    void checkForMovInPizzazz();
    // The occupant has reached the door.
    void petArrivedForMoveIn();
    Ref<platform::Object> getDelightTargetModel() override;
    bool almostDone() const { return m_almostDone; }

protected:
    bool usesBuildingScale() const override { return true; }

private:
    bool m_almostDone = false;
};
