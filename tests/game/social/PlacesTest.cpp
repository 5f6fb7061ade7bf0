// Places against the running local game server: searches and their events, one search
// at a time, the request's radius, keyword and sensor flag, server categories mapped
// through their parents, replies with wrong fields refused without harm, check-ins at
// real and fake places; and the location manager's fixes, modes and staleness.

#include "base/network/ServerConnectionFixture.h"

#include "../store/StoreGameFixture.h"

#include "base/core/LGameTimer.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/definitions/QVCategoryMapDef.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/social/places/LLocationManager.h"
#include "game/social/places/QVLocalSearchServices.h"
#include "game/social/places/QVLocalSearchVCHelper.h"
#include "game/social/places/QVPlaceManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/DeviceQueue.h"

using namespace network_test;

namespace {

// The place service's events, in order, with what they carried.
struct PlaceEvents {
    // names[i] and infos[i] describe the same notification, since the block pushes to both. The
    // order is the order of arrival across all four event names.
    std::vector<std::string> names;
    std::vector<platform::Value> infos;
    // Kept only so that the destructor can deregister the observers. Their blocks capture this
    // object's address and must not outlive it.
    std::vector<Ref<platform::Object>> tokens;

    PlaceEvents()
    {
        // The null object means that events from any sender are recorded. The list must hold every
        // event a test counts on, because waitFor counts only what lands here.
        for (std::string_view name : { QVPlaceManager::kSearchComplete, QVPlaceManager::kSearchError,
                 QVPlaceManager::kCheckInComplete, QVPlaceManager::kCheckInError })
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
                name, nullptr, [this](platform::Notification& note) {
                    names.push_back(note.name());
                    infos.push_back(note.userInfo());
                }));
    }
    // Without the removal, a later place event would write into vectors that are gone. The shared
    // notification center outlives each test's local recorder.
    ~PlaceEvents()
    {
        for (const Ref<platform::Object>& token : tokens)
            platform::NotificationCenter::defaultCenter().removeObserver(*token);
    }
    // Reads the place list carried by event number `index`, counted from 0. Wait for the event
    // first: at() throws when it has not arrived. Completed searches carry this list, and so does
    // the completed check-in at a fake place; the check-in at a real place is read through
    // kPlaceDetailDictKey instead.
    std::vector<Ref<QVPlace>> places(size_t index) const
    {
        std::vector<Ref<QVPlace>> found;
        for (const platform::Value& item : infos.at(index)[QVPlaceManager::kPlacesKey].arrayItems())
            found.push_back(item.objectAs<QVPlace>());
        return found;
    }
};

// The screens' side of the search helper: the stored city, the city picker, the alerts.
struct ScreenServices final : QVLocalSearchServices {
    // Empty means no city was ever chosen. A test fills it to offer a fallback, or reads it back
    // to see what the helper stored.
    std::optional<QVLocationCoordinate2D> stored;
    int pickersShown = 0;
    std::optional<QVLocationCoordinate2D> lastManualLocation() override { return stored; }
    void setManualLocation(QVLocationCoordinate2D coordinate) override { stored = coordinate; }
    // Nothing is shown and the delegate is not kept. A test that needs a choice calls the helper's
    // locationSelected itself.
    void showCityPicker(platform::Object*, QVCityPickerVCDelegate&) override { ++pickersShown; }
};

struct AlertsShown final : QVAlertPresenterServices {
    std::vector<Alert> alerts;
    // The completion is dropped, so no button is ever pressed and whatever would follow the choice
    // does not run.
    void showAlert(const Alert& alert, std::function<void(int)>) override { alerts.push_back(alert); }
};

struct SearchScreen final : QVLocalSearchVCDelegate {
    int locationsAcquired = 0;
    // One entry per call, so the size tells how many searches ended with places, and an empty
    // inner list is still a reported result.
    std::vector<std::vector<Ref<QVPlace>>> results;
    std::vector<std::optional<platform::Error>> errors;
    void locationAcquired() override { ++locationsAcquired; }
    void localSearchFoundPlaces(const std::vector<Ref<QVPlace>>& places) override { results.push_back(places); }
    void localSearchError(const std::optional<platform::Error>& error) override { errors.push_back(error); }
};

