#pragma once

// The player's social state, saved with the player ("social_m3"): the friends who play
// ("frnd"), the gifts sent and received ("trck") and the external logins already
// linked to the server account ("link": login kind as decimal text to an array of
// ids). The game network's player is linked once through "user/linkLogins", as soon as
// it is signed in. Entries of the record this model does not read are kept and
// written back.

#include "game/model/saved/QVFriendsList.h"
#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVPlayerGiftTracker.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class LocalPlayer;
class Notification;
} // namespace platform

// Social login kinds, the keys of the social dictionaries.
enum QVLoginIdType : int32_t {
    QVLoginIdTypeGameCenter = 0,
    QVLoginIdTypeFacebook = 1,
};

class QVPlayerSocial : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVPlayerSocial)
public:
    static std::string classNameToPersist() { return "QVPlayerSocial"; }
    QVPlayerSocial();
    ~QVPlayerSocial() override;

    // The kind of a server login id type (3: game network, 4: social network); any
    // other is an assertion and gives -1.
    static int32_t qvLoginIdTypeForLLoginIdType(int32_t loginIdType);
    // Marks the model dirty, and the local player when its social state holds the model
    // (the player is what the saved game writes).
    static void markSocialDirty(QVPersistableGameModel& model);

    const Ref<QVFriendsList>& friendsList() const { return m_friendsList; }
    const Ref<QVPlayerGiftTracker>& giftTracker() const { return m_giftTracker; }
    // The linked ids of a server login id type, made empty on first use.
    std::vector<std::string> linkedUserIdsForLoginIdType(int32_t loginIdType);
    const platform::Value& linkedUserIds() const { return m_linkedUserIds; }

    // Links the signed-in game network player now, or as soon as one signs in.
    void registerGameCenterUser();
    void handleGameCenterPlayerChanged(platform::Notification& notification);
    void internalRegisterGameCenterUser(platform::LocalPlayer& localPlayer);

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "frnd", "trck", "link" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    void addLinkedUserId(int32_t loginIdType, const std::string& id);

    Ref<QVFriendsList> m_friendsList;
    Ref<QVPlayerGiftTracker> m_giftTracker;
    platform::Value m_linkedUserIds = platform::Value::dictionary();
    bool m_observing = false;
    QVKeptRecord m_keptRecord;
};
