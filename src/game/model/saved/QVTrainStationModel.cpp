/*
 * Keeps the tracks and the trains in two separate collections joined by train id, and grows the
 * track list as store items unlock. A level-up leads to checkForTracksToAdd, which asks for the
 * next listed item, checks its lock and calls addTrack until one is locked or the list ends. The
 * number of tracks is the only record of progress through that list. Adding or selling a train has
 * to change both the array and the track's id, since a track whose id names no train asserts when
 * its train is asked for.
 */
#include "game/model/saved/QVTrainStationModel.h"

#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTaskModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace {

std::vector<std::string> trackStoreItemIds()
{
    // Without the gameplay definition the list is empty, so nextTrackStoreItem offers nothing and
    // no track is added.
    LDefinitionProxy<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::getDefault();
    if (!tuning.hasValidGameDefinition())
        return {};
    return tuning->trainTrackStoreItemIds();
}

} // namespace

QVTrainStationModel::QVTrainStationModel()
    : m_trains(QVArrayModel::initWithObjectClass<QVTrainModel>())
{
}

QVTrainStationModel::~QVTrainStationModel()
{
    // Undoes observeLevelUps, so that no level-up is delivered to a destroyed station.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

Ref<QVTrainStationModel> QVTrainStationModel::createDefaultTrainStation()
{
    Ref<QVTrainStationModel> station = makeRef<QVTrainStationModel>();
    // The constructor does not register for level-ups, so each way of making a usable station has
    // to: this one and initUsingLoader.
    station->observeLevelUps();
    return station;
}

Ref<QVTrainStationModel> QVTrainStationModel::station()
{
    return QVSaveGame::localTrainStation();
}

void QVTrainStationModel::observeLevelUps()
{
    // Loading into a station that already observes must not register it twice, or one level-up
    // would run the check twice.
    if (m_observing)
        return;
    m_observing = true;
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVTrainStationModel::playerLeveledUp, QVGameEvent::kLevelUp, nullptr);
}

void QVTrainStationModel::playerLeveledUp(platform::Notification&)
{
    // Only the station of the game in use: an old game's station may still be alive.
    if (station().get() == this)
        checkForTracksToAdd();
}

// ---- Tracks -----------------------------------------------------------------------------

Ref<QVTrackModel> QVTrainStationModel::track(size_t index) const
{
    return index < m_tracks.size() ? m_tracks[index] : Ref<QVTrackModel>();
}

size_t QVTrainStationModel::trackIndex(const QVTrackModel& track) const
{
    // Tracks are compared by address, not by train id, because several empty tracks share the id
    // 0.
    auto found = std::find_if(
        m_tracks.begin(), m_tracks.end(), [&](const Ref<QVTrackModel>& item) { return item.get() == &track; });
    QV_ASSERT(found != m_tracks.end(), "No track!");
    return size_t(found - m_tracks.begin());
}

std::optional<std::string> QVTrainStationModel::nextTrackStoreItem() const
{
    std::vector<std::string> ids = trackStoreItemIds();
    // A saved station may hold more tracks than the present content lists, hence the comparison
    // with >= before indexing. With two tracks and four listed items, ids[2], the third item, is
    // next; with four or more tracks there is none.
    if (m_tracks.size() >= ids.size())
        return std::nullopt;
    const std::string& identifier = ids[m_tracks.size()];
    QVTrainStationStoreServices::TrackItemState state
        = platform::Services::get<QVTrainStationStoreServices>()->trackStoreItemState(identifier);
    // The list is content: an item the catalogue lacks holds the later tracks back.
    if (state == QVTrainStationStoreServices::TrackItemState::Missing) {
        LLOG_ERROR(LogGroup::TrainStation, "No store item for purchase track state! (%@)", identifier);
        return std::nullopt;
    }
    if (state == QVTrainStationStoreServices::TrackItemState::NotAnItem) {
        LLOG_ERROR(LogGroup::TrainStation, "Unexpected class type for item! (%@)", identifier);
        return std::nullopt;
    }
    return identifier;
}

