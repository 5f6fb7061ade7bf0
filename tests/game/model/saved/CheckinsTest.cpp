/*
 * Exercises check-ins at places, both the player's stock with its regeneration and history, and a
 * pet's trip from scheduled through its stay to expiry. Games are either new or loaded from JSON
 * records built with times relative to now(), and runFor then moves the clock so that timers fire.
 * The expected numbers rest on the tuning loaded by Model_Checkins: a cap of 3, 3600 seconds for
 * each regenerated check-in, ten history entries and a pet stay of 600 seconds. A loaded game
 * becomes the shared local save game, so loops that load several clear it after each case.
 */
#include "TownModelsFixture.h"

#include "base/core/LPersistableObjectArchiver.h"
#include "game/model/analytics/QVCheckInFiguresServices.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVCheckin.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVPlaceProtocol.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/FileUtil.h"

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// This and the next constant repeat check_in_regen_seconds and pet_check_in_wait_time from the
// definition loaded in Model_Checkins. Change them together, or the expected times no longer
// match.
constexpr double kCheckinInterval = 3600;
constexpr double kCheckinPetWait = 600;

// A place found by the place search.
struct CheckinTestPlace final : QVPlaceProtocol {
    int64_t id = 0;
    std::string placeName;
    int64_t poiID() const override { return id; }
    std::string name() const override { return placeName; }
    double latitude() const override { return 48.5; }
    double longitude() const override { return -2.25; }
    Ref<LGameDefinitionProtocol> categoryDef() const override
    {
        // A proxy is enough here: the tests read its identifier and do not need the category's
        // record.
        return LGameDefinitionProxy::proxyForType_andIdentifier("PlaceCategory", "cafe");
    }
};

// Callers pass the result on as a temporary, so whoever receives the place must take its values
// during the call.
CheckinTestPlace checkinPlaceNamed(int64_t id, std::string name)
{
    CheckinTestPlace place;
    place.id = id;
    place.placeName = std::move(name);
    return place;
}

// A pet's body in the town: its behaviour state, and where it was sent and brought back.
class CheckinTestPetBody final : public platform::Object, public QVPetModelDelegate {
public:
    void snapPetAway() override { }
    void updateVisuals() override { }
    // The state is whatever the test has set. A scheduled check-in looks at it when it starts: the
    // tests use 5 for a busy pet and 13 for one that may leave.
    int32_t petState() override { return state; }
    void petIsBeingDestroyed() override { }
    void sendPetAway_timeout(QVLandmarkModel& landmark, double seconds) override
    {
        // Notes the landmark by its identifier, so a test can compare plain text and also see how
        // many times the pet was sent.
        sentAway.push_back(landmark.buildingDefReference()->definitionIdentifier());
        timeout = seconds;
    }
    void bringPetBack(QVLandmarkModel& landmark) override
    {
        broughtBack.push_back(landmark.buildingDefReference()->definitionIdentifier());
    }
    int32_t state = 0;
    double timeout = 0;
    std::vector<std::string> sentAway;
    std::vector<std::string> broughtBack;
};

class CheckinShortTestFlag final : public QVDebugSettingsServices {
public:
    // Answers true for the short-stay flag alone, so other debug settings stay off.
    bool test(unsigned setting) const override { return setting == QVPetCheckIn::kShortTestCheckinsFlag; }
};

