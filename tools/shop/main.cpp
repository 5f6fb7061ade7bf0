// qv-shop: the purchases, train station and places probe.
//
//   QUILLVALE_HOME=/tmp/shop qv-shop [--content DIR]
//
// Against a local game server (QUILLVALE_SERVER_URL, else a quillvale-server with test
// control that the probe starts itself), from a new game of the sample pack:
//   - a gem pack bought through the store stand-in's payment queue and verified;
//   - a second purchase made by a child process that is ended right after the game was
//     saved and before the transaction was finished; the next launch (this process)
//     finishes it and the pack counts once;
//   - a receipt the server refuses: the alert, the transaction left unfinished and
//     offered again at the next launch, then credited;
//   - level-ups adding tracks with their free trains;
//   - a courier trip on an express train from a scripted location fix (its distance
//     bucket and the train's bonus);
//   - a nearby search and check-ins at a real and at a fake place.
// It prints each step's balances, then the device record of the store and location
// stand-ins. Exits 0 when every step went as it should, 1 otherwise, 2 on wrong usage.
// `--phase buy --kill-at STEP` is the child's part: load the saved game, buy a gem pack and
// end the process at STEP ("applied", "saved" or "finished").

#include "GameServerProcess.h"
#include "SamplePack.h"
#include "base/core/LAppStore.h"
#include "base/core/LGameTimer.h"
#include "base/core/QVDistanceUtility.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/social/places/LLocationManager.h"
#include "game/social/places/QVPlaceManager.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/PaymentQueue.h"
#include "platform/services/StandInFiles.h"

#include <CLI/CLI.hpp>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kShopProgram = "qv-shop";
constexpr const char* kGemPack = "org.example.quillvale.currency.gems_small";

// Starts true, is cleared by check and is never set back, so one failed step decides the exit
// status of the whole play. The child process has its own copy, which the parent does not see.
bool g_ok = true;

// Records a failure and returns, so the later steps still run and print their balances. A caller
// that cannot go on without the checked thing has to leave by itself, as trip does when the pet
// has no mission.
void check(bool condition, const std::string& what)
{
    if (!condition) {
        std::fprintf(stderr, "qv-shop: %s\n", what.c_str());
        g_ok = false;
    }
}

// For failures that end the run at once: the caller returns this 1 as the exit status. It leaves
// g_ok alone, since the closing verdict in main is then not reached.
int fail(const std::string& message)
{
    std::fprintf(stderr, "qv-shop: %s\n", message.c_str());
    return 1;
}

// Turns the main run loop until the condition holds or the time is up. The loop wants an absolute
// deadline on its own clock, so 10 seconds asked for at 12.0 become 22.0. Callers such as settle
// and buyGems read false as a timeout; others ignore the result and check the state afterwards.
bool runUntil(const std::function<bool()>& condition, double seconds)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    return loop.runUntil(condition, loop.now() + seconds);
}

// The condition never holds, so the loop keeps delivering callbacks for the full time, which a
// plain sleep would not do.
void runFor(double seconds)
{
    runUntil([] { return false; }, seconds);
}

// The purchase's indicator and alerts, printed as the player would see them.
class ShopInterface final : public QVPurchaseInterfaceServices {
public:
    void showActivityIndicatorWithMessage(const std::string& text) override
    {
        m_showing = true;
        std::printf("  indicator: %s\n", text.c_str());
    }
    void hideActivityIndicator() override { m_showing = false; }
    bool isActivityIndicatorShowing() const override { return m_showing; }
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
        const std::string& button) override
    {
        ++alerts;
        // Either text may be absent: title "A" with message "B" and button "OK" prints "A / B
        // [OK]", and without a title it is "B [OK]".
        std::printf("  alert: %s%s [%s]\n", title ? (*title + " / ").c_str() : "", message.value_or("").c_str(),
            button.c_str());
    }
    // Only grows. The refused-receipt step copies the count before buying and waits for a larger
    // one, so alerts from earlier steps do not end that wait.
    int alerts = 0;

private:
    bool m_showing = false;
};

// ---- Server, content and login ----------------------------------------------------------

bool control(const std::string& serverURL, const std::string& path, const std::string& body)
{
    std::string hostPort = serverURL.substr(serverURL.find("//") + 2);
    hostPort = hostPort.substr(0, hostPort.find('/'));
    httplib::Client client("http://" + hostPort);
    httplib::Result result = client.Post("/__control/" + path, body, "application/json");
    // A result that tests false means there was no HTTP answer at all, so it has to be tested
    // before the status is read.
    return result && result->status == 200;
}