bool QVTrainStationModel::isTrainTrackStoreItemUnlocked(const std::string& identifier) const
{
    QVTrainStationStoreServices::TrackItemState state
        = platform::Services::get<QVTrainStationStoreServices>()->trackStoreItemState(identifier);
    switch (state) {
    case QVTrainStationStoreServices::TrackItemState::Unlocked:
        return true;
    case QVTrainStationStoreServices::TrackItemState::Locked:
        return false;
    // nextTrackStoreItem lets an item without a lock through, so it is stopped here: it counts as
    // not unlocked and holds back the later tracks, instead of giving a track away.
    case QVTrainStationStoreServices::TrackItemState::NoLock:
        LLOG_ERROR(LogGroup::TrainStation, "Track store item is expected to have a lock! (%@)", identifier);
        return false;
    // Covers Missing and NotAnItem. nextTrackStoreItem has already turned these away for
    // checkForTracksToAdd, but other callers may pass any identifier.
    default:
        LLOG_ERROR(LogGroup::TrainStation, "No store item for purchase track state! (%@)", identifier);
        return false;
    }
}

void QVTrainStationModel::checkForTracksToAdd()
{
    int passes = 0;
    // Each addTrack lengthens m_tracks, so the next call looks one item further on; that is what
    // moves the loop forward.
    while (std::optional<std::string> next = nextTrackStoreItem()) {
        // The limit is tested before the track is added. With 1200 unlocked items, one call adds
        // 1000 tracks, then logs on pass 1001 and returns; the other 200 wait for the next call.
        if (++passes > kMaxTrackPasses) {
            LLOG_ERROR(LogGroup::TrainStation, "Breaking out of infinite loop in train station. Something is broken!");
            return;
        }
        // Strictly in list order: a locked item holds back every item after it.
        if (!isTrainTrackStoreItemUnlocked(*next))
            return;
        // The cost is only reported to analytics, and addTrack takes no money whatever its value.
        addTrack(0);
    }
}

Ref<QVTrackModel> QVTrainStationModel::addTrack(int32_t unlockCost)
{
    Ref<QVTrackModel> track = makeRef<QVTrackModel>();
    // The station must be set before a train is put on the track, because setTrainId marks the
    // station dirty through this link and train() finds nothing without it.
    track->setStation(this);
    m_tracks.push_back(track);
    markDirty();
    LDefinitionProxy<QVTrainDef> train = QVTrainDef::randomDefaultMissionTrainDef();
    // When the content has no default train the track is still added, but empty, and
    // firstAvailableTrack passes over it until it gets one.
    if (train.hasValidGameDefinition())
        addTrainModelForDef_onTrack(train, *track);
    QVGameNotifications::notifyTrainStationAddedTracks();
    // The track is already in the list, so the count sent includes it: the first track reports 1.
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source("Progression", "AddTrack",
        {}, platform::Value(std::to_string(unlockCost)), platform::Value(std::to_string(m_tracks.size())), {}, {}, {});
    return track;
}

Ref<QVTrackModel> QVTrainStationModel::firstAvailableTrack() const
{
    for (const Ref<QVTrackModel>& track : m_tracks) {
        Ref<QVTrainModel> train = track->train();
        if (train && !train->passenger())
            return track;
    }
    return {};
}

bool QVTrainStationModel::courierMissionsReadyForCompletion() const
{
    for (const Ref<QVTrackModel>& track : m_tracks) {
        // Follows track, train, passenger and travel task; a gap at any step just moves on to the
        // next track.
        Ref<QVTrainModel> train = track->train();
        Ref<QVPetModel> passenger = train ? train->passenger() : Ref<QVPetModel>();
        Ref<QVTaskModel> trip = passenger ? passenger->activeTravelTask() : Ref<QVTaskModel>();
        if (trip && trip->readyForCompletion())
            return true;
    }
    return false;
}

// ---- Trains -----------------------------------------------------------------------------

