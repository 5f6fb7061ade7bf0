// One launch of the game on a device: start-up as the game does it (definitions,
// strings, store and rewards from the content pack; login; the saved game from this
// data root or a new one; the player identity; the inbox's message types, the friends'
// refresh and the login link), the verb, then the save.

#include "SocialProbe.h"

#include "base/core/LGameTimer.h"
#include "base/core/NSObjectLNotifications.h"
#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkActivity.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/social/messages/QVMessage.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LocalPlayer.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Brings the game up in one process for a probe verb and saves it afterwards. startDevice takes
// content, login, saved game and identity sign-in in that order and stops at the first that fails;
// a new saved game needs the user id that login stores in the device. Replies arrive as blocks on
// the main run loop, so the waits here turn that loop instead of blocking it. s_device points at
// the caller's device without owning it, from startDevice until finishDevice succeeds, so that
// analytics events can be printed under that device's name.
SocialDevice* s_device = nullptr;

// The saved game's analytics events, printed.
class PrintedModelAnalytics final : public QVModelAnalyticsServices {
public:
    // The service interface passes no device, so the event goes to s_device and is dropped while
    // that is null. Missing parts print as a dash: category "shop" and action "buy" with neither
    // name nor value give "analytics shop/buy - -".
    void recordAnalyticsEvent(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value) override
    {
        if (s_device)
            s_device->say(
                "analytics " + category + "/" + action + " " + name.value_or("-") + " " + value.value_or("-"));
    }
};

// Returns false in every case, so a failing step can report and leave in one statement. The text
// goes to standard error, apart from the device lines that say prints on standard output.
bool deviceFail(const std::string& message)
{
    std::fprintf(stderr, "qv-social: %s\n", message.c_str());
    return false;
}

// Stops at the first content file that cannot be read, with a prefix naming which one, and leaves
// the later registrations undone. A false result therefore means a half-built game that must not
// go on to login.
bool loadContent(const std::string& pack)
{
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVNotificationDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    // The three definition setups and the reward services come before this load, so the
    // definitions are read with them already in place.
    Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(pack) / "GameplayResources.json.gz").string());
    if (!loaded)
        return deviceFail("definitions: " + loaded.error().localizedDescription());
    Expected<Value> strings = LStringTable::readStringsFile((fs::path(pack) / "strings_EN.json.gz").string());
    if (!strings)
        return deviceFail("strings: " + strings.error().localizedDescription());
    LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    // The store file has to hold an array at its top level, which is the type passed here; the
    // store singleton is then built from it, after the store classes are registered.
    Expected<Value> storeData
        = QVContentFile::readJSON((fs::path(pack) / "StoreResources.json.gz").string(), Value::Type::Array);
    if (!storeData)
        return deviceFail("store data: " + storeData.error().localizedDescription());
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(*storeData);
    QVStoreCatalogueServices::registerServices();
    QVSaveGameClasses::registerAll();
    QVStoreTownServices::registerShared();
    return true;
}

// Turns the callback login into a plain yes or no. A refused login prints its own error and then
// "no login"; a login with no answer in 30 seconds prints only the second line.
bool logIn(SocialDevice& device, const std::string& serverURL)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", serverURL));
    manager.useServer("Production");
    manager.setDelegate(QVNetworkRequests::instance().get());
    bool done = false;
    bool ok = false;
    // done ends the wait on either outcome, while ok is set only on success, so the test below can
    // tell a refusal from a login.
    QVUserConnection::instance()->loginWithFinishedBlock_failedBlock([&](const Value&) { done = ok = true; },
        [&](const Error& error) {
            done = true;
            deviceFail("login: " + error.localizedDescription());
        });
    if (!runDeviceUntil([&] { return done; }, 30) || !ok)
        return deviceFail("no login");
    // openSaveGame uses this id when it has to create a saved game, so it must be set before that
    // step runs.
    device.userId = QVUserConnection::instance()->userId();
    device.say(stringWithFormat("userId %lld", (long long)device.userId));
    return true;
}

bool openSaveGame(SocialDevice& device)
{
    // A null result is taken as "no saved game yet" and leads to a default one for the logged-in
    // user. It is not an error, which is why this step has no failing path.
    Ref<QVSaveGame> game = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    bool isNew = !game;
    if (isNew)
        game = QVSaveGame::createDefaultSaveGameForPlayer(device.userId);
    // The game becomes the local one before it is finalized; finalizeSaveGame is also told whether
    // it was just created.
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(isNew);
    device.say(isNew ? "new game" : "saved game loaded");
    return true;
}

