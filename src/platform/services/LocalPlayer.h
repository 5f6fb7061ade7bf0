#pragma once

// Player identity and friends (the game network's local player), as a stand-in.
//
// The local player (id, alias) and the friends list come from Library/Device/identity.json
// under the data root, {"playerID": ..., "alias": ..., "friends": [{"playerID", "alias"}]},
// written with a default player and three friends when missing (a damaged one is set aside
// and the default used). authenticate() is answered later on the main loop by the device
// queue's "identity ok|failed", else signs in (recorded as assumed). loadFriends() answers
// on the main loop; loadPlayers() answers on a thread of its own, as the real service does.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* IdentityErrorDomain = "IdentityErrorDomain";

struct GamePlayer {
    std::string playerID;
    std::string alias;
};

class LocalPlayer : public Object {
public:
    LocalPlayer();
    static Ref<LocalPlayer> shared();

    bool isAuthenticated() const { return m_authenticated; }
    // Empty until signed in.
    GamePlayer player() const { return m_authenticated ? m_player : GamePlayer {}; }

    void authenticate(std::function<void(const Error* error)> completion);
    void loadFriends(std::function<void(std::vector<std::string> playerIDs, const Error* error)> completion);
    // Off the main thread: the records of the given players that are known (the local
    // player and the friends).
    void loadPlayers(
        const std::vector<std::string>& playerIDs, std::function<void(std::vector<GamePlayer> players)> completion);

    static constexpr double kAnswerDelay = 0.2;

private:
    GamePlayer m_player;
    std::vector<GamePlayer> m_friends;
    bool m_authenticated = false;
};

} // namespace platform
