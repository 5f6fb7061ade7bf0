#pragma once

// The inbox paths, all signed and acting for the session's user:
//   "messaging/retrieve"  the caller's undeleted messages created in [sinceTime,
//                         now), oldest first, and "serverTime" now; a test rule's
//                         {"duplicate": true} sends each record twice. Answered in
//                         pages: a page that leaves messages behind says "more": true
//                         and gives as "serverTime" the creation time of its last
//                         record; the next page is asked for with that "sinceTime" and
//                         the last record's id as "afterId"
//   "messaging/delete"    deletes the given ids addressed to the caller (others are
//                         ignored; deleting twice confirms again); messages deleted a
//                         day after they were sent are dropped for good
//   "messaging/send"      stores one message per element, from the session's user;
//                         players may send only "GrantFriendGift", a few per request
//                         and a few per hour to each recipient; a gift's body names the
//                         session's user as its sender ("uid") and a reward the content's
//                         gifting tuning gives ("rwd"), and its alias ("als") is short.
//                         One player receives at most 200 gifts a day from everyone,
//                         and at most 100 wait in its inbox undeleted

#include "gameserver/GameEndpoint.h"

#include <set>
#include <string>

namespace gameserver {

class ServerFlags;
class ServerStore;

class MessagingRetrieveEndpoint final : public GameEndpoint {
public:
    // Far below the client's reply limit, whatever the records hold.
    static constexpr size_t kMaxRecordsPerPage = 100;
    static constexpr size_t kMaxPageBodyBytes = size_t(1) * 1024 * 1024;

    MessagingRetrieveEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

class MessagingDeleteEndpoint final : public GameEndpoint {
public:
    MessagingDeleteEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

class MessagingSendEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxBodyBytes = 4096;
    static constexpr size_t kMaxMessagesPerRequest = 10;
    static constexpr size_t kMaxMessagesPerRecipient = 20;
    static constexpr int64_t kRecipientCapSeconds = 3600;
    // What one player can receive in all, whoever sends: far more than a player's friends
    // send (each has a few gift slots that recharge), far less than would swell the
    // recipient's inbox and saved game.
    static constexpr size_t kMaxGiftsReceivedPerDay = 200;
    static constexpr int64_t kReceivedCapSeconds = 86400;
    static constexpr size_t kMaxGiftsWaiting = 100;
    // A gift's "als" is the sender's player-identity alias: a name, not a text.
    static constexpr size_t kMaxAliasBytes = 64;

    // `giftRewards`: the reward ids a gift may carry.
    MessagingSendEndpoint(ServerStore& store, const ServerFlags& flags, std::set<std::string> giftRewards);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
    std::set<std::string> m_giftRewards;
};

} // namespace gameserver
