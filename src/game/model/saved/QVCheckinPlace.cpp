/*
 * Copies what the check-in history needs from a live place into a record that stands on its own,
 * and saves and reloads it. The category is held as a proxy by type and identifier, so only its
 * identifier goes into the save and the type is supplied again on loading. Fields are read one by
 * one from the raw dictionary, each with its own fallback.
 */
#include "game/model/saved/QVCheckinPlace.h"

#include "game/model/saved/QVCheckinRecordLoading.h"
#include "game/model/saved/QVPlaceProtocol.h"
#include "platform/foundation/Format.h"

namespace {

// createForPlace and initUsingLoader must use the same type, or a reloaded category would point to
// another definition.
constexpr const char* kCheckinPlaceCategoryType = "PlaceCategory";

} // namespace

Ref<QVCheckinPlace> QVCheckinPlace::createForPlace(const QVPlaceProtocol& place)
{
    Ref<QVCheckinPlace> record = makeRef<QVCheckinPlace>();
    record->m_latLong = { place.latitude(), place.longitude() };
    if (Ref<LGameDefinitionProtocol> category = place.categoryDef())
        record->m_categoryDef = LGameDefinitionProxy::proxyForType_andIdentifier(
            kCheckinPlaceCategoryType, category->definitionIdentifier());
    record->m_placeName = place.name();
    record->m_poiId = place.poiID();
    return record;
}

void QVCheckinPlace::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    const platform::Value& record = loader.dictionary();
    m_placeName = record.get("name").stringValue();
    const platform::Value& poi = record.get("poi");
    // An id that is not a number becomes 0, and isEqualToPlace then treats two such records as the
    // same place.
    m_poiId = poi.isNumber() ? poi.longLongValue() : 0;
    const std::string& category = record.get("cat").stringValue();
    // persist leaves out "cat" for a place with no category, so an empty text here means none and
    // no proxy is made.
    if (!category.empty())
        m_categoryDef = LGameDefinitionProxy::proxyForType_andIdentifier(kCheckinPlaceCategoryType, category);
    // The time reader serves for coordinates too, as it returns a finite number or 0.
    m_latLong = { QVCheckinRecordTime(record.get("lat")), QVCheckinRecordTime(record.get("long")) };
}

void QVCheckinPlace::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setText_forKey(m_placeName, "name");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_poiId)), "poi");
    if (m_categoryDef)
        archiver.setText_forKey(m_categoryDef->definitionIdentifier(), "cat");
    archiver.setNumber_forKey(platform::Value(m_latLong.latitude), "lat");
    archiver.setNumber_forKey(platform::Value(m_latLong.longitude), "long");
}

std::string QVCheckinPlace::description() const
{
    return platform::stringWithFormat("<CheckinPlace %lld %@>", static_cast<long long>(m_poiId), m_placeName);
}
