#include "game/model/saved/QVSaveGame.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLocalFileManager.h"
#include "base/core/LLogMacro.h"
#include "base/core/UIDeviceHelpers.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkManager.h"
#include "base/network/QVNetworkRequests.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/model/saved/QVUserDefaults.h"
#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <new>
#include <span>

namespace {

constexpr int64_t kDefaultTownId = 1000;

// After the server refused the save as it stood, a changed save of no smaller size waits
// this long (at least, and the synchronisation interval when that is longer), doubled with
// each refusal in a row up to a day, before it is sent again.
constexpr double kRefusedUploadFirstDelaySeconds = 60;
constexpr double kRefusedUploadLongestDelaySeconds = 24 * 60 * 60;

// A "data/set" the server refused for what it carried rather than for its revision: a
// "VALIDATION_ERROR" (a value larger than it takes, or a body past its limit), or status 413.
bool refusedAsItStands(const platform::Error& error)
{
    if (error.domain != LNetworkErrorDomain || error.code != LNetworkErrorBadStatus)
        return false;
    const platform::Value& fault = error.userInfo.get(LNetworkErrorFaultCodeKey);
    const platform::Value& status = error.userInfo.get(LNetworkErrorStatusCodeKey);
    return (fault.isNumber() && fault.longLongValue() == LNetworkFaultValidationError)
        || (status.isNumber() && status.longLongValue() == 413);
}

// Main thread only, like every model.
Ref<QVSaveGame>& savedGameInUse()
{
    static platform::SharedSlot<Ref<QVSaveGame>> inUse;
    return inUse.value();
}

template <typename T> Ref<T> modelOf(const Ref<QVSaveGame>& saveGame, std::string_view key)
{
    return saveGame ? dynamicRefCast<T>(saveGame->gameModelForKey(key)) : Ref<T>();
}

// "iPhone" or "iPad", as the device's model is named to the player.
std::string localizedModelName()
{
    return platform::DeviceProfile::current().idiom == platform::UserInterfaceIdiom::Pad ? "iPad" : "iPhone";
}

std::string deviceKind()
{
    std::string machine = UIDevice::machine();
    for (const char* kind : { "iPod", "iPad", "iPhone" }) {
        if (machine.starts_with(kind))
            return kind;
    }
    return "Other";
}

} // namespace

// ---- The saved game in use --------------------------------------------------------------

Ref<QVSaveGame> QVSaveGame::localSaveGame()
{
    return savedGameInUse();
}

void QVSaveGame::setLocalSaveGame(Ref<QVSaveGame> saveGame)
{
    Ref<QVSaveGame> previous = std::exchange(savedGameInUse(), std::move(saveGame));
    if (previous && previous != savedGameInUse())
        previous->enableAutoPersist(false);
}

// ---- Creation and models ----------------------------------------------------------------

Ref<QVSaveGame> QVSaveGame::initWithPlayerId(int64_t playerId)
{
    Ref<QVSaveGame> saveGame = makeRef<QVSaveGame>();
    saveGame->m_playerId = playerId;
    return saveGame;
}

Ref<QVSaveGame> QVSaveGame::createDefaultSaveGameForPlayer(int64_t playerId)
{
    Ref<QVSaveGame> saveGame = initWithPlayerId(playerId);
    saveGame->setGameModel_forKey(QVPlayerModel::createDefaultPlayer(playerId), "player");
    saveGame->setGameModel_forKey(QVTownModel::createDefaultTown(kDefaultTownId), "town");
    saveGame->setGameModel_forKey(QVPetStableModel::createDefaultPetStable(), "stable");
    saveGame->setGameModel_forKey(QVPlayerInventoryModel::createDefaultInventory(), "inventory");
    saveGame->setGameModel_forKey(QVTrainStationModel::createDefaultTrainStation(), "trainStation");
    saveGame->setGameModel_forKey(QVAppStore::createDefaultAppStore(), "appStore");
    return saveGame;
}

Ref<QVPersistableGameModel> QVSaveGame::gameModelForKey(std::string_view key) const
{
    return m_models.get(key).objectAs<QVPersistableGameModel>();
}

void QVSaveGame::setGameModel_forKey(Ref<QVPersistableGameModel> model, std::string_view key)
{
    if (model)
        m_models.set(key, platform::Value(model));
    else
        m_models.remove(key);
}

Ref<QVPlayerModel> QVSaveGame::player() const
{
    return dynamicRefCast<QVPlayerModel>(gameModelForKey("player"));
}
Ref<QVTownModel> QVSaveGame::town() const
{
    return dynamicRefCast<QVTownModel>(gameModelForKey("town"));
}
Ref<QVPetStableModel> QVSaveGame::stable() const
{
    return dynamicRefCast<QVPetStableModel>(gameModelForKey("stable"));
}

