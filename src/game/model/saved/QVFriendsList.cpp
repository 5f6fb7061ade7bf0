/*
 * Keeps the saved id mapping and the unsaved player cache in step with the friends the game
 * network reports. A refresh runs in stages: the friend ids arrive, stale entries are pruned,
 * unknown ids go to the server, and player records are loaded for mapped friends. The answers come
 * back through callbacks that hold only a weak reference, so a list destroyed in the meantime is
 * left alone. Changes to the mapping are marked dirty for saving, while changes to the cache are
 * announced by notification.
 */
#include "game/model/saved/QVFriendsList.h"

#include "base/core/LLogMacro.h"
#include "base/network/LNetworkRequests.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Maps the server's login type to the decimal text that keys m_userIdMapping, so login type 3 is
// stored under "0". Every access to a kind's mapping by login type has to go through this.
std::string kindKey(int32_t loginIdType)
{
    return std::to_string(QVPlayerSocial::qvLoginIdTypeForLLoginIdType(loginIdType));
}

} // namespace

QVFriendsList::~QVFriendsList()
{
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVFriendsList::initialRefreshGameCenterFriends()
{
    Ref<platform::LocalPlayer> localPlayer = platform::LocalPlayer::shared();
    // A player already signed in is handled directly, since the observer added below only hears of
    // later changes.
    if (localPlayer && localPlayer->isAuthenticated())
        gameCenterPlayerChanged(*localPlayer);
    // Calling this again refreshes again but does not register a second observer.
    if (!m_observing) {
        m_observing = true;
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &QVFriendsList::handleGameCenterPlayerChanged, QVGameEvent::kGameCenterPlayerChanged, nullptr);
    }
}

void QVFriendsList::handleGameCenterPlayerChanged(platform::Notification& notification)
{
    if (Ref<platform::LocalPlayer> localPlayer = dynamicRefCast<platform::LocalPlayer>(notification.object()))
        gameCenterPlayerChanged(*localPlayer);
}

void QVFriendsList::gameCenterPlayerChanged(platform::LocalPlayer& localPlayer)
{
    // Signing out empties only the cache. The mapping stays, so the same friends need not be asked
    // of the server again at the next sign-in.
    if (!localPlayer.isAuthenticated()) {
        m_cachedGKPlayers.clear();
        QVGameNotifications::notifyGKFriendPlayerCacheUpdated();
        return;
    }
    // The network hands the friends over when asked; a failed answer changes nothing,
    // so a passing fault never drops a friend.
    Weak<QVFriendsList> self(this);
    localPlayer.loadFriends([self](std::vector<std::string> friendIds, const platform::Error* error) {
        Ref<QVFriendsList> list = self.lock();
        if (!list)
            return;
        if (error) {
            LLOG_ERROR(LogGroup::QVFriendsList, "Failed to load the game network's friends (%@)",
                error->localizedDescription());
            return;
        }
        list->refreshWithFriendIds(friendIds);
    });
}

