/*
 * Checks that the player and location services take their answers from the device queue, and fall
 * back to defaults when it has none. The usual path is to queue an answer, make the call, let time
 * pass with runFor(), and only then look at the results, because callbacks do not run inside the
 * call. loadPlayers() differs: it answers from another thread, without the loop. The distance test
 * needs neither queue nor loop.
 */
#include "StandInTestSupport.h"

#include "platform/services/LocalPlayer.h"
#include "platform/services/LocationService.h"

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Adds nothing to StandInTest; TEST_F takes the suite name from the class, so each service gets a
// suite of its own.
class Platform_LocalPlayer : public StandInTest { };

TEST_F(Platform_LocalPlayer, SignsInFromTheQueueAndLoadsFriendsAndPlayers)
{
    Ref<LocalPlayer> player = LocalPlayer::shared();
    post(DeviceEvent::Kind::Identity, "identity", {}, "failed");
    // Gives the loop a moment to bring the posted answer into the queue before the sign-in asks
    // for it.
    runFor(0.01);
    std::vector<std::string> results;
    auto signIn
        = [&] { player->authenticate([&](const Error* error) { results.push_back(error ? "failed" : "ok"); }); };
    signIn();
    EXPECT_TRUE(results.empty());
    runFor(1);
    signIn();
    runFor(1);
    EXPECT_EQ(results, std::vector<std::string>({ "failed", "ok" }))
        << "the answer serves one sign-in; then a willing device";
    EXPECT_EQ(player->player().playerID, "G:1000001");

    std::vector<std::string> friends;
    player->loadFriends([&](std::vector<std::string> ids, const Error* error) {
        EXPECT_EQ(error, nullptr);
        friends = ids;
    });
    runFor(1);
    ASSERT_EQ(friends.size(), 3u);

    // Set last in the callback and read first by the waiting loop, so the atomic also orders the
    // plain writes to answeredOn and loaded before the main thread reads them.
    std::atomic<bool> done { false };
    std::thread::id answeredOn;
    std::vector<GamePlayer> loaded;
    // Two players are asked for and one comes back: an unknown id is left out and does not fail
    // the request.
    player->loadPlayers({ friends[1], "G:nobody" }, [&](std::vector<GamePlayer> players) {
        answeredOn = std::this_thread::get_id();
        loaded = players;
        done = true;
    });
    // Yields without running the main loop, so the test would hang here if the answer depended on
    // that loop.
    while (!done)
        std::this_thread::yield();
    EXPECT_NE(answeredOn, std::this_thread::get_id()) << "off the main thread, as the real service";
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].alias, "Pip");
}

TEST_F(Platform_LocalPlayer, TheFriendsFileIsKeptAndADamagedOneSetAside)
{
    // Written before the service is first asked for, so that it finds this player and not the
    // default one.
    writeDeviceFile(
        "identity.json", R"({"playerID":"G:7","alias":"Wren","friends":[{"playerID":"G:8","alias":"Oak"}]})");
    Ref<LocalPlayer> player = LocalPlayer::shared();
    player->authenticate([](const Error*) {});
    runFor(1);
    EXPECT_EQ(player->player().alias, "Wren");

    restart();
    // The array is never closed, so the text cannot be parsed as JSON.
    writeDeviceFile("identity.json", "[1, 2");
    LocalPlayer::shared()->authenticate([](const Error*) {});
    runFor(1);
    EXPECT_EQ(LocalPlayer::shared()->player().playerID, "G:1000001") << "the default player";
    EXPECT_EQ(damagedCopies(standin::deviceFolder(), "identity.json"), 1u);
}

class Platform_LocationService : public StandInTest { };

