// The game's loader against the real local game server and the sample pack: cold and
// warm loads, resource and manifest faults failing the right step, the saved-game step,
// load diagnostics in the server's report log, and the guard that only the current
// loader acts.
#include "app/QVAppLoader.h"
#include "app/LoadOnlyRun.h"
#include "app/QVAppDelegate.h"
#include "app/QVAppLoaderStates.h"
#include "game/model/saved/QVUserDefaults.h"

#include "GameServerProcess.h"
#include "base/core/LAnalytics.h"
#include "base/core/LGameTimer.h"
#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LLocalFileManager.h"
#include "base/core/LSharedKeychain.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/LZip.h"
#include "base/core/NSBundleVersion.h"
#include "base/network/LHTTPOperation.h"
#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkManager.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVBuildingTaskDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/social/messages/QVMessage.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/crypto/Digest.h"
#include "screens/town/ai/QVBehaviorAnimationPlayer.h"
#include "screens/town/objects/QVIsoObject.h"
#include "screens/town/objects/QVTrainStationIsoObject.h"
#include "support/TemporaryFolder.h"
#include "support/TraceCapture.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/anim/LGAnimation.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/anim/LGAnimationFrame.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/rig/LRigAnimSetDef.h"
#include "view/world/textures/LTTextureCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Indexed by step, so entry 11 is the saved-game step's text and entry 12, "Done!", belongs to the
// last step. The load tests compare a report's steps with the whole list, and each step's progress
// is its index over 13, so a step added or moved changes this list and those fractions together.
const std::vector<std::string> kStatusTexts
    = { "Freeing the birds ...", "Emptying litter box ...", "Marking territory ...", "Chasing tails ...",
          "Spreading wings ...", "Gathering nuts ...", "Begging for treats ...", "Getting mud bath ...",
          "Manicuring paws ...", "Fluffing tails ...", "Singing songs ...", "Herding cats ...", "Done!" };

// Every shared object of the game made afresh, as after the data reset.
void resetGame()
{
    // The data kept on the device (save file, credentials, user defaults) is left to
    // freshDevice(), so calling this alone and running again stands for a second launch of the
    // same installation. A test that wants its downloads kept takes a Ref to the resource cache
    // first and sets it again afterwards.
    QVSaveGame::setLocalSaveGame(nullptr);
    // Events an earlier test left queued would be sent by this one's load before its login.
    LAnalytics::resetSharedAnalytics();
    LGameTimer::resetSharedTimer();
    LMessageCenter::defaultCenter()->reset();
    QVUserConnection::resetInstance();
    LGameDefinition::clearDefinitions();
    LSynchronizedDate::sharedDate().reset();
    LNetworkManager::sharedManager().reset();
    platform::SharedSlots::resetAll();
    platform::Services::reset();
    platform::NotificationCenter::reset();
}