// Brings cache and mapping in line with the full list of current friends; an id left out counts as
// a lost friend. With friends A, B, C, C, a mapping of A and D, and D cached, D leaves both, A's
// record is loaded, and B and C are each asked for once.
void QVFriendsList::refreshWithFriendIds(const std::vector<std::string>& friendIds)
{
    std::unordered_set<std::string> friends(friendIds.begin(), friendIds.end());

    // Records of players who are no longer friends leave the cache.
    size_t dropped
        = std::erase_if(m_cachedGKPlayers, [&](const auto& entry) { return !friends.contains(entry.first); });
    if (dropped > 0)
        QVGameNotifications::notifyGKFriendPlayerCacheUpdated();

    // And their mappings.
    platform::Value mapping = getUserIdMappingForType(LLoginIDTypeGCR);
    bool removed = false;
    for (const std::string& externalId : mapping.keys()) {
        if (!friends.contains(externalId)) {
            mapping.remove(externalId);
            removed = true;
        }
    }
    // The pruned mapping is a local value and must be stored back; the model is marked dirty only
    // if something was really removed.
    if (removed) {
        setMapping(kindKey(LLoginIDTypeGCR), mapping);
        QVPlayerSocial::markSocialDirty(*this);
    }

    std::vector<std::string> mappedToLoad;
    std::vector<std::string> unmapped;
    for (const std::string& id : friendIds) {
        if (mapping.contains(id)) {
            // Mapped friends already cached are skipped, so a repeated refresh loads only the
            // records still lacking.
            if (!m_cachedGKPlayers.contains(id))
                mappedToLoad.push_back(id);
        } else if (std::find(unmapped.begin(), unmapped.end(), id) == unmapped.end()) {
            unmapped.push_back(id);
        }
    }
    updateGKPlayerCache(mappedToLoad);
    if (unmapped.empty())
        return;

    Weak<QVFriendsList> self(this);
    LNetworkRequests::requestExternalIds_ofType_finishedBlock_failedBlock(
        unmapped, LLoginIDTypeGCR,
        [self](const platform::Value& reply) {
            if (Ref<QVFriendsList> list = self.lock())
                list->takeIdMappings(reply);
        },
        [](const platform::Error& error) {
            LLOG_ERROR(
                LogGroup::QVFriendsList, "Failed to get userIDs for GameCenter IDs (%@)", error.localizedDescription());
        });
}

// Merges the server's answer into the mapping. An empty or malformed list changes nothing, and
// friends the server does not mention stay unmapped, so the next refresh asks for them again.
void QVFriendsList::takeIdMappings(const platform::Value& reply)
{
    const platform::Value& mappings = reply.get("idMappings");
    if (!mappings.isArray() || mappings.empty())
        return;
    // Holds the user ids of every login kind, not just this one, so a person already known by
    // another route is not counted as a new friend.
    std::set<int64_t> known = allFriendUserIds();
    platform::Value mapping = getUserIdMappingForType(LLoginIDTypeGCR);
    std::vector<std::string> added;
    for (const platform::Value& item : mappings.arrayItems()) {
        const platform::Value& externalId = item.get("externalId");
        const platform::Value& userId = item.get("userId");
        // A record without both names no one.
        if (!externalId.isString() || externalId.stringValue().empty() || !userId.isNumber())
            continue;
        int64_t id = userId.longLongValue();
        mapping.set(externalId.stringValue(), platform::Value(static_cast<long long>(id)));
        // The pair is stored in any case, but only a user id seen for the first time is reported
        // and has its record loaded. If 7 is known and the answer holds a:7, b:9, b:9, then both a
        // and b are mapped and b alone is added, once.
        if (known.insert(id).second) {
            added.push_back(externalId.stringValue());
            platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent(
                "GameCenter", "AddFriend", externalId.stringValue(), std::nullopt);
        }
    }
    setMapping(kindKey(LLoginIDTypeGCR), mapping);
    // Must follow setMapping, because addGKPlayersToCache accepts only players found in the stored
    // mapping.
    updateGKPlayerCache(added);
    QVPlayerSocial::markSocialDirty(*this);
}

// Asking for a kind that has no dictionary yet creates an empty one and marks the model dirty, so
// this is not a pure read. The result is returned by value; callers that edit it store it back
// with setMapping.
platform::Value QVFriendsList::getUserIdMappingForType(int32_t loginIdType)
{
    std::string kind = kindKey(loginIdType);
    const platform::Value& mapping = m_userIdMapping.get(kind);
    if (mapping.isDictionary())
        return mapping;
    setMapping(kind, platform::Value::dictionary());
    QVPlayerSocial::markSocialDirty(*this);
    return platform::Value::dictionary();
}

void QVFriendsList::setMapping(const std::string& kind, platform::Value mapping)
{
    m_userIdMapping.set(kind, std::move(mapping));
}

