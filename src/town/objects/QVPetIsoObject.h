#pragma once

// The bodies of the town's walkers: pets (the model's view delegate) and the ambient
// Hoplins. Their brains come with the behaviour goals; until then a body stands where
// it is put and answers the free pet state.

#include "model/saved/QVTownObjectDelegates.h"
#include "town/objects/QVIsoObject.h"

class QVPetModel;

class QVPetIsoObject : public QVIsoObject, public QVPetModelDelegate {
public:
    // Free: no goal answers anything else.
    static constexpr int32_t kPetStateFree = 13;

    static Ref<QVPetIsoObject> gameObjectWithPet_justArrived(const Ref<QVPetModel>& pet, bool justArrived);
    ~QVPetIsoObject() override;

    QVPetModel* pet() const { return m_pet.get(); }
    bool justArrived() const { return m_justArrived; }
    bool snappedAway() const { return m_snappedAway; }

    void snapPetAway() override;
    void updateVisuals() override { }
    int32_t petState() override { return kPetStateFree; }
    void petIsBeingDestroyed() override;
    void sendPetAway_timeout(QVLandmarkModel& landmark, double seconds) override;
    void bringPetBack(QVLandmarkModel& landmark) override;

private:
    Ref<QVPetModel> m_pet;
    bool m_justArrived = false;
    bool m_snappedAway = false;
};

class QVHoplinIsoObject : public QVIsoObject {
public:
    static Ref<QVHoplinIsoObject> gameObject();
};
