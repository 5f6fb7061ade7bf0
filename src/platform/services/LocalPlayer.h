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
#include "platform/foundation/Value.h"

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

    // What the identity service signs for a game server to prove that the signed-in player
    // holds its id (as the real service's identity verification does): {"playerID",
    // "appCode", "timestamp" (seconds since 1970), "salt", "signature"}, the signature being
    // the hexadecimal Ed25519 signature, by the service's own key, of the four fields, each
    // with its length. The key's private half stays in Library/Device/identity-key.pem
    // (owner only); a game server is given the public half (identityPublicKeyPath()).
    // An error when not signed in or when the key cannot be made.
    Expected<Value> identityVerification(const std::string& appCode) const;
    // A verification of `playerID` for `appCode` made at `timestamp`, signed with the given key.
    static Expected<Value> signedVerification(
        std::string_view privateKeyPEM, const std::string& playerID, const std::string& appCode, int64_t timestamp);
    // The player id a verification proves for `appCode` at `now` (the server's time, in
    // seconds since 1970): signed by the key whose public half is `publicKeyPEM` and made
    // within kVerificationLifetime of `now`; empty otherwise.
    static std::string verifiedPlayerID(
        const Value& verification, std::string_view publicKeyPEM, std::string_view appCode, int64_t now);
    // The file holding the public half of the identity service's key (PEM), both halves
    // made when missing.
    static Expected<std::string> identityPublicKeyPath();

    static constexpr double kAnswerDelay = 0.2;
    static constexpr int64_t kVerificationLifetime = 600;

private:
    GamePlayer m_player;
    std::vector<GamePlayer> m_friends;
    bool m_authenticated = false;
};

} // namespace platform