bool loadContent(const std::string& contentDir)
{
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    platform::Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(contentDir) / "GameplayResources.json.gz").string());
    platform::Expected<platform::Value> storeData = QVContentFile::readJSON(
        (fs::path(contentDir) / "StoreResources.json.gz").string(), platform::Value::Type::Array);
    platform::Expected<platform::Value> strings = QVContentFile::readJSON(
        (fs::path(contentDir) / "strings_EN.json.gz").string(), platform::Value::Type::Dictionary);
    // Gameplay and store data are required. The string table is not: without it loading carries on
    // and no shared strings are set.
    if (!loaded || !storeData)
        return false;
    if (strings)
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(*storeData);
    QVStoreCatalogueServices::registerServices();
    QVSaveGameClasses::registerAll();
    QVStoreTownServices::registerShared();
    // The store stand-in's products: every element sold for real money.
    platform::Value products = platform::Value::array();
    for (const platform::Value& record : storeData->arrayItems()) {
        // Records without a string here are not sold for real money and stay out of the product
        // list. The listed ones all get the same price, so the price printed by buyGems says
        // nothing about the pack.
        if (record["app_store_identifier"].isString())
            products.append(platform::Value::dictionary({ { "identifier", record["app_store_identifier"] },
                { "price", 1.99 }, { "locale", "en_US" }, { "title", record["identifier"] } }));
    }
    // The device folder may not exist yet in a new home, and the product file is written into it
    // next. The result of that write is the result of loadContent, as no purchase could start
    // without the products.
    fs::create_directories(platform::standin::deviceFolder());
    return bool(
        platform::writeFileAtomically(platform::standin::devicePath("products.json"), platform::toJSON(products)));
}

// Logs in synchronously by turning the run loop until one of the two blocks has run. It is called
// once at the start and again by relaunchPurchases, and it reads the server address from the
// settings each time, so QUILLVALE_SERVER_URL must be set before the first call.
bool login()
{
    platform::Expected<std::string> baseURL
        = LNetworkSettings::baseURLFromSettingText(platform::Settings::string("QUILLVALE_SERVER_URL"));
    if (!baseURL)
        return false;
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", *baseURL));
    manager.useServer("Production");
    Ref<QVNetworkRequests> requests = QVNetworkRequests::instance();
    manager.setDelegate(requests.get());
    bool done = false, ok = false;
    // Success sets both flags and failure only "done", so either answer ends the wait below but
    // only a success makes the function return true.
    QVUserConnection::instance()->loginWithFinishedBlock_failedBlock(
        [&](const platform::Value&) { ok = done = true; }, [&](const platform::Error&) { done = true; });
    runUntil([&] { return done; }, 30);
    return ok;
}

// ---- Purchases --------------------------------------------------------------------------

QVPlayerModel& player()
{
    // Refers into the current local saved game, which must be set first. relaunchPurchases
    // replaces that game, so ask again after it instead of keeping the reference.
    return *QVSaveGame::localPlayer();
}

void printBalances()
{
    std::printf("  balances: coins %lld, gems %lld\n", (long long)player().softCash(), (long long)player().hardCash());
}

// Waits until the device's payment queue holds no transaction, which means each one was finished
// and not merely credited. The extra 0.2 seconds let callbacks that follow the finishing run
// before balances are read; they pass even after a timeout.
bool settle()
{
    bool empty = runUntil([] { return platform::PaymentQueue::shared()->transactions().empty(); }, 15);
    runFor(0.2);
    return empty;
}

// Only starts the purchase: true means it was handed to the store, and the credit comes later
// while the run loop turns. Callers follow it with settle, or with a wait for the alert when the
// receipt is to be refused.
bool buyGems()
{
    Ref<LAppStore> store = LAppStore::sharedStore();
    store->requestProducts({ kGemPack });
    // Product details arrive through the run loop, so the lookup below would find nothing if it
    // ran straight after the request.
    if (!runUntil([&] { return store->pendingProducts().empty(); }, 10))
        return false;
    // The model observes before anything is bought, so that the new transaction has someone to
    // verify, credit and finish it.
    QVAppStore::localAppStore()->startObservingStore();
    std::optional<platform::StoreProduct> product = store->productForIdentifier(kGemPack);
    if (!product)
        return false;
    std::printf("  buying %s for %s\n", kGemPack, LAppStore::localizedPrice(*product).c_str());
    store->purchaseProduct(*product);
    return true;
}

