#pragma once

// A place the player checked in at, as the check-in history keeps it: its name, the
// server's place id (negative for a fake place), its game category and position. Two
// records are the same place when their ids are equal.

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <string>

class QVPlaceProtocol;

class QVCheckinPlace : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVCheckinPlace)
public:
    static std::string classNameToPersist() { return "CheckinPlace"; }
    static Ref<QVCheckinPlace> createForPlace(const QVPlaceProtocol& place);

    const std::string& placeName() const { return m_placeName; }
    int64_t poiId() const { return m_poiId; }
    // A lazy reference to the "PlaceCategory" definition; none when the place had none.
    const Ref<LGameDefinitionProxy>& categoryDef() const { return m_categoryDef; }
    QVLocationCoordinate2D latLong() const { return m_latLong; }
    bool isEqualToPlace(const QVCheckinPlace& other) const { return m_poiId == other.m_poiId; }

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    std::string description() const override;

private:
    std::string m_placeName;
    int64_t m_poiId = 0;
    Ref<LGameDefinitionProxy> m_categoryDef;
    QVLocationCoordinate2D m_latLong;
};
