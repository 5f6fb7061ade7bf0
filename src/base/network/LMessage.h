#pragma once

// A message of the server inbox, as received:
//   {"id": 5001, "fromUserId": 77, "toUserId": 42, "messageType": "GrantFriendGift", "body": "{...}"}
// The inbox makes one object of the class registered for its type (LMessageCenter);
// game message types derive from LPayloadMessage.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class LMessage : public platform::Object {
public:
    LMessage() = default;
    // Keeps the record; subclasses add their own set-up after the base's.
    virtual void initWithDict(const platform::Value& record);

    const platform::Value& properties() const { return m_properties; }
    int64_t messageID() const;
    int64_t fromUserID() const;
    int64_t toUserID() const;
    std::string messageType() const;
    std::string body() const;
    // The body parsed as JSON once; an empty dictionary when it does not parse.
    const platform::Value& bodyDictionary();

    // Called once the server has confirmed the message's deletion.
    virtual void willBeDeleted() { }

    std::string description() const override;

private:
    platform::Value m_properties;
    std::optional<platform::Value> m_bodyDictionary;
};