class Social_Places : public ServerConnectionFixture {
protected:
    void SetUp() override
    {
        // The server connection and the game model come first, because the store data and the
        // login build on them. A failed ASSERT here makes the test framework skip the test body,
        // so no test searches without a finished login.
        ServerConnectionFixture::SetUp();
        ModelWorld::setUp();
        StoreGameFixture::loadSampleStore();
        ASSERT_EQ(login().finishedCalls, 1);
        LLocationManager::registerServices();
        LGameTimer::sharedTimer()->startTimer();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: store, model, then server. The shared slots go
        // last, so that the next test creates its own place and location managers instead of
        // inheriting a search state or a hand-picked location.
        LStore::purgeSharedStore();
        ModelWorld::reset();
        ServerConnectionFixture::TearDown();
        // The location and place services start afresh, as after a data reset.
        platform::SharedSlots::resetAll();
    }

    // The last body the server received on the path.
    platform::Value lastBody(const std::string& path)
    {
        // Each match overwrites the one before, so the last request wins; with no match the
        // default Value is returned. The path is given without its leading slash:
        // "place/search.signed" finds the record "/place/search.signed".
        platform::Value body;
        const platform::Value requests = control("GET", "requests")["requests"];
        for (const platform::Value& record : requests.arrayItems()) {
            if (record["path"].stringValue() == "/" + path)
                body = platform::parseJSON(record["body"].stringValue()).valueOr(platform::Value());
        }
        return body;
    }
    static Ref<QVPlaceManager> places() { return QVPlaceManager::instance(); }
    // One device event, `delay` seconds from now.
    static void scheduleDevice(const std::string& event, double delay = 0)
    {
        // Script times count from the launch, not from now, so the time already passed is added.
        // At 12.25 s after launch, a delay of 0.5 gives a line that starts with "12.750".
        Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
        platform::Expected<platform::RunScript> parsed = platform::RunScript::parse(
            platform::stringWithFormat("%.3f %@\n", device->secondsSinceLaunch() + delay, event), "device.run");
        // A failed ASSERT leaves only this function, not the calling test, which then goes on
        // without its device event.
        ASSERT_TRUE(parsed);
        device->schedule(*parsed);
    }
    // The helper of a screen, with the screen's services registered.
    Ref<QVLocalSearchVCHelper> helperFor(SearchScreen& screen)
    {
        // The fixture owns both services, so a test can read the pickers and alerts after the
        // helper used them. The screen is passed by reference and called back later: declare it
        // before the helper, so that it is destroyed after it.
        platform::Services::set<QVLocalSearchServices>(m_screenServices);
        platform::Services::set<QVAlertPresenterServices>(m_alerts);
        return QVLocalSearchVCHelper::initWithVC_delegate(nullptr, screen);
    }

    Ref<ScreenServices> m_screenServices = makeRef<ScreenServices>();
    Ref<AlertsShown> m_alerts = makeRef<AlertsShown>();
    static bool waitFor(PlaceEvents& events, size_t count)
    {
        // Runs the main loop until the recorder holds `count` events in total, not that many new
        // ones: the second event of a test is waited for with 2. More events than asked for also
        // end the wait, so a test that forbids extras must compare the names itself.
        return runUntil([&] { return events.names.size() >= count; }, 10);
    }
};

} // namespace

