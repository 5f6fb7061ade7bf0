/*
 * Turns a record into a courier mission and answers which price bucket applies to it. Loading
 * stores the coordinates, image name and optional bucket proxy. bucketDef later resolves that
 * proxy or hands the measured distance to the shared default definition. Distances are measured at
 * each call, so the chosen bucket can change as the device moves.
 */
#include "game/model/definitions/QVCourierMissionDef.h"

#include "base/core/QVDistanceUtility.h"
#include "game/model/definitions/QVCourierMissionDefaultDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "platform/foundation/Services.h"

QV_DEFINE_DEFINITION(QVCourierMissionDef, QVGameDef)

bool QVCourierMissionDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_location = QVGameUtilities::locationForDict(record["location"]);
    m_petBookBackdropImageName = record["pet_book_backdrop_image"].stringValue();
    // An empty text leaves the handle empty, which validate and bucketDef both read as "no
    // override".
    std::string bucket = record["bucket_override"].stringValue();
    if (!bucket.empty())
        m_bucketOverride = QVCourierMissionBucketDef::proxyWithIdentifier(std::move(bucket));
    return true;
}

void QVCourierMissionDef::validate(std::vector<platform::Error>& errors) const
{
    // The test must come first, because an empty handle has no proxy to dereference.
    if (m_bucketOverride)
        validateReference(errors, *m_bucketOverride.proxy(), "bucket_override");
}

double QVCourierMissionDef::distanceAway() const
{
    return QVDistanceUtility::metersBetweenLocation1_andLocation2(QVDistanceUtility::currentLatLong(), m_location);
}

std::string QVCourierMissionDef::distanceStr() const
{
    return QVDistanceUtility::distanceStringForDistanceInMeters(distanceAway());
}

Ref<QVCourierMissionBucketDef> QVCourierMissionDef::bucketDef() const
{
    // An unresolved override, or one of another class, falls through to the distance choice.
    if (m_bucketOverride.hasValidGameDefinition()) {
        if (auto bucket = dynamicRefCast<QVCourierMissionBucketDef>(m_bucketOverride.proxy()->definition()))
            return bucket;
    }
    LDefinitionProxy<QVCourierMissionDefaultDef> defaults = QVCourierMissionDefaultDef::getDefault();
    // Without the shared definition no distance bucket can be picked.
    if (!defaults.hasValidGameDefinition())
        return {};
    return defaults->bucketDefForDistance(distanceAway());
}

Ref<platform::Image> QVCourierMissionDef::petBookBackdropImage() const
{
    return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed(m_petBookBackdropImageName);
}
