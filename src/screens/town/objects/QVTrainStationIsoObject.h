#pragma once

// The train station in the town (the landmark of the town's airport definition): a train
// arriving while some courier mission waits to be collected, an idle train otherwise (the
// departing one first when the last mission was collected), and a tappable bubble over
// the station while pets wait; tapping it is a tap on the station (the train screen).

#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"

class LGObjectAttachment;

class QVTrainStationIsoObject : public QVLandmarkIsoObject {
public:
    enum StationState { StateNone = 0, StateMissionsWaiting = 1, StateNoMissionWaiting = 2 };
    static constexpr uint32_t kDrawingTag = 2;
    static constexpr int32_t kBubbleTag = 107;
    static constexpr const char* kArrivingAttachment = "train_station_train_arriving_attachment";
    static constexpr const char* kIdleAttachment = "train_station_train_idle_attachment";
    static constexpr const char* kDepartingAttachment = "train_station_train_departing_attachment";

    // Whether the model is the town's train station (its definition is the airport's).
    static bool isTrainStation(const QVBuildingModel& model);

    ~QVTrainStationIsoObject() override;
    void initWithBuilding(const Ref<QVBuildingModel>& model) override;

    void update(float seconds) override;
    void updateVisuals() override;
    // The station's train comes from its own states, not from the skin.
    void attachAnimationsForSkin(const Ref<QVSkinDef>&) override { }
    void willTransitionFromState_toState(int32_t from, int32_t to);
    void playArrivingAnimation();
    void playIdleAnimation();
    void playDepartingAnimation();
    void removeAttachment();
    void updateTrainStationAccessory();

    int32_t curState() const { return m_curState; }
    LGObjectAttachment* trainAttachment() const { return m_trainAttachment; }

private:
    // The attachment definition's first animation at its first point, once or looping.
    void playAttachment(const char* definition, bool oneShot, bool thenIdle);
    void missionTasksUpdated(platform::Notification& note);

    int32_t m_curState = StateNone;
    LGObjectAttachment* m_trainAttachment = nullptr; // owned by the object's attachments
    bool m_observing = false;
};