TEST_F(Social_Places, ASearchPostsItsPlacesWithGameCategoriesAndOnlyOneRunsAtATime)
{
    PlaceEvents events;
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        { 37.7793, -122.4193 }, 150.9, std::string(), false);
    // The state changes within the call itself. The main loop does not run before the next lookup,
    // so that one surely meets a search in flight.
    EXPECT_EQ(places()->searchState(), QVPlaceManager::Searching);
    // A keyword search while one is in flight is dropped: no request, the keyword kept.
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        { 37.7793, -122.4193 }, 5000, std::string("park"), false);
    EXPECT_EQ(places()->lastKeyword(), std::string());
    ASSERT_TRUE(waitFor(events, 1));
    // Gives an event of the dropped search the chance to arrive. The exact comparison below would
    // otherwise pass merely because it looked too early.
    drainMainLoop();
    EXPECT_EQ(events.names, std::vector<std::string> { std::string(QVPlaceManager::kSearchComplete) });
    EXPECT_EQ(places()->searchState(), QVPlaceManager::SearchSucceeded);
    std::vector<Ref<QVPlace>> found = events.places(0);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.size(), places()->lastSearchPlaces().size());
    EXPECT_EQ(found[0]->name(), "Corner Bakery");
    // 0 is the state of a place known only from a search summary. It becomes 1 once a detail
    // dictionary is loaded, as the check-in test shows.
    EXPECT_EQ(found[0]->infoState(), 0);
    ASSERT_TRUE(found[0]->categoryDef());
    EXPECT_EQ(found[0]->categoryDef()->definitionIdentifier(), "cat_food") << "bakery -> eatery -> food";

    platform::Value body = lastBody("place/search.signed");
    // The radius went in as 150.9 and reads back as 150: the fraction is cut, where rounding would
    // give 151. The dropped search would have left 5000.
    EXPECT_EQ(body["radius"].longLongValue(), 150) << platform::toJSON(body);
    EXPECT_FALSE(body.contains("keyword")) << "an empty keyword is not sent";
    EXPECT_TRUE(body["sensor"].boolValue());
    EXPECT_TRUE(body["showTagVotes"].boolValue());
    // Counts at the server, since the recorded events alone could not show a second request whose
    // reply was ignored.
    size_t searches = 0;
    const platform::Value requests = control("GET", "requests")["requests"];
    for (const platform::Value& record : requests.arrayItems())
        searches += record["path"].stringValue() == "/place/search.signed" ? 1 : 0;
    EXPECT_EQ(searches, 1u);

    // A location picked by hand: the requests say so.
    LLocationManager::theLocationManager()->setManualLatLong({ 51.5055, -0.0910 });
    // The point comes from getCurrentLatLong, which now returns the hand-picked one. The sensor
    // flag follows where the location came from, not the coordinates handed in.
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        LLocationManager::theLocationManager()->getCurrentLatLong(), 300, std::string("market"), true);
    ASSERT_TRUE(waitFor(events, 2));
    EXPECT_FALSE(lastBody("place/search.signed")["sensor"].boolValue());
    EXPECT_EQ(lastBody("place/search.signed")["keyword"].stringValue(), "market");
    ASSERT_EQ(events.places(1).size(), 1u);
    EXPECT_EQ(events.places(1)[0]->categoryDef()->definitionIdentifier(), "cat_shop");
    LLocationManager::theLocationManager()->clearManualLatLong();
}

TEST_F(Social_Places, RepliesWithWrongFieldsAreRefusedWithoutHarm)
{
    PlaceEvents events;
    // Every object is a place: a key missing or of another type reads as 0 or empty (a
    // text number as its number); an element that is not an object is left out.
    addRule(R"({"match": {"path": "place/search"}, "action": {"status": 200, "body": {"placeSearchResults": [
        {"poiId": "9"}, 5, {"poiId": 12, "name": "Ok", "category": {"name": "nowhere"}},
        {"poiId": 13, "latitude": "north", "name": 7, "category": "cafe"}, {}]}}})");
    // The rule above names "place/search" and still answers this lookup, whose request goes to
    // "place/search.signed".
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage({ 1, 1 }, 500, std::nullopt, false);
    ASSERT_TRUE(waitFor(events, 1));
    // Five elements were sent and the bare 5 is left out, so the later ones move up: id 12 stands
    // at index 1, id 13 at index 2 and the empty object at index 3.
    ASSERT_EQ(events.places(0).size(), 4u);
    EXPECT_EQ(events.places(0)[0]->poiID(), 9);
    EXPECT_EQ(events.places(0)[1]->poiID(), 12);
    EXPECT_EQ(events.places(0)[1]->categoryDef()->definitionIdentifier(), "cat_food")
        << "an unmapped server category gets the default category";
    // Three fields have the wrong type: a text latitude, a number as name and a text where the
    // category object belongs. The place is kept, and its valid id is not lost with them.
    Ref<QVPlace> damaged = events.places(0)[2];
    EXPECT_EQ(damaged->poiID(), 13);
    EXPECT_EQ(damaged->latitude(), 0);
    EXPECT_EQ(damaged->name(), "");
    EXPECT_EQ(damaged->categoryDef()->definitionIdentifier(), "cat_food");
    EXPECT_EQ(events.places(0)[3]->poiID(), 0) << "no id: 0, a real place";

    // Results that are not a list fail the search; the earlier results stay.
    addRule(
        R"({"match": {"path": "place/search"}, "action": {"status": 200, "body": {"placeSearchResults": {"poiId": 1}}}})");
    // The new rule answers, although the first one matches the same path. Here the container
    // itself has the wrong type, so there are no single elements to skip and the whole search
    // fails.
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage({ 1, 1 }, 500, std::nullopt, false);
    ASSERT_TRUE(waitFor(events, 2));
    EXPECT_EQ(events.names[1], QVPlaceManager::kSearchError);
    EXPECT_EQ(places()->searchState(), QVPlaceManager::SearchFailed);
    // The 4 places are those of the search before. A failure must not empty the list that a screen
    // may still be showing.
    EXPECT_EQ(places()->lastSearchPlaces().size(), 4u);

    // A check-in reply without its detail's "poiId" is a failed check-in.
    addRule(R"({"match": {"path": "place/checkin"}, "action": {"status": 200, "body": {"placeDetails": {}}}})");
    // Place 12 counts as real, so the check-in goes to the server. The reply has status 200, so
    // the failure comes from its content alone.
    places()->checkInAtPlace(*events.places(0)[1]);
    ASSERT_TRUE(waitFor(events, 3));
    EXPECT_EQ(events.names[2], QVPlaceManager::kCheckInError);
}

