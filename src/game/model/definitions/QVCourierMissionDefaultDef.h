#pragma once

// The courier missions' shared definition ("CourierMissionDefaultDef" "default"): the
// track scenery layout and the distance buckets, sorted once by maximum distance.

#include "game/model/definitions/QVCourierMissionBucketDef.h"
#include "game/model/definitions/QVGameDef.h"

#include <vector>

class QVCourierMissionDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVCourierMissionDefaultDef, "CourierMissionDefaultDef")
public:
    static constexpr const char* kDefaultIdentifier = "default";
    static LDefinitionProxy<QVCourierMissionDefaultDef> getDefault();

    // Track scenery, read from the record on each call.
    float endCapFrontY() const { return property("end_cap_front_y").floatValue(); }
    float endCapBackY() const { return property("end_cap_back_y").floatValue(); }
    float parallaxMiddleRatio() const { return property("parallax_middle_ratio").floatValue(); }
    float parallaxMiddleOffset() const { return property("parallax_middle_offset").floatValue(); }
    float parallaxFrontRatio() const { return property("parallax_front_ratio").floatValue(); }
    float parallaxFrontOffset() const { return property("parallax_front_offset").floatValue(); }

    // Every distance bucket, nearest first and the unlimited one last; gathered on the
    // first call and kept for the life of this definition.
    const std::vector<Ref<QVCourierMissionBucketDef>>& buckets() const;
    // The nearest bucket that serves the distance; none when the place lies beyond
    // every bucket.
    Ref<QVCourierMissionBucketDef> bucketDefForDistance(double meters) const;

private:
    mutable std::vector<Ref<QVCourierMissionBucketDef>> m_buckets;
    mutable bool m_bucketsGathered = false;
};
