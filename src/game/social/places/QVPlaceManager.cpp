/*
 * Sends place searches and check-ins to the network layer and turns their outcomes into posted
 * events. A search moves the state to Searching, and one of the two reply handlers moves it on
 * before posting, so observers see the final state. The network callbacks hold the manager weakly,
 * so a reply that comes after its release is dropped. While there is no location fix, a one-second
 * timer polls the location service until it has a fix or has failed. Check-ins touch no search
 * state and may overlap.
 */
#include "game/social/places/QVPlaceManager.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/social/places/LLocationManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"

namespace {

// Gives a malformed reply the same error type as a network failure, so both go out through the
// same error events.
platform::Error placeReplyError(std::string message)
{
    return platform::Error("QVPlaceManagerErrorDomain", 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

platform::Value placeList(const std::vector<Ref<QVPlace>>& places)
{
    platform::Value list = platform::Value::array();
    for (const Ref<QVPlace>& place : places)
        list.append(platform::Value(Ref<platform::Object>(place)));
    return list;
}

// Flattens the error into a dictionary that errorOf() reads back by the same three keys; change
// the two together.
platform::Value errorInfo(const platform::Error& error)
{
    return platform::Value::dictionary({ { QVPlaceManager::kErrorKey,
        platform::Value::dictionary(
            { { "domain", error.domain }, { "code", error.code }, { "userInfo", error.userInfo } }) } });
}

} // namespace

Ref<QVPlaceManager> QVPlaceManager::instance()
{
    static platform::SharedSlot<Ref<QVPlaceManager>> slot;
    Ref<QVPlaceManager>& manager = slot.value();
    if (!manager)
        manager = makeRef<QVPlaceManager>();
    return manager;
}

void QVPlaceManager::post(std::string_view name, platform::Value userInfo)
{
    platform::NotificationCenter::defaultCenter().postNotificationName_object_userInfo(
        name, Ref<platform::Object>(this), std::move(userInfo));
}

void QVPlaceManager::reset()
{
    m_lastSearchPlaces.clear();
    m_lastKeyword.reset();
}

std::optional<platform::Error> QVPlaceManager::errorOf(const platform::Value& userInfo)
{
    const platform::Value& error = userInfo[kErrorKey];
    // An event without an error dictionary gives no error rather than an empty one.
    if (!error.isDictionary())
        return std::nullopt;
    return platform::Error(error["domain"].stringValue(), error["code"].longLongValue(), error["userInfo"]);
}

// ---- Search -----------------------------------------------------------------------------

void QVPlaceManager::lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
    QVLocationCoordinate2D location, double radius, const std::optional<std::string>& keyword, bool showMessage)
{
    // The dropped call posts nothing of its own and leaves m_lastKeyword as the running search set
    // it; its caller hears only the running search's event.
    if (m_searchState == Searching)
        return;
    // Set before the request goes out, so a callback that ran at once would not have its final
    // state overwritten by Searching.
    m_searchState = Searching;
    m_lastKeyword = keyword;
    Weak<QVPlaceManager> self(this);
    LNetworkRequests::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
        location, keyword.value_or(""), radius, showMessage,
        [self](const platform::Value& reply) {
            if (Ref<QVPlaceManager> manager = self.lock())
                manager->searchSucceeded(reply);
        },
        [self](const platform::Error& error) {
            if (Ref<QVPlaceManager> manager = self.lock())
                manager->searchFailed(error);
        });
}

void QVPlaceManager::searchSucceeded(const platform::Value& reply)
{
    const platform::Value& results = reply["placeSearchResults"];
    // A reply without the list still counts as a successful search; only a value of another type,
    // such as a text or a dictionary, fails it.
    if (!results.isNull() && !results.isArray()) {
        searchFailed(placeReplyError("the search reply's \"placeSearchResults\" is not a list"));
        return;
    }
    m_lastSearchTime = platform::Clock::shared().wallTime();
    m_searchState = SearchSucceeded;
    // Cleared only once the reply is accepted, so a failed search keeps the previous results.
    m_lastSearchPlaces.clear();
    for (const platform::Value& summary : results.arrayItems()) {
        if (std::string problem = QVPlace::summaryProblem(summary); !problem.empty()) {
            LLOG_ERROR(LogGroup::Places, "RQPlacesManager: a search result is left out: %@", problem);
            // One bad element costs only itself: of three results with a text in the middle, the
            // first and third become places, in that order.
            continue;
        }
        m_lastSearchPlaces.push_back(QVPlace::initWithSummaryDict(summary));
    }
    // Posted last: the state has left Searching by now, so an observer may start the next search
    // from its handler.
    post(kSearchComplete, platform::Value::dictionary({ { kPlacesKey, placeList(m_lastSearchPlaces) } }));
}

// Reached from the failed request and from a malformed reply. The state changes before the event,
// so an observer may retry at once.
void QVPlaceManager::searchFailed(const platform::Error& error)
{
    m_searchState = SearchFailed;
    LLOG_ERROR(LogGroup::Places, "%@: Action failed: %@", "RQPlacesManager", error.localizedDescription());
    post(kSearchError, errorInfo(error));
}