TEST_F(Social_Places, CheckInsAtRealPlacesGoToTheServerAndFakeOnesCompleteLocally)
{
    PlaceEvents events;
    places()->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        { 51.5055, -0.0910 }, 300, std::nullopt, false);
    ASSERT_TRUE(waitFor(events, 1));
    Ref<QVPlace> market = events.places(0).at(0);
    // Read before the check-in, so the reply is compared with the count plus one and the test does
    // not depend on the server's starting number.
    int64_t count = market->checkInCount();
    places()->checkInAtPlace(*market);
    ASSERT_TRUE(waitFor(events, 2));
    ASSERT_EQ(events.names[1], QVPlaceManager::kCheckInComplete);
    const platform::Value& detail = events.infos[1][QVPlaceManager::kPlaceDetailDictKey];
    EXPECT_EQ(detail["checkinCount"].longLongValue(), count + 1);
    // The completed check-in hands over the detail, and the test loads it into the place itself.
    // That moves infoState from 0 to 1.
    market->loadDataFromDetailedDict(detail);
    EXPECT_EQ(market->infoState(), 1);
    EXPECT_EQ(market->country(), "GB") << "the reply's \"county\"";
    // The reference came with the search result and must go back unchanged with the check-in.
    EXPECT_EQ(lastBody("place/checkin.signed")["searchReference"].stringValue(), market->searchRef());

    // A fake place: two seconds later, one more check-in, no request.
    const std::string fakeList
        = R"([{"poiId": -7, "name": "Harbour Cafe", "checkinCount": 4, "category": {"name": "cafe"}, "city": "Quillvale"}, 3])";
    std::vector<Ref<QVPlace>> fakes
        = QVPlaceManager::fakePlacesFromData(std::vector<uint8_t>(fakeList.begin(), fakeList.end()));
    // The list holds one object and the number 3. As in a search reply, the element that is not an
    // object is left out.
    ASSERT_EQ(fakes.size(), 1u);
    EXPECT_TRUE(fakes[0]->fakePlace());
    EXPECT_EQ(fakes[0]->city(), "Quillvale");
    // Forgets the search and the real check-in made above, so that the empty list expected below
    // speaks for the fake check-in alone.
    control("DELETE", "requests");
    // Taken from the main run loop's own clock, so that both ends of the measured delay use the
    // same time.
    double started = platform::RunLoop::main().now();
    places()->checkInAtPlace(*fakes[0]);
    ASSERT_TRUE(waitFor(events, 3));
    // The 0.01 tolerates a small difference between the timer and the two clock readings. Only a
    // lower limit is checked; the upper one is the limit in waitFor.
    EXPECT_GE(platform::RunLoop::main().now() - started, QVPlaceManager::kFakeCheckInDelay - 0.01);
    EXPECT_EQ(events.names[2], QVPlaceManager::kCheckInComplete);
    // The fake place started with 4 check-ins, so one more gives 5. No server supplied a detail,
    // so the event carries the place itself in its list.
    EXPECT_EQ(events.places(2).at(0)->checkInCount(), 5);
    EXPECT_TRUE(control("GET", "requests")["requests"].arrayItems().empty()) << "no network traffic";

    // A place with id 0 is real: checked in at the server, its body has no "poiId".
    Ref<QVPlace> zero = QVPlace::initWithSummaryDict(platform::Value::dictionary({ { "poiId", 0 } }));
    EXPECT_TRUE(QVPlaceManager::isRealPlace(*zero));
    places()->checkInAtPlace(*zero);
    // Either outcome of the check-in ends this wait, because only the body that was sent matters
    // here.
    ASSERT_TRUE(waitFor(events, 4));
    EXPECT_FALSE(lastBody("place/checkin.signed").contains("poiId"));
}

