#pragma once

// The bodies of the town's walkers. A pet stands on its rig, dressed by its model, with a
// root goal for a brain and the rig animation of its behaviour and facing; it is its
// model's view delegate. A Hoplin is a one-cell figure on frame animations that idles
// briefly and walks to random free cells for as long as it exists.

#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/objects/QVIsoObject.h"
#include "view/world/rig/LGRigAnimationPlayer.h"

class LGRigModel;
class QVPetAvatar;
class QVPetDef;
class QVPetModel;
class QVPetRootGoal;

// Plays the rig animation "<rig type>_<behaviour>_bl" facing away or "_fl" facing the
// viewer (the front one when the rig has no back one), restarting only on a change.
class QVRigAnimationPlayer : public LGRigAnimationPlayer {
public:
    static Ref<QVRigAnimationPlayer> initWithIsoObject(QVIsoObject& object, std::string rigType);
    // Plays on the rig that hangs under the object's node.
    void bind(QVIsoObject& object, std::string rigType);

    void update(float seconds) override;

private:
    QVIsoObject* m_object = nullptr;
    std::string m_rigType;
    std::string m_lastBehavior;
    uint32_t m_lastOrient = 0;
    bool m_started = false;
};

class QVPetIsoObject : public QVIsoObject, public QVPetModelDelegate {
public:
    // A body for the pet on a rig its avatar dresses; the brain starts with the move-in
    // walk when the pet has just arrived.
    static Ref<QVPetIsoObject> gameObjectWithRigModel_pet_justArrived(
        const Ref<LGRigModel>& rigModel, const Ref<QVPetAvatar>& avatar, bool justArrived);
    // The same with the pet's own new rig.
    static Ref<QVPetIsoObject> gameObjectWithPet_justArrived(const Ref<QVPetModel>& pet, bool justArrived);
    // A picture of a pet kind: no brain, no pet.
    static Ref<QVPetIsoObject> gameObjectWithRigModel_petDef(const Ref<LGRigModel>& rigModel, const Ref<QVPetDef>& def);
    ~QVPetIsoObject() override;

    QVPetModel* pet() const { return m_pet.get(); }
    void setPet(const Ref<QVPetModel>& pet);
    LGRigModel* rigModel() const { return m_rigModel.get(); }
    QVPetAvatar* avatar() const { return m_avatar.get(); }
    const std::string& lastBehavior() const { return m_lastBehavior; }
    void setBehavior(std::string behavior) override;

    QVPetRootGoal* rootGoal() const;
    bool isSelected();
    void update(float seconds) override;

    // The model's view delegate.
    void snapPetAway() override;
    void updateVisuals() override { }
    int32_t petState() override;
    void petIsBeingDestroyed() override;
    void sendPetAway_timeout(QVLandmarkModel& landmark, double seconds) override;
    void bringPetBack(QVLandmarkModel& landmark) override;

    void buildingEntered_building(QVBuildingIsoObject& building) override;
    Ref<QVAIMovementParams> movementParams() override;
    std::string getBehaviorForRandomIdle() override;
    Ref<platform::Object> getDelightTargetModel() override;
    LGShape* outline() const override;
    float depth() const override;
    void updateVertexZ(float z) override;

private:
    Ref<QVPetModel> m_pet;
    Ref<QVPetAvatar> m_avatar;
    Ref<LGRigModel> m_rigModel;
    std::string m_lastBehavior;
    mutable Ref<LGShape> m_tapOutline;
};

class QVHoplinIsoObject : public QVIsoObject {
public:
    static Ref<QVHoplinIsoObject> gameObject();
    Ref<QVAIMovementParams> movementParams() override;
    std::string getBehaviorForRandomIdle() override;
};

// A Hoplin's life: a short happy idle, then a walk to a random free cell, for ever; a
// failed step (no free cell, no path) starts it over on a later tick.
class QVHoplinRootGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVHoplinRootGoal)
public:
    void activate() override;
    void buildSteps() override;
    void updateGoal(float seconds) override;
};