// The next launch as far as purchases go: a new device queue from its file, the saved
// game loaded, the model observing again.
bool login();

bool relaunchPurchases()
{
    // The child's login ended this session, as a second launch would.
    if (!login())
        return false;
    // The store lets go of its delegate before the queue and the saved game are replaced, so the
    // old model is not told about transactions of the new queue.
    LAppStore::sharedStore()->setDelegate(nullptr);
    platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
    // Reads the game back from disk and drops the one in memory. Whatever was not persisted is
    // lost here, as it would be in a real restart, so callers persist first or rely on what the
    // child saved.
    Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    if (!loaded)
        return false;
    QVSaveGame::setLocalSaveGame(loaded);
    loaded->finalizeSaveGame(false);
    std::printf("  started again: %zu unfinished transaction(s) on the device, %zu pending in the save\n",
        platform::PaymentQueue::shared()->transactions().size(),
        QVAppStore::localAppStore()->pendingTransactions().size());
    // Comes after the counts are printed, so they show what the restart found and not what was
    // left once the observer had begun to work through it.
    QVAppStore::localAppStore()->startObservingStore();
    return true;
}

// Each way of returning from here is a failure: the expected end is the signal raised in the
// observer while settle turns the run loop. Getting past settle means that the awaited step was
// never reported.
int childBuy(const std::string& killAt)
{
    Ref<QVSaveGame> game = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    if (!game)
        return fail("the child found no saved game");
    QVSaveGame::setLocalSaveGame(game);
    QVAppStore::setStepObserver([killAt](std::string_view step, const std::string& transaction) {
        if (step == killAt) {
            std::printf("  child: ended right after \"%s\" of transaction %s\n", killAt.c_str(), transaction.c_str());
            // SIGKILL ends the process without flushing any buffer, so the line above would be
            // lost when the output is not written out first.
            std::fflush(stdout);
            ::raise(SIGKILL);
        }
    });
    if (!buyGems())
        return fail("the child could not buy");
    settle();
    return fail("the child was not ended at " + killAt);
}

// ---- The play ---------------------------------------------------------------------------

void purchases(const std::string& serverURL, ShopInterface& interface)
{
    std::printf("== a gem pack bought and verified\n");
    printBalances();
    int64_t gems = player().hardCash();
    check(buyGems() && settle(), "the first purchase did not finish");
    printBalances();
    // The pack's size is measured, not read from the content, and the two later steps rely on it.
    // With 50 gems before and 70 after, the pack is 20, and each later purchase must add exactly
    // 20. A pack of 0 would let those comparisons pass with nothing credited, hence the check that
    // follows.
    int64_t pack = player().hardCash() - gems;
    check(pack > 0, "the pack credited nothing");

    std::printf("== a purchase ended between saving and finishing, then started again\n");
    QVSaveGame::localSaveGame()->markDirty();
    // The child loads its game from disk, so the balance copied into "before" has to be there
    // already.
    QVSaveGame::localSaveGame()->persist();
    int64_t before = player().hardCash();
    // Parent and child write to the same output; flushing here keeps the parent's lines ahead of
    // the child's.
    std::fflush(stdout);
    // The link names the running binary whatever the working directory or argv[0], so the child is
    // the same program. The call below blocks until the child is gone, so the two do not work on
    // the saved game and the device queue at the same time.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    int status = std::system(("'" + self + "' --phase buy --kill-at saved").c_str());
    // A shell reports a command ended by a signal as 128 plus its number, so SIGKILL shows as 137.
    // This is printed only; the balance check below is what judges the step.
    std::printf("  child status: %d (ended by a signal: %s)\n", status,
        WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL ? "yes" : "no");
    check(relaunchPurchases() && settle(), "the relaunch did not finish the purchase");
    printBalances();
    // The child saved the credit but left the transaction unfinished, so the relaunch is offered
    // it again. From 70 with a pack of 20 the result must be 90: 70 would mean a lost purchase and
    // 110 one credited twice.
    check(player().hardCash() == before + pack, "the interrupted purchase was not credited exactly once");

    std::printf("== a refused receipt, offered again at the next start\n");
    // A count of 1 matters: the purchase is to be refused now, but the same receipt has to pass
    // when the relaunch offers it again.
    check(control(serverURL, "receipts/reject", R"({"count": 1})"), "test control refused receipts/reject");
    before = player().hardCash();
    int alerts = interface.alerts;
    check(buyGems(), "the refused purchase could not start");
    // Waits for the alert instead of calling settle, because a refused transaction stays in the
    // queue and settle would use up its whole 15 seconds.
    runUntil([&] { return interface.alerts > alerts; }, 10);
    std::printf("  unfinished on the device: %zu\n", platform::PaymentQueue::shared()->transactions().size());
    printBalances();
    check(player().hardCash() == before, "a refused receipt was credited");
    QVSaveGame::localSaveGame()->persist();
    check(relaunchPurchases() && settle(), "the refused purchase was not offered again");
    printBalances();
    check(player().hardCash() == before + pack, "the purchase offered again was not credited once");
}

