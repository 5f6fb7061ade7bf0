#pragma once

// A message that carries something to deliver exactly once (a gift, a grant). It asks
// the inbox to delete it 0.1 second after it arrives and delivers its payload only
// when the server has confirmed the deletion, so a payload is never applied twice.
//
// Senders are checked before delivery: by default only the server itself (sender id
// 0) may grant anything. A type that players may send overrides acceptsSender() with
// its own rule (a friend's gift: a friend, whose id matches the body). A message from
// a sender that is not accepted is logged and deleted, never delivered.
//
//   class QVGrantRewardMessage : public LPayloadMessage {
//   public:
//       static std::string messageType() { return "GrantReward"; }
//       void deliverPayload() override;
//   };
//   LMessageCenter::defaultCenter()->registerMessageClass<QVGrantRewardMessage>();

#include "base/network/LMessage.h"

class LPayloadMessage : public LMessage {
public:
    static constexpr double kDeleteDelaySeconds = 0.1;

    void initWithDict(const platform::Value& record) override;
    // Delivers the payload when the sender is accepted.
    void willBeDeleted() override;
    virtual bool acceptsSender();
    virtual void deliverPayload() { }
};
