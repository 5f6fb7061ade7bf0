#pragma once

// A track of the train station ("trnid": the object id of the train standing on it, 0
// for none). A track belongs to one station, which it marks dirty when its train
// changes. Entries of the record this model does not read are kept and written back.

#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>

class QVTrainModel;
class QVTrainStationModel;

class QVTrackModel : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVTrackModel)
public:
    static std::string classNameToPersist() { return "QVTrackModel"; }

    int64_t trainId() const { return m_trainId; }
    bool hasTrain() const { return m_trainId != 0; }
    // The station's train of the id; none without one. An id that names no train is a
    // programming error.
    Ref<QVTrainModel> train() const;
    // Puts a train on an empty track (a track that already has one is a programming error).
    void setTrainId(int64_t trainId);
    void resetTrainId();
    // Its place in the station (asserts when the station does not hold it).
    size_t trackIndex() const;

    Ref<QVTrainStationModel> station() const;
    void setStation(QVTrainStationModel* station);

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "trnid" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    void markStationDirty();

    int64_t m_trainId = 0;
    Weak<QVTrainStationModel> m_station;
    QVKeptRecord m_keptRecord;
};