void printStation(QVTrainStationModel& station)
{
    for (const Ref<QVTrackModel>& track : station.tracks()) {
        Ref<QVTrainModel> train = track->train();
        std::printf("    track %zu: %s", track->trackIndex() + 1, train ? train->trainDefId().c_str() : "no train");
        if (train)
            std::printf(" #%lld, sells for %d coins", (long long)train->objectId(), train->softCurrencySellPrice());
        std::printf("\n");
    }
}

void station()
{
    std::printf("== level-ups adding tracks\n");
    QVTrainStationModel& station = *QVTrainStationModel::station();
    // Brings the tracks in line with the starting level first, so that the counts printed below
    // show what each level-up added.
    station.checkForTracksToAdd();
    std::printf("  level %d: %zu track(s)\n", player().level() + 1, station.tracks().size());
    for (int32_t shown : { 3, 5 }) {
        // The model counts levels from 0 and the printout from 1, so shown level 3 is stored as 2
        // and shown level 5 as 4. The level is set before the notification, so observers that ask
        // the player already see the new one.
        player().setLevel(shown - 1);
        QVGameNotifications::notifyLevelUp(uint32_t(shown - 1));
        std::printf("  level %d: %zu track(s)\n", shown, station.tracks().size());
    }
    printStation(station);
    check(station.tracks().size() == 3, "the level-ups did not add the three tracks");
}

void trip()
{
    std::printf("== a trip on an express train, measured from a scripted fix\n");
    // The fix is due at the present moment of the device's clock: 12.3456 seconds after launch
    // gives "12.346 location 46.6 8.05 30". A fixed time would depend on how long the purchases
    // took.
    platform::Expected<platform::RunScript> script
        = platform::RunScript::parse(platform::stringWithFormat("%.3f location 46.6 8.05 30\n",
                                         platform::DeviceQueue::shared()->secondsSinceLaunch()),
            "fix.run");
    platform::DeviceQueue::shared()->schedule(*script);
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    LLocationManager::registerServices();
    location->startActiveTracking();
    // Exact comparison works as both sides come from the same decimal text, 46.6. It tells the
    // scripted fix from any other position the manager may hold; change the two together.
    runUntil([&] { return location->getCurrentLatLong().latitude == 46.6; }, 10);
    QVLocationCoordinate2D here = location->getCurrentLatLong();
    std::printf(
        "  fix: %.4f, %.4f (accuracy %.0f m)\n", here.latitude, here.longitude, location->currHorizontalAccuracy());
    Ref<QVCourierMissionDef> mountain = QVCourierMissionDef::definition("mission_mountain");
    double metres = QVDistanceUtility::metersBetweenLocation1_andLocation2(here, mountain->location());
    std::printf("  to mission_mountain: %s\n", QVDistanceUtility::distanceStringForDistanceInMeters(metres).c_str());

    QVTrainStationModel& station = *QVTrainStationModel::station();
    Ref<QVTrackModel> track = station.track(1);
    // The track is cleared of its train before the express is put on it. This relies on the track
    // added by the level-ups, so station() has to run before trip().
    station.sellTrainOnTrack(*track);
    Ref<QVTrainModel> express
        = station.addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_express"), *track);
    Ref<QVPetModel> pet = QVSaveGame::localStable()->pets().front();
    // The train is passed by its object id, which ties the mission to this very express and makes
    // its track busy for the check further down.
    pet->scheduleCourierMission_forTrain_scheduler(
        LGameDefinitionProxy::proxyForType_andIdentifier("CourierMissionDef", "mission_mountain"), express->objectId(),
        true);
    Ref<QVPetCourierMission> mission = pet->courierMission();
    check(bool(mission), "the pet did not leave on its trip");
    if (!mission)
        return;
    // The task definition may be missing; the printout then says "none" and 0 seconds instead of
    // failing.
    Ref<QVTaskDef> bucket = mission->taskDef();
    std::printf("  %s on %s #%lld: bucket %s (%d s without a train bonus), %.0f s left, reward %d%%\n",
        pet->definitionIdentifier().c_str(), express->trainDefId().c_str(), (long long)express->objectId(),
        bucket ? bucket->definitionIdentifier().c_str() : "none", bucket ? bucket->buildTime() : 0,
        mission->remainingTime(), mission->rewardPercentageModifier());
    // Two conditions: some track must still be free, and it must not be the one whose train has
    // just left.
    check(station.firstAvailableTrack() && station.firstAvailableTrack() != track, "the busy train was offered");
    location->stopActiveTracking();
}