Ref<QVPlayerInventoryModel> QVSaveGame::inventory() const
{
    return dynamicRefCast<QVPlayerInventoryModel>(gameModelForKey("inventory"));
}

Ref<QVTrainStationModel> QVSaveGame::trainStation() const
{
    return dynamicRefCast<QVTrainStationModel>(gameModelForKey("trainStation"));
}

Ref<QVAppStore> QVSaveGame::appStore() const
{
    return dynamicRefCast<QVAppStore>(gameModelForKey("appStore"));
}

Ref<QVPlayerModel> QVSaveGame::localPlayer()
{
    return modelOf<QVPlayerModel>(localSaveGame(), "player");
}
Ref<QVTownModel> QVSaveGame::localTown()
{
    return modelOf<QVTownModel>(localSaveGame(), "town");
}
Ref<QVPetStableModel> QVSaveGame::localStable()
{
    return modelOf<QVPetStableModel>(localSaveGame(), "stable");
}

Ref<QVPlayerInventoryModel> QVSaveGame::localInventory()
{
    return modelOf<QVPlayerInventoryModel>(localSaveGame(), "inventory");
}

Ref<QVTrainStationModel> QVSaveGame::localTrainStation()
{
    return modelOf<QVTrainStationModel>(localSaveGame(), "trainStation");
}

Ref<QVAppStore> QVSaveGame::localAppStore()
{
    return modelOf<QVAppStore>(localSaveGame(), "appStore");
}

platform::Value QVSaveGame::simplePetsDataSource()
{
    Ref<QVPlayerModel> player = localPlayer();
    return platform::Value::dictionary({ { "player_level", platform::Value((player ? player->level() : 0) + 1) } });
}

// ---- Identity and last save -------------------------------------------------------------

void QVSaveGame::updatePlayerId(int64_t playerId)
{
    if (playerId == m_playerId)
        return;
    LLOG_INFO(LogGroup::SaveGame, "QVSaveGame: Switching player id %llu -> %llu",
        static_cast<unsigned long long>(m_playerId), static_cast<unsigned long long>(playerId));
    m_playerId = playerId;
    if (Ref<QVPlayerModel> owner = player())
        owner->updatePlayerId(playerId);
}

void QVSaveGame::updateLastSaveInfo()
{
    m_lastSaveTS = platform::Clock::shared().wallTime();
    m_lastSaveDevice = UIDevice::lorvexUniqueDeviceId();
    std::string name = platform::DeviceProfile::current().name;
    m_lastSaveDeviceName = name.empty() ? localizedModelName() : name;
}

// ---- Persistence of the record ----------------------------------------------------------

LPersistablePatchTable QVSaveGame::patchers()
{
    return { nullptr, nullptr, QVSaveGamePatchToM3 };
}

platform::Value QVSaveGame::QVSaveGamePatchToM3(platform::Value record)
{
    // The post office left the game; its model goes with it.
    platform::Value models = record.get("models");
    if (models.isDictionary() && models.remove("postOffice"))
        record.set("models", std::move(models));
    return record;
}

void QVSaveGame::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_playerId = loader.numberForKey("playerId").longLongValue();
    m_lastSaveTS = loader.numberForKey("lastSaveTimestamp").doubleValue();
    m_lastSaveDevice = loader.stringForKey("lastSaveDevice").stringValue();
    m_lastSaveDeviceName = loader.stringForKey("lastSaveDeviceName").stringValue();
    platform::Value models = loader.dictionaryForKey("models");
    m_models = models.isDictionary() ? models : platform::Value::dictionary();
}

void QVSaveGame::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_playerId)), "playerId");
    archiver.setNumber_forKey(platform::Value(m_lastSaveTS), "lastSaveTimestamp");
    if (!m_lastSaveDevice.empty())
        archiver.setText_forKey(m_lastSaveDevice, "lastSaveDevice");
    if (!m_lastSaveDeviceName.empty())
        archiver.setText_forKey(m_lastSaveDeviceName, "lastSaveDeviceName");
    archiver.setDictionary_forKey(m_models, "models");
}

void QVSaveGame::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    platform::Value models = m_models; // a pass may replace models
    for (const platform::Value::Entry& entry : models.dictionaryEntries()) {
        if (Ref<QVPersistableGameModel> model = entry.value.objectAs<QVPersistableGameModel>())
            model->didDeserialize(pass);
    }
}

