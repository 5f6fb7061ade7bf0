/*
 * Reads a courier bucket's distance limit and type, tests whether it covers a trip and orders
 * buckets by limit. A limit of -1 means unlimited in both the test and the ordering.
 */
#include "game/model/definitions/QVCourierMissionBucketDef.h"

#include "base/core/QVGameUtilities.h"

QV_DEFINE_DEFINITION(QVCourierMissionBucketDef, QVTaskDef)

bool QVCourierMissionBucketDef::initWithDictionary(const platform::Value& record)
{
    if (!QVTaskDef::initWithDictionary(record))
        return false;
    m_maxDistanceInMeters = record["max_distance_meters"].intValue();
    m_bucketType = record["type"]["value"].intValue();
    return true;
}

bool QVCourierMissionBucketDef::isValidForDistance(double meters) const
{
    // The limit is inclusive: 500 accepts 500.0 metres but not 500.5.
    return m_bucketType == kDistanceBucketType
        && (m_maxDistanceInMeters == kNoDistanceLimit || double(m_maxDistanceInMeters) >= meters);
}

int QVCourierMissionBucketDef::compareMaxDistance(const QVCourierMissionBucketDef& other) const
{
    if (m_bucketType != kDistanceBucketType || m_maxDistanceInMeters == other.m_maxDistanceInMeters)
        return 0;
    // Equal limits have already returned 0, so at most one side is unlimited here. Compared as
    // plain numbers, -1 would sort before 500 instead of after it.
    if (m_maxDistanceInMeters == kNoDistanceLimit)
        return 1;
    if (other.m_maxDistanceInMeters == kNoDistanceLimit)
        return -1;
    return m_maxDistanceInMeters < other.m_maxDistanceInMeters ? -1 : 1;
}

std::string QVCourierMissionBucketDef::travelTimeStr() const
{
    return QVGameUtilities::shortFormattedTimeDisplayForTime(buildTime());
}