TEST_F(Social_Places, TheBackgroundSearchWaitsForAFixAndNeverSearchesAfterAFailure)
{
    PlaceEvents events;
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    // The person refuses location access: the fix never comes.
    platform::Expected<platform::RunScript> script = platform::RunScript::parse("0 location-denied\n", "denied.run");
    ASSERT_TRUE(script);
    // Script times count from the launch, so time 0 has already passed and the refusal is due at
    // once. It still takes effect only when the main loop runs, which is why the state below is
    // still acquiring.
    platform::DeviceQueue::shared()->schedule(*script);
    location->startActiveTracking();
    EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionAcquiring);
    places()->initBackgroundPlacesSearchForCurrentLocation();
    // The condition is never true, so the loop runs for its full limit of 4. A search started by
    // mistake after the refusal gets time to post its event.
    runUntil([] { return false; }, 4);
    EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionFailed);
    EXPECT_TRUE(events.names.empty()) << "no search after the fix failed";
    location->stopActiveTracking();
}

TEST_F(Social_Places, TheBackgroundSearchRunsAroundTheFixOnceItArrives)
{
    PlaceEvents events;
    // The delay keeps the fix away until the background search has been asked for. Without it, the
    // idle state expected below would not prove that the search waits.
    scheduleDevice("location 51.5055 -0.0910 20", 0.5);
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    location->startActiveTracking();
    places()->initBackgroundPlacesSearchForCurrentLocation();
    EXPECT_EQ(places()->searchState(), QVPlaceManager::SearchIdle) << "it waits for the fix";
    ASSERT_TRUE(waitFor(events, 1));
    EXPECT_EQ(events.names[0], QVPlaceManager::kSearchComplete);
    platform::Value body = lastBody("place/search.signed");
    EXPECT_EQ(body["latitude"].doubleValue(), 51.5055);
    // The caller gives no radius here, so it comes from the check-in defaults. Comparing with the
    // definition keeps the test right when that number is tuned.
    EXPECT_EQ(body["radius"].longLongValue(), QVCheckinDefaultDef::loadedDefault()->localSearchRadius());
    EXPECT_FALSE(body.contains("keyword"));
    location->stopActiveTracking();
}

TEST_F(Social_Places, TheLocationManagerAcceptsBetterOrFartherFixesAndSwitchesModes)
{
    // A manager of its own, fed with fixes by direct calls. The main loop does not run in this
    // test, so no device event mixes in.
    Ref<LLocationManager> location = makeRef<LLocationManager>();
    location->startActiveTracking();
    EXPECT_EQ(location->acquireState(), LLocationManager::LLMAcquire_Standard);
    // -1.0 means that no fix has arrived yet, as opposed to 0 for one that has just come.
    EXPECT_EQ(location->timeSinceAcquire(), -1.0);
    struct Case {
        double latitude;
        double accuracy;
        bool accepted;
    };
    // 100 m north is about 0.0009 degrees.
    for (const Case& row : { Case { 10.0, 500, true }, Case { 10.0009, 300, true }, Case { 10.0027, 400, false } }) {
        // The first fix is taken at 500 m accuracy, for want of any other. The second is about 100
        // m away and better, 300 against 500, so it replaces the first. The third lies 0.0018
        // degrees, about 200 m, from the one held and is worse, 400 against 300, so latitude
        // 10.0009 stays.
        location->locationManager_didUpdateToLocation({ row.latitude, 20.0, row.accuracy, 0 });
        EXPECT_EQ(location->getCurrentLatLong().latitude == row.latitude, row.accepted) << row.accuracy;
    }
    EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionReceived);
    location->locationManager_didUpdateToLocation({ 10.0, 20.0, 100.0, 0 });
    EXPECT_EQ(location->acquireState(), LLocationManager::LLMAcquire_Significant) << "100.0 m is good enough";
    // Same spot, poorer accuracy. The mode follows the quality of the incoming fix, so the manager
    // goes back from the significant mode to the standard one while tracking is active.
    location->locationManager_didUpdateToLocation({ 10.0, 20.0, 250.0, 0 });
    EXPECT_EQ(location->acquireState(), LLocationManager::LLMAcquire_Standard) << "a poor fix while active";
    location->setManualLatLong({ 1, 2 });
    EXPECT_TRUE(location->isLocationAcquired());
    EXPECT_EQ(location->getCurrentLatLong().longitude, 2);
    // Tracking is already on at this point, so it is stopped first to make the next call a real
    // start.
    location->stopActiveTracking();
    location->startActiveTracking();
    EXPECT_FALSE(location->manuallySet()) << "active tracking drops the hand-picked location";

    // Denied: tracking off, the wait fails.
    Ref<LLocationManager> denied = makeRef<LLocationManager>();
    // A new manager has no fix yet, so its wait can still fail; the first one has already received
    // its location.
    denied->startActiveTracking();
    denied->locationManager_didFailWithError(
        platform::Error(platform::LocationErrorDomain, platform::LocationErrorDenied));
    EXPECT_EQ(denied->connectionState(), LLocationManager::ConnectionFailed);
    EXPECT_EQ(denied->acquireState(), LLocationManager::LLMAcquire_None);
    denied->stopActiveTracking();
    location->stopActiveTracking();
}

