/*
 * Keeps the player's friends, gifts and linked external logins, and links the signed-in Game
 * Center player to the server account. Registration runs at once for an authenticated player,
 * otherwise from a notification, and both paths meet in internalRegisterGameCenterUser. That
 * method skips ids already linked, obtains a proof, sends the request, and records the id only
 * after the server reports success. Changes to the linked ids pass through markSocialDirty, so
 * that the owning player is written too. Loading and saving share the same three keys, with unread
 * entries handled by m_keptRecord.
 */
#include "game/model/saved/QVPlayerSocial.h"

#include "base/core/LLogMacro.h"
#include "base/network/LNetworkRequestBodies.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/LocalPlayer.h"

#include <algorithm>

namespace {

} // namespace

// Both held models exist from construction, and loading replaces a missing one, so didDeserialize
// and description use them without a null check.
QVPlayerSocial::QVPlayerSocial()
    : m_friendsList(makeRef<QVFriendsList>())
    , m_giftTracker(makeRef<QVPlayerGiftTracker>())
{
}

QVPlayerSocial::~QVPlayerSocial()
{
    // The flag is set just before the observer is added, so an object that never waited for a
    // sign-in has nothing to remove.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

int32_t QVPlayerSocial::qvLoginIdTypeForLLoginIdType(int32_t loginIdType)
{
    // The result, as decimal text, is the key in the saved dictionary: server type 3 gives kind 0
    // and key "0", type 4 gives key "1". Changing these numbers would orphan ids already saved.
    switch (loginIdType) {
    case LLoginIDTypeGCR:
        return QVLoginIdTypeGameCenter;
    case LLoginIDTypeFB:
        return QVLoginIdTypeFacebook;
    default:
        QV_ASSERT(false, "Unsupported loginIdType %d!", loginIdType);
        return -1;
    }
}

void QVPlayerSocial::markSocialDirty(QVPersistableGameModel& model)
{
    model.markDirty();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player || !player->social())
        return;
    const Ref<QVPlayerSocial>& social = player->social();
    // Compared by identity: a model belonging to another saved game marks only itself, not the
    // local player.
    if (&model == social.get() || &model == social->friendsList().get() || &model == social->giftTracker().get())
        player->markDirty();
}

std::vector<std::string> QVPlayerSocial::linkedUserIdsForLoginIdType(int32_t loginIdType)
{
    std::string kind = std::to_string(qvLoginIdTypeForLLoginIdType(loginIdType));
    const platform::Value& ids = m_linkedUserIds.get(kind);
    // Asking for a kind not yet present stores an empty array and marks the state dirty, so this
    // lookup can cause a save.
    if (!ids.isArray()) {
        m_linkedUserIds.set(kind, platform::Value::array());
        markSocialDirty(*this);
        return {};
    }
    std::vector<std::string> linked;
    for (const platform::Value& id : ids.arrayItems())
        if (id.isString())
            linked.push_back(id.stringValue());
    return linked;
}

void QVPlayerSocial::addLinkedUserId(int32_t loginIdType, const std::string& id)
{
    // This call also guarantees that an array exists under the kind, which the append below relies
    // on. A duplicate id returns without marking anything dirty.
    std::vector<std::string> linked = linkedUserIdsForLoginIdType(loginIdType);
    if (std::find(linked.begin(), linked.end(), id) != linked.end())
        return;
    std::string kind = std::to_string(qvLoginIdTypeForLLoginIdType(loginIdType));
    platform::Value ids = m_linkedUserIds.get(kind);
    ids.append(id);
    m_linkedUserIds.set(kind, std::move(ids));
    markSocialDirty(*this);
}

void QVPlayerSocial::registerGameCenterUser()
{
    Ref<platform::LocalPlayer> localPlayer = platform::LocalPlayer::shared();
    if (localPlayer && localPlayer->isAuthenticated()) {
        internalRegisterGameCenterUser(*localPlayer);
    } else if (!m_observing) {
        // Set once and never cleared here: repeated calls add no second observer, and later player
        // changes are still handled after the first sign-in.
        m_observing = true;
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &QVPlayerSocial::handleGameCenterPlayerChanged, QVGameEvent::kGameCenterPlayerChanged, nullptr);
    }
}