void placesNearby(const std::string& contentDir)
{
    std::printf("== places near the fix, and check-ins\n");
    Ref<QVPlaceManager> places = QVPlaceManager::instance();
    // The four observers share this list and lastInfo by reference. The list keeps the order of
    // arrival, so the search's answer is events[0] and the first check-in's is events[1]; its
    // length tells the waits below that something new came in.
    std::vector<std::string> events;
    platform::Value lastInfo;
    std::vector<Ref<platform::Object>> tokens;
    // Error notifications are observed as well, so a failed search or check-in ends the wait at
    // once instead of running into the timeout.
    for (std::string_view name : { QVPlaceManager::kSearchComplete, QVPlaceManager::kSearchError,
             QVPlaceManager::kCheckInComplete, QVPlaceManager::kCheckInError })
        tokens.push_back(platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            name, nullptr, [&](platform::Notification& note) {
                events.push_back(note.name());
                lastInfo = note.userInfo();
            }));
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    places->lookupPlacesNearLocation_searchRadius_searchKeyword_showMessage(
        LLocationManager::theLocationManager()->getCurrentLatLong(), tuning->localSearchRadius(), std::nullopt, false);
    runUntil([&] { return !events.empty(); }, 10);
    std::printf("  search: %zu place(s)\n", places->lastSearchPlaces().size());
    for (size_t i = 0; i < places->lastSearchPlaces().size() && i < 5; ++i) {
        const Ref<QVPlace>& place = places->lastSearchPlaces()[i];
        std::printf("    #%lld %s (%s), %lld check-ins\n", (long long)place->poiID(), place->name().c_str(),
            place->categoryDef() ? place->categoryDef()->definitionIdentifier().c_str() : "no category",
            (long long)place->checkInCount());
    }
    check(!places->lastSearchPlaces().empty(), "the search found nothing");
    // With no place found the check above has already recorded the failure, and the real check-in
    // is skipped because front() needs an element.
    if (!places->lastSearchPlaces().empty()) {
        Ref<QVPlace> real = places->lastSearchPlaces().front();
        places->checkInAtPlace(*real);
        runUntil([&] { return events.size() >= 2; }, 10);
        // lastInfo holds the newest notification's data, so the detail has to be read before the
        // next check-in replaces it.
        const platform::Value& detail = lastInfo[QVPlaceManager::kPlaceDetailDictKey];
        std::printf("  checked in at #%lld %s: %lld check-ins now\n", (long long)real->poiID(), real->name().c_str(),
            (long long)detail["checkinCount"].longLongValue());
        check(events.size() >= 2 && events[1] == QVPlaceManager::kCheckInComplete, "the real check-in failed");
        player().addCheckinPlaceToHistory(*real);
        player().decrementAvailableCheckins();
    }
    std::vector<Ref<QVPlace>> fakes;
    platform::Expected<platform::Value> fakeList = QVContentFile::readJSON(
        (fs::path(contentDir) / QVPlaceManager::kFakePlacesResource).string(), platform::Value::Type::Array);
    if (fakeList) {
        std::string text = platform::toJSON(*fakeList);
        // The parsed list is turned back into JSON bytes because fakePlacesFromData takes raw
        // data, while readJSON also deals with how the content file is stored.
        fakes = QVPlaceManager::fakePlacesFromData(std::vector<uint8_t>(text.begin(), text.end()));
    }
    check(!fakes.empty(), "no fake places");
    if (!fakes.empty()) {
        // The number of earlier events varies, as the real check-in may have been skipped, so the
        // wait is for one more than now and not for a fixed count.
        size_t seen = events.size();
        int64_t before = fakes[0]->checkInCount();
        places->checkInAtPlace(*fakes[0]);
        runUntil([&] { return events.size() > seen; }, 5);
        std::printf("  checked in at fake #%lld %s: %lld -> %lld check-ins, no request\n", (long long)fakes[0]->poiID(),
            fakes[0]->name().c_str(), (long long)before, (long long)fakes[0]->checkInCount());
        check(fakes[0]->checkInCount() == before + 1, "the fake check-in did not count");
    }
    std::printf("  player check-ins left: %d\n", player().checkinData()->numberOfAvailableCheckIns());
    // The blocks refer to local variables of this function, so they must be gone from the
    // notification center before it returns.
    for (const Ref<platform::Object>& token : tokens)
        platform::NotificationCenter::defaultCenter().removeObserver(*token);
}