class Model_Checkins : public TownModelsFixture {
protected:
    // The tuning has to be loaded before a test creates or restores check-ins, because the cap and
    // the times come from it.
    Model_Checkins()
    {
        loadDefinitions(R"([{"def_type": "CheckinDefaultDef", "def_identifier": "default",
            "player_check_in_cap": 3, "check_in_regen_seconds": 3600, "check_in_history_limit": 10,
            "pet_check_in_wait_time": 600}])");
    }
    // Runs even when a failed assertion ends a test early, so the short-stay flag cannot reach the
    // next test.
    ~Model_Checkins() override { platform::Services::remove<QVDebugSettingsServices>(); }

    // The synchronized clock, in seconds since 1970. Timestamps in the records and in the models
    // are compared against this one.
    static double now() { return LSynchronizedDate::sharedDate().timeIntervalSince1970(); }

    // The fields are the tail of a JSON object, so they must be empty or begin with a comma. The
    // saved class name is RQPlayerCheckin, although the model is QVPlayerCheckIn.
    static Ref<QVPlayerCheckIn> restorePlayerCheckIns(const std::string& fields)
    {
        platform::Expected<platform::Value> record
            = platform::parseJSON(R"({"__class__": "RQPlayerCheckin", "__version__": 3)" + fields + "}");
        EXPECT_TRUE(record.hasValue()) << fields;
        return LPersistableObjectLoader::load(*record).value().objectAs<QVPlayerCheckIn>();
    }

    // A saved game of this player and stable records, loaded and started as at start-up.
    Ref<QVSaveGame> loadCheckinGame(const std::string& player, const std::string& stable)
    {
        // The town has no buildings, so these games hold little beyond the player and the pets
        // under test.
        std::string text = R"({"__class__": "QVSaveGame", "__version__": 3, "playerId": 42, "models": {
            "player": )"
            + player + R"(, "town": {"__class__": "QVTown", "__version__": 3, "town_id": 1000, "buildings": [],
            "next_building_id": 50}, "stable": )"
            + stable + "}}";
        platform::Expected<platform::Value> tree = platform::parseJSON(text);
        EXPECT_TRUE(tree.hasValue()) << text;
        platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(*tree);
        // The error is read just when loading failed, since a successful result has none to
        // describe.
        EXPECT_TRUE(loaded.hasValue()) << (loaded.hasValue() ? std::string() : loaded.error().description());
        Ref<QVSaveGame> game = loaded.hasValue() ? loaded.value().objectAs<QVSaveGame>() : nullptr;
        // A failed load returns null and leaves the local game as it was. After a successful one
        // the game stays local until the test sets it to null.
        if (game) {
            QVSaveGame::setLocalSaveGame(game);
            game->finalizeSaveGame(false);
        }
        return game;
    }

    // Builds a stable with one pet, id 101, which the tests look up by that id. The extra text
    // goes inside the pet's record and must be empty or begin with a comma.
    static std::string checkinStableOf(const std::string& petExtra)
    {
        return R"({"__class__": "QVPetStableModel", "__version__": 3, "pets": {"__class__": "QVArrayModel",
            "__version__": 3, "objectClassName": "QVPetModel", "nextObjectId": 200, "array": [
            {"__class__": "QVPetModel", "__version__": 3, "objectId": 101, "pet_def_identifier": "pet_mo",
             "hbid": -1, "mvin": 2)"
            + petExtra + "}]}}";
    }

    static std::string petCheckinRecord(double start)
    {
        // The place id 9000000000001 does not fit in 32 bits, so a loader or archiver that narrows
        // it would fail the comparisons.
        return R"({"__class__": "QVPetCheckIn", "__version__": 3, "chknTmstmp": )" + std::to_string(start)
            + R"(, "chknLoc": {"__class__": "CheckinPlace", "__version__": 3, "name": "Old Mill", "poi": 9000000000001,
            "cat": "cafe", "lat": 1.5, "long": 2.5}})";
    }

    // Place 7 is the default that isCheckedInToPlace is asked about later. The start may lie in
    // the past, which gives a check-in already at its place.
    static Ref<QVPetCheckIn> checkinAt(double start, int64_t placeId = 7)
    {
        return QVPetCheckIn::createForCheckin_time(
            QVCheckinPlace::createForPlace(checkinPlaceNamed(placeId, "Harbour")), start);
    }
};

// Regeneration counts whole intervals from the stored timestamp and stops at the cap;
// a stock above the cap (a bought pack) is left alone.
TEST_F(Model_Checkins, RestoredCheckInsRegenerateWholeIntervalsUpToTheCap)
{
    struct Case {
        const char* name;
        int32_t stock; // < 0: no keys stored
        double sinceUpdate; // seconds before now of "lstUpTime"
        int32_t expectedStock;
        double expectedSinceUpdate; // < 0: the timestamp is 0
    };
    // 7300 seconds are two intervals of 3600 and 100 left over. From 1 that reaches 3 exactly and
    // the 100 carry over; from 2 it would make 4, so the stock is clamped and the timestamp
    // becomes 0. In the same way 5000 seconds give one check-in with 1400 carried over, and 3599
    // give none. A stock of 8 is above the cap, so neither it nor its timestamp changes.
    const Case cases[] = {
        { "two intervals reach the cap exactly", 1, 7300, 3, 100 },
        { "two intervals would pass the cap", 2, 7300, 3, -1 },
        { "less than an interval", 2, 3599, 2, 3599 },
        { "one interval, part of the next carried over", 0, 5000, 1, 1400 },
        { "no keys stored: from 1970, clamped", -1, 0, 3, -1 },
        { "a pack took it above the cap", 8, 99999, 8, 99999 },
        { "a damaged timestamp far in the past: clamped, no overflow", 0, 1e300, 3, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string fields;
        // A negative stock leaves both keys out of the record, which is the case of a player who
        // has none stored.
        if (c.stock >= 0)
            fields = R"(, "availChkns": )" + std::to_string(c.stock) + R"(, "lstUpTime": )"
                + std::to_string(now() - c.sinceUpdate);
        Ref<QVPlayerCheckIn> checkIns = restorePlayerCheckIns(fields);
        ASSERT_TRUE(checkIns);
        EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), c.expectedStock);
        // A clamped stock has a timestamp of exactly 0. Otherwise a small tolerance absorbs the
        // rounding of a time written as decimal text.
        if (c.expectedSinceUpdate < 0)
            EXPECT_EQ(checkIns->lastUpdateTimestamp(), 0);
        else
            EXPECT_NEAR(now() - checkIns->lastUpdateTimestamp(), c.expectedSinceUpdate, 0.01);
    }
}

