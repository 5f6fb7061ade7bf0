/*
 * Fills places from service dictionaries and picks the game category each one is shown as. Both
 * factories load the fields first and choose the category last, because the choice reads the
 * server category stored by the summary load. A later detail reply refreshes the id, popularity
 * and check-in count and fills the address block, but leaves name, position and category alone.
 */
#include "game/social/places/QVPlace.h"

#include "game/model/definitions/QVCategoryMapDef.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "platform/foundation/Format.h"

namespace {

Ref<LGameDefinitionProtocol> defaultPlaceCategory()
{
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    // Without loaded tuning this is an empty reference, so a place may have no category;
    // description() allows for that.
    return tuning ? Ref<LGameDefinitionProtocol>(tuning->defaultBuildingType()) : Ref<LGameDefinitionProtocol>();
}

std::string textOf(const platform::Value& value)
{
    // Only a real string gives text: a number 5 under "name" reads as empty, not as "5".
    return value.isString() ? value.stringValue() : std::string();
}

} // namespace

Ref<QVPlace> QVPlace::initWithSummaryDict(const platform::Value& summary)
{
    Ref<QVPlace> place = makeRef<QVPlace>();
    place->m_categoryDef = defaultPlaceCategory();
    place->loadDataFromSummaryDict(summary);
    place->setBestCategory();
    return place;
}

Ref<QVPlace> QVPlace::initWithFakeData(const platform::Value& entry)
{
    Ref<QVPlace> place = makeRef<QVPlace>();
    // One flat entry holds both summary and address keys, so both loaders read the same dictionary
    // and the detail counts as present at once.
    place->loadDataFromSummaryDict(entry);
    place->loadPlaceInfoFromDict(entry);
    place->m_infoState = 1;
    place->m_fakePlace = true;
    place->setBestCategory();
    return place;
}

std::string QVPlace::summaryProblem(const platform::Value& summary)
{
    // Anything else is made: a missing or mistyped key leaves its field at 0 or empty.
    if (!summary.isDictionary())
        return "a place is not an object";
    return {};
}

void QVPlace::loadDataFromSummaryDict(const platform::Value& summary)
{
    m_poiID = summary["poiId"].longLongValue();
    m_name = textOf(summary["name"]);
    m_searchRef = textOf(summary["searchReference"]);
    m_latitude = summary["latitude"].doubleValue();
    m_longitude = summary["longitude"].doubleValue();
    m_popularity = summary["popularity"].doubleValue();
    m_checkInCount = summary["checkinCount"].longLongValue();
    m_serverCategory = textOf(summary["category"]["name"]);
}

void QVPlace::loadDataFromDetailedDict(const platform::Value& detail)
{
    m_infoState = 1;
    m_poiID = detail["poiId"].longLongValue();
    m_popularity = detail["popularity"].doubleValue();
    m_checkInCount = detail["checkinCount"].longLongValue();
    // The counts sit at the top level of the detail, the address one level down under "place".
    loadPlaceInfoFromDict(detail["place"]);
}

void QVPlace::loadPlaceInfoFromDict(const platform::Value& info)
{
    m_street = textOf(info["street"]);
    m_city = textOf(info["city"]);
    m_state = textOf(info["state"]);
    m_country = textOf(info["county"]);
    m_postalCode = textOf(info["postalcode"]);
    m_phoneNumber = textOf(info["phoneNumber"]);
    m_websiteUrl = textOf(info["websiteUrl"]);
}

void QVPlace::setBestCategory()
{
    Ref<QVPlaceCategoryDef> mapped = QVCategoryMapDef::getQVPlaceCategoryForLCategory(m_serverCategory);
    // Replaces whatever setCategoryDef() put there; a server category without a mapping gets the
    // default.
    m_categoryDef = mapped ? Ref<LGameDefinitionProtocol>(mapped) : defaultPlaceCategory();
}

std::string QVPlace::description() const
{
    return platform::stringWithFormat("<QVPlace %lld \"%@\" (%.5f, %.5f) %@>", (long long)m_poiID, m_name, m_latitude,
        m_longitude, m_categoryDef ? m_categoryDef->definitionIdentifier() : std::string("no category"));
}
