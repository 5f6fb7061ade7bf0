#pragma once

// A copy of an inbox message kept in the saved game until it is applied (a friend's
// gift waiting on the received-gifts screen): its type ("type"), its body parsed from
// the JSON text ("pyld"), its id ("id"), recipient ("to") and sender ("from"). Two
// are equal when their message ids are. Entries of the record this model does not
// read are kept and written back.

#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class LMessage;

class QVCachedMessage : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVCachedMessage)
public:
    static std::string classNameToPersist() { return "QVCachedMessage"; }
    static Ref<QVCachedMessage> initWithMessage(LMessage& message);

    const std::string& msgType() const { return m_msgType; }
    const platform::Value& payload() const { return m_payload; }
    int64_t msgId() const { return m_msgId; }
    int64_t toUserId() const { return m_toUserId; }
    int64_t fromUserId() const { return m_fromUserId; }
    bool isEqual(const QVCachedMessage& other) const { return m_msgId == other.m_msgId; }

    // A friend's alias ("als") is a name: a longer one, as a flood of gifts would carry
    // to swell the saved game, is kept cut to this many bytes (at a character's end).
    static constexpr size_t kMaxAliasBytes = 64;

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "type", "pyld", "id", "to", "from" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    void shortenAlias();

    std::string m_msgType;
    platform::Value m_payload = platform::Value::dictionary();
    int64_t m_msgId = 0;
    int64_t m_toUserId = 0;
    int64_t m_fromUserId = 0;
    QVKeptRecord m_keptRecord;
};