// Tuning that regenerates nothing sensible: an interval of 0 or less regenerates
// nothing (rather than dividing by zero), a negative history limit keeps no history,
// and a pack cannot overflow the stock.
TEST_F(Model_Checkins, UnsoundTuningNeitherOverflowsNorDividesByZero)
{
    for (const char* interval : { "0", "-60" }) {
        SCOPED_TRACE(interval);
        // The constructor has already loaded a default record, so it is cleared to let this one
        // take its place.
        LGameDefinition::clearDefinitions();
        loadDefinitions(std::string(R"([{"def_type": "CheckinDefaultDef", "def_identifier": "default",
            "player_check_in_cap": 3, "check_in_history_limit": -5, "check_in_regen_seconds": )")
            + interval + "}]");
        // A last update at 0 means decades have passed. Any positive interval would fill the stock
        // to the cap, so a stock still at 1 shows that nothing regenerated.
        Ref<QVPlayerCheckIn> checkIns = restorePlayerCheckIns(R"(, "availChkns": 1, "lstUpTime": 0)");
        ASSERT_TRUE(checkIns);
        EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 1);
        // With a limit of -5 the new entry must not stay, and trimming must cope with a limit
        // below zero.
        checkIns->addCheckinPlaceToHistory(checkinPlaceNamed(1, "Harbour"));
        EXPECT_TRUE(checkIns->checkInHistory().empty());
        // The stock is 1, so adding the largest int32_t would overflow. It has to stop at that
        // largest value.
        checkIns->grantCheckIns(std::numeric_limits<int32_t>::max());
        EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), std::numeric_limits<int32_t>::max());
    }
}

// A check-in made with a full stock starts the regeneration period; the game timer's
// one-second tick brings the spent check-in back one interval later, marking the player.
TEST_F(Model_Checkins, ACheckInAtTheCapRestartsRegenerationAndTheHistoryKeepsTheNewest)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPlayerModel> player = game->player();
    Ref<QVPlayerCheckIn> checkIns = player->checkinData();
    ASSERT_EQ(checkIns->numberOfAvailableCheckIns(), 3);
    EXPECT_TRUE(checkIns->checkinsFull());
    EXPECT_EQ(checkIns->timetoNextCheckIn(), 0);
    EXPECT_EQ(checkIns->timeToFullCheckins(), 0);
    // In a running game regeneration comes from the timer's tick, so the timer must be started
    // before time is moved on.
    startTimer();
    // Moves the clock away from the game's creation, so the equality below can hold just if the
    // check-in itself set the timestamp.
    runFor(10);

    double checkedInAt = now();
    // The place is recorded first, while the stock is still full; that is what starts the period.
    // The check-in is spent after that.
    player->addCheckinPlaceToHistory(checkinPlaceNamed(1, "Harbour"));
    EXPECT_EQ(checkIns->lastUpdateTimestamp(), checkedInAt);
    player->decrementAvailableCheckins();
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 2);
    EXPECT_NEAR(checkIns->timetoNextCheckIn(), kCheckinInterval, 0.01);
    // Clears the mark left by spending, so a dirty player later on can be put down to the tick.
    player->markClean();
    // Five seconds short of the interval nothing comes back and nothing is marked. The next ten
    // seconds pass the 3600 mark, and one tick does both.
    runFor(kCheckinInterval - 5);
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 2);
    EXPECT_FALSE(player->isDirty());
    runFor(10);
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 3);
    EXPECT_TRUE(player->isDirty());

    // A check-in whose place details never came adds no history entry: the one spent from
    // a stock full for longer than a period still starts the period, rather than coming
    // back at the next tick.
    runFor(kCheckinInterval + 10);
    player->decrementAvailableCheckins();
    runFor(10);
    // Judged by the old timestamp, a whole interval has already passed, so a check-in spent
    // without a new start would be back by now.
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 2);
    // Ten of the 3600 seconds have passed since it was spent, which leaves 3590.
    EXPECT_NEAR(checkIns->timetoNextCheckIn(), kCheckinInterval - 10, 0.01);
    runFor(kCheckinInterval);
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 3);

    // Spending to 0 stops there; a pack adds beyond the cap and nothing regenerates above it.
    for (int spend = 0; spend < 5; ++spend)
        player->decrementAvailableCheckins();
    // Five spends from a stock of 3 must stop at 0 and not go negative.
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 0);
    player->grantCheckIns(8);
    runFor(3 * kCheckinInterval);
    // A stock of 8 is already above the cap of 3, so three more intervals neither add to it nor
    // cut it down to the cap.
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 8);

    // Eleven check-ins with a limit of ten: the first one is gone; the set of places
    // names each place once.
    for (int64_t id = 2; id <= 11; ++id)
        player->addCheckinPlaceToHistory(checkinPlaceNamed(id % 4, "Place " + std::to_string(id)));
    ASSERT_EQ(checkIns->checkInHistory().size(), 10u);
    // Harbour came first and was dropped by the eleventh entry. The history runs from oldest to
    // newest, so Place 2 is now at the front.
    EXPECT_EQ(checkIns->checkInHistory().front()->checkinPlace()->placeName(), "Place 2");
    EXPECT_EQ(checkIns->checkInHistory().back()->checkinPlace()->placeName(), "Place 11");
    // The ids are taken modulo 4, so the ten entries share the ids 0 to 3 and the set holds four
    // places. Their differing names do not make them different places.
    EXPECT_EQ(checkIns->getCheckinPlaceSetFromHistory().size(), 4u);

    // Saved and restored whole.
    Ref<QVPlayerCheckIn> restored = LPersistableObjectLoader::load(
        LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(checkIns))))
                                        .value()
                                        .objectAs<QVPlayerCheckIn>();
    ASSERT_TRUE(restored);
    // The stock above the cap comes back unchanged, so restoring does not clamp it.
    EXPECT_EQ(restored->numberOfAvailableCheckIns(), 8);
    ASSERT_EQ(restored->checkInHistory().size(), 10u);
    Ref<QVCheckinPlace> last = restored->checkInHistory().back()->checkinPlace();
    // The last entry was made with id 11, and 11 % 4 is 3.
    EXPECT_EQ(last->poiId(), 3);
    EXPECT_EQ(last->categoryDef()->definitionIdentifier(), "cafe");
    EXPECT_EQ(last->latLong().latitude, 48.5);
    EXPECT_EQ(restored->checkInHistory().back()->time(), checkIns->checkInHistory().back()->time());
}