// Each test starts with its own server process, an empty device and an empty cache folder, already
// connected. A test makes further launches by repeating resetGame(), choosing a cache and
// connecting again.
class App_QVAppLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameServerProcess::Options options;
        options.sampleContent = true;
        m_server = std::make_unique<GameServerProcess>(options);
        // A fatal assertion here makes gtest skip the test body, so no test runs against a server
        // that did not start. TearDown still runs.
        ASSERT_TRUE(m_server->start()) << m_server->error();
        resetGame();
        freshDevice();
        useCacheFolder("cold");
        // Connecting comes last because it needs the started server's address and because
        // resetGame() resets the network manager. The tests keep the same order whenever they
        // reset before another run.
        LoadOnlyRun::connect(m_server->baseURL());
    }

    void TearDown() override
    {
        resetGame();
        removeSaveFile();
        // The folders in m_cacheFolders are removed when the fixture is destroyed, after this
        // method, so the shared cache lets go of them first.
        LResourceCache::setSharedCache(nullptr);
    }

    // A first run on this device: no account, no save file, no user defaults.
    static void freshDevice()
    {
        LSharedKeychain::resetSharedKeychain();
        Ref<LKeychainItemWrapper> credentials = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            LUserConnection::userCredentialsIdentifier(), std::nullopt, std::nullopt);
        credentials->resetKeychainItem();
        // The defaults object is dropped both before and after its file is removed, so values held
        // in memory from an earlier test cannot outlive the file. A file that is not there is no
        // error, since the result of the removal is ignored.
        platform::UserDefaults::resetStandardUserDefaults();
        std::remove(platform::UserDefaults::preferencesFilePath().c_str());
        platform::UserDefaults::resetStandardUserDefaults();
        removeSaveFile();
    }

    static void removeSaveFile()
    {
        LLocalFileManager& files = LLocalFileManager::getInstance();
        // Called from freshDevice() and TearDown(), where there may be no save file, so a missing
        // one is passed over.
        if (files.fileExists(QVSaveGame::kSaveFileName))
            files.removeFile(QVSaveGame::kSaveFileName);
    }

    // The shared resource cache over a folder of this test's.
    void useCacheFolder(const std::string& name)
    {
        // Every folder stays in the list until the fixture is destroyed, so a cache made earlier
        // in the same test still has its files when another one takes its place.
        m_cacheFolders.push_back(std::make_unique<testsupport::TemporaryFolder>("loader-cache-" + name));
        LResourceCache::setSharedCache(LResourceCache::initWithDiskPath(m_cacheFolders.back()->string()));
    }

    // A test-control call; the parsed reply.
    platform::Value control(const std::string& method, const std::string& path, const std::string& body = "{}")
    {
        // Makes an asynchronous request look like a plain call: the operation works on the network
        // thread while this method turns the main run loop until one of the two blocks has set the
        // flag, for at most 30 seconds.
        Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
        http->setUrl(m_server->baseURL() + "__control/" + path);
        http->setMethod(method);
        // The default body "{}" is for POST calls without content; for GET and DELETE it is
        // ignored.
        if (method == "POST")
            http->setRequestData(std::vector<uint8_t>(body.begin(), body.end()));
        http->setRunThread(LNetworkManager::sharedManager().networkThread());
        bool ended = false;
        std::string reply;
        http->setFinishedBlock([&] {
            ended = true;
            reply.assign(http->responseData().begin(), http->responseData().end());
        });
        // A failed call also ends the wait, so the test reports the error at once instead of
        // sitting out the 30 seconds. The reply then stays empty.
        http->setFailedBlock([&](const platform::Error& error) {
            ended = true;
            ADD_FAILURE() << "test control " << path << ": " << error.description();
        });
        http->start();
        platform::RunLoop& loop = platform::RunLoop::main();
        EXPECT_TRUE(loop.runUntil([&ended] { return ended; }, loop.now() + 30)) << "test control " << path;
        platform::Expected<platform::Value> parsed = platform::parseJSON(reply);
        // A reply that cannot be parsed becomes a default Value, so the caller's own checks on the
        // content are what fail.
        return parsed ? *parsed : platform::Value();
    }

    // The report lines the server holds, waiting up to `seconds` for `atLeast` of them.
    std::vector<std::string> reports(size_t atLeast = 0, double seconds = 10)
    {
        std::vector<std::string> bodies;
        platform::RunLoop& loop = platform::RunLoop::main();
        // The loop body runs at least once, so reports(0, 0) is a single look at what the server
        // holds now, and a call without arguments returns after its first fetch. When time runs
        // out, the lines found so far are returned and the caller checks their number.
        double deadline = loop.now() + seconds;
        do {
            // The server answers with its whole list each time, so the previous round's lines are
            // thrown away, not added to.
            bodies.clear();
            platform::Value reply = control("GET", "reports");
            for (const platform::Value& report : reply["reports"].arrayItems())
                bodies.push_back(report["body"].stringValue());
            if (bodies.size() >= atLeast)
                break;
            // The condition is false on purpose: this turns the main loop for a tenth of a second,
            // which lets posts still under way get on before the next look.
            loop.runUntil([] { return false; }, loop.now() + 0.1);
        } while (loop.now() < deadline);
        return bodies;
    }

    static std::vector<std::string> statuses(const LoadOnlyRun::Report& report)
    {
        std::vector<std::string> texts;
        for (const LoadOnlyRun::Step& step : report.steps)
            texts.push_back(step.status);
        return texts;
    }

    std::unique_ptr<GameServerProcess> m_server;
    std::vector<std::unique_ptr<testsupport::TemporaryFolder>> m_cacheFolders;
};

} // namespace

TEST_F(App_QVAppLoader, AColdLoadDownloadsEverythingAndAWarmOneNothing)
{
    LoadOnlyRun::Report cold = LoadOnlyRun::run();
    ASSERT_TRUE(cold.finished) << (cold.error ? cold.error->description() : "timed out");
    EXPECT_EQ(statuses(cold), kStatusTexts);
    // The first step reports 0/13 and the last 12/13, so a finished load's last reported step is
    // still short of 1.
    for (size_t i = 0; i < cold.steps.size(); ++i)
        EXPECT_FLOAT_EQ(cold.steps[i].progress, float(i) / 13.0f) << kStatusTexts[i];
    EXPECT_GT(cold.bytesDownloaded, 0u);
    EXPECT_TRUE(cold.downloads.contains("trains.rigAnimSet.gz"));
    EXPECT_TRUE(cold.downloads.contains("art/anim_frame_data.json.gz"));
    // rfind with position 0 can match only at the start, so this is a test for a prefix; the
    // player's number after it differs from run to run. The same form is used for the other
    // saveGame and report texts.
    EXPECT_EQ(cold.saveGame.rfind("new game, player ", 0), 0u) << cold.saveGame;
    // What the steps handed on: the build number, and the game in use.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(QVUserDefaults::kBuildIdKey),
        NSBundle::longVersionNumber() + ":1");
    ASSERT_TRUE(QVSaveGame::localSaveGame());
    EXPECT_EQ(QVSaveGame::localSaveGame()->playerId(), QVUserConnection::instance()->userId());
    // A texture folder with a catalog loads the catalog only, not the textures fetched beside it.
    EXPECT_TRUE(LTTextureCatalog::sharedCatalog()->hasEntries());
    EXPECT_FALSE(CCTextureCache::sharedTextureCache()->textureForKey("world_0"));
    // A fast load posts no diagnostics.
    EXPECT_TRUE(reports(0, 0).empty());

    // The same device again, its cache kept: nothing is downloaded.
    ASSERT_TRUE(QVSaveGame::localSaveGame()->serializeToDisk(QVSaveGame::kSaveFileName));
    // The reference has to be taken before resetGame() and set again after it, so that the second
    // run finds the files of the first. The game was written to disk just above for the same
    // reason: the warm run is expected to report "local file" instead of "new game".
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    resetGame();
    LResourceCache::setSharedCache(cache);
    LoadOnlyRun::connect(m_server->baseURL());
    LoadOnlyRun::Report warm = LoadOnlyRun::run();
    ASSERT_TRUE(warm.finished) << (warm.error ? warm.error->description() : "timed out");
    EXPECT_EQ(statuses(warm), kStatusTexts);
    EXPECT_EQ(warm.bytesDownloaded, 0u);
    EXPECT_EQ(warm.saveGame.rfind("local file, player ", 0), 0u) << warm.saveGame;
}

