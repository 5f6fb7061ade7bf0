/*
 * Keeps the books for gifts in both directions. A sent gift enters through recordGiftEvent and
 * occupies a slot until timerFired finds its record expired or removeGiftEvent takes it out; the
 * slot and wait figures are computed from those records on demand. A received message enters
 * through cachePendingGift, is handed out in session-sized batches by getGiftsToApply, and stays
 * stored until informGrantedGiftsOfType_gifts reports it applied. The timer behind the expiry is
 * registered in pass 1 of didDeserialize. A missing tuning counts as no slots and an empty batch.
 */
#include "game/model/saved/QVPlayerGiftTracker.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "base/network/LMessage.h"
#include "game/model/definitions/QVGiftingDefaultDef.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>

Ref<QVPlayerGiftTracker> QVPlayerGiftTracker::giftTracker()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player || !player->social())
        return {};
    return player->social()->giftTracker();
}

void QVPlayerGiftTracker::recordGiftEvent(int64_t recipientLorvexId)
{
    // Appending keeps the list oldest first. Neither a free slot nor an earlier record for the
    // friend is checked here; canGiveGift and hasGivenGiftToFriend answer those questions.
    m_grantedGifts.push_back(QVPlayerGiftRecord::create(recipientLorvexId));
    QVPlayerSocial::markSocialDirty(*this);
}

void QVPlayerGiftTracker::removeGiftEvent(int64_t recipientLorvexId)
{
    auto found = std::find_if(m_grantedGifts.begin(), m_grantedGifts.end(),
        [&](const Ref<QVPlayerGiftRecord>& record) { return record->recipientLorvexId() == recipientLorvexId; });
    if (found != m_grantedGifts.end())
        m_grantedGifts.erase(found);
}

Ref<QVPlayerGiftRecord> QVPlayerGiftTracker::giftRecordForLorvexUserId(int64_t recipientLorvexId) const
{
    for (const Ref<QVPlayerGiftRecord>& record : m_grantedGifts)
        if (record->recipientLorvexId() == recipientLorvexId)
            return record;
    return {};
}

bool QVPlayerGiftTracker::hasGivenGiftToFriend(int64_t recipientLorvexId) const
{
    return bool(giftRecordForLorvexUserId(recipientLorvexId));
}

int32_t QVPlayerGiftTracker::numAvailableGifts() const
{
    Ref<QVGiftingDefaultDef> tuning = QVGiftingDefaultDef::loadedDefault();
    int64_t slots = tuning ? tuning->maxGiftsToGrant() : 0;
    // The subtraction is done in 64 bits and clamped before narrowing. With 3 slots and 5 records
    // left from a larger tuning the result is -2, which canGiveGift treats as no slot.
    return int32_t(std::clamp<int64_t>(slots - int64_t(m_grantedGifts.size()), INT32_MIN, INT32_MAX));
}

double QVPlayerGiftTracker::timeUntilNextAvailableGift() const
{
    // The empty check covers a tuning with no slots: there is then no record to wait for, and
    // front() below needs at least one.
    if (numAvailableGifts() >= 1 || m_grantedGifts.empty())
        return -1;
    // The whole list is compared because setGiftGrantTimeStamp can change a stamp, so the oldest
    // entry need not expire first. The result can be 0 or less until the next tick removes the
    // record.
    double soonest = m_grantedGifts.front()->timeUntilExpiration();
    for (const Ref<QVPlayerGiftRecord>& record : m_grantedGifts)
        soonest = std::min(soonest, record->timeUntilExpiration());
    return soonest;
}

void QVPlayerGiftTracker::debugResetGiftCount()
{
    m_grantedGifts.clear();
    QVPlayerSocial::markSocialDirty(*this);
}

void QVPlayerGiftTracker::cachePendingGift(LMessage& message)
{
    Ref<QVCachedMessage> cached = QVCachedMessage::initWithMessage(message);
    std::vector<Ref<QVCachedMessage>>& kept = m_receivedGiftsToApply[cached->msgType()];
    // The same message kept twice would be applied twice.
    if (std::any_of(
            kept.begin(), kept.end(), [&](const Ref<QVCachedMessage>& other) { return other->isEqual(*cached); }))
        return;
    // A full list turns the new message away rather than dropping an old one, and returns before
    // the dirty mark since nothing changed.
    if (kept.size() >= kMaxKeptGiftsPerType) {
        LLOG_INFO(LogGroup::QVPlayerSocial, "%d gifts are waiting already; %@ is not kept", int(kMaxKeptGiftsPerType),
            cached->description());
        return;
    }
    kept.push_back(std::move(cached));
    QVPlayerSocial::markSocialDirty(*this);
}