TEST_F(Platform_LocationService, FixesDenialsAndFailuresComeFromTheQueueAfterTheCall)
{
    Ref<LocationService> location = LocationService::shared();
    std::vector<std::string> seen;
    // The cast drops the fraction to keep the texts short: a latitude of 40.7 is noted as "fix
    // 40".
    location->setHandlers([&](const LocationFix& fix) { seen.push_back("fix " + std::to_string(int(fix.latitude))); },
        [&](const Error& error) { seen.push_back("error " + std::to_string(error.code)); });
    location->startUpdating();
    EXPECT_TRUE(seen.empty());
    runFor(1);
    EXPECT_EQ(seen, std::vector<std::string>({ "fix 51" })) << "the default fix, allowed";
    EXPECT_EQ(location->authorization(), LocationAuthorization::Authorized);

    // One second has already passed, so the first line is still to come, and running 5 more goes
    // beyond the last line at 4.
    auto script = RunScript::parse("2 location 40.7 -74 10\n3 location-fail\n4 location-denied\n", "loc.run");
    ASSERT_TRUE(script);
    DeviceQueue::shared()->schedule(*script);
    runFor(5);
    EXPECT_EQ(seen, std::vector<std::string>({ "fix 51", "fix 40", "error 0", "error 1" }));
    EXPECT_EQ(location->authorization(), LocationAuthorization::Denied);
    // Only the denial ends updating. The failure at 3 did not, since the denial at 4 still reached
    // the handler.
    EXPECT_FALSE(location->isUpdating());
    // The last fix outlives the failure and the denial that followed it.
    EXPECT_EQ(location->lastFix()->accuracy, 10);
    EXPECT_EQ(calls("location"), std::vector<std::string>({ "start-updating", "fix", "fix", "failed", "denied" }));
}

TEST_F(Platform_LocationService, AFixScriptedForNowIsNotOverwrittenByTheDefaultFix)
{
    Ref<LocationService> location = LocationService::shared();
    std::vector<double> latitudes;
    location->setHandlers([&](const LocationFix& fix) { latitudes.push_back(fix.latitude); }, nullptr);
    // Given before the start (waiting in the queue) and given right after it.
    for (bool before : { true, false }) {
        latitudes.clear();
        // The script line is stamped with the present moment, so the scripted fix and the default
        // one compete for the same start.
        auto script = RunScript::parse(
            stringWithFormat("%.3f location 46.6 8.05 30\n", DeviceQueue::shared()->secondsSinceLaunch()), "now.run");
        ASSERT_TRUE(script);
        if (before)
            DeviceQueue::shared()->schedule(*script);
        location->startUpdating();
        if (!before)
            DeviceQueue::shared()->schedule(*script);
        runFor(1);
        // Comparing the whole list also catches a default fix sent in addition to the scripted
        // one.
        EXPECT_EQ(latitudes, std::vector<double>({ 46.6 })) << (before ? "before" : "after");
        EXPECT_EQ(location->lastFix()->accuracy, 30);
        location->stopUpdating();
    }
    // A start nobody answers still gets the default fix, once.
    latitudes.clear();
    location->startUpdating();
    // Stopping must cancel the default fix still pending from the first start, or two would arrive
    // after the second.
    location->stopUpdating();
    location->startUpdating();
    runFor(1);
    EXPECT_EQ(latitudes, std::vector<double>({ LocationService::kDefaultLatitude }));
}

TEST_F(Platform_LocationService, DistancesAreOnASphereOfTheEarthsMeanRadius)
{
    struct Case {
        double lat1, lng1, lat2, lng2, metres, tolerance;
    };
    // One degree on the equator is 111195.08 m, and pole to pole is 180 times that, 20015114 m.
    // The last case crosses the 180th meridian: 179.5 to -179.5 must count as 1 degree, not 359.
    // Equal points must give 0.
    for (const Case& c : { Case { 0, 0, 0, 0, 0, 1e-6 }, Case { 0, 0, 0, 1, 111195.08, 0.1 },
             Case { 51.5074, -0.1278, 48.8566, 2.3522, 343556.5, 1 }, Case { 90, 0, -90, 0, 20015114, 10 },
             Case { 0, 179.5, 0, -179.5, 111195.08, 0.1 } })
        EXPECT_NEAR(LocationService::distanceMetres(c.lat1, c.lng1, c.lat2, c.lng2), c.metres, c.tolerance);
}

} // namespace