// A friend's gift sent while the game was closed: the launch's first poll fetches it, and it
// is delivered (kept for the player to apply) at the inbox's next delete batch, seconds after
// the load with the shipped tuning, not a minute later (a player who only looks in would
// never see it).
TEST_F(App_QVAppLoader, AGiftWaitingAtLaunchReachesTheGiftTrackerSecondsAfterTheLoad)
{
    LoadOnlyRun::Report first = LoadOnlyRun::run();
    ASSERT_TRUE(first.finished) << (first.error ? first.error->description() : "timed out");
    // Read before the reset, because resetGame() replaces the user connection that holds it.
    const int64_t userId = QVUserConnection::instance()->userId();
    ASSERT_TRUE(QVSaveGame::localSaveGame()->serializeToDisk(QVSaveGame::kSaveFileName));
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    resetGame();

    // The sender is just a number different from the player's own; no account is made for it.
    const int64_t friendId = userId + 1;
    // The message body is itself JSON inside a string, so the sender's id appears twice: as a
    // number in the envelope and as "uid" in the text. The cast matches the %lld of the format.
    platform::Value gift = platform::Value::dictionary(
        { { "toUserId", userId }, { "fromUserId", friendId }, { "messageType", "GrantFriendGift" },
            { "body",
                platform::stringWithFormat(R"({"als":"Pip","uid":%lld,"rwd":"reward_gift"})", (long long)friendId) } });
    // An integer id in the answer shows that the server took the message. This works before
    // connect() because control() builds its address from the server itself.
    ASSERT_TRUE(control("POST", "messages", platform::toJSON(gift))["id"].isInteger());

    // The game's message types, as its own load services register them at the end of the load.
    QVMessage::registerQVMessages();
    LResourceCache::setSharedCache(cache);
    LoadOnlyRun::connect(m_server->baseURL());
    LoadOnlyRun::Report next = LoadOnlyRun::run();
    ASSERT_TRUE(next.finished) << (next.error ? next.error->description() : "timed out");
    EXPECT_TRUE(LMessageCenter::defaultCenter()->enablePolling());
    platform::RunLoop& loop = platform::RunLoop::main();
    // There may be no tracker yet when the loop first asks, so it is tested before its count is
    // read.
    auto kept = [] {
        Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
        return tracker && tracker->numCachedGiftsToApply("GrantFriendGift") == 1;
    };
    // The limit of 30 seconds is part of the check: a delivery that came a minute after the load
    // would miss it. On failure the delete interval in force is printed, as that is the value the
    // wait depends on.
    EXPECT_TRUE(loop.runUntil(kept, loop.now() + 30))
        << "delete interval " << LMessageCenter::defaultCenter()->deleteIntervalSeconds();
}