void QVSaveGame::finalizeSaveGame(bool isNewGame)
{
    if (!isNewGame) {
        didDeserialize(0);
        didDeserialize(1);
        if (Ref<QVPetStableModel> pets = stable())
            pets->generatePetCounts();
        return;
    }
    // The starting pets need the saved game in use: their dreams and houses find the
    // stable and the town through it.
    if (Ref<QVTownModel> startingTown = town(); startingTown && localSaveGame().get() == this)
        startingTown->grantInitialPets();
    if (Ref<QVPlayerModel> owner = player())
        owner->sendProgressionAnalytic();
    didDeserialize(1);
    std::string kind = deviceKind();
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent(
        "Progression", "NewUser_" + kind, std::nullopt, kind);
}

platform::Value QVSaveGame::archive()
{
    return LPersistableObjectArchiver::persist(platform::Value(Ref<QVSaveGame>(*this)));
}

std::string QVSaveGame::archiveJSON()
{
    return LPersistableObjectArchiver::persistJSON(platform::Value(Ref<QVSaveGame>(*this)));
}

// ---- The save file ----------------------------------------------------------------------

platform::Expected<Ref<QVSaveGame>> QVSaveGame::fromJSON(std::string_view text)
{
    // The tree goes at once when the models are made (what the models keep of it, they copy).
    platform::Expected<platform::JSONDocument> parsed = platform::parseJSONDocument(text);
    if (!parsed)
        return parsed.error();
    platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(parsed->root());
    if (!loaded)
        return loaded.error();
    if (Ref<QVSaveGame> saveGame = loaded.value().objectAs<QVSaveGame>()) {
        // Every start puts the player in use: a game without one can never be played.
        if (!saveGame->player()) {
            const platform::Value& player = saveGame->models().get("player");
            std::string found = player.isNull() ? std::string("missing")
                : player.isObject()             ? std::string("another kind of model")
                : player.isDictionary()         ? std::string("a record of no known player class")
                                                : platform::toJSON(player).substr(0, 40);
            return platform::Error(QVSaveGameFileErrorDomain, 0,
                platform::Value::dictionary({ { "NSLocalizedDescription",
                    platform::stringWithFormat("it holds no player model (\"player\" is %@)", found) } }));
        }
        return saveGame;
    }
    return platform::Error(QVSaveGameFileErrorDomain, 0,
        platform::Value::dictionary({ { "NSLocalizedDescription", "it does not hold a saved game" } }));
}

platform::Expected<Ref<QVSaveGame>> QVSaveGame::readSaveFile(std::string_view fileName)
{
    QV_ASSERT(LPersistableObjectLoader::classForName(classNameToPersist()),
        "the saved game's classes must be registered before a save file is read");
    std::optional<std::string> path = LLocalFileManager::getInstance().pathForName(fileName);
    if (!path)
        return platform::Error(QVSaveGameFileErrorDomain, 0,
            platform::Value::dictionary({ { "NSLocalizedDescription", "not a save file name" } }));

    // Writes that ended before their commit (the game killed, the machine stopped)
    // leave their temporary files beside the save.
    if (size_t stale = platform::AtomicFileWriter::removeStaleTemporaryFiles(*path))
        LLOG_INFO(LogGroup::SaveGame, "Removed %d unfinished save file(s) beside %@", static_cast<int>(stale), *path);

    std::string problem;
    bool outOfMemory = false;
    Ref<QVSaveGame> saveGame;
    try {
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(*path, platform::kMaxSaveFileBytes);
        if (!bytes) {
            if (platform::isFileNotFound(bytes.error()))
                return Ref<QVSaveGame>();
            problem = bytes.error().localizedDescription();
            outOfMemory = platform::isOutOfMemory(bytes.error());
        } else {
            std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            platform::Expected<Ref<QVSaveGame>> read = fromJSON(text);
            if (read)
                saveGame = std::move(read.value());
            else {
                problem = read.error().localizedDescription();
                outOfMemory = platform::isOutOfMemory(read.error());
            }
        }
    } catch (const std::bad_alloc&) {
        problem = "not enough memory";
        outOfMemory = true;
    }
    if (saveGame)
        return saveGame;

    // Running out of memory says nothing of the file: it stays where it is, and the
    // error keeps anything from being saved over it.
    if (outOfMemory) {
        std::string reason
            = platform::stringWithFormat("Save file %@ cannot be read now (%@); it is kept as it is", *path, problem);
        LLOG_ERROR(LogGroup::SaveGame, "%@", reason);
        return platform::Error(
            QVSaveGameFileErrorDomain, ENOMEM, platform::Value::dictionary({ { "NSLocalizedDescription", reason } }));
    }

    // Kept, never overwritten: the next save would otherwise replace the player's game
    // for good. When it cannot be moved, nothing may be saved in its place.
    LLOG_ERROR(LogGroup::SaveGame, "Save file %@ is damaged or unreadable (%@); setting it aside", *path, problem);
    platform::Expected<std::filesystem::path> aside = platform::setAsideDamagedFile(*path);
    if (!aside) {
        std::string reason = platform::stringWithFormat("Save file %@ cannot be used (%@) nor set aside (%@)", *path,
            problem, aside.error().localizedDescription());
        LLOG_ERROR(LogGroup::SaveGame, "%@", reason);
        return platform::Error(QVSaveGameFileErrorDomain, aside.error().code,
            platform::Value::dictionary({ { "NSLocalizedDescription", reason } }));
    }
    LLOG_ERROR(LogGroup::SaveGame, "Damaged save file kept as %@", aside->string());
    return Ref<QVSaveGame>();
}

