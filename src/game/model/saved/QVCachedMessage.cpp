/*
 * Turns a network message into a record that can live in the saved game, and reads that record
 * back. Both ways in, initWithMessage and initUsingLoader, leave the payload a dictionary and then
 * trim its alias, so a long alias is cut whether it comes from the network or from an older save.
 * persist writes the same five keys that the loader reads, and the kept record goes along through
 * load, save and didDeserialize.
 */
#include "game/model/saved/QVCachedMessage.h"

#include "base/network/LMessage.h"
#include "platform/foundation/Format.h"

Ref<QVCachedMessage> QVCachedMessage::initWithMessage(LMessage& message)
{
    Ref<QVCachedMessage> cached = makeRef<QVCachedMessage>();
    cached->m_msgType = message.messageType();
    const platform::Value& body = message.bodyDictionary();
    // A body of another kind becomes an empty dictionary, so shortenAlias and users of payload()
    // can look up keys without checking first.
    cached->m_payload = body.isDictionary() ? body : platform::Value::dictionary();
    cached->m_msgId = message.messageID();
    cached->m_toUserId = message.toUserID();
    cached->m_fromUserId = message.fromUserID();
    cached->shortenAlias();
    return cached;
}

void QVCachedMessage::shortenAlias()
{
    const platform::Value& alias = m_payload.get("als");
    if (!alias.isString() || alias.stringValue().size() <= kMaxAliasBytes)
        return;
    std::string shortened = alias.stringValue().substr(0, kMaxAliasBytes);
    // Not in the middle of a character: continuation bytes are 10xxxxxx.
    size_t end = shortened.size();
    // The test reads the first byte left out, which exists because the alias is longer than 64
    // bytes. If a three-byte character fills bytes 63 to 65, byte 64 is a continuation byte, end
    // drops to 63, byte 63 is a lead byte, and 63 bytes are kept.
    while (end > 0 && (static_cast<unsigned char>(alias.stringValue()[end]) & 0xC0) == 0x80)
        --end;
    shortened.resize(end);
    m_payload.set("als", shortened);
}

void QVCachedMessage::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_msgType = loader.stringForKey("type").stringValue();
    platform::Value payload = loader.dictionaryForKey("pyld");
    m_payload = payload.isDictionary() ? payload : platform::Value::dictionary();
    m_msgId = loader.numberForKey("id").longLongValue();
    m_toUserId = loader.numberForKey("to").longLongValue();
    m_fromUserId = loader.numberForKey("from").longLongValue();
    shortenAlias();
    // The list of own keys separates the five entries read above from those that are only carried
    // along for persist.
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVCachedMessage::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setText_forKey(m_msgType, "type");
    archiver.setDictionary_forKey(m_payload, "pyld");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_msgId)), "id");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_toUserId)), "to");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_fromUserId)), "from");
    m_keptRecord.persist(archiver);
}

void QVCachedMessage::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVCachedMessage::description() const
{
    return platform::stringWithFormat("<QVCachedMessage type=%@ id=%lld from=%lld to=%lld>", m_msgType,
        (long long)m_msgId, (long long)m_fromUserId, (long long)m_toUserId);
}