// Scheduled, postponed while the pet is busy, sent away through the check-in hole, at
// the place, and back: the check-in is dropped and the expiry is posted.
TEST_F(Model_Checkins, ACheckInReadWithoutItsPlaceIsWrittenWithoutOne)
{
    Ref<QVPetCheckIn> loose = LPersistableObjectLoader::load(
        platform::parseJSON(R"({"__class__": "QVPetCheckIn", "__version__": 3, "chknTmstmp": 5})").value())
                                  .value()
                                  .objectAs<QVPetCheckIn>();
    ASSERT_TRUE(loose);
    const std::string written = LPersistableObjectArchiver::persistJSON(platform::Value(Ref<platform::Object>(loose)));
    // A missing place is written by leaving its key out. The timestamp is still there, so the
    // record itself was saved.
    EXPECT_EQ(written.find("chknLoc"), std::string::npos) << written;
    EXPECT_NE(written.find("chknTmstmp"), std::string::npos) << written;
}

// With t as the time the test begins, the start is set for t+30 and postponed to t+90 and t+150.
// The pet leaves at about t+151, and its stay ends 600 seconds after the moved start, at t+750.
// The calls to runFor stop just before or just after these moments.
TEST_F(Model_Checkins, APetCheckInRunsFromScheduledThroughThePlaceToExpiry)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetStableModel> stable = game->stable();
    Ref<QVPetModel> pet = stable->pets().front();
    Ref<CheckinTestPetBody> body = makeRef<CheckinTestPetBody>();
    // Attached before the check-in is set, because the start asks the body for its state.
    pet->setModelDelegate(body.get());
    body->state = 5;
    int expiredEvents = 0;
    // Counts the posted expiry. The block refers to a local variable, so the observer is removed
    // before the test returns.
    Ref<platform::Object> token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kPetCheckinsExpired, nullptr, [&](platform::Notification&) { ++expiredEvents; });
    Ref<QVCheckInFiguresServices> figures = platform::Services::get<QVCheckInFiguresServices>();

    double start = now() + 30;
    Ref<QVPetCheckIn> checkin = checkinAt(start);
    // Makes sure that the dirty mark checked below comes from setting the check-in.
    pet->markClean();
    pet->setPetCheckin(checkin);
    EXPECT_TRUE(pet->isDirty());
    EXPECT_EQ(stable->numPetsForCheckinStatus(QVPetCheckIn::kScheduled), 1);
    EXPECT_EQ(stable->numPetsForCheckinStatus(QVPetCheckIn::kAtPlace), 0);
    EXPECT_TRUE(pet->isCheckedInToPlace(7));

    // Busy: each attempt moves the whole check-in 60 s later.
    runFor(31);
    EXPECT_EQ(checkin->checkinTimestamp(), start + 60);
    runFor(60);
    EXPECT_EQ(checkin->checkinTimestamp(), start + 120);
    // Being postponed is not a partial start: the body has not been told to leave and the status
    // is still scheduled.
    EXPECT_TRUE(body->sentAway.empty());
    EXPECT_EQ(checkin->checkinStatus(), QVPetCheckIn::kScheduled);

    // In an ordinary behaviour it leaves through the check-in hole.
    body->state = 13;
    runFor(60);
    ASSERT_EQ(body->sentAway, std::vector<std::string> { "landmark_checkin_hole" });
    // The body is given 15 seconds to get away through the hole.
    EXPECT_EQ(body->timeout, 15.0);
    EXPECT_EQ(checkin->checkinStatus(), QVPetCheckIn::kAtPlace);
    // The figures service must report the same count as the stable does.
    EXPECT_EQ(figures->numPetsForCheckinStatus(QVPetCheckIn::kAtPlace), 1);
    // A pet at its place is away from the town, so it can neither take a mission nor be shown at
    // game start.
    EXPECT_FALSE(pet->isAvailableForCourierMission());
    EXPECT_FALSE(pet->shouldBeVisibleOnIsoOnGameStart());
    body->state = 3;
    EXPECT_TRUE(pet->canDisplayOnPetCheckinScreen());

    // The end comes the wait time after the (moved) start.
    runFor(start + 120 + kCheckinPetWait - now() - 2);
    // Two seconds before the end the pet still holds the same check-in and nothing has been
    // posted.
    EXPECT_EQ(pet->petCheckin(), checkin);
    EXPECT_EQ(expiredEvents, 0);
    runFor(3);
    // The end drops the check-in from the pet, brings the body back through the same hole, and
    // posts the expiry once.
    EXPECT_FALSE(pet->petCheckin());
    EXPECT_EQ(body->broughtBack, std::vector<std::string> { "landmark_checkin_hole" });
    EXPECT_EQ(expiredEvents, 1);
    // The test still holds the check-in that the pet gave up, and no timer may be left running on
    // it.
    EXPECT_FALSE(checkin->hasPendingTimer());
    EXPECT_EQ(stable->numPetsForCheckinStatus(QVPetCheckIn::kAtPlace), 0);
    EXPECT_TRUE(pet->isAvailableForCourierMission());
    // The observer's block refers to expiredEvents, which ends with this test.
    platform::NotificationCenter::defaultCenter().removeObserver(*token);
}

