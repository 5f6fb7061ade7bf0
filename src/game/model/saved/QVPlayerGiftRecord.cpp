/*
 * Stamps a sent gift with the synchronised clock and works out its remaining wait from the gifting
 * tuning each time it is asked, so a changed tuning also applies to gifts already sent. Two fields
 * are read and written by name, while m_keptRecord takes the other entries of the record from load
 * to persist.
 */
#include "game/model/saved/QVPlayerGiftRecord.h"

#include "base/core/LSynchronizedDate.h"
#include "game/model/definitions/QVGiftingDefaultDef.h"
#include "platform/foundation/Format.h"

Ref<QVPlayerGiftRecord> QVPlayerGiftRecord::create(int64_t recipientLorvexId)
{
    Ref<QVPlayerGiftRecord> record = makeRef<QVPlayerGiftRecord>();
    record->m_recipientLorvexId = recipientLorvexId;
    record->m_giftGrantTimeStamp = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    return record;
}

double QVPlayerGiftRecord::timeUntilExpiration() const
{
    Ref<QVGiftingDefaultDef> tuning = QVGiftingDefaultDef::loadedDefault();
    // Without a loaded tuning the recharge time counts as 0, so a record stamped at or before now
    // is already expired. With a recharge of 3600 and a gift sent 600 seconds ago the result is
    // 3000.
    double recharge = tuning ? double(tuning->giftRechargeTime()) : 0;
    return recharge - (LSynchronizedDate::sharedDate().timeIntervalSince1970() - m_giftGrantTimeStamp);
}

void QVPlayerGiftRecord::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_recipientLorvexId = loader.numberForKey("rcpt").longLongValue();
    m_giftGrantTimeStamp = loader.numberForKey("time").doubleValue();
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVPlayerGiftRecord::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_recipientLorvexId)), "rcpt");
    archiver.setNumber_forKey(platform::Value(m_giftGrantTimeStamp), "time");
    m_keptRecord.persist(archiver);
}

void QVPlayerGiftRecord::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVPlayerGiftRecord::description() const
{
    return platform::stringWithFormat(
        "<QVPlayerGiftRecord rcpt=%lld time=%.0f>", (long long)m_recipientLorvexId, m_giftGrantTimeStamp);
}