TEST_F(App_QVAppLoader, InjectedFaultsFailTheStepThatNeedsTheFileWithItsFailedResources)
{
    struct Case {
        const char* rule;
        size_t failedStep; // index of the step that failed
        const char* domain;
        std::vector<std::string> failedResources;
    };
    // Each case pairs one server rule with the step it must stop. A missing file and one that
    // arrives with a wrong body both end as "ResourceDownloadFailed" with the file's name, while
    // the manifest and strings faults have their own domains and list no resources.
    const Case cases[] = {
        { R"({"match": {"path": "res/trains.rigAnimSet.gz"}, "action": {"status": 404}})", 5, "ResourceDownloadFailed",
            { "trains.rigAnimSet.gz" } },
        { R"({"match": {"path": "res/art/frame_animations.json.gz"}, "action": {"body": "garbage"}})", 7,
            "ResourceDownloadFailed", { "art/frame_animations.json.gz" } },
        { R"({"match": {"path": "res/manifest.json"}, "action": {"status": 404}})", 1, "LNetworkErrorDomain", {} },
        { R"({"match": {"path": "res/strings_EN.json.gz"}, "action": {"status": 404}})", 3, "NoFileDataError", {} },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        resetGame();
        freshDevice();
        // A new folder for each round keeps a case from finding its file among those an earlier
        // case downloaded, in which case the rule would not come into play.
        useCacheFolder("fault-" + std::to_string(round++));
        LoadOnlyRun::connect(m_server->baseURL());
        // The previous round's rule is dropped first, so that one fault at a time is in force.
        control("DELETE", "rules");
        control("POST", "rules", c.rule);
        // All rounds share one server and its log keeps growing, so the reports are counted before
        // the run and the new one is expected right after them.
        size_t reportsBefore = reports().size();
        testsupport::TraceCapture quiet;
        LoadOnlyRun::Report report = LoadOnlyRun::run();
        ASSERT_TRUE(report.error);
        EXPECT_FALSE(report.finished);
        EXPECT_EQ(report.error->domain, c.domain);
        // The steps 0 to failedStep make failedStep + 1 entries, and the closing "Error" entry is
        // one more. For the rig set at step 5 that is 7 entries, and the last one keeps the failed
        // step's progress, 5/13.
        ASSERT_EQ(report.steps.size(), c.failedStep + 2);
        EXPECT_EQ(report.steps.back().status, "Error");
        EXPECT_FLOAT_EQ(report.steps.back().progress, float(c.failedStep) / 13.0f);
        std::vector<std::string> failed;
        for (const platform::Value& name : report.error->userInfo["failedResources"].arrayItems())
            failed.push_back(name.stringValue());
        EXPECT_EQ(failed, c.failedResources);
        // A failed load always posts its diagnostics: one line per step run, then the error.
        std::vector<std::string> posted = reports(reportsBefore + 1);
        ASSERT_EQ(posted.size(), reportsBefore + 1);
        const std::string& text = posted.back();
        EXPECT_EQ(text.rfind("QVAppLoaderStateLogin:", 0), 0u) << text;
        EXPECT_NE(text.find(std::string("Error Domain=") + c.domain), std::string::npos) << text;
        // For the missing manifest, step 1, the text has three lines: the login step, the manifest
        // step and the error.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(c.failedStep + 2)) << text;
    }
}

