#include "game/model/saved/QVPlayerCheckIn.h"

#include "base/core/LGameTimer.h"
#include "base/core/LSynchronizedDate.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/saved/QVCheckinRecordLoading.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double playerCheckinNow()
{
    return LSynchronizedDate::sharedDate().timeIntervalSince1970();
}

int32_t playerCheckinCap()
{
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    return tuning ? tuning->playerCheckInCap() : 0;
}

} // namespace

Ref<QVPlayerCheckIn> QVPlayerCheckIn::createForNewGame()
{
    Ref<QVPlayerCheckIn> checkIns = makeRef<QVPlayerCheckIn>();
    checkIns->m_numberOfAvailableCheckIns = playerCheckinCap();
    checkIns->startRegenerationTimer();
    return checkIns;
}

void QVPlayerCheckIn::startRegenerationTimer()
{
    // The game timer holds its listeners weakly: the entry goes with the model.
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
}

void QVPlayerCheckIn::timerFired(float)
{
    refreshCheckInState();
}

void QVPlayerCheckIn::markOwnerDirty()
{
    // Only the player that holds this model: while a saved game loads, the local
    // player is still the previous game's.
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (player && player->checkinData().get() == this)
        player->markDirty();
}

void QVPlayerCheckIn::refreshCheckInState()
{
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    if (!tuning)
        return;
    int32_t cap = tuning->playerCheckInCap();
    if (m_numberOfAvailableCheckIns >= cap)
        return;
    // A non-positive interval would divide by zero: it regenerates nothing.
    double interval = double(tuning->playerCheckInRegenInterval());
    if (!(interval > 0))
        return;
    double elapsed = playerCheckinNow() - m_lastUpdateTimestamp;
    if (!(elapsed >= interval))
        return;
    // Whole periods only; the part of a period already run carries over. Counted in
    // double so a timestamp far in the past cannot overflow the stock.
    double periods = std::floor(elapsed / interval);
    if (double(m_numberOfAvailableCheckIns) + periods > double(cap)) {
        m_numberOfAvailableCheckIns = cap;
        m_lastUpdateTimestamp = 0;
    } else {
        m_numberOfAvailableCheckIns += int32_t(periods);
        m_lastUpdateTimestamp += periods * interval;
    }
    markOwnerDirty();
}

void QVPlayerCheckIn::decrementAvailableCheckins()
{
    if (m_numberOfAvailableCheckIns <= 0)
        return;
    // A check-in taken from a full stock starts its regeneration period, as its history
    // entry does; without one (the place's details never came) the period would start
    // where the stock last filled, and a stock full for longer than a period would refill
    // at the next tick.
    if (m_numberOfAvailableCheckIns == playerCheckinCap())
        m_lastUpdateTimestamp = playerCheckinNow();
    --m_numberOfAvailableCheckIns;
    markOwnerDirty();
}

void QVPlayerCheckIn::grantCheckIns(int32_t count)
{
    int64_t total = int64_t(m_numberOfAvailableCheckIns) + count;
    m_numberOfAvailableCheckIns
        = int32_t(std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void QVPlayerCheckIn::addCheckinPlaceToHistory(const QVPlaceProtocol& place)
{
    m_checkInHistory.push_back(QVCheckin::createForPlace(place));
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    if (tuning) {
        size_t limit = size_t(std::max(0, tuning->checkinHistoryLimit()));
        if (m_checkInHistory.size() > limit)
            m_checkInHistory.erase(
                m_checkInHistory.begin(), m_checkInHistory.begin() + std::ptrdiff_t(m_checkInHistory.size() - limit));
        // The check-in about to be spent takes the stock below the cap: its period starts now.
        if (m_numberOfAvailableCheckIns == tuning->playerCheckInCap())
            m_lastUpdateTimestamp = playerCheckinNow();
    }
    markOwnerDirty();
}

bool QVPlayerCheckIn::checkinsFull() const
{
    return m_numberOfAvailableCheckIns >= playerCheckinCap();
}

double QVPlayerCheckIn::timetoNextCheckIn() const
{
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    if (!tuning || m_numberOfAvailableCheckIns >= tuning->playerCheckInCap())
        return 0;
    return double(tuning->playerCheckInRegenInterval()) - (playerCheckinNow() - m_lastUpdateTimestamp);
}

double QVPlayerCheckIn::timeToFullCheckins() const
{
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    if (!tuning || m_numberOfAvailableCheckIns >= tuning->playerCheckInCap())
        return 0;
    double missing = double(tuning->playerCheckInCap()) - double(m_numberOfAvailableCheckIns);
    return missing * double(tuning->playerCheckInRegenInterval()) - (playerCheckinNow() - m_lastUpdateTimestamp);
}

std::vector<Ref<QVCheckinPlace>> QVPlayerCheckIn::getCheckinPlaceSetFromHistory() const
{
    std::vector<Ref<QVCheckinPlace>> places;
    for (const Ref<QVCheckin>& checkin : m_checkInHistory) {
        const Ref<QVCheckinPlace>& place = checkin->checkinPlace();
        if (place && std::none_of(places.begin(), places.end(), [&](const Ref<QVCheckinPlace>& known) {
                return known->isEqualToPlace(*place);
            }))
            places.push_back(place);
    }
    return places;
}

void QVPlayerCheckIn::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    startRegenerationTimer();
    const platform::Value& record = loader.dictionary();
    const platform::Value& available = record.get("availChkns");
    m_numberOfAvailableCheckIns = available.isNumber() ? available.intValue() : 0;
    m_lastUpdateTimestamp = QVCheckinRecordTime(record.get("lstUpTime"));
    m_checkInHistory.clear();
    for (const platform::Value& item : record.get("chknsHist").arrayItems()) {
        auto checkin
            = dynamicRefCast<QVCheckin>(QVLoadCheckinRecord(&item, QVCheckin::classNameToPersist(), "chknsHist"));
        // An entry without its place names nowhere: it is not kept.
        if (checkin && checkin->checkinPlace())
            m_checkInHistory.push_back(std::move(checkin));
    }
    // Check-ins earned while the game was closed arrive at once.
    refreshCheckInState();
}

void QVPlayerCheckIn::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(m_numberOfAvailableCheckIns), "availChkns");
    archiver.setNumber_forKey(platform::Value(m_lastUpdateTimestamp), "lstUpTime");
    archiver.setArray_forKey(m_checkInHistory, "chknsHist");
}

std::string QVPlayerCheckIn::description() const
{
    return platform::stringWithFormat("<RQPlayerCheckin available=%d since=%.0f history=%d>",
        m_numberOfAvailableCheckIns, m_lastUpdateTimestamp, int(m_checkInHistory.size()));
}