Ref<QVSaveGame> QVSaveGame::deserializeFromDisk(std::string_view fileName)
{
    platform::Expected<Ref<QVSaveGame>> read = readSaveFile(fileName);
    return read ? read.value() : Ref<QVSaveGame>();
}

bool QVSaveGame::serializeToDisk(std::string_view fileName)
{
    updateLastSaveInfo();
    std::string json = archiveJSON();
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(json.data()), json.size());
    if (!LLocalFileManager::getInstance().writeData_toFile(bytes, fileName)) {
        LLOG_ERROR(LogGroup::SaveGame, "Failed to write save game!");
        return false;
    }
    return true;
}

bool QVSaveGame::persist()
{
    if (!isDirty())
        return true;
    // Clean only once the file is on disk: a failed write is tried again next tick.
    if (!serializeToDisk(kSaveFileName))
        return false;
    markClean();
    return true;
}

void QVSaveGame::enableAutoPersist(bool enable)
{
    if (!enable) {
        if (m_autoPersist)
            LGameTimer::sharedTimer()->removeTimerListener(*this);
        m_autoPersist = false;
        return;
    }
    double interval = QVGameplayDefaultDef::getDefault()->secondsToAutoPersist();
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, interval);
    m_autoPersist = true;
}

void QVSaveGame::timerFired(float)
{
    persist();
}

// ---- The server -------------------------------------------------------------------------

std::string QVSaveGame::modelKeyForPlayerId(int64_t playerId)
{
    return "qv.savegame." + std::to_string(static_cast<unsigned long long>(playerId));
}

platform::Value QVSaveGame::getModelRevisionsFromServerResponse(const platform::Value& reply)
{
    platform::Value revisions = platform::Value::dictionary();
    for (const platform::Value& entry : reply.get("data").arrayItems()) {
        const platform::Value& key = entry.get("key");
        if (key.isString())
            revisions.set(key.stringValue(), entry.get("revision"));
    }
    return revisions;
}

void QVSaveGame::notifyDidFinishHandler(const FinishedHandler& handler)
{
    if (handler)
        handler();
}

void QVSaveGame::persistToServer()
{
    persistToServerWithFinishedHandler(nullptr);
}

void QVSaveGame::persistToServerWithFinishedHandler(FinishedHandler handler)
{
    if (LLocalFileManager::getInstance().fileExists(kSaveFileName))
        synchronizeToServer_didFinishHandler(false, std::move(handler));
}

void QVSaveGame::synchronizeToServer_didFinishHandler(bool force, FinishedHandler handler)
{
    if (!force) {
        // A last synchronisation later than the device's clock (the clock was set back)
        // reads as now: the next upload waits one interval, not until the clock catches up.
        double elapsed = QVUserDefaults::deviceAbsoluteTime() - QVUserDefaults::lastServerSynchTime();
        double intervalMinutes = QVGameplayDefaultDef::getDefault()->minutesToServerDataSynch();
        if (elapsed <= intervalMinutes * 60) {
            LLOG_INFO(LogGroup::SaveGame,
                "Not synchronizing to server; time since last synch: %.1f minutes, synch interval = %.1f minutes",
                elapsed / 60, intervalMinutes);
            platform::RunLoop::main().perform([handler = std::move(handler)] { notifyDidFinishHandler(handler); });
            return;
        }
    }
    // Forced or not: the server would refuse it again. Sending every sync regardless meant an
    // endless stream of uploads of many megabytes, each bound to be refused, while the player's
    // data stays safe on the device either way.
    if (m_refusedUpload && holdsBackRefusedUpload()) {
        platform::RunLoop::main().perform([handler = std::move(handler)] { notifyDidFinishHandler(handler); });
        return;
    }
    updateLastSaveInfo();
    Ref<QVSaveGame> protect { *this };
    auto shared = std::make_shared<FinishedHandler>(std::move(handler));
    QVNetworkRequests::requestDataSet_asTransaction_finishedBlock_failedBlock(
        { { modelKey(), Ref<platform::Object>(protect) } }, false,
        [protect, shared](const platform::Value& reply) {
            protect->handleSynchronizeReply(reply);
            notifyDidFinishHandler(*shared);
        },
        [protect, shared](const platform::Error& error) {
            protect->handleSynchronizeFailure(error);
            notifyDidFinishHandler(*shared);
        });
}