// A set, so a user reached through several external ids or login kinds appears once.
std::set<int64_t> QVFriendsList::allFriendUserIds() const
{
    std::set<int64_t> ids;
    for (const platform::Value::Entry& kind : m_userIdMapping.dictionaryEntries())
        for (const platform::Value::Entry& entry : kind.value.dictionaryEntries())
            ids.insert(entry.value.longLongValue());
    return ids;
}

// Reads the mapping directly instead of through getUserIdMappingForType, so a lookup neither
// creates a kind nor marks anything dirty.
int64_t QVFriendsList::lorvexUserIdForGameCenterUserId(const std::string& playerId) const
{
    return m_userIdMapping.get(kindKey(LLoginIDTypeGCR)).get(playerId).longLongValue();
}

void QVFriendsList::updateGKPlayerCache(const std::vector<std::string>& playerIds)
{
    if (playerIds.empty())
        return;
    Ref<platform::LocalPlayer> localPlayer = platform::LocalPlayer::shared();
    if (!localPlayer)
        return;
    // Remembered at the time of the request, so that addGKPlayersToCache can tell whether another
    // player has signed in since.
    std::string localPlayerId = localPlayer->player().playerID;
    Weak<QVFriendsList> self(this);
    // The records arrive on a thread of the network's: they are only handed over here.
    localPlayer->loadPlayers(playerIds, [self, localPlayerId](std::vector<platform::GamePlayer> players) {
        if (players.empty())
            return;
        QVGKPlayerCacheUpdate update { std::move(players), localPlayerId };
        // The weak reference is locked only inside the main-thread task, so the list and its cache
        // are not touched from the loading thread.
        platform::RunLoop::main().perform([self, update = std::move(update)] {
            if (Ref<QVFriendsList> list = self.lock())
                list->addGKPlayersToCache(update);
        });
    });
}

void QVFriendsList::addGKPlayersToCache(const QVGKPlayerCacheUpdate& update)
{
    Ref<platform::LocalPlayer> localPlayer = platform::LocalPlayer::shared();
    // Records requested for one account are dropped if that player has signed out or been replaced
    // while they were loading.
    if (!localPlayer || !localPlayer->isAuthenticated() || localPlayer->player().playerID != update.gkLocalPlayerId)
        return;
    const platform::Value& mapping = m_userIdMapping.get(kindKey(LLoginIDTypeGCR));
    for (const platform::GamePlayer& player : update.gkPlayers)
        if (mapping.contains(player.playerID))
            m_cachedGKPlayers[player.playerID] = player;
    QVGameNotifications::notifyGKFriendPlayerCacheUpdated();
}

void QVFriendsList::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    platform::Value mapping = loader.dictionaryForKey("uidmap");
    // Built afresh, so loading replaces the mapping instead of merging into it. A kind whose value
    // holds no usable pairs remains as an empty dictionary.
    m_userIdMapping = platform::Value::dictionary();
    for (const platform::Value::Entry& kind : mapping.dictionaryEntries()) {
        // Only external id -> user id pairs are kept; anything else in the record names no one.
        platform::Value ids = platform::Value::dictionary();
        for (const platform::Value::Entry& entry : kind.value.dictionaryEntries())
            if (entry.value.isNumber())
                ids.set(entry.key, platform::Value(static_cast<long long>(entry.value.longLongValue())));
        m_userIdMapping.set(kind.key, std::move(ids));
    }
    // Cached records belong to the mapping held before loading; the next refresh fills the cache
    // again.
    m_cachedGKPlayers.clear();
    // Passing the keys read here keeps "uidmap" out of the kept entries. A newly persisted key
    // must be added to ownPersistedKeys as well.
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVFriendsList::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    archiver.setDictionary_forKey(m_userIdMapping, "uidmap");
    m_keptRecord.persist(archiver);
}

void QVFriendsList::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVFriendsList::description() const
{
    // The first figure counts distinct user ids over all kinds, the second only cached records, so
    // the two may differ.
    return platform::stringWithFormat(
        "<QVFriendsList friends=%d cached=%d>", int(allFriendUserIds().size()), int(m_cachedGKPlayers.size()));
}