void QVPlayerSocial::handleGameCenterPlayerChanged(platform::Notification& notification)
{
    Ref<platform::LocalPlayer> localPlayer = dynamicRefCast<platform::LocalPlayer>(notification.object());
    if (localPlayer && localPlayer->isAuthenticated())
        internalRegisterGameCenterUser(*localPlayer);
}

void QVPlayerSocial::internalRegisterGameCenterUser(platform::LocalPlayer& localPlayer)
{
    std::string playerId = localPlayer.player().playerID;
    if (playerId.empty())
        return;
    // Saves a proof and a request for a known id. Two requests may still overlap before a reply
    // arrives; addLinkedUserId then drops the second copy.
    std::vector<std::string> linked = linkedUserIdsForLoginIdType(LLoginIDTypeGCR);
    if (std::find(linked.begin(), linked.end(), playerId) != linked.end())
        return;
    // The server links an identity-service login only with the service's proof that this
    // player holds it (anyone could name another player's id).
    platform::Expected<platform::Value> proof
        = localPlayer.identityVerification(LNetworkRequestBodies::appName().stringValue());
    if (!proof) {
        LLOG_ERROR(
            LogGroup::QVPlayerSocial, "Failed to register Game Center user (%@)", proof.error().localizedDescription());
        return;
    }
    Ref<QVUserConnection> connection = QVUserConnection::instance();
    // A weak reference, so a pending request doesn't keep this state alive. If it is gone when the
    // reply comes, the id is not recorded.
    Weak<QVPlayerSocial> self(this);
    LNetworkRequests::linkLogin_ofType_toUserLoginId_userLoginType_finishedBlock_failedBlock(
        playerId, LLoginIDTypeGCR, connection->loginId(), connection->loginIdType(),
        [self, playerId](const platform::Value& reply) {
            // A refusal by the server can arrive as a normal reply, so success must be checked
            // here as well as in the failure block.
            if (!reply.get("success").boolValue()) {
                LLOG_ERROR(LogGroup::QVPlayerSocial, "Didn't register Game Center user (%@)", reply.get("error"));
                return;
            }
            if (Ref<QVPlayerSocial> social = self.lock())
                social->addLinkedUserId(LLoginIDTypeGCR, playerId);
        },
        [](const platform::Error& error) {
            LLOG_ERROR(
                LogGroup::QVPlayerSocial, "Failed to register Game Center user (%@)", error.localizedDescription());
        },
        *proof);
}

void QVPlayerSocial::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // A record written before friends and gifts were saved holds neither: new ones.
    m_friendsList = loader.objectForKey<QVFriendsList>("frnd");
    if (!m_friendsList)
        m_friendsList = makeRef<QVFriendsList>();
    m_giftTracker = loader.objectForKey<QVPlayerGiftTracker>("trck");
    if (!m_giftTracker)
        m_giftTracker = makeRef<QVPlayerGiftTracker>();
    // Rebuilt from scratch, keeping only text ids.
    m_linkedUserIds = platform::Value::dictionary();
    platform::Value linked = loader.dictionaryForKey("link");
    for (const platform::Value::Entry& kind : linked.dictionaryEntries()) {
        platform::Value ids = platform::Value::array();
        for (const platform::Value& id : kind.value.arrayItems())
            if (id.isString())
                ids.append(id);
        m_linkedUserIds.set(kind.key, std::move(ids));
    }
    // A key newly read here must also be added to ownPersistedKeys, or it would count as unread
    // and be kept a second time.
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVPlayerSocial::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setObject_forKey(platform::Value(m_friendsList), "frnd");
    archiver.setObject_forKey(platform::Value(m_giftTracker), "trck");
    archiver.setDictionary_forKey(m_linkedUserIds, "link");
    m_keptRecord.persist(archiver);
}

void QVPlayerSocial::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
    m_friendsList->didDeserialize(pass);
    m_giftTracker->didDeserialize(pass);
}

std::string QVPlayerSocial::description() const
{
    return platform::stringWithFormat("<QVPlayerSocial friends=%@ gifts=%@ linked=%@>", m_friendsList->description(),
        m_giftTracker->description(), m_linkedUserIds);
}