void printRecord()
{
    std::printf("== the device record (store and location)\n");
    for (const platform::Value& line : platform::DeviceQueue::readRecord()) {
        std::string service = line["service"].stringValue();
        if (service != "store" && service != "location")
            continue;
        // The record's line is const, so the entry is removed from a copy.
        platform::Value shown = line;
        shown.remove("t");
        std::printf("  %s\n", platform::toJSON(shown).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string contentDir;
    std::string phase = "all";
    std::string killAt;
    CLI::App app("Buys, relaunches, adds tracks, sends a pet by train and checks in, against a local game server, "
                 "and prints the record and the balances.",
        kShopProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--content", contentDir, "a packed content folder (default: the sample content, packed first)");
    app.add_option("--phase", phase, "all (the whole play) or buy (a child's purchase)")
        ->check(CLI::IsMember({ "all", "buy" }));
    app.add_option("--kill-at", killAt, "with --phase buy: end the process after this step")
        ->check(CLI::IsMember({ "applied", "saved", "finished" }));
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    // Line buffering has to be set before the first output. It keeps the lines of parent and child
    // in order when the output goes to a file or a pipe, which would otherwise be fully buffered.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool packed = contentDir.empty();
    if (packed && (contentDir = samplepack::packSampleContent(kShopProgram)).empty())
        return fail("could not pack the sample content (give --content DIR)");
    // The server verifies receipts with the public half of this device's store key; one of the
    // shop's own runs until the end.
    std::unique_ptr<GameServerProcess> ownServer;
    std::string serverURL;
    // Only the parent looks for or starts a server and puts its address in the environment. The
    // child inherits that variable and so logs in to the same server.
    if (phase == "all") {
        serverURL = probeServerURL(ownServer, contentDir, true);
        if (serverURL.empty())
            return fail("no game server (set QUILLVALE_SERVER_URL)");
        ::setenv("QUILLVALE_SERVER_URL", serverURL.c_str(), 1);
    }
    if (!loadContent(contentDir))
        return fail("the content does not load");
    if (!login())
        return fail("the login failed");
    Ref<ShopInterface> interface = makeRef<ShopInterface>();
    // Must be in place before any purchase, in the child as well, since buying reports its
    // progress and refusals through this service.
    platform::Services::set<QVPurchaseInterfaceServices>(interface);
    if (phase == "buy")
        return childBuy(killAt.empty() ? "saved" : killAt);

    // Clears transactions left by an earlier run, which would be offered again and upset the
    // balances. The child has returned by now: its unfinished transaction has to stay in that file
    // for the parent.
    fs::remove(platform::standin::devicePath("payment-queue.json"));
    // The new game belongs to the user id that the login supplied, so the login has to come first.
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(QVUserConnection::instance()->userId());
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    LGameTimer::sharedTimer()->startTimer();
    purchases(serverURL, *interface);
    station();
    trip();
    placesNearby(contentDir);
    printRecord();
    std::printf("== the player\n");
    printBalances();
    // The game is written while it is still the local one; the lines after this take the store and
    // the saved game apart.
    QVSaveGame::localSaveGame()->persist();
    platform::UserDefaults::standardUserDefaults()->synchronize();
    LAppStore::sharedStore()->setDelegate(nullptr);
    QVSaveGame::setLocalSaveGame(nullptr);
    LStore::purgeSharedStore();
    if (packed)
        fs::remove_all(contentDir);
    std::printf("%s\n", g_ok ? "shop: every step as expected" : "shop: SOMETHING WENT WRONG");
    return g_ok ? 0 : 1;
}
