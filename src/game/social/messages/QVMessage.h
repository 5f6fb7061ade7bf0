#pragma once

// The inbox message types the game registers: a reward the server grants
// ("GrantReward"), a gift from a friend ("GrantFriendGift") and hard currency earned
// at the offer wall ("free_gift"). Each is a payload message: it is delivered once,
// after the server has confirmed its deletion, and only from the senders its type
// accepts.
//
//   QVMessage::registerQVMessages();   // at the end of loading, before polling starts

#include "base/network/LPayloadMessage.h"
#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class LRewardDef;

class QVMessage {
public:
    QVMessage() = delete;
    // Registers the three types with the shared inbox.
    static void registerQVMessages();
};

// Granted by the server (sender 0 only): the reward of "rewardDef" at once, with every
// entry of the body in its context; then, with "alertMsgKey", an alert of that
// string-table text, its placeholders filled from the body. An unknown reward grants
// nothing and shows nothing.
class QVGrantRewardMessage : public LPayloadMessage {
public:
    static std::string messageType() { return "GrantReward"; }
    void deliverPayload() override;
};

// A friend's gift ({"als": alias, "uid": sender's player id, "rwd": reward id}), kept
// in the local player's gift tracker until the player applies it. Accepted from a
// player (not the server, not the player themself) whose id is the body's "uid", and
// only when it carries the gift reward (giftReward).
class QVGrantFriendGiftMessage : public LPayloadMessage {
public:
    static std::string messageType() { return "GrantFriendGift"; }
    bool acceptsSender() override;
    void deliverPayload() override;
    // The body of a gift to send: the signed-in alias, the gifting tuning's reward and
    // the local player's id; none when the alias or the reward is missing.
    static std::optional<platform::Value> buildPayload();
    // The reward a gift's body grants: its "rwd" when that is the gifting tuning's
    // reward and a reward definition of exactly that id is loaded; none otherwise (a
    // gift is never worth another reward, nor the fallback one).
    static Ref<LRewardDef> giftReward(const platform::Value& body);
};

// Hard currency from the offer wall (sender 0 only), credited only when "source",
// upper-cased, is the offer wall's code: "hardCurrency" above 0 is added and an alert
// ("title", "text") shown; the offer wall's analytics event is recorded either way.
class QVGrantFreeGiftMessage : public LPayloadMessage {
public:
    static constexpr const char* kOfferWallSourceCode = "OFW";
    static constexpr const char* kOfferWallAnalyticsCategory = "OfferWall";
    static std::string messageType() { return "free_gift"; }
    void deliverPayload() override;
};