// The start answers: go ahead arms the end, postpone retries, anything else cancels;
// a replaced check-in's timer stops.
TEST_F(Model_Checkins, ThePetsAnswerDecidesWhatTheStartDoes)
{
    // Gives the same answer each time and counts the calls. With it a check-in can be driven
    // without a pet: what happens after the start depends on the number returned by
    // prepToCommenceCheckin.
    class Answering final : public platform::Object, public QVPetCheckInDelegate {
    public:
        explicit Answering(int32_t answer)
            : answer(answer)
        {
        }
        int32_t prepToCommenceCheckin(QVPetCheckIn&) override
        {
            ++asked;
            return answer;
        }
        void petCheckinExpired(QVPetCheckIn&) override { ++expired; }
        void petCheckinIsDirty(QVPetCheckIn&) override { ++dirty; }
        int32_t answer;
        int asked = 0, expired = 0, dirty = 0;
    };
    struct Case {
        int32_t answer;
        double timestampMoved;
        // Whether a timer is still pending once the start has been handled.
        bool armed;
    };
    // Answer 0 arms the end and leaves the start as it is. Answer 1 moves the start by 60 seconds,
    // reports the check-in dirty once, and arms the next attempt. Answer 2 arms nothing.
    for (const Case& c : { Case { 0, 0, true }, Case { 1, 60, true }, Case { 2, 0, false } }) {
        SCOPED_TRACE(c.answer);
        double start = now() + 10;
        Ref<QVPetCheckIn> checkin = checkinAt(start);
        Ref<Answering> delegate = makeRef<Answering>(c.answer);
        checkin->setupTimer(*delegate);
        // The start is 10 seconds ahead, so 11 seconds pass it once and stay well short of a
        // retry.
        runFor(11);
        EXPECT_EQ(delegate->asked, 1);
        EXPECT_EQ(checkin->checkinTimestamp(), start + c.timestampMoved);
        EXPECT_EQ(delegate->dirty, c.answer == 1 ? 1 : 0);
        EXPECT_EQ(checkin->hasPendingTimer(), c.armed);
        // Stopping must cancel whichever timer is pending. The 720 seconds that follow are longer
        // than both the 60-second retry and the 600-second stay, so a timer left behind would
        // raise one of the counts.
        checkin->stop();
        runFor(kCheckinPetWait + 120);
        EXPECT_EQ(delegate->asked, 1);
        EXPECT_EQ(delegate->expired, 0);
    }
}