// What the town plays once the pack is loaded: every animation it hangs on its objects or
// walks its Hoplins with is loaded, with frame data for the frame it starts on (an
// attachment without it shows nothing), and every attach point an effect hangs at is on the
// pictures it hangs on (a missing one drops the effect without a word).
TEST_F(App_QVAppLoader, TheTownsAnimationsAndTheirAttachPointsAreLoaded)
{
    // Both caches are emptied before the load, so whatever the checks below find was put there by
    // this run and not by an earlier test.
    LGFrameDataCache::sharedCache()->purgeData();
    LGAnimationCache::sharedCache()->purgeData();
    LoadOnlyRun::Report report = LoadOnlyRun::run();
    ASSERT_TRUE(report.finished) << (report.error ? report.error->description() : "timed out");
    Ref<LGFrameDataCache> frames = LGFrameDataCache::sharedCache();
    // An ASSERT inside a lambda leaves the lambda and not the test, so a missing animation is
    // recorded, the null pointers after it are not followed, and the remaining animations are
    // still checked.
    auto expectPlayable = [&](const std::string& animation, const std::string& user) {
        LGAnimation* found = LGAnimationCache::sharedCache()->animationForKey(animation);
        ASSERT_TRUE(found) << animation << " (" << user << ")";
        LGAnimationFrame* first = found->firstValidFrame();
        ASSERT_TRUE(first) << animation << " (" << user << ")";
        EXPECT_TRUE(frames->frameDataForKey(*first->frameKey())) << animation << " starts on " << *first->frameKey();
    };
    auto expectPoint = [&](const std::string& sprite, const std::string& point, const std::string& user) {
        LGFrameData* data = frames->frameDataForKey(sprite);
        EXPECT_TRUE(data && data->attachPointWithName(point)) << point << " on " << sprite << " (" << user << ")";
    };

    // The poof; the Hoplins walk, idle and (in a crowd) dance, facing either way.
    expectPlayable("poofEvil_anim", "the poof");
    // Four behaviours in two facings make eight animations. "walk" is named directly as well as
    // through the pet defaults, so it stays checked even if the default for walking is another
    // name. The optional is tested before it is dereferenced.
    for (const std::optional<std::string>& behaviour :
        { std::optional<std::string>("walk"), QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Walk),
            QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy),
            QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Dance) }) {
        ASSERT_TRUE(behaviour);
        for (int32_t facing : { 0, kQVOrientationAwayBit })
            expectPlayable(QVBehaviorAnimationPlayer::animationName("hoplin", *behaviour, facing), "a Hoplin");
    }

    // The skins' own attachments at their points; the tasks' attachments at theirs, on every
    // building's picture and on the site of every building that is built.
    std::set<std::string> taskPoints;
    // Buildings and task points are gathered in this pass and combined only afterwards, because a
    // task's definition may come up after a building it has to fit. Checking inside the loop would
    // miss such pairs.
    std::vector<Ref<QVBuildingDef>> buildings;
    for (const std::string& type : LGameDefinition::registeredDefinitionTypes()) {
        for (const auto& [identifier, definition] : *LGameDefinition::allDefinitionsOfType(type)) {
            if (auto skin = dynamicRefCast<QVSkinDef>(definition)) {
                for (const QVSkinDefAttachment& attachment : skin->attachments()) {
                    expectPlayable(attachment.attachObjectId, identifier);
                    expectPoint(skin->spriteKey(), attachment.attachPointName, identifier);
                }
            }
            if (auto task = dynamicRefCast<QVBuildingTaskDef>(definition)) {
                for (const LDefinitionProxy<QVAttachmentDef>* attachments :
                    { &task->inProgressAttachments(), &task->completedAttachments() }) {
                    // A task may have no attachment for one of its two states; its proxy is then
                    // passed over, as there is nothing to dereference.
                    if (!attachments->hasValidGameDefinition())
                        continue;
                    for (const std::string& animation : (*attachments)->animations())
                        expectPlayable(animation, identifier);
                    for (const std::string& point : (*attachments)->attachmentPoints())
                        taskPoints.insert(point);
                }
            }
            if (auto building = dynamicRefCast<QVBuildingDef>(definition))
                buildings.push_back(building);
        }
    }
    // Without these two checks an empty list would let the loops below pass without testing a
    // single point.
    EXPECT_FALSE(taskPoints.empty());
    ASSERT_FALSE(buildings.empty());
    for (const Ref<QVBuildingDef>& building : buildings) {
        for (const std::string& point : taskPoints) {
            expectPoint(building->skinDef()->spriteKey(), point, building->definitionIdentifier());
            // A building with upgrades also shows its construction site, so each point must be on
            // that picture as well as on the skin's.
            if (!building->upgrades().empty())
                expectPoint(building->underConstructionSpriteKey(), point, building->definitionIdentifier());
        }
    }

    // The station's train arriving, idling and departing at its point on the station.
    LDefinitionProxy<QVTownDefaultDef> town = QVTownDefaultDef::getDefault();
    ASSERT_TRUE(town.hasValidGameDefinition());
    // The town holds a reference to its station, so the definition is looked up by the identifier
    // and type found there. The cast gives null if it is not a building, which the next line
    // catches.
    auto airport = dynamicRefCast<QVBuildingDef>(LGameDefinition::definition_withType(
        town->airportDef()->definitionIdentifier(), town->airportDef()->definitionType()));
    ASSERT_TRUE(airport);
    // A set drops duplicates, so a size of 3 at the end proves that the three attachments use
    // three different animations.
    std::set<std::string> trains;
    for (const char* identifier : { QVTrainStationIsoObject::kArrivingAttachment,
             QVTrainStationIsoObject::kIdleAttachment, QVTrainStationIsoObject::kDepartingAttachment }) {
        Ref<QVAttachmentDef> attachment = QVAttachmentDef::definition(identifier);
        // Both lists must have an entry before front() is called on them below.
        ASSERT_TRUE(attachment && !attachment->animations().empty() && !attachment->attachmentPoints().empty())
            << identifier;
        expectPlayable(attachment->animations().front(), identifier);
        expectPoint(airport->skinDef()->spriteKey(), attachment->attachmentPoints().front(), identifier);
        trains.insert(attachment->animations().front());
    }
    EXPECT_EQ(trains.size(), 3u) << "the train arrives, idles and departs each its own way";
}

TEST_F(App_QVAppLoader, ARigSetTheWorldRefusesFailsTheRigStepInsteadOfLoadingWithoutTrains)
{
    // The sample pack with a trains rig set that arrives intact (its digest is listed)
    // but is no rig set.
    testsupport::TemporaryFolder content("loader-damaged-pack");
    const fs::path sample = fs::path(GameServerProcess::defaultBinary()).parent_path() / "sample-content";
    // The pack is changed in a copy, so the sample content next to the server's binary stays as it
    // is for the other tests.
    fs::copy(sample, content.path(), fs::copy_options::recursive);
    const std::string garbage = "not a rig set, but long enough to be read as one";
    platform::Expected<std::vector<uint8_t>> packed
        = NSData::deflate(std::span(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size()));
    ASSERT_TRUE(packed);
    ASSERT_TRUE(platform::writeFileAtomically(content / "trains.rigAnimSet.gz", *packed));
    platform::Expected<std::vector<uint8_t>> manifestBytes = platform::readFile(content / "manifest.json");
    ASSERT_TRUE(manifestBytes);
    platform::Expected<platform::Value> manifest
        = platform::parseJSON(std::string(manifestBytes->begin(), manifestBytes->end()));
    ASSERT_TRUE(manifest);
    platform::Value entry = (*manifest)["trains.rigAnimSet.gz"];
    // The digest is taken over the packed bytes, which are what the server sends. With the old
    // digest the file would be turned down as a bad download, and the error would not come from
    // reading the rig set. The entry's other fields are kept.
    entry.set("md5", platform::hexString(platform::md5Digest(*packed)));
    manifest->set("trains.rigAnimSet.gz", entry);
    std::string manifestText = platform::toJSON(*manifest);
    ASSERT_TRUE(platform::writeFileAtomically(
        content / "manifest.json", std::vector<uint8_t>(manifestText.begin(), manifestText.end())));
    GameServerProcess::Options options;
    options.contentFolder = content.string();
    // This server replaces the one from SetUp and serves the changed folder, so the game is reset
    // and connected once more to use the new address.
    m_server = std::make_unique<GameServerProcess>(options);
    ASSERT_TRUE(m_server->start()) << m_server->error();
    resetGame();
    LoadOnlyRun::connect(m_server->baseURL());

    testsupport::TraceCapture quiet;
    LoadOnlyRun::Report report = LoadOnlyRun::run();
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->domain, LRigAnimSetErrorDomain);
    // The same step 5 as for a missing rig file, but with another domain: the download succeeded
    // and the content was refused.
    EXPECT_FLOAT_EQ(report.steps.back().progress, 5.0f / 13.0f);
    EXPECT_FALSE(LGameDefinition::definition_withType("trains", "LRigAnimSetDef"));
}

