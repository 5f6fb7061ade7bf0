#pragma once

// The player's check-ins: a small stock that regenerates one per interval up to the
// cap of the check-in tuning (packs bought in the store may take it above), and the
// bounded history of the places checked in at. Times are seconds since 1970 on the
// synchronised clock. It ticks once a second on the game timer while it exists.

#include "base/core/LGameTimerListener.h"
#include "game/model/saved/QVCheckin.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <vector>

class QVPlaceProtocol;

class QVPlayerCheckIn : public QVPersistableGameModel, public LGameTimerListener {
    QV_PERSISTABLE_CLASS(QVPlayerCheckIn)
public:
    static std::string classNameToPersist() { return "RQPlayerCheckin"; }
    // A new game's: a full stock, no history, ticking.
    static Ref<QVPlayerCheckIn> createForNewGame();

    int32_t numberOfAvailableCheckIns() const { return m_numberOfAvailableCheckIns; }
    double lastUpdateTimestamp() const { return m_lastUpdateTimestamp; }
    const std::vector<Ref<QVCheckin>>& checkInHistory() const { return m_checkInHistory; }

    // Adds the whole intervals passed since the last update, up to the cap.
    void refreshCheckInState();
    // Spends one; nothing at 0.
    void decrementAvailableCheckins();
    // A bought pack: no cap, no dirty mark (the player's pass-through marks it).
    void grantCheckIns(int32_t count);
    // Records a completed check-in; a check-in made with a full stock starts the
    // regeneration period.
    void addCheckinPlaceToHistory(const QVPlaceProtocol& place);

    bool checkinsFull() const;
    double timetoNextCheckIn() const;
    double timeToFullCheckins() const;
    // The history's places, each once (by place id), oldest first.
    std::vector<Ref<QVCheckinPlace>> getCheckinPlaceSetFromHistory() const;

    void timerFired(float elapsedSeconds) override;
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    std::string description() const override;

private:
    void startRegenerationTimer();
    void markOwnerDirty();

    int32_t m_numberOfAvailableCheckIns = 0;
    double m_lastUpdateTimestamp = 0;
    std::vector<Ref<QVCheckin>> m_checkInHistory;
};
