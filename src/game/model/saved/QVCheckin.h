#pragma once

// One entry of the player's check-in history: when it was recorded (seconds since
// 1970 on the synchronised clock) and the place.

#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVPersistableGameModel.h"

class QVPlaceProtocol;

class QVCheckin : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVCheckin)
public:
    static std::string classNameToPersist() { return "Checkin"; }
    // Recorded now, at that place.
    static Ref<QVCheckin> createForPlace(const QVPlaceProtocol& place);
    static Ref<QVCheckin> createForCheckinPlace_time(Ref<QVCheckinPlace> place, double time);

    double time() const { return m_time; }
    // None only for a saved entry that lost its place (the history drops those).
    const Ref<QVCheckinPlace>& checkinPlace() const { return m_checkinPlace; }

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    std::string description() const override;

private:
    double m_time = 0;
    Ref<QVCheckinPlace> m_checkinPlace;
};
