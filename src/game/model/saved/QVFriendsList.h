#pragma once

// Which of the player's game-network friends also play: per login kind (decimal text
// "0" for the game network, "1" for the social network), a mapping from the friend's
// external id to the server's user id ("uidmap"), learnt through "user/getUserIds".
// Only kind "0" is filled. Beside it, not saved, the player records of the mapped
// friends that the gifting screen lists.
//
// Refreshing runs at the end of loading (initialRefreshGameCenterFriends) and again on
// every "qv_game_center_player_changed": friends the network no longer lists leave the
// cache and the mapping, friends without a mapping are asked of the server, and the
// records of mapped friends not yet cached are loaded. The record loading answers off
// the main thread; its records are taken on the main thread, and only while the same
// local player is signed in. Entries of the saved record this model does not read are
// kept and written back.

#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/services/LocalPlayer.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Notification;
}

// The records loaded for one request and the local player signed in when it was made.
struct QVGKPlayerCacheUpdate {
    std::vector<platform::GamePlayer> gkPlayers;
    std::string gkLocalPlayerId;
};

class QVFriendsList : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVFriendsList)
public:
    static std::string classNameToPersist() { return "QVFriendsList"; }
    QVFriendsList() = default;
    ~QVFriendsList() override;

    // Refreshing
    void initialRefreshGameCenterFriends();
    void handleGameCenterPlayerChanged(platform::Notification& notification);
    void gameCenterPlayerChanged(platform::LocalPlayer& localPlayer);
    // Steps 3 to 7 of a refresh, once the local player's friends are known.
    void refreshWithFriendIds(const std::vector<std::string>& friendIds);

    // The mapping of a server login type (3: the game network), made on first use.
    platform::Value getUserIdMappingForType(int32_t loginIdType);
    const platform::Value& userIdMapping() const { return m_userIdMapping; }
    std::set<int64_t> allFriendUserIds() const;
    // 0 when the friend has no mapping.
    int64_t lorvexUserIdForGameCenterUserId(const std::string& playerId) const;

    // The mapped friends' player records, by player id.
    const std::map<std::string, platform::GamePlayer>& cachedGKPlayers() const { return m_cachedGKPlayers; }
    void updateGKPlayerCache(const std::vector<std::string>& playerIds);
    void addGKPlayersToCache(const QVGKPlayerCacheUpdate& update);

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "uidmap" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    void setMapping(const std::string& kind, platform::Value mapping);
    void takeIdMappings(const platform::Value& reply);

    platform::Value m_userIdMapping = platform::Value::dictionary();
    std::map<std::string, platform::GamePlayer> m_cachedGKPlayers;
    bool m_observing = false;
    QVKeptRecord m_keptRecord;
};