Ref<QVTrainModel> QVTrainStationModel::train(int64_t trainId) const
{
    Ref<QVArrayObjectModel> object = m_trains->objectForId(trainId);
    if (!object)
        return {};
    // An unknown id has already returned none above, so a failed cast can only mean that the array
    // holds an object of another class.
    Ref<QVTrainModel> train = dynamicRefCast<QVTrainModel>(object);
    QV_ASSERT(train, "Unexpected factory model type!");
    return train;
}

Ref<QVTrainModel> QVTrainStationModel::addTrainModelForDef_onTrack(
    const LDefinitionProxy<QVTrainDef>& trainDef, QVTrackModel& track)
{
    QV_ASSERT(trainDef.hasValidGameDefinition(), "Invalid train def!");
    QV_ASSERT(!track.hasTrain(), "Track index %d already has a train!", int(trackIndex(track)));
    // The array creates the train and with it the object id, which the track needs; a train made
    // outside the array could not be found by train().
    Ref<QVTrainModel> train = dynamicRefCast<QVTrainModel>(m_trains->createObject());
    train->setTrainDef(trainDef);
    track.setTrainId(train->objectId());
    markDirty();
    return train;
}

void QVTrainStationModel::sellTrainOnTrack(QVTrackModel& track)
{
    Ref<QVTrainModel> train = track.train();
    if (!train)
        return;
    // Checked before any money moves. The passenger is found by the train's id, so removing the
    // train would leave the pet on a trip with no train.
    QV_ASSERT(!train->passenger(), "Cannot sell a train with an active passenger/mission!");
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->modifySoftCash(train->softCurrencySellPrice());
    // The local reference keeps the train alive through its removal. The track's id is cleared
    // straight after, because QVTrackModel::train() asserts on an id that the array no longer
    // holds.
    m_trains->removeObject(*train);
    track.resetTrainId();
    markDirty();
}

int64_t QVTrainStationModel::addTrainForDefId(const std::string& trainDefId)
{
    Ref<QVTrainModel> train = dynamicRefCast<QVTrainModel>(m_trains->createObject());
    // Unlike addTrainModelForDef_onTrack, this does not check that the identifier resolves; one
    // that does not gives a train with no name and no task modifiers.
    train->setTrainDef(LDefinitionProxy<QVTrainDef>::forIdentifier(trainDefId));
    markDirty();
    return train->objectId();
}

// ---- Persistence ------------------------------------------------------------------------

void QVTrainStationModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_tracks.clear();
    platform::Value tracks = loader.arrayForKey("trcks");
    for (const platform::Value& item : tracks.arrayItems()) {
        // A dropped entry moves later tracks down one index and lowers the count. If the second of
        // three is dropped, two remain and ids[2] is offered again at the next check.
        if (Ref<QVTrackModel> track = item.objectAs<QVTrackModel>()) {
            track->setStation(this);
            m_tracks.push_back(std::move(track));
        } else {
            LLOG_ERROR(LogGroup::SaveGame, "QVTrainStationModel: dropping a track that is not a track: %@", item);
        }
    }
    // Without a stored array the station keeps the one it has, so m_trains is never null; train(),
    // persist and didDeserialize use it unchecked.
    if (Ref<QVArrayModel> trains = loader.objectForKey<QVArrayModel>("trains"))
        m_trains = std::move(trains);
    m_keptRecord.load(loader, ownPersistedKeys());
    observeLevelUps();
}

void QVTrainStationModel::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setArray_forKey(m_tracks, "trcks");
    archiver.setObject_forKey(platform::Value(Ref<platform::Object>(m_trains)), "trains");
    m_keptRecord.persist(archiver);
}

void QVTrainStationModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    for (const Ref<QVTrackModel>& track : m_tracks)
        track->didDeserialize(pass);
    m_trains->didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVTrainStationModel::description() const
{
    return platform::stringWithFormat(
        "<QVTrainStationModel tracks=%d trains=%d>", int(m_tracks.size()), int(m_trains->array().size()));
}