int32_t QVPlayerGiftTracker::numCachedGiftsToApply(const std::string& messageType) const
{
    Ref<QVGiftingDefaultDef> tuning = QVGiftingDefaultDef::loadedDefault();
    int64_t perSession = tuning ? tuning->maxReceivedGiftsToApplyPerSession() : 0;
    auto found = m_receivedGiftsToApply.find(messageType);
    int64_t kept = found == m_receivedGiftsToApply.end() ? 0 : int64_t(found->second.size());
    return int32_t(std::clamp<int64_t>(std::min(perSession, kept), INT32_MIN, INT32_MAX));
}

std::vector<Ref<QVCachedMessage>> QVPlayerGiftTracker::getGiftsToApply(const std::string& messageType) const
{
    int32_t count = numCachedGiftsToApply(messageType);
    if (count <= 0)
        return {};
    // A positive count proves the type has an entry, so at() cannot throw, and count is at most
    // the list's size, so the range stays inside it.
    const std::vector<Ref<QVCachedMessage>>& kept = m_receivedGiftsToApply.at(messageType);
    return { kept.begin(), kept.begin() + count };
}

void QVPlayerGiftTracker::informGrantedGiftsOfType_gifts(
    const std::string& messageType, const std::vector<Ref<QVCachedMessage>>& gifts)
{
    if (gifts.empty())
        return;
    auto found = m_receivedGiftsToApply.find(messageType);
    if (found != m_receivedGiftsToApply.end()) {
        // Matching goes by isEqual, not by position, so messages that arrived after the batch was
        // taken stay, in their order. The type's key remains even when its list becomes empty.
        std::erase_if(found->second, [&](const Ref<QVCachedMessage>& kept) {
            return std::any_of(gifts.begin(), gifts.end(),
                [&](const Ref<QVCachedMessage>& applied) { return applied->isEqual(*kept); });
        });
    }
    QVPlayerSocial::markSocialDirty(*this);
}

void QVPlayerGiftTracker::timerFired(float)
{
    // A removed record frees its slot at once, as numAvailableGifts counts the list. A tick that
    // removes nothing leaves the saved game unmarked.
    size_t removed
        = std::erase_if(m_grantedGifts, [](const Ref<QVPlayerGiftRecord>& record) { return record->isExpired(); });
    if (removed > 0)
        QVPlayerSocial::markSocialDirty(*this);
}

void QVPlayerGiftTracker::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_grantedGifts.clear();
    platform::Value granted = loader.arrayForKey("grnt");
    for (const platform::Value& item : granted.arrayItems())
        if (Ref<QVPlayerGiftRecord> record = item.objectAs<QVPlayerGiftRecord>())
            m_grantedGifts.push_back(std::move(record));
    m_receivedGiftsToApply.clear();
    platform::Value received = loader.dictionaryForKey("rciv");
    for (const platform::Value::Entry& entry : received.dictionaryEntries()) {
        std::vector<Ref<QVCachedMessage>>& kept = m_receivedGiftsToApply[std::string(entry.key)];
        for (const platform::Value& item : entry.value.arrayItems()) {
            // The stored list is oldest first, so stopping at the cap keeps the oldest messages.
            // Items of another class are passed over and do not count towards it.
            if (kept.size() >= kMaxKeptGiftsPerType)
                break;
            if (Ref<QVCachedMessage> message = item.objectAs<QVCachedMessage>())
                kept.push_back(std::move(message));
        }
    }
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVPlayerGiftTracker::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setArray_forKey(m_grantedGifts, "grnt");
    platform::Value received = platform::Value::dictionary();
    for (const auto& [type, messages] : m_receivedGiftsToApply)
        received.set(type, platform::Value::array(std::vector<platform::Value>(messages.begin(), messages.end())));
    archiver.setDictionary_forKey(received, "rciv");
    m_keptRecord.persist(archiver);
}

void QVPlayerGiftTracker::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    for (const Ref<QVPlayerGiftRecord>& record : m_grantedGifts)
        record->didDeserialize(pass);
    for (const auto& [type, messages] : m_receivedGiftsToApply)
        for (const Ref<QVCachedMessage>& message : messages)
            message->didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
    // m_listening prevents a second registration should pass 1 run again on the same tracker.
    if (pass == 1 && !m_listening) {
        // The game timer holds its listeners weakly: the entry goes with the tracker.
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
        m_listening = true;
    }
}

std::string QVPlayerGiftTracker::description() const
{
    size_t received = 0;
    for (const auto& [type, messages] : m_receivedGiftsToApply)
        received += messages.size();
    return platform::stringWithFormat(
        "<QVPlayerGiftTracker granted=%d received=%d>", int(m_grantedGifts.size()), int(received));
}
