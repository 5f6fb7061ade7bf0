#pragma once

// The saved game: the root of everything the player owns, one model under each of
// the keys "player", "town", "stable", "inventory", "trainStation" and "appStore".
// It is written to the save file "Quillvale_SaveGame_00.json" in the local files
// folder and kept on the server as the data-set entry "qv.savegame.<player id>",
// whose revision (the storage revision) says which server copy this one is based on.
//
// Saving never loses data: the file is replaced atomically, and the dirty flag is
// cleared only once the file is on disk, so a failed write is tried again at the
// next auto-persist tick.

#include "base/core/LGameTimerListener.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

class QVPlayerModel;
class QVTownModel;
class QVPetStableModel;
class QVPlayerInventoryModel;
class QVTrainStationModel;
class QVAppStore;

inline constexpr const char* QVSaveGameFileErrorDomain = "QVSaveGameFileErrorDomain";

class QVSaveGame : public QVPersistableGameModel, public LGameTimerListener {
    QV_PERSISTABLE_CLASS(QVSaveGame)
public:
    static constexpr const char* kSaveFileName = "Quillvale_SaveGame_00.json";
    using FinishedHandler = std::function<void()>;

    // The saved game in use
    static Ref<QVSaveGame> localSaveGame();
    // The game replaced stops auto-persisting: a game no longer in use must not keep
    // writing over the save file of the one that is.
    static void setLocalSaveGame(Ref<QVSaveGame> saveGame);

    // Creation and models
    QVSaveGame() = default;
    static Ref<QVSaveGame> initWithPlayerId(int64_t playerId);
    static Ref<QVSaveGame> createDefaultSaveGameForPlayer(int64_t playerId);
    Ref<QVPersistableGameModel> gameModelForKey(std::string_view key) const;
    void setGameModel_forKey(Ref<QVPersistableGameModel> model, std::string_view key);
    const platform::Value& models() const { return m_models; }

    Ref<QVPlayerModel> player() const;
    Ref<QVTownModel> town() const;
    Ref<QVPetStableModel> stable() const;
    Ref<QVPlayerInventoryModel> inventory() const;
    Ref<QVTrainStationModel> trainStation() const;
    Ref<QVAppStore> appStore() const;
    static Ref<QVPlayerModel> localPlayer();
    static Ref<QVTownModel> localTown();
    static Ref<QVPetStableModel> localStable();
    static Ref<QVPlayerInventoryModel> localInventory();
    static Ref<QVTrainStationModel> localTrainStation();
    static Ref<QVAppStore> localAppStore();
    // {"player_level": the local player's level + 1}, for level-only unlock expressions.
    static platform::Value simplePetsDataSource();

    // Identity and last save
    int64_t playerId() const { return m_playerId; }
    void setPlayerId(int64_t playerId) { m_playerId = playerId; }
    void updatePlayerId(int64_t playerId);
    double lastSaveTS() const { return m_lastSaveTS; }
    platform::Date lastSaveDate() const { return { m_lastSaveTS }; }
    const std::string& lastSaveDevice() const { return m_lastSaveDevice; }
    const std::string& lastSaveDeviceName() const { return m_lastSaveDeviceName; }
    void updateLastSaveInfo();

    // Persistence of the record
    static std::string classNameToPersist() { return "QVSaveGame"; }
    static LPersistablePatchTable patchers();
    static platform::Value QVSaveGamePatchToM3(platform::Value record);
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    // The post-load passes: 0 and 1 for a stored game; a new game first grants its
    // starting pets and reports the new user, then runs pass 1 only.
    void finalizeSaveGame(bool isNewGame);
    // The saved game's archive tree and its JSON text.
    platform::Value archive();
    std::string archiveJSON();

    // The saved game a JSON text holds (a save file's or the server copy's): an error
    // when the text does not parse, is damaged, holds something else, or holds a game
    // that cannot be played (no player model under "player").
    static platform::Expected<Ref<QVSaveGame>> fromJSON(std::string_view text);

    // The save file
    // None when the file is missing. A file that cannot be read (no permission, a folder
    // in its place), is empty, or cannot be parsed or rebuilt is set aside as
    // "<name>.damaged-<n>" and also gives none, so that no save replaces it; so is one
    // that holds a game that cannot be played. One that
    // cannot be set aside either is an error (QVSaveGameFileErrorDomain): nothing may be
    // written over it. So is one that could not be read for want of memory (ENOMEM),
    // which is not damaged and stays where it is.
    static platform::Expected<Ref<QVSaveGame>> readSaveFile(std::string_view fileName);
    // readSaveFile's saved game, none for every failure.
    static Ref<QVSaveGame> deserializeFromDisk(std::string_view fileName);
    // Writes the file atomically; false (logged) when it could not be written.
    bool serializeToDisk(std::string_view fileName);
    // The file save: writes when dirty and clears the flag once the write succeeded.
    // Whether the file now holds the game (false: the write failed).
    bool persist();

    // Automatic saving on the game timer
    void enableAutoPersist(bool enable);
    void timerFired(float elapsedSeconds) override;

    // The server
    static std::string modelKeyForPlayerId(int64_t playerId);
    std::string modelKey() const { return modelKeyForPlayerId(m_playerId); }
    static platform::Value getModelRevisionsFromServerResponse(const platform::Value& reply);
    static void notifyDidFinishHandler(const FinishedHandler& handler);
    void persistToServer();
    void persistToServerWithFinishedHandler(FinishedHandler handler);
    void synchronizeToServer_didFinishHandler(bool force, FinishedHandler handler);
    // The outcome of a "data/set" reply or failure (the request itself is sent by
    // synchronizeToServer_didFinishHandler).
    void handleSynchronizeReply(const platform::Value& reply);
    void handleSynchronizeFailure(const platform::Error& error);
    // Whether the server refused an upload of this game as it stood (larger than it takes:
    // "VALIDATION_ERROR"), and no upload has gone through since. The game plays on and
    // saves to its file all the same; the same save is not sent again, a changed one not
    // before a delay that doubles with each refusal, a smaller one at the next opportunity.
    bool uploadRefused() const { return m_refusedUpload.has_value(); }

    std::string description() const override;

private:
    int64_t m_playerId = 0;
    platform::Value m_models = platform::Value::dictionary();
    double m_lastSaveTS = 0;
    std::string m_lastSaveDevice;
    std::string m_lastSaveDeviceName;
    bool m_autoPersist = false;

    // The upload the server last refused as it stood (see uploadRefused).
    struct RefusedUpload {
        size_t bytes = 0; // of its footprint
        size_t digest = 0; // of its footprint
        double refusedAt = 0; // device clock
        int refusals = 0; // in a row
    };
    std::optional<RefusedUpload> m_refusedUpload;
    // The archive's JSON text without what each upload changes by itself (the time and
    // device of the last save): what tells one upload from the next.
    std::string uploadFootprint();
    // Whether the next upload is held back after a refusal (see uploadRefused).
    bool holdsBackRefusedUpload();
};
