/*
 * Ties a track to its train by id alone: the train object lives in the station's array, and each
 * call of train() asks the station for it. The station is reached through a weak reference that
 * setStation fills, so a track just read from a record finds no train until that has been called.
 * A change of the id marks both track and station dirty.
 */
#include "game/model/saved/QVTrackModel.h"

#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"

Ref<QVTrainStationModel> QVTrackModel::station() const
{
    return m_station.lock();
}

void QVTrackModel::setStation(QVTrainStationModel* station)
{
    // The station holds its tracks by strong references; a strong one back would form a cycle that
    // keeps both alive.
    m_station = Weak<QVTrainStationModel>(station);
}

Ref<QVTrainModel> QVTrackModel::train() const
{
    if (m_trainId == 0)
        return {};
    Ref<QVTrainStationModel> owner = station();
    if (!owner)
        return {};
    Ref<QVTrainModel> found = owner->train(m_trainId);
    QV_ASSERT(found, "Unable to find train for ID %lld", (long long)m_trainId);
    return found;
}

void QVTrackModel::setTrainId(int64_t trainId)
{
    // Overwriting an id would leave the old train in the station's array with no track naming it,
    // so resetTrainId comes first, as in sellTrainOnTrack.
    QV_ASSERT(m_trainId == 0, "Track already has a train!");
    m_trainId = trainId;
    markStationDirty();
}

void QVTrackModel::resetTrainId()
{
    m_trainId = 0;
    markStationDirty();
}

size_t QVTrackModel::trackIndex() const
{
    Ref<QVTrainStationModel> owner = station();
    QV_ASSERT(owner, "No track!");
    return owner->trackIndex(*this);
}

void QVTrackModel::markStationDirty()
{
    markDirty();
    if (Ref<QVTrainStationModel> owner = station())
        owner->markDirty();
}

void QVTrackModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    const platform::Value& trainId = loader.numberForKey("trnid");
    // A missing or non-numeric entry reads as 0, an empty track.
    m_trainId = trainId.isNumber() ? trainId.longLongValue() : 0;
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVTrackModel::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_trainId)), "trnid");
    m_keptRecord.persist(archiver);
}

void QVTrackModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVTrackModel::description() const
{
    return platform::stringWithFormat("<QVTrackModel trnid=%lld>", (long long)m_trainId);
}