TEST_F(Social_Places, ACategoryMapThatLoopsGivesNoCategory)
{
    // loop_a leads to loop_b and back, so neither ever reaches a game category. The lookup must
    // notice this and return null instead of following parents forever.
    ModelWorld::loadDefinitions(
        R"([{"def_type": "L2QVCategoryMapDef", "def_identifier": "loop_a", "parent_lorvex_cat_key": "loop_b"},
        {"def_type": "L2QVCategoryMapDef", "def_identifier": "loop_b", "parent_lorvex_cat_key": "loop_a"}])");
    EXPECT_FALSE(QVCategoryMapDef::getQVPlaceCategoryForLCategory("loop_a"));
    // The sample mappings still work, so the two new definitions were added to them and did not
    // replace them.
    EXPECT_EQ(QVCategoryMapDef::getQVPlaceCategoryForLCategory("cafe")->definitionIdentifier(), "cat_food");
    // The map itself answers null for an unknown name. The default category that a found place
    // gets is chosen outside this lookup.
    EXPECT_FALSE(QVCategoryMapDef::getQVPlaceCategoryForLCategory("unknown"));
}

TEST_F(Social_Places, TheSearchHelperSearchesOnceTheFixArrivesAndAlertsWhenASearchFails)
{
    SearchScreen screen;
    Ref<QVLocalSearchVCHelper> helper = helperFor(screen);
    // The measured fix comes after the stand-in's first, assumed one.
    scheduleDevice("location 51.5055 -0.0910 20", 0.5);
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    location->startActiveTracking();
    // There is no measured fix yet, so the helper only starts its timer. The search goes out
    // later, when the location is there.
    helper->searchForPlacesWithkeyword(std::nullopt);
    EXPECT_TRUE(helper->timerEnabled());
    ASSERT_TRUE(runUntil([&] { return !screen.results.empty(); }, 10));
    EXPECT_FALSE(helper->timerEnabled());
    EXPECT_FALSE(helper->waitingForSearch());
    ASSERT_FALSE(screen.results[0].empty());
    // Borough Market lies at the scheduled coordinates, so the search ran around the measured fix
    // and not around the assumed one.
    EXPECT_EQ(screen.results[0][0]->name(), "Borough Market");
    EXPECT_EQ(m_screenServices->pickersShown, 0);
    EXPECT_TRUE(lastBody("place/search.signed")["sensor"].boolValue());

    // With the location there, the next search goes at once; a failed one alerts and
    // tells the screen.
    addRule(R"({"match": {"path": "place/search"}, "action": {"status": 500, "body": ""}})");
    helper->searchForPlacesWithkeyword(std::string("market"));
    EXPECT_FALSE(helper->timerEnabled());
    ASSERT_TRUE(runUntil([&] { return !screen.errors.empty(); }, 10));
    ASSERT_EQ(m_alerts->alerts.size(), 1u);
    EXPECT_FALSE(helper->waitingForSearch());
    // Still only the first search's result: a failed search reports an error and does not also
    // pass an empty list of places.
    EXPECT_EQ(screen.results.size(), 1u);
    helper->reset();
    location->stopActiveTracking();
}

