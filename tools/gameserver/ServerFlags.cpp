/*
 * Keeps the server's switches behind one mutex and hands them out as whole copies, so that a
 * connection thread works on one consistent set. A test-control dictionary is applied to a copy,
 * which is stored once its last key has been accepted. The same mutex guards the identity keys,
 * while the clock pointer is read without it and so has to be set before other threads run. Server
 * time is the shared or system clock plus the stored offset, and login proofs are checked against
 * that time.
 */
#include "gameserver/ServerFlags.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/crypto/Signature.h"
#include "platform/services/LocalPlayer.h"

#include <cmath>

namespace gameserver {

ServerFlags::Snapshot ServerFlags::snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_flags;
}

void ServerFlags::setMinReleaseCode(int64_t code)
{
    std::lock_guard lock(m_lock);
    m_flags.minReleaseCode = code;
}

std::string ServerFlags::update(const platform::Value& changes)
{
    if (!changes.isDictionary())
        return "flags must be a JSON object";
    Snapshot next = snapshot();
    for (const platform::Value::Entry& entry : changes.dictionaryEntries()) {
        const platform::Value& value = entry.value;
        if (entry.key == "maintenance" && value.isBool())
            next.maintenance = value.boolValue();
        else if (entry.key == "minReleaseCode" && value.isInteger())
            next.minReleaseCode = value.longLongValue();
        else if (entry.key == "upgradeUrl" && value.isString())
            next.upgradeUrl = value.stringValue();
        else if (entry.key == "gzipReplies" && value.isBool())
            next.gzipReplies = value.boolValue();
        else if (entry.key == "keepAlive" && value.isString() && !value.stringValue().empty())
            next.keepAlive = value.stringValue();
        else
            return "unknown flag or wrong type: " + entry.key;
    }
    std::lock_guard lock(m_lock);
    // The offset comes from the live flags, not from the copy taken above, so a setClockOffset
    // that ran in between is kept.
    next.clockOffsetSeconds = m_flags.clockOffsetSeconds;
    m_flags = next;
    return {};
}

void ServerFlags::setClockOffset(int64_t seconds)
{
    std::lock_guard lock(m_lock);
    m_flags.clockOffsetSeconds = seconds;
}

int64_t ServerFlags::serverTime() const
{
    int64_t offset = snapshot().clockOffsetSeconds;
    double wallTime = m_sharedClock ? m_sharedClock->read() : platform::Clock::shared().wallTime();
    // Rounded down before the offset is added: 99.9 with an offset of 10 gives 109.
    return static_cast<int64_t>(std::floor(wallTime)) + offset;
}

void ServerFlags::useSharedClock(std::unique_ptr<platform::SharedClockFile> clock)
{
    m_sharedClock = std::move(clock);
}

platform::Value ServerFlags::description() const
{
    Snapshot flags = snapshot();
    return platform::Value::dictionary({
        { "maintenance", flags.maintenance },
        { "minReleaseCode", flags.minReleaseCode },
        { "upgradeUrl", flags.upgradeUrl },
        { "gzipReplies", flags.gzipReplies },
        { "keepAlive", flags.keepAlive },
        { "clockOffsetSeconds", flags.clockOffsetSeconds },
    });
}

bool ServerFlags::addIdentityKey(std::string publicKeyPEM)
{
    if (!platform::isEd25519PublicKey(publicKeyPEM))
        return false;
    std::lock_guard lock(m_lock);
    // Looked up before the limit is checked, so adding a known key again succeeds even when the
    // list is full.
    for (const std::string& key : m_identityKeys)
        if (key == publicKeyPEM)
            return true;
    if (m_identityKeys.size() >= kMaxIdentityKeys)
        return false;
    m_identityKeys.push_back(std::move(publicKeyPEM));
    return true;
}

std::string ServerFlags::provenIdentity(const platform::Value& proof) const
{
    // The keys are copied so that the signature checks run without the lock. serverTime() also
    // takes m_lock, which is not recursive, so it must not be called while the lock is held.
    std::vector<std::string> keys;
    {
        std::lock_guard lock(m_lock);
        keys = m_identityKeys;
    }
    const int64_t now = serverTime();
    for (const std::string& key : keys) {
        if (std::string id = platform::LocalPlayer::verifiedPlayerID(proof, key, "QVL", now); !id.empty())
            return id;
    }
    return {};
}

} // namespace gameserver