// Check-ins restored with their pets: one at the place arms only its end, one already
// over stays inert and counts as expired; the short-test flag shortens the stay.
TEST_F(Model_Checkins, RestoredPetCheckInsResumeByTheirStatus)
{
    // A negative startedAgo puts the start in the future, and endsIn is counted from the moment of
    // loading.
    struct Case {
        const char* name;
        double startedAgo;
        bool shortTests;
        QVPetCheckIn::Status status;
        double endsIn; // < 0: nothing armed
    };
    // A start 30 seconds ahead ends after 30 + 600 = 630 seconds, and one made 100 seconds ago has
    // 500 left. After 605 seconds the stay of 600 is over and nothing is armed. With the
    // short-stay flag, 100 seconds gone and 80 left make a stay of 180.
    const Case cases[] = {
        { "scheduled", -30, false, QVPetCheckIn::kScheduled, 30 + kCheckinPetWait },
        { "at the place", 100, false, QVPetCheckIn::kAtPlace, kCheckinPetWait - 100 },
        { "over while the game was closed", kCheckinPetWait + 5, false, QVPetCheckIn::kExpired, -1 },
        { "short test check-ins", 100, true, QVPetCheckIn::kAtPlace, 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the game is loaded, so the shorter stay already applies when the restored
        // check-in arms its timer.
        if (c.shortTests)
            platform::Services::set<QVDebugSettingsServices>(makeRef<CheckinShortTestFlag>());
        Ref<QVSaveGame> game = loadCheckinGame(R"({"__class__": "QVPlayerModel", "__version__": 3})",
            checkinStableOf(R"(, "chkn": )" + petCheckinRecord(now() - c.startedAgo)));
        ASSERT_TRUE(game);
        Ref<QVPetModel> pet = game->stable()->petForPetId(101);
        Ref<QVPetCheckIn> checkin = pet->petCheckin();
        ASSERT_TRUE(checkin);
        EXPECT_EQ(checkin->checkinPlace()->poiId(), 9000000000001);
        EXPECT_EQ(checkin->checkinStatus(), c.status);
        // An expired check-in stays on its pet after loading and is counted under its own status,
        // not as having none.
        EXPECT_EQ(game->stable()->numPetsForCheckinStatus(c.status), 1);
        EXPECT_EQ(checkin->hasPendingTimer(), c.endsIn > 0);
        if (c.status == QVPetCheckIn::kAtPlace) {
            EXPECT_FALSE(pet->shouldBeVisibleOnIsoOnGameStart());
        }
        if (c.endsIn > 0) {
            // State 13 lets a scheduled check-in start on time. In a busy state it would be
            // postponed and its end would come later than endsIn.
            Ref<CheckinTestPetBody> body = makeRef<CheckinTestPetBody>();
            body->state = 13;
            pet->setModelDelegate(body.get());
            runFor(c.endsIn - 2);
            EXPECT_TRUE(pet->petCheckin());
            runFor(3);
            EXPECT_FALSE(pet->petCheckin());
        }
        // The service and the local game are shared, so both are cleared before the next case
        // loads its own.
        platform::Services::remove<QVDebugSettingsServices>();
        QVSaveGame::setLocalSaveGame(nullptr);
    }
}

// A saved pet on a courier mission with a check-in (a damaged save: leaving on a trip
// gives the check-in up) keeps the trip; the check-in neither starts nor ends while it is away.
TEST_F(Model_Checkins, ASavedPetOnATripKeepsNoCheckIn)
{
    // The saved trip names a bucket and a mission by identifier, so the game's mission definitions
    // are loaded for them to resolve.
    platform::Expected<std::string> missions
        = platform::readTextFile(std::filesystem::path(QV_CONTENT_DIR) / "definitions" / "missions.json");
    ASSERT_TRUE(missions.hasValue());
    loadDefinitions(*missions);
    // The trip began 10 seconds ago.
    const std::string trip = R"({"__class__": "QVPetCourierMission", "__version__": 3,
        "flags": {"__class__": "QVFlags", "__version__": 3, "flags": 0}, "tskmds": [],
        "task_def_type": "CourierMissionBucketDef", "task_def_id": "bucket_short", "msndfid": "mission_beach",
        "trnid": 100, "task_start_time": )"
        + std::to_string(now() - 10) + "}";
    for (double startedAgo : { -30.0, 100.0 }) {
        SCOPED_TRACE(startedAgo < 0 ? "scheduled" : "at the place");
        Ref<QVSaveGame> game = loadCheckinGame(R"({"__class__": "QVPlayerModel", "__version__": 3})",
            checkinStableOf(R"(, "chkn": )" + petCheckinRecord(now() - startedAgo) + R"(, "cmsn": )" + trip));
        ASSERT_TRUE(game);
        Ref<QVPetModel> pet = game->stable()->petForPetId(101);
        ASSERT_TRUE(pet && pet->courierMission());
        // The trip wins at load: the pet has already lost its check-in before any time passes.
        EXPECT_FALSE(pet->petCheckin());
        Ref<CheckinTestPetBody> body = makeRef<CheckinTestPetBody>();
        // The body is ready to leave, so its state would not hold back a check-in that had
        // survived.
        body->state = 13;
        pet->setModelDelegate(body.get());
        // 660 seconds cover the start of the scheduled case at 30 and its end at 630, as well as
        // the remaining 500 of the other. A timer still armed would have reached the body.
        runFor(kCheckinPetWait + 60);
        EXPECT_TRUE(body->sentAway.empty());
        EXPECT_TRUE(body->broughtBack.empty());
        EXPECT_TRUE(pet->courierMission());
        QVSaveGame::setLocalSaveGame(nullptr);
    }
}

// The notification data names, for type 0, the pet whose scheduled check-in starts
// first; a pet already at its place is no candidate.
TEST_F(Model_Checkins, NotificationTypeZeroNamesTheSoonestScheduledCheckIn)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetStableModel> stable = game->stable();
    Ref<QVPetModel> pip = stable->pets().front();
    Ref<QVPetModel> mo = stable->addNewPet(def("PetDef", "pet_mo"));
    Ref<QVPetModel> kiki = stable->addNewPet(def("PetDef", "pet_kiki"));
    ASSERT_TRUE(mo && kiki);
    // With nothing scheduled the key "0" is absent, rather than present with a null pet.
    EXPECT_FALSE(stable->getLocalNotificationData().contains("0"));

    // Starts lie 500 and 200 seconds ahead, and the third was 10 seconds ago. The third has the
    // smallest timestamp, so picking the minimum without looking at the status would name kiki and
    // not mo.
    pip->setPetCheckin(checkinAt(now() + 500));
    mo->setPetCheckin(checkinAt(now() + 200));
    kiki->setPetCheckin(checkinAt(now() - 10));
    EXPECT_EQ(stable->getLocalNotificationData().get("0").objectAs<QVPetModel>(), mo);
    EXPECT_EQ(stable->numPetsForCheckinStatus(QVPetCheckIn::kScheduled), 2);
    EXPECT_EQ(stable->numPetsForCheckinStatus(QVPetCheckIn::kAtPlace), 1);
    // Each of the three pets has a check-in, so none is counted as being without one.
    EXPECT_EQ(stable->numPetsForCheckinStatus(QVPetCheckIn::kNoCheckin), 0);

    // Once the soonest check-in is withdrawn, the next one takes its place at the following query.
    mo->setPetCheckin(nullptr);
    EXPECT_EQ(stable->getLocalNotificationData().get("0").objectAs<QVPetModel>(), pip);
}