TEST_F(Social_Places, TheSearchHelperFallsBackToTheStoredCityWhenTheFixFails)
{
    SearchScreen screen;
    Ref<QVLocalSearchVCHelper> helper = helperFor(screen);
    // Set after the helper was made, which works because the helper asks the service when it needs
    // the city, not at its creation.
    m_screenServices->stored = QVLocationCoordinate2D { 51.5055, -0.0910 };
    scheduleDevice("location-denied");
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    location->startActiveTracking();
    helper->searchForPlacesWithkeyword(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !screen.results.empty(); }, 10));
    EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionFailed);
    // The stored city becomes the manager's hand-picked location. That gives the search a point
    // after the refusal, and it is why the sensor flag below is false.
    EXPECT_TRUE(location->manuallySet());
    EXPECT_EQ(m_screenServices->pickersShown, 0) << "a stored city needs no picker";
    EXPECT_FALSE(lastBody("place/search.signed")["sensor"].boolValue());
    location->stopActiveTracking();
}

TEST_F(Social_Places, TheSearchHelperShowsTheCityPickerAfterTheGiveUpTime)
{
    // The short wait time of 1 lets the helper give up well within the limit of 5 used below.
    ModelWorld::loadDefinitions(R"([{"def_type": "CheckinDefaultDef", "def_identifier": "default",
        "local_search_radius_meters": 500, "max_location_wait_time": 1, "default_building_type": "cat_food"}])");
    SearchScreen screen;
    Ref<QVLocalSearchVCHelper> helper = helperFor(screen);
    // No tracking: no fix ever comes.
    helper->acquireLocation();
    // acquireLocation requires that no location is known yet, and a hand-picked one counts as
    // known. Breaking this rule raises an assertion; the wait begun by the first call goes on
    // regardless.
    EXPECT_THROW(
        {
            LLocationManager::theLocationManager()->setManualLatLong({ 1, 1 });
            helper->acquireLocation();
        },
        platform::AssertionFailedException)
        << "a location is there already";
    // Takes the hand-picked point away again, so that the running wait ends without a location and
    // the picker is needed.
    LLocationManager::theLocationManager()->clearManualLatLong();
    ASSERT_TRUE(runUntil([&] { return m_screenServices->pickersShown > 0; }, 5));
    EXPECT_EQ(m_screenServices->pickersShown, 1);
    EXPECT_FALSE(helper->timerEnabled());
    // Showing the picker is not yet a location: the screen hears of one only after the choice.
    EXPECT_EQ(screen.locationsAcquired, 0);

    // Plays the person's choice. This one call tells the screen, stores the city for later and
    // hands the point to the location manager.
    helper->locationSelected({ 40.7143528, -74.0059731 });
    EXPECT_EQ(screen.locationsAcquired, 1);
    ASSERT_TRUE(m_screenServices->stored);
    EXPECT_EQ(m_screenServices->stored->latitude, 40.7143528) << "kept for the next time";
    EXPECT_TRUE(LLocationManager::theLocationManager()->manuallySet());
    EXPECT_EQ(LLocationManager::theLocationManager()->getCurrentLatLong().longitude, -74.0059731);
}

TEST(Social_LocationManager, AFixOlderThanThreeMinutesIsStaleOnTheWayBackToTheForeground)
{
    Ref<LLocationManager> location = makeRef<LLocationManager>();
    {
        platform::ManualClock clock;
        // The override must be in place before the first fix, because the age is measured from the
        // time that fix was taken. The real clock returns at the end of the block.
        platform::Clock::ScopedOverride useClock(clock);
        location->locationManager_didUpdateToLocation({ 10.0, 20.0, 50.0, 0 });
        clock.advance(180);
        location->applicationWillEnterForeground();
        EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionReceived) << "180 s is not stale yet";
        // Now the fix is 181 s old. The limit itself still counts as fresh, so only an age above
        // 180 s resets the state to idle.
        clock.advance(1);
        location->applicationWillEnterForeground();
        EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionIdle);
    }
    location->applicationDidEnterBackground();
    EXPECT_EQ(location->acquireState(), LLocationManager::LLMAcquire_None);
    location->startActiveTracking();
    // Tracking starts from nothing after a stale fix: the manager is acquiring again, and the old
    // fix no longer counts as received data.
    EXPECT_EQ(location->connectionState(), LLocationManager::ConnectionAcquiring);
    EXPECT_FALSE(location->gpsDataReceived());
    location->stopActiveTracking();
}