std::string QVSaveGame::uploadFootprint()
{
    platform::Value tree = archive();
    for (const char* key : { "lastSaveTimestamp", "lastSaveDevice", "lastSaveDeviceName" })
        tree.remove(key);
    return platform::toJSON(tree);
}

bool QVSaveGame::holdsBackRefusedUpload()
{
    const RefusedUpload& refused = *m_refusedUpload;
    std::string footprint = uploadFootprint();
    if (footprint.size() < refused.bytes)
        return false; // smaller: it may fit now
    if (std::hash<std::string> {}(footprint) == refused.digest)
        return true; // the very save refused
    double interval = QVGameplayDefaultDef::getDefault()->minutesToServerDataSynch() * 60.0;
    double delay = std::min(
        std::max(kRefusedUploadFirstDelaySeconds, interval) * std::ldexp(1.0, std::min(refused.refusals - 1, 20)),
        kRefusedUploadLongestDelaySeconds);
    double now = QVUserDefaults::deviceAbsoluteTime();
    // A clock set back reads as the refusal's time: the wait is one delay, not until it catches up.
    if (now < refused.refusedAt)
        m_refusedUpload->refusedAt = now;
    return now - m_refusedUpload->refusedAt < delay;
}

void QVSaveGame::handleSynchronizeReply(const platform::Value& reply)
{
    // The server took the upload's size and content, whatever it said of the revision.
    if (m_refusedUpload) {
        LLOG_INFO(LogGroup::SaveGame, "The server takes the save game again");
        m_refusedUpload.reset();
    }
    if (reply.get("success").isBool() && reply.get("success").boolValue()) {
        LLOG_INFO(LogGroup::SaveGame, "Synchronized save game to server!");
        incrementStorageRevision();
        QVUserDefaults::setLastServerSynchTime(QVUserDefaults::deviceAbsoluteTime());
        return;
    }
    // Refused: learn the server's revision so that the next upload is accepted.
    platform::Value revisions = getModelRevisionsFromServerResponse(reply);
    if (const platform::Value* revision = revisions.find(modelKey()); revision && revision->isNumber())
        setStorageRevision(revision->longLongValue());
    LLOG_ERROR(
        LogGroup::SaveGame, "Failed to synchronize save game to server; model revisions out of date?\n  %@", revisions);
}

void QVSaveGame::handleSynchronizeFailure(const platform::Error& error)
{
    if (!refusedAsItStands(error)) {
        LLOG_ERROR(LogGroup::SaveGame, "Error synchronizing save game to server: %@", error.localizedDescription());
        return;
    }
    // Sending it again would only be refused again: the game plays on with its file, which
    // keeps every byte, and the upload waits until the save shrinks or changes (said once).
    std::string footprint = uploadFootprint();
    int refusals = m_refusedUpload ? m_refusedUpload->refusals + 1 : 1;
    if (refusals == 1) {
        LLOG_ERROR(LogGroup::SaveGame,
            "The server refused the save game (%llu bytes): the game keeps it on this device, and sends it again "
            "once it is smaller, or changed after a wait",
            static_cast<unsigned long long>(footprint.size()));
    }
    m_refusedUpload = RefusedUpload { footprint.size(), std::hash<std::string> {}(footprint),
        QVUserDefaults::deviceAbsoluteTime(), refusals };
}

std::string QVSaveGame::description() const
{
    return platform::stringWithFormat("<QVSaveGame player=%lld revision=%lld models=%@>",
        static_cast<long long>(m_playerId), static_cast<long long>(storageRevision()), platform::Value::array([&] {
            std::vector<platform::Value> keys;
            for (const std::string& key : m_models.keys())
                keys.emplace_back(key);
            return keys;
        }()));
}