void QVPlaceManager::initBackgroundPlacesSearchForCurrentLocation()
{
    // With a fix already there the search starts now and no timer is needed.
    if (LLocationManager::theLocationManager()->connectionState() == LLocationManager::ConnectionReceived) {
        searchCurrentLocation();
        return;
    }
    m_waitingForFix = true;
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
}

void QVPlaceManager::timerFired(float)
{
    if (!m_waitingForFix)
        return;
    int32_t state = LLocationManager::theLocationManager()->connectionState();
    // A failed location service ends the wait without a search or an event. Any state other than
    // failed or received leaves the listener in place for the next tick.
    if (state == LLocationManager::ConnectionFailed) {
        m_waitingForFix = false;
        LGameTimer::sharedTimer()->removeTimerListener(*this);
    } else if (state == LLocationManager::ConnectionReceived) {
        // The wait is ended before the search starts, so a further tick would return at the top
        // and not search twice.
        m_waitingForFix = false;
        LGameTimer::sharedTimer()->removeTimerListener(*this);
        searchCurrentLocation();
    }
}

void QVPlaceManager::searchCurrentLocation()
{
    // Without loaded tuning the radius passed on is 0.
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        LLocationManager::theLocationManager()->getCurrentLatLong(), tuning ? tuning->localSearchRadius() : 0,
        std::nullopt, false);
}

// ---- Check-in ---------------------------------------------------------------------------

void QVPlaceManager::checkInAtPlace(QVPlace& place)
{
    // The caller hands over a bare reference; this one keeps the place alive until the delayed
    // block has run.
    Ref<QVPlace> protect(&place);
    Weak<QVPlaceManager> self(this);
    // A negative id means a fake place, while 0 is already real. The fake check-in raises the
    // place's own count, say from 4 to 5, and posts the place. The real one leaves the place
    // unchanged and posts the server's detail for the receiver to apply.
    if (!isRealPlace(place)) {
        platform::RunLoop::main().performAfterDelay(kFakeCheckInDelay, [self, protect] {
            Ref<QVPlaceManager> manager = self.lock();
            if (!manager)
                return;
            protect->setCheckInCount(protect->checkInCount() + 1);
            manager->post(kCheckInComplete, platform::Value::dictionary({ { kPlacesKey, placeList({ protect }) } }));
        });
        return;
    }
    // An empty search reference is sent as no reference at all.
    std::optional<std::string> reference
        = place.searchRef().empty() ? std::nullopt : std::optional<std::string>(place.searchRef());
    LNetworkRequests::requestCheckInWithID_searchRef_finishedBlock_failedBlock(
        place.poiID(), reference,
        [self](const platform::Value& reply) {
            Ref<QVPlaceManager> manager = self.lock();
            if (!manager)
                return;
            const platform::Value& detail = reply["placeDetails"];
            // The id must be an integer here: a detail whose "poiId" is the text "9" fails the
            // check-in.
            if (!detail.isDictionary() || !detail["poiId"].isInteger()) {
                // The server broke its promise: handled as a failed check-in.
                LLOG_ERROR(
                    LogGroup::Places, "RQPlacesManager:handleCheckInSuccess - somebody changed the checkin response.");
                manager->post(kCheckInError, errorInfo(placeReplyError("the check-in reply has no place detail")));
                return;
            }
            manager->post(kCheckInComplete, platform::Value::dictionary({ { kPlaceDetailDictKey, detail } }));
        },
        [self](const platform::Error& error) {
            if (Ref<QVPlaceManager> manager = self.lock())
                manager->post(kCheckInError, errorInfo(error));
        });
}

// ---- Fake places ------------------------------------------------------------------------

std::vector<Ref<QVPlace>> QVPlaceManager::fakePlacesFromData(const std::vector<uint8_t>& data)
{
    std::vector<Ref<QVPlace>> places;
    // The parser gets a view of the bytes, not a copy, so the data has to stay alive during the
    // call.
    platform::Expected<platform::Value> list
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // The parse result is tested before it is dereferenced; a parse failure and a non-list both
    // end in an empty result.
    if (!list || !list->isArray()) {
        LLOG_ERROR(LogGroup::Places, "RQPlacesManager: the fake place list is not a list of places");
        return places;
    }
    for (const platform::Value& entry : list->arrayItems()) {
        if (std::string problem = QVPlace::summaryProblem(entry); !problem.empty()) {
            LLOG_ERROR(LogGroup::Places, "RQPlacesManager: a fake place is left out: %@", problem);
            continue;
        }
        places.push_back(QVPlace::initWithFakeData(entry));
    }
    return places;
}

void QVPlaceManager::getFakePlacesWithBlock(std::function<void(std::vector<Ref<QVPlace>>)> block)
{
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    if (!cache) {
        // The block is answered even without a cache, so callers need no separate failure path;
        // missing data also gives them an empty list.
        block({});
        return;
    }
    cache->fetchResourceData_didFinishBlock(
        kFakePlacesResource, [block = std::move(block)](const std::optional<std::vector<uint8_t>>& data) {
            block(data ? fakePlacesFromData(*data) : std::vector<Ref<QVPlace>>());
        });
}