// The check-in records of a save written before these models (a player record with
// nothing but its class, and records that carry the fields) load whole and save back.
TEST_F(Model_Checkins, LeastFormCheckInRecordsLoadIntoTheModels)
{
    platform::Expected<std::string> text = platform::readTextFile(std::filesystem::path(QV_CONTENT_DIR).parent_path()
        / "tests" / "game" / "model" / "saved" / "fixtures" / "least-form-save.json");
    ASSERT_TRUE(text.hasValue());
    Ref<QVSaveGame> leastForm
        = LPersistableObjectLoader::load(platform::parseJSON(*text).value()).value().objectAs<QVSaveGame>();
    ASSERT_TRUE(leastForm);
    // A player record without check-in data starts with a full stock, like a new player.
    EXPECT_EQ(leastForm->player()->checkinData()->numberOfAvailableCheckIns(), 3);

    // 600 seconds ago is less than one interval, so loading regenerates nothing and both the stock
    // of 2 and the timestamp stay as stored.
    double checkedIn = now() - 600;
    std::string history = R"([{"__class__": "Checkin", "__version__": 3, "t": )" + std::to_string(checkedIn)
        + R"(, "p": {"__class__": "CheckinPlace", "__version__": 3, "name": "Harbour", "poi": -4, "cat": "cafe",
        "lat": 1.25, "long": 2.5}}])";
    Ref<QVSaveGame> game = loadCheckinGame(R"({"__class__": "QVPlayerModel", "__version__": 3, "xp": 15,
        "chkn": {"__class__": "RQPlayerCheckin", "__version__": 3, "availChkns": 2, "lstUpTime": )"
            + std::to_string(checkedIn) + R"(, "chknsHist": )" + history + "}}",
        checkinStableOf(R"(, "chkn": )" + petCheckinRecord(now() + 100)));
    ASSERT_TRUE(game);
    Ref<QVPlayerCheckIn> checkIns = game->player()->checkinData();
    EXPECT_EQ(checkIns->numberOfAvailableCheckIns(), 2);
    EXPECT_EQ(checkIns->lastUpdateTimestamp(), checkedIn);
    ASSERT_EQ(checkIns->checkInHistory().size(), 1u);
    // A negative place id is a valid value and must not be replaced by a default.
    EXPECT_EQ(checkIns->checkInHistory()[0]->checkinPlace()->poiId(), -4);
    EXPECT_EQ(game->stable()->numPetsForCheckinStatus(QVPetCheckIn::kScheduled), 1);

    platform::Value saved = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(game)));
    // The game is written back under the same short keys it was read from, so the saved tree can
    // be searched by them.
    const platform::Value& player = saved.get("models").get("player").get("chkn");
    EXPECT_EQ(player.get("availChkns").intValue(), 2);
    EXPECT_EQ(player.get("chknsHist").at(0).get("p").get("name").stringValue(), "Harbour");
    const platform::Value& pet = saved.get("models").get("stable").get("pets").get("array").at(0).get("chkn");
    // Read as a 64-bit number, because this id does not fit in 32 bits.
    EXPECT_EQ(pet.get("chknLoc").get("poi").longLongValue(), 9000000000001);
    EXPECT_EQ(pet.get("chknLoc").get("cat").stringValue(), "cafe");
}

