/*
 * Picks a bucket by distance from a list gathered lazily from the registry. The lookup relies on
 * the ascending sort: the first bucket that accepts the distance is the nearest.
 */
#include "game/model/definitions/QVCourierMissionDefaultDef.h"

#include <algorithm>

QV_DEFINE_DEFINITION(QVCourierMissionDefaultDef, QVGameDef)

LDefinitionProxy<QVCourierMissionDefaultDef> QVCourierMissionDefaultDef::getDefault()
{
    return proxyWithIdentifier(kDefaultIdentifier);
}

const std::vector<Ref<QVCourierMissionBucketDef>>& QVCourierMissionDefaultDef::buckets() const
{
    if (m_bucketsGathered)
        return m_buckets;
    // Set before the walk, so an absent table counts as gathered too. Call this only after the
    // buckets have loaded, since later ones are not picked up.
    m_bucketsGathered = true;
    if (const Table* all = QVCourierMissionBucketDef::allDefinitions()) {
        for (const auto& [identifier, definition] : *all) {
            auto bucket = dynamicRefCast<QVCourierMissionBucketDef>(definition);
            if (bucket && bucket->bucketType() == QVCourierMissionBucketDef::kDistanceBucketType)
                m_buckets.push_back(bucket);
        }
    }
    // The registry's order is not fixed: equal maxima fall back to the identifier so
    // every run picks the same bucket.
    std::sort(m_buckets.begin(), m_buckets.end(), [](const auto& a, const auto& b) {
        // Two buckets that compare as 0 with identifiers "a" and "b" always end up as "a", "b".
        int order = a->compareMaxDistance(*b);
        return order != 0 ? order < 0 : a->definitionIdentifier() < b->definitionIdentifier();
    });
    return m_buckets;
}

Ref<QVCourierMissionBucketDef> QVCourierMissionDefaultDef::bucketDefForDistance(double meters) const
{
    for (const Ref<QVCourierMissionBucketDef>& bucket : buckets()) {
        if (bucket->isValidForDistance(meters))
            return bucket;
    }
    return {};
}
