#pragma once

// The train station of the saved game ("trainStation"): the ordered tracks ("trcks";
// index 0 is the first track, shown as track 1) and the owned trains ("trains", an
// array model handing out ids from 100, so 0 never names a train). A track holds at
// most one train.
//
// Tracks are not bought one by one: the gameplay definition lists, in order, the store
// items standing for the first, second, ... track, and the next track is added as soon
// as its item is unlocked (by the player's level, or by buying its lock open). The
// station asks the store through the QVTrainStationStoreServices seam. It checks for
// new tracks whenever the player levels up, for as long as it lives.
//
// Entries of the record this model does not read are kept and written back.

#include "game/model/saved/QVArrayModel.h"
#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVTrackModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "platform/foundation/Services.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Notification;
}

// What the station needs of the store catalogue, filled by the store at start-up.
// Until then there is no track store item, so no track is ever added.
class QVTrainStationStoreServices : public platform::Object {
public:
    enum class TrackItemState {
        Missing, // the catalogue has no store object of the identifier
        NotAnItem, // it has one, but not a store item
        NoLock, // a store item without a lock
        Locked,
        Unlocked,
    };
    // The state of the track store item of that identifier, its lock decided in the
    // context of its game item (the player's level).
    virtual TrackItemState trackStoreItemState(const std::string& /*identifier*/) { return TrackItemState::Missing; }
};

class QVTrainStationModel : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVTrainStationModel)
public:
    // checkForTracksToAdd gives up after this many passes (a broken catalogue).
    static constexpr int kMaxTrackPasses = 1000;

    static std::string classNameToPersist() { return "QVTrainStationModel"; }
    // A new, empty station (no tracks, no trains).
    static Ref<QVTrainStationModel> createDefaultTrainStation();
    // The station of the current saved game (none without one).
    static Ref<QVTrainStationModel> station();

    QVTrainStationModel();
    ~QVTrainStationModel() override;

    // Tracks
    const std::vector<Ref<QVTrackModel>>& tracks() const { return m_tracks; }
    Ref<QVTrackModel> track(size_t index) const;
    // The track's index (asserts "No track!" when the station does not hold it).
    size_t trackIndex(const QVTrackModel& track) const;
    // The identifier of the next track's store item, or none when every listed track exists.
    std::optional<std::string> nextTrackStoreItem() const;
    // Whether the track item's lock is open (the item must exist and have a lock).
    bool isTrainTrackStoreItemUnlocked(const std::string& identifier) const;
    // Adds every track whose store item has become unlocked, in list order.
    void checkForTracksToAdd();
    // Appends a track (with a free default train when the content has one), posts
    // "qv_train_tracks_added" and reports "Progression"/"AddTrack" with the cost.
    Ref<QVTrackModel> addTrack(int32_t unlockCost);
    // The first track whose train carries no pet, or none.
    Ref<QVTrackModel> firstAvailableTrack() const;
    // True when the passenger of some track's train has a trip ready for completion.
    bool courierMissionsReadyForCompletion() const;

    // Trains
    // The owned train of that id, or none.
    Ref<QVTrainModel> train(int64_t trainId) const;
    Ref<QVTrainModel> trainForId(int64_t trainId) const { return train(trainId); }
    const std::vector<Ref<QVArrayObjectModel>>& trains() const { return m_trains->array(); }
    // A new train of the definition on an empty track (asserts when the definition does
    // not resolve or the track has a train).
    Ref<QVTrainModel> addTrainModelForDef_onTrack(const LDefinitionProxy<QVTrainDef>& trainDef, QVTrackModel& track);
    // Sells the track's train, paying its sell price back in soft currency; nothing for
    // an empty track. A train with a passenger is never sold (asserts).
    void sellTrainOnTrack(QVTrackModel& track);
    // A new train of that "TrainDef" identifier standing on no track; its id.
    int64_t addTrainForDefId(const std::string& trainDefId);

    // Observer of the level-up event.
    void playerLeveledUp(platform::Notification& notification);

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "trcks", "trains" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    void observeLevelUps();

    std::vector<Ref<QVTrackModel>> m_tracks;
    Ref<QVArrayModel> m_trains;
    QVKeptRecord m_keptRecord;
    bool m_observing = false;
};
