#pragma once

// One gift the player sent: the friend's server user id ("rcpt") and when it was sent
// ("time", seconds since 1970 on the synchronised clock). It holds a gift slot and
// blocks a second gift to that friend until the gifting tuning's recharge time has
// passed. Entries of the record this model does not read are kept and written back.

#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class QVPlayerGiftRecord : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVPlayerGiftRecord)
public:
    static std::string classNameToPersist() { return "QVPlayerGiftRecord"; }
    // Sent now, to that friend.
    static Ref<QVPlayerGiftRecord> create(int64_t recipientLorvexId);

    int64_t recipientLorvexId() const { return m_recipientLorvexId; }
    double giftGrantTimeStamp() const { return m_giftGrantTimeStamp; }
    void setGiftGrantTimeStamp(double seconds) { m_giftGrantTimeStamp = seconds; }
    // Seconds left of the recharge time (0 or less: expired).
    double timeUntilExpiration() const;
    bool isExpired() const { return timeUntilExpiration() <= 0; }

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "rcpt", "time" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    int64_t m_recipientLorvexId = 0;
    double m_giftGrantTimeStamp = 0;
    QVKeptRecord m_keptRecord;
};
