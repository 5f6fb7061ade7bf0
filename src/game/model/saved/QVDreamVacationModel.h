#pragma once

// A dream of a trip: complete once the pet comes back from a courier mission to the
// destination.

#include "game/model/saved/QVDreamModel.h"

class QVCourierMissionBucketDef;

class QVDreamVacationModel : public QVDreamModel {
    QV_PERSISTABLE_CLASS(QVDreamVacationModel)
public:
    static std::string classNameToPersist() { return "QVDreamVacationModel"; }
    Ref<LGameDefinitionProtocol> missionDef() const;
    // The bucket of the pet's running trip to this destination, else the destination's
    // current bucket (none when neither resolves).
    Ref<QVCourierMissionBucketDef> bucketDef() const;
    // The reward a trip on bucketDef pays this pet (none without a pet or bucket).
    Ref<platform::Object> vacationReward() const;
    bool petIsOnThisVacation() const;
    platform::Value replacements() const override;
    std::string dreamTitle() const override;
    std::string dreamTitleForTrainStation() const;
    std::string checkMarkImageNameForCurrentState() const override;

protected:
    std::string activeCallToActionKey() const override;
    std::string analyticsAction() const override { return "CourierMission"; }
    void addAnalyticsFields(QVAnalyticsEventFields& fields) const override;
    std::string_view eventName() const override;
    void handleEvent(platform::Notification& notification) override;
};