bool signIn(SocialDevice& device)
{
    Ref<LocalPlayer> identity = LocalPlayer::shared();
    bool done = false;
    // The error passed to the block is ignored on purpose of the test below: done only says that
    // an answer came, and isAuthenticated decides whether it was a good one.
    identity->authenticate([&done](const Error*) { done = true; });
    if (!runDeviceUntil([&] { return done; }, 10) || !identity->isAuthenticated())
        return deviceFail("the player identity did not sign in");
    device.say("signed in as " + identity->player().playerID + " (" + identity->player().alias + ")");
    return true;
}

} // namespace

// Flushed line by line because standard output is block-buffered when it is not a terminal;
// without this, lines could appear late or be lost if the process ends abruptly.
void SocialDevice::say(const std::string& what) const
{
    std::printf("%s %s\n", name.c_str(), what.c_str());
    std::fflush(stdout);
}

// The limit is relative and becomes a deadline on the loop's own clock. A condition that always
// returns false makes this a plain wait that still lets blocks run.
bool runDeviceUntil(const std::function<bool()>& condition, double seconds)
{
    RunLoop& loop = RunLoop::main();
    return loop.runUntil(condition, loop.now() + seconds);
}

void settleDevice(double seconds)
{
    RunLoop& loop = RunLoop::main();
    double end = loop.now() + seconds;
    int quiet = 0;
    // Quiet for a few checks in a row: the replies' blocks have run on this loop too.
    while (quiet < 5 && loop.now() < end) {
        // Each check turns the loop for a tenth of a second, so five quiet ones take about half a
        // second. One check with a transfer running sets the count back to 0, and the end time
        // bounds the whole wait.
        loop.runUntil([] { return false; }, loop.now() + 0.1);
        quiet = LNetworkActivityCount() == 0 ? quiet + 1 : 0;
    }
}

bool startDevice(SocialDevice& device, const std::string& serverURL, const std::string& packDir)
{
    // Set before anything is loaded, so that analytics events raised during start-up are printed
    // too.
    s_device = &device;
    Services::set<QVModelAnalyticsServices>(makeRef<PrintedModelAnalytics>());
    NSObject::setupLNotifications();
    // The short-circuit keeps the order: no login without content, and no saved game without a
    // login.
    if (!loadContent(packDir) || !logIn(device, serverURL) || !openSaveGame(device))
        return false;
    LGameTimer::sharedTimer()->startTimer();
    if (!signIn(device))
        return false;
    // What the end of loading does for this part of the game.
    QVMessage::registerQVMessages();
    Ref<QVPlayerSocial> social = QVPlayerModel::localPlayer()->social();
    social->friendsList()->initialRefreshGameCenterFriends();
    social->registerGameCenterUser();
    // The friends' refresh and the login link were only started above. Their results are read
    // below, so the transfers must have settled first.
    settleDevice();
    for (const std::string& id : social->linkedUserIdsForLoginIdType(LLoginIDTypeGCR))
        device.say("linked " + id);
    // Prints the entries filed under "0" as key=user id, separated by commas: x to 1 and y to 2
    // become "x=1, y=2".
    std::string friends;
    for (const Value::Entry& entry : social->friendsList()->userIdMapping().get("0").dictionaryEntries())
        friends += (friends.empty() ? "" : ", ") + entry.key + "=" + std::to_string(entry.value.longLongValue());
    // Each alias brings its own leading space, hence no space after "records:" and one inside "
    // none".
    std::string cached;
    for (const auto& [id, record] : social->friendsList()->cachedGKPlayers())
        cached += " " + record.alias;
    device.say("friends [" + friends + "] records:" + (cached.empty() ? " none" : cached));
    return true;
}

// The defaults are synchronized only after the game has been written, and the totals are printed
// last, so a "saved:" line means that the write succeeded.
bool finishDevice(SocialDevice& device)
{
    Ref<QVSaveGame> game = QVSaveGame::localSaveGame();
    if (!game || !game->serializeToDisk(QVSaveGame::kSaveFileName))
        return deviceFail("the saved game was not written");
    UserDefaults::standardUserDefaults()->synchronize();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    device.say(stringWithFormat("saved: soft %lld hard %lld xp %lld", (long long)player->softCash(),
        (long long)player->hardCash(), (long long)player->xp()));
    s_device = nullptr;
    return true;
}

// With no friends the "friends" key is still there, holding an empty array.
Value socialIdentity(const std::string& playerId, const std::string& alias,
    const std::vector<std::pair<std::string, std::string>>& friends)
{
    Value list = Value::array();
    for (const auto& [id, name] : friends)
        list.append(Value::dictionary({ { "playerID", id }, { "alias", name } }));
    return Value::dictionary({ { "playerID", playerId }, { "alias", alias }, { "friends", list } });
}
