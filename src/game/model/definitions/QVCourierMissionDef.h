#pragma once

// A courier mission's destination ("CourierMissionDef"): a real place on the map. Its
// distance from the device picks the distance bucket (price, travel time, reward)
// unless the mission names a bucket of its own.

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/QVCourierMissionBucketDef.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVGameDef.h"

#include <string>

class QVCourierMissionDef : public QVGameDef, public QVCourierMissionDefProtocol {
    QV_DECLARE_DEFINITION(QVCourierMissionDef, "CourierMissionDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    QVLocationCoordinate2D location() const { return m_location; }
    const std::string& petBookBackdropImageName() const { return m_petBookBackdropImageName; }
    // The fixed bucket; an empty handle when the record names none.
    const LDefinitionProxy<QVCourierMissionBucketDef>& bucketOverride() const { return m_bucketOverride; }

    // Metres from the device's current location.
    double distanceAway() const;
    std::string distanceStr() const;
    // The override when it resolves, else the distance bucket (none beyond every bucket).
    Ref<QVCourierMissionBucketDef> bucketDef() const;

    std::string destinationName() const override { return localizedStringWithKey("destination_name"); }
    std::string storeDisplayName() const { return destinationName(); }
    Ref<platform::Image> petBookBackdropImage() const override;

private:
    QVLocationCoordinate2D m_location;
    std::string m_petBookBackdropImageName;
    LDefinitionProxy<QVCourierMissionBucketDef> m_bucketOverride;
};