TEST_F(App_QVAppLoader, AMissingBuildInfoStillLoadsAndKeepsTheOldBuildId)
{
    // A known value is stored first, so that the check at the end can tell "left alone" from
    // "cleared" or "overwritten". Unlike a missing manifest, which stops the load at step 1, this
    // missing file lets the load finish.
    platform::UserDefaults::standardUserDefaults()->setObject_forKey(
        platform::Value("29:0"), QVUserDefaults::kBuildIdKey);
    control("POST", "rules", R"({"match": {"path": "res/buildinfo.json"}, "action": {"status": 404}})");
    testsupport::TraceCapture quiet;
    LoadOnlyRun::Report report = LoadOnlyRun::run();
    ASSERT_TRUE(report.finished) << (report.error ? report.error->description() : "timed out");
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(QVUserDefaults::kBuildIdKey), "29:0");
}

TEST_F(App_QVAppLoader, TheSavedGameStepSpendsTheOneShotResetAndRetriesRatherThanStartOverTheServersCopy)
{
    // A stored game, then a load with the one-shot reset: a new game, and the flag spent.
    LoadOnlyRun::Report first = LoadOnlyRun::run();
    ASSERT_TRUE(first.finished);
    ASSERT_TRUE(QVSaveGame::localSaveGame()->serializeToDisk(QVSaveGame::kSaveFileName));
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    // Starts the game again on the same device: the cache is handed over, and the save file and
    // user defaults stay as the test left them.
    auto again = [&] {
        resetGame();
        LResourceCache::setSharedCache(cache);
        LoadOnlyRun::connect(m_server->baseURL());
        return LoadOnlyRun::run();
    };
    // A save file exists at this point, so the "new game" expected below can come only from the
    // flag overriding it.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVUserDefaults::kResetUserOneShotKey);
    LoadOnlyRun::Report reset = again();
    ASSERT_TRUE(reset.finished);
    EXPECT_EQ(reset.saveGame.rfind("new game", 0), 0u) << reset.saveGame;
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->boolForKey(QVUserDefaults::kResetUserOneShotKey));
    // The new game is stored and loaded once more without touching the flag. "local file" then
    // shows that the reset worked for one launch and did not repeat.
    ASSERT_TRUE(QVSaveGame::localSaveGame()->serializeToDisk(QVSaveGame::kSaveFileName));
    LoadOnlyRun::Report stored = again();
    ASSERT_TRUE(stored.finished);
    EXPECT_EQ(stored.saveGame.rfind("local file", 0), 0u) << stored.saveGame;

    // The server's copy unknown ("data/get" fails): with the file, the file at revision 0 ...
    control("POST", "rules", R"({"match": {"path": "data/get", "count": 0}, "action": {"status": 500, "body": ""}})");
    testsupport::TraceCapture quiet;
    LoadOnlyRun::Report withFile = again();
    ASSERT_TRUE(withFile.finished);
    EXPECT_EQ(withFile.saveGame.rfind("local file", 0), 0u) << withFile.saveGame;
    EXPECT_NE(withFile.saveGame.find("revision 0"), std::string::npos) << withFile.saveGame;
    // ... and without it the step fails, so the load is tried again, instead of making a new
    // game whose first upload would replace the player's game on the server.
    removeSaveFile();
    LoadOnlyRun::Report withoutFile = again();
    ASSERT_TRUE(withoutFile.error);
    EXPECT_EQ(withoutFile.steps.back().status, "Error");
    // Step 11 of 13 is the saved-game step, so everything before it went through, and no half-made
    // game is left in use.
    EXPECT_FLOAT_EQ(withoutFile.steps.back().progress, 11.0f / 13.0f);
    EXPECT_FALSE(QVSaveGame::localSaveGame());
}

