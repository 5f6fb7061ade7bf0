#pragma once

// What the saved models ask of the town objects that show them. The town view's
// building and pet objects implement these; a model holds its object without owning
// it (a weak reference) and does nothing when there is none, so the models run the
// same with or without a town on screen.

#include <cstdint>

class QVLandmarkModel;

class QVBuildingModelDelegate {
public:
    // Redraws the object from its model.
    virtual void updateVisuals() = 0;
    // Plays the end of an upgrade, or of the first construction.
    virtual void upgradeComplete() = 0;
    virtual void initialConstructionComplete() = 0;

protected:
    ~QVBuildingModelDelegate() = default;
};

class QVHousingModelDelegate : public QVBuildingModelDelegate {
public:
    // Starts the occupant's walk into the house.
    virtual void beginMovingInPet() = 0;
    virtual void houseAlmostDoneConstructing() = 0;

protected:
    ~QVHousingModelDelegate() = default;
};

class QVPetModelDelegate {
public:
    // Takes the pet off the grid at once.
    virtual void snapPetAway() = 0;
    virtual void updateVisuals() = 0;
    // The behaviour state number of the pet's town object (13: an ordinary behaviour).
    virtual int32_t petState() = 0;
    // Ends the pet's paired behaviours and removes it from the world.
    virtual void petIsBeingDestroyed() = 0;
    // The pet walks to the landmark and leaves the grid there (giving up after the
    // time-out), or reappears there.
    virtual void sendPetAway_timeout(QVLandmarkModel& landmark, double seconds) = 0;
    virtual void bringPetBack(QVLandmarkModel& landmark) = 0;

protected:
    ~QVPetModelDelegate() = default;
};