// Damaged check-in records load with sound defaults; the rest of the game loads and
// saves again.
TEST_F(Model_Checkins, DamagedCheckInRecordsLoadWithSoundDefaults)
{
    struct Case {
        const char* name;
        std::string playerCheckIns; // the player's "chkn" entry
        std::string petCheckIn; // the pet's "chkn" entry
        std::function<void(QVPlayerCheckIn&, QVPetModel&)> check;
    };
    // A sound player record for the cases that damage the pet's check-in: 10 seconds after the
    // last update nothing regenerates.
    const std::string fine = R"({"__class__": "RQPlayerCheckin", "__version__": 3, "availChkns": 1, "lstUpTime": )"
        + std::to_string(now() - 10) + "}";
    // A complete place record. It serves as the place of a pet check-in and, used directly, as a
    // record of the wrong class.
    const std::string place = R"({"__class__": "CheckinPlace", "__version__": 3, "name": "Harbour", "poi": 5})";
    // Builds a check for the expected stock. The inner lambda copies the number, since it runs
    // long after this call has returned.
    auto stock = [](int32_t expected) {
        return [expected](QVPlayerCheckIn& checkIns, QVPetModel&) {
            EXPECT_EQ(checkIns.numberOfAvailableCheckIns(), expected);
        };
    };
    // Each row damages one side and its check looks at that side. The loop then applies the same
    // tests to each game: it loads, its other data is intact, and it can be saved again.
    const Case cases[] = {
        { "player check-ins of the wrong kind: a new player's", "7", "null", stock(3) },
        { "player check-ins of another class: a new player's", R"({"__class__": "Checkin", "t": 5})", "null",
            stock(3) },
        { "stock as text, timestamp as a list: refilled from 1970",
            R"({"__class__": "RQPlayerCheckin", "availChkns": "lots", "lstUpTime": [1]})", "null", stock(3) },
        { "history not a list", R"({"__class__": "RQPlayerCheckin", "availChkns": 1, "lstUpTime": 1e300,
            "chknsHist": 5})",
            "null",
            [](QVPlayerCheckIn& checkIns, QVPetModel&) {
                // The stored timestamp lies far in the future, so no time counts as elapsed and
                // the stock stays at 1.
                EXPECT_EQ(checkIns.numberOfAvailableCheckIns(), 1);
                EXPECT_TRUE(checkIns.checkInHistory().empty());
            } },
        { "history entries without a place, of other kinds, or with a damaged place are dropped",
            R"({"__class__": "RQPlayerCheckin", "availChkns": 1, "chknsHist": [5, "x", {"__class__": "Checkin",
            "t": 1}, {"__class__": "Checkin", "t": "soon", "p": "Harbour"}, {"__class__": "Checkin", "t": 2,
            "p": {"__class__": "CheckinPlace", "poi": {"id": 1}, "name": 3, "lat": "north"}},
            {"__class__": "CheckinPlace", "poi": 1}]})",
            "null",
            [](QVPlayerCheckIn& checkIns, QVPetModel&) {
                // Six entries go in and one remains: the one whose place is a CheckinPlace record.
                // Damage inside that place does not drop it; its id and latitude read as 0, its
                // name as empty, and it has no category.
                ASSERT_EQ(checkIns.checkInHistory().size(), 1u);
                Ref<QVCheckinPlace> kept = checkIns.checkInHistory()[0]->checkinPlace();
                EXPECT_EQ(kept->poiId(), 0);
                EXPECT_EQ(kept->placeName(), "");
                EXPECT_EQ(kept->latLong().latitude, 0);
                EXPECT_FALSE(kept->categoryDef());
            } },
        { "a pet check-in without its place is dropped", fine, R"({"__class__": "QVPetCheckIn", "chknTmstmp": 5})",
            [](QVPlayerCheckIn&, QVPetModel& pet) { EXPECT_FALSE(pet.petCheckin()); } },
        { "a pet check-in whose place is text is dropped", fine,
            R"({"__class__": "QVPetCheckIn", "chknLoc": "Harbour", "chknTmstmp": 5})",
            [](QVPlayerCheckIn&, QVPetModel& pet) { EXPECT_FALSE(pet.petCheckin()); } },
        { "a pet check-in of another class is dropped", fine, place,
            [](QVPlayerCheckIn&, QVPetModel& pet) { EXPECT_FALSE(pet.petCheckin()); } },
        { "a pet check-in without a start time is long over", fine,
            R"({"__class__": "QVPetCheckIn", "chknLoc": )" + place + R"(, "chknTmstmp": "later"})",
            [](QVPlayerCheckIn&, QVPetModel& pet) {
                // Unlike the cases above, the check-in is kept, because its place is sound. The
                // unreadable start reads as 0, which is 1970, so the 600-second stay ended long
                // ago and no timer is armed.
                ASSERT_TRUE(pet.petCheckin());
                EXPECT_EQ(pet.petCheckin()->checkinTimestamp(), 0);
                EXPECT_EQ(pet.petCheckinStatus(), QVPetCheckIn::kExpired);
                EXPECT_FALSE(pet.petCheckin()->hasPendingTimer());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the pet, the text "null" means that the key is left out of its record altogether;
        // for the player, the text is written as it stands.
        Ref<QVSaveGame> game = loadCheckinGame(
            R"({"__class__": "QVPlayerModel", "__version__": 3, "xp": 15, "chkn": )" + c.playerCheckIns + "}",
            checkinStableOf(c.petCheckIn == "null" ? std::string() : R"(, "chkn": )" + c.petCheckIn));
        ASSERT_TRUE(game);
        // The xp stands in the same record as the damaged entry and must come through untouched.
        EXPECT_EQ(game->player()->xp(), 15);
        Ref<QVPetModel> pet = game->stable()->petForPetId(101);
        ASSERT_TRUE(pet);
        c.check(*game->player()->checkinData(), *pet);
        platform::Value saved = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(game)));
        // The model writes a proper record even where the loaded entry was the number 7, so damage
        // is not carried into the next save.
        EXPECT_TRUE(saved.get("models").get("player").get("chkn").isDictionary());
        QVSaveGame::setLocalSaveGame(nullptr);
    }
}

} // namespace