TEST_F(App_QVAppLoader, ASlowLoadPostsItsDiagnosticsAndAFastOneOnlyLogsThem)
{
    Ref<QVAppLoader> loader = QVAppLoader::create();
    {
        // The steps' times in virtual time; the posts go out in the background.
        platform::ManualClock clock(0, 1700000000.0);
        platform::Clock::ScopedOverride useClock(clock);
        // Records two steps, the second taking a quarter of a second. With 29.5 the batch totals
        // 29.75 seconds and is not posted; with 30.0 it totals 30.25 and is.
        auto batch = [&](double seconds) {
            loader->startNewDiagnosticEvent("QVAppLoaderStateLogin");
            clock.advance(seconds);
            loader->completeCurrentDiagnosticEvent();
            loader->startNewDiagnosticEvent("QVAppLoaderStateManifest");
            clock.advance(0.25);
            loader->completeCurrentDiagnosticEvent();
        };
        batch(29.5);
        loader->sendLoadDiagnostics(false);
        // The events are cleared even when nothing is posted. Otherwise the slow batch's report
        // would start with the two lines of the fast one.
        EXPECT_TRUE(loader->diagnostics().empty());
        batch(30.0);
        loader->sendLoadDiagnostics(false);
    }
    // The clock override ended with the block above, so this wait does not run under a clock that
    // moves only when advanced.
    std::vector<std::string> posted = reports(1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "QVAppLoaderStateLogin:30\nQVAppLoaderStateManifest:0.25\n");
    {
        // An event dropped by an error keeps no time; forced, even a fast batch is posted.
        platform::ManualClock clock(0, 1700000000.0);
        platform::Clock::ScopedOverride useClock(clock);
        loader->startNewDiagnosticEvent("QVAppLoaderStateStrings");
        clock.advance(1);
        // The second that passed is not credited to the step: the error closes the event in place
        // of a normal completion, so both the step's line and the error's own line end in 0.
        loader->errorDiagnosticEvent("Error Domain=NoFileDataError Code=0");
        loader->sendLoadDiagnostics(true);
    }
    posted = reports(2);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1], "QVAppLoaderStateStrings:0\nError Domain=NoFileDataError Code=0:0\n");
    // An empty batch sends nothing.
    loader->sendLoadDiagnostics(true);
    // To show that nothing arrives, a third report is asked for and the half second is allowed to
    // run out; the count must still be 2.
    EXPECT_EQ(reports(3, 0.5).size(), 2u);
}

TEST_F(App_QVAppLoader, KeychainErrorsAreReportedToTheServerAsPlainText)
{
    Ref<LKeychainItemWrapper> item = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
        LUserConnection::userCredentialsIdentifier(), std::nullopt, std::nullopt);
    testsupport::TraceCapture quiet;
    // The delegate's callback is called directly, with no load run, so the one report on the
    // server comes from this call.
    QVAppDelegate::theAppDelegate()->keychainItem_didEncounterError(*item, platform::Error("KeychainDomain", -25300));
    std::vector<std::string> posted = reports(1);
    ASSERT_EQ(posted.size(), 1u);
    // Only the beginning is compared, up to the device label, because what follows it depends on
    // the machine.
    EXPECT_EQ(posted[0].rfind("[LKeychainItem] ERROR: KeychainDomain, code: -25300\n\tDEVICE: ", 0), 0u) << posted[0];
    EXPECT_NE(posted[0].find("\n\tBUILD: " + NSBundle::longVersionNumber()), std::string::npos) << posted[0];
}

namespace {

// A step that waits for ever, and a game loader of that one step.
class WaitingStep final : public QVAppLoaderState {
public:
    // Carries the login step's name because the status text is looked up by class name; that is
    // how the test below can expect "Freeing the birds ..." from this loader.
    std::string className() const override { return "QVAppLoaderStateLogin"; }
};

class WaitingLoader final : public QVAppLoader {
public:
    std::vector<LAppLoaderStateClass> getStateClasses() const override
    {
        return { LAppLoaderStateClass::of<WaitingStep>("QVAppLoaderStateLogin") };
    }
};

// Needs no server: these tests ask a loader about its right to act and about requests that are
// built but not sent. TearDown empties the delegate's loader source, so a later test does not get
// this one's loader.
class App_QVAppLoaderGuard : public ::testing::Test {
protected:
    void TearDown() override { QVAppDelegate::theAppDelegate()->setAppLoaderSource({}); }

    static void makeCurrent(const Ref<QVAppLoader>& loader)
    {
        // The source holds the loader weakly, so being current does not keep it alive; once it is
        // gone the source answers null.
        Weak<QVAppLoader> current { loader };
        QVAppDelegate::theAppDelegate()->setAppLoaderSource([current] { return current.lock(); });
    }

    static Ref<LNetworkJSONRequest> requestTo(const std::string& url)
    {
        Ref<LNetworkJSONRequest> request = makeRef<LNetworkJSONRequest>(nullptr, nullptr, false);
        request->http().setUrl(url);
        return request;
    }

    static std::string exceptionReason(const std::function<void()>& call)
    {
        // Returns the reason of the exception, or a marker text when none came, so a call that
        // wrongly succeeds shows up as a readable mismatch in the comparison.
        try {
            call();
        } catch (const platform::NamedException& exception) {
            EXPECT_EQ(exception.name(), "InvalidAppLoaderException");
            return exception.reason();
        }
        return "(nothing raised)";
    }
};

} // namespace

