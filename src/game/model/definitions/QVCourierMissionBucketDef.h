#pragma once

// A courier mission's distance bucket ("CourierMissionBucketDef"): a timed-task
// definition carrying the trip's price, travel time and reward, for destinations up to
// a maximum distance. Type 0 buckets are picked by distance; any other type only
// through a mission's override.

#include "game/model/definitions/QVTaskDef.h"

#include <cstdint>
#include <string>

class QVCourierMissionBucketDef : public QVTaskDef {
    QV_DECLARE_DEFINITION(QVCourierMissionBucketDef, "CourierMissionBucketDef")
public:
    static constexpr int32_t kNoDistanceLimit = -1;
    static constexpr int32_t kDistanceBucketType = 0;

    bool initWithDictionary(const platform::Value& record) override;

    int32_t maxDistanceInMeters() const { return m_maxDistanceInMeters; }
    int32_t bucketType() const { return m_bucketType; }
    bool isValidForDistance(double meters) const;
    // <0, 0 or >0: ascending maximum, the unlimited bucket last; buckets of another
    // type than distance compare the same as anything.
    int compareMaxDistance(const QVCourierMissionBucketDef& other) const;
    // The nominal travel time as a short text (before train modifiers and the minimum).
    std::string travelTimeStr() const;
    std::string remainingTimeLocalizedKey() const override { return "travel.activePet.mission.time"; }

private:
    int32_t m_maxDistanceInMeters = 0;
    int32_t m_bucketType = kDistanceBucketType;
};
