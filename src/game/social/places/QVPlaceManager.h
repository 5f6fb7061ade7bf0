#pragma once

// The place service (one per process): searches around a location through "place/search"
// (one at a time; a search asked for while one is in flight is dropped), checks in at a
// real place through "place/checkin" or at a fake place locally after two seconds, and
// reads the fake place list. Results and failures are posted as events, object = the
// service:
//   "QVPlacesManagerSearchCompleteNotification"  {"QVPlacesManagerPlacesKey": [QVPlace]}
//   "QVPlacesManagerSearchErrorNotification"     {"QVPlacesManagerErrorKey": error}
//   "QVPlacesManagerCheckInCompleteNotification" real: {"QVPlacesManagerPlaceDetailDictKey":
//                                                detail}; fake: {"QVPlacesManagerPlacesKey": [place]}
//   "QVPlacesManagerCheckInErrorNotification"    {"QVPlacesManagerErrorKey": error}
//
// Replies are outside data: a search reply whose results are not a list fails the
// search; a result that cannot stand for a place is left out with a log line; a
// check-in reply without its detail's "poiId" fails the check-in (the error event).

#include "base/core/LGameTimerListener.h"
#include "base/core/QVGameUtilities.h"
#include "game/social/places/QVPlace.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QVPlaceManager : public platform::Object, public LGameTimerListener {
public:
    static constexpr std::string_view kSearchComplete = "QVPlacesManagerSearchCompleteNotification";
    static constexpr std::string_view kSearchError = "QVPlacesManagerSearchErrorNotification";
    static constexpr std::string_view kCheckInComplete = "QVPlacesManagerCheckInCompleteNotification";
    static constexpr std::string_view kCheckInError = "QVPlacesManagerCheckInErrorNotification";
    static constexpr const char* kPlacesKey = "QVPlacesManagerPlacesKey";
    static constexpr const char* kErrorKey = "QVPlacesManagerErrorKey";
    static constexpr const char* kPlaceDetailDictKey = "QVPlacesManagerPlaceDetailDictKey";
    static constexpr double kFakeCheckInDelay = 2.0;
    static constexpr const char* kFakePlacesResource = "FakeLocationList.json.gz";

    enum SearchState { SearchIdle = 0, Searching = 1, SearchSucceeded = 2, SearchFailed = 3 };

    static Ref<QVPlaceManager> instance();

    void lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        QVLocationCoordinate2D location, double radius, const std::optional<std::string>& keyword, bool showMessage);
    // Searches around the current location as soon as the location service has a fix.
    void initBackgroundPlacesSearchForCurrentLocation();
    void checkInAtPlace(QVPlace& place);
    static bool isRealPlace(const QVPlace& place) { return isRealPlaceId(place.poiID()); }
    static bool isRealPlaceId(int64_t poiId) { return poiId >= 0; }
    // The fake places, read anew from the resource each time (empty when it has none).
    void getFakePlacesWithBlock(std::function<void(std::vector<Ref<QVPlace>>)> block);
    // The places of a fake place list (an array of place dictionaries; others are left out).
    static std::vector<Ref<QVPlace>> fakePlacesFromData(const std::vector<uint8_t>& data);

    // The error an error event carries, when it carries one.
    static std::optional<platform::Error> errorOf(const platform::Value& userInfo);

    int32_t searchState() const { return m_searchState; }
    const std::vector<Ref<QVPlace>>& lastSearchPlaces() const { return m_lastSearchPlaces; }
    const std::optional<std::string>& lastKeyword() const { return m_lastKeyword; }
    double lastSearchTime() const { return m_lastSearchTime; }
    // Forgets the results and the keyword (the data reset before a new login).
    void reset();

    void timerFired(float elapsedSeconds) override;

private:
    void searchCurrentLocation();
    void searchSucceeded(const platform::Value& reply);
    void searchFailed(const platform::Error& error);
    void post(std::string_view name, platform::Value userInfo);

    int32_t m_searchState = SearchIdle;
    std::vector<Ref<QVPlace>> m_lastSearchPlaces;
    std::optional<std::string> m_lastKeyword;
    double m_lastSearchTime = 0;
    bool m_waitingForFix = false;
};