TEST_F(App_QVAppLoaderGuard, OnlyTheCurrentLoaderOnTheMainThreadActsAndACancelledOneIsQuiet)
{
    Ref<QVAppLoader> current = QVAppLoader::create();
    Ref<QVAppLoader> stranger = QVAppLoader::create();
    makeCurrent(current);
    EXPECT_TRUE(current->isValidAppLoader());
    EXPECT_EQ(exceptionReason([&] { stranger->loadStatus(); }),
        "Invalid app loader that is not the current app loader attempting to execute.");
    std::string offMain;
    // The exception is caught inside the thread, since one that left the thread's function would
    // end the process. The join makes the text complete before it is compared.
    std::thread([&] { offMain = exceptionReason([&] { (void)current->isValidAppLoader(); }); }).join();
    EXPECT_EQ(offMain, "Invalid app loader that is attempting to execute on a non-main thread.");

    // Cancelled (even one that is no longer current): nothing, and nothing raised.
    Ref<QVAppLoader> waiting = makeRef<WaitingLoader>();
    // The subclass is made with makeRef instead of create(), so init() has to be called here
    // before the loader is used.
    waiting->init();
    makeCurrent(waiting);
    waiting->loadApp();
    EXPECT_EQ(waiting->loadStatus(), "Freeing the birds ...");
    waiting->cancelAppLoad();
    // The cancelled loader is now also no longer the current one, which made the other loader
    // raise above. Here the calls must return quietly, so being cancelled has to count before
    // being current.
    makeCurrent(current);
    stranger = waiting;
    EXPECT_FALSE(stranger->isValidAppLoader());
    EXPECT_FALSE(stranger->loadStatus());
    EXPECT_FALSE(stranger->shouldIgnoreFault_fromRequest(
        *LNetworkFault::faultFromJSONData({}), *requestTo("http://127.0.0.1/data/get.signed")));
    // A cancelled loader does not start again: its progress stays Cancelled and no step is
    // entered.
    stranger->loadApp();
    EXPECT_EQ(stranger->progress(), LAppLoader::Cancelled);
    EXPECT_EQ(stranger->currentState(), nullptr);
}

TEST_F(App_QVAppLoaderGuard, OnlyTheSavedGameRequestsFailuresAreLeftToTheLoader)
{
    Ref<QVAppLoader> loader = QVAppLoader::create();
    makeCurrent(loader);
    Ref<LNetworkFault> fault = LNetworkFault::faultFromJSONData({});
    struct Case {
        const char* url;
        bool ignored;
    };
    // The path decides, with or without a folder before it or ".signed" after it. In the last case
    // "data/get" stands only in the query, so the failure is not left to the loader.
    for (const Case& c :
        { Case { "http://127.0.0.1:8080/data/get.signed", true }, Case { "http://127.0.0.1:8080/Pets/data/get", true },
            Case { "http://127.0.0.1:8080/data/set.signed", false },
            Case { "http://127.0.0.1:8080/user/login?next=data/get", false } }) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(loader->shouldIgnoreFault_fromRequest(*fault, *requestTo(c.url)), c.ignored);
        // The same decision by the other route: here the address is read from the error's "NSURL"
        // entry. An error without that entry, as checked after the loop, is not ignored.
        EXPECT_EQ(loader->shouldIgnoreNetworkError(
                      platform::Error("LHTTPErrorDomain", 5, platform::Value::dictionary({ { "NSURL", c.url } }))),
            c.ignored);
    }
    EXPECT_FALSE(loader->shouldIgnoreNetworkError(platform::Error("LHTTPErrorDomain", 5)));
}

TEST(App_QVAppLoaderSteps, ThirteenStepsWithTheirTextsAndTheFoldersOfEachScreen)
{
    Ref<QVAppLoader> loader = QVAppLoader::create();
    ASSERT_EQ(loader->stateClasses().size(), 13u);
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(QVAppLoaderState::statusForClassName(loader->stateClasses()[i].name), kStatusTexts[i]);
    testsupport::TraceCapture quiet;
    // A name that is not among the steps gives an empty text and raises nothing.
    EXPECT_EQ(QVAppLoaderState::statusForClassName("QVAppLoaderStateUnknown"), "");

    struct Case {
        float scale;
        bool pad;
        std::vector<std::string> uiAssets;
        const char* textures;
    };
    // The scale picks the texture folder and the first asset prefix; a pad adds "ui_assets-hd/" as
    // a second prefix whatever its scale. At scale 2 a pad therefore lists the same prefix twice,
    // and the comparison expects that duplicate.
    for (const Case& c : { Case { 2.0f, true, { "ui_assets-hd/", "ui_assets-hd/" }, "textures-hd" },
             Case { 1.0f, true, { "ui_assets/", "ui_assets-hd/" }, "textures" },
             Case { 2.0f, false, { "ui_assets-hd/" }, "textures-hd" },
             Case { 1.0f, false, { "ui_assets/" }, "textures" } }) {
        QVLoadFolders folders = QVLoadFolders::forScreen(c.scale, c.pad);
        EXPECT_EQ(folders.uiAssetPrefixes, c.uiAssets);
        EXPECT_EQ(folders.textureFolder, c.textures);
    }
}
