/*
 * Makes check-in entries from a place and a time, and moves them to and from the saved game.
 * createForPlace copies the place into a record of its own, stamps it with the synchronised clock
 * and hands both to createForCheckinPlace_time. Loading goes through the tolerant check-in
 * readers, so a bad time or place costs that field and not the whole entry.
 */
#include "game/model/saved/QVCheckin.h"

#include "base/core/LSynchronizedDate.h"
#include "game/model/saved/QVCheckinRecordLoading.h"
#include "platform/foundation/Format.h"

Ref<QVCheckin> QVCheckin::createForPlace(const QVPlaceProtocol& place)
{
    return createForCheckinPlace_time(
        QVCheckinPlace::createForPlace(place), LSynchronizedDate::sharedDate().timeIntervalSince1970());
}

Ref<QVCheckin> QVCheckin::createForCheckinPlace_time(Ref<QVCheckinPlace> place, double time)
{
    Ref<QVCheckin> checkin = makeRef<QVCheckin>();
    checkin->m_checkinPlace = std::move(place);
    checkin->m_time = time;
    return checkin;
}

void QVCheckin::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // A missing, non-numeric or infinite time becomes 0.
    m_time = QVCheckinRecordTime(loader.dictionary().get("t"));
    m_checkinPlace = QVLoadCheckinRecord<QVCheckinPlace>(loader, "p");
}

void QVCheckin::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(m_time), "t");
    // Without a place the key is left out, and the loader then finds no entry and leaves the place
    // empty without logging.
    if (m_checkinPlace)
        archiver.setObject_forKey(platform::Value(Ref<platform::Object>(m_checkinPlace)), "p");
}

std::string QVCheckin::description() const
{
    return platform::stringWithFormat(
        "<Checkin t=%.0f place=%@>", m_time, m_checkinPlace ? m_checkinPlace->description() : std::string("none"));
}
