#pragma once

// The gifts the player sent ("grnt": one record per gift, oldest first, each holding
// one of the gifting tuning's gift slots until its recharge time has passed) and the
// friends' gifts received and not yet applied ("rciv": per message type, oldest
// first). Once the saved game is finalised it ticks every second on the game timer
// and drops the expired records. Entries of the record this model does not read are
// kept and written back.

#include "base/core/LGameTimerListener.h"
#include "game/model/saved/QVCachedMessage.h"
#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVPlayerGiftRecord.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LMessage;

class QVPlayerGiftTracker : public QVPersistableGameModel, public LGameTimerListener {
    QV_PERSISTABLE_CLASS(QVPlayerGiftTracker)
public:
    static std::string classNameToPersist() { return "QVPlayerGiftTracker"; }
    // The local player's tracker (none without a local player).
    static Ref<QVPlayerGiftTracker> giftTracker();

    // Sent gifts
    void recordGiftEvent(int64_t recipientLorvexId);
    // Removes the recipient's first record, if any (a send that failed gives its slot back).
    void removeGiftEvent(int64_t recipientLorvexId);
    Ref<QVPlayerGiftRecord> giftRecordForLorvexUserId(int64_t recipientLorvexId) const;
    bool hasGivenGiftToFriend(int64_t recipientLorvexId) const;
    // The tuning's slots minus the records (below 0 when the tuning was lowered).
    int32_t numAvailableGifts() const;
    bool canGiveGift() const { return numAvailableGifts() > 0; }
    // -1 while a slot is free; else the seconds until the first record expires.
    double timeUntilNextAvailableGift() const;
    // Every sent-gift record goes (the developer tools).
    void debugResetGiftCount();
    const std::vector<Ref<QVPlayerGiftRecord>>& grantedGifts() const { return m_grantedGifts; }

    // Received gifts, at most kMaxKeptGiftsPerType of a type (the oldest): more, as a
    // flood of gifts would bring, are not kept (the server holds no more for one player
    // unopened), and a saved game holding more keeps only those when loaded, so its size
    // stays within what the server accepts. A message whose id is already kept is not
    // kept twice.
    static constexpr size_t kMaxKeptGiftsPerType = 100;
    void cachePendingGift(LMessage& message);
    // At most the tuning's per-session number, oldest first.
    int32_t numCachedGiftsToApply(const std::string& messageType) const;
    std::vector<Ref<QVCachedMessage>> getGiftsToApply(const std::string& messageType) const;
    // The applied messages leave the tracker.
    void informGrantedGiftsOfType_gifts(const std::string& messageType, const std::vector<Ref<QVCachedMessage>>& gifts);
    const std::map<std::string, std::vector<Ref<QVCachedMessage>>>& receivedGiftsToApply() const
    {
        return m_receivedGiftsToApply;
    }

    // Drops the expired sent-gift records.
    void timerFired(float elapsedSeconds) override;

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "grnt", "rciv" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    std::vector<Ref<QVPlayerGiftRecord>> m_grantedGifts;
    std::map<std::string, std::vector<Ref<QVCachedMessage>>> m_receivedGiftsToApply;
    bool m_listening = false;
    QVKeptRecord m_keptRecord;
};
