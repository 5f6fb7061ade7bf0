// The friends list and the login link against the local server: the game network's
// friends mapped to the accounts that linked them, friends no longer listed dropped,
// their player records cached, and the player's own login linked once.

#include "SocialServerFixture.h"

#include "game/model/events/QVGameNotifications.h"
#include "platform/foundation/OperationQueue.h"

#include <algorithm>

using namespace social_test;

namespace {

class Social_Friends : public SocialServerFixture {
protected:
    void linkOnServer(const std::string& gameCenterId, int64_t account)
    {
        platform::Value reply = control("POST", "logins",
            platform::toJSON(
                platform::Value::dictionary({ { "type", "GCR" }, { "id", gameCenterId }, { "userId", account } })));
        EXPECT_TRUE(reply["linked"].boolValue()) << gameCenterId;
    }

    // The bodies of the requests the server saw on a path, oldest first.
    std::vector<platform::Value> bodiesOf(const std::string& path)
    {
        std::vector<platform::Value> bodies;
        platform::Value reply = control("GET", "requests");
        for (const platform::Value& record : reply["requests"].arrayItems())
            if (record["path"].stringValue() == "/" + path)
                bodies.push_back(platform::parseJSON(record["body"].stringValue()).valueOr(platform::Value()));
        return bodies;
    }

    QVFriendsList& friends() { return *player().social()->friendsList(); }

    bool cacheHolds(const std::vector<std::string>& ids)
    {
        const auto& cache = friends().cachedGKPlayers();
        if (cache.size() != ids.size())
            return false;
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return cache.contains(id); });
    }
};

} // namespace

TEST_F(Social_Friends, FriendsWhoPlayAreMappedAndCachedAndThoseNoLongerListedAreDropped)
{
    linkOnServer("G:2", 7002);
    linkOnServer("G:3", 7003);
    signIn("G:1", { "G:2", "G:3", "G:4" });
    friends().initialRefreshGameCenterFriends();
    ASSERT_TRUE(runUntil([&] { return cacheHolds({ "G:2", "G:3" }); }, 10));
    EXPECT_EQ(friends().lorvexUserIdForGameCenterUserId("G:2"), 7002);
    EXPECT_EQ(friends().lorvexUserIdForGameCenterUserId("G:3"), 7003);
    EXPECT_EQ(friends().lorvexUserIdForGameCenterUserId("G:4"), 0) << "a friend who does not play";
    EXPECT_EQ(friends().cachedGKPlayers().at("G:2").alias, "Friend G:2");
    EXPECT_EQ(analytics, (std::vector<std::string> { "GameCenter/AddFriend/G:2/-", "GameCenter/AddFriend/G:3/-" }));
    std::vector<platform::Value> asked = bodiesOf("user/getUserIds.signed");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
        platform::Value::dictionary(
            { { "type", "GCR" }, { "externalIds", platform::Value::array({ "G:2", "G:3", "G:4" }) } }));
    EXPECT_TRUE(player().isDirty());

    // The network now lists G:2 and a new friend G:5, who has linked meanwhile under
    // G:2's account: the mapping takes it without a new friend event or a record to
    // load. G:3 is no longer listed: it leaves the mapping and the cache.
    linkOnServer("G:5", 7002);
    analytics.clear();
    Ref<platform::LocalPlayer> changed = signIn("G:1", { "G:2", "G:5" });
    QVGameNotifications::notifyGameCenterPlayerChanged(changed);
    ASSERT_TRUE(runUntil([&] { return friends().lorvexUserIdForGameCenterUserId("G:5") == 7002; }, 10));
    EXPECT_EQ(friends().lorvexUserIdForGameCenterUserId("G:3"), 0);
    EXPECT_EQ(friends().allFriendUserIds(), (std::set<int64_t> { 7002 }));
    EXPECT_TRUE(analytics.empty());
    runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(cacheHolds({ "G:2" }));
    asked = bodiesOf("user/getUserIds.signed");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1]["externalIds"], platform::Value::array({ "G:5" }));

    // Signed out: the cache empties, the mapping stays.
    Ref<platform::LocalPlayer> signedOut = makeRef<platform::LocalPlayer>();
    friends().gameCenterPlayerChanged(*signedOut);
    EXPECT_TRUE(friends().cachedGKPlayers().empty());
    EXPECT_EQ(friends().allFriendUserIds().size(), 1u);
}

TEST_F(Social_Friends, ThePlayersLoginIsLinkedOnceAndARefusalLeavesItUnlinked)
{
    QVPlayerSocial& social = *player().social();
    // Not signed in yet: linked as soon as the player signs in.
    social.registerGameCenterUser();
    EXPECT_TRUE(bodiesOf("user/linkLogins.signed").empty());
    Ref<platform::LocalPlayer> local = signIn("G:1", {});
    QVGameNotifications::notifyGameCenterPlayerChanged(local);
    ASSERT_TRUE(runUntil([&] { return !social.linkedUserIdsForLoginIdType(LLoginIDTypeGCR).empty(); }, 10));
    EXPECT_EQ(social.linkedUserIdsForLoginIdType(LLoginIDTypeGCR), (std::vector<std::string> { "G:1" }));
    std::vector<platform::Value> sent = bodiesOf("user/linkLogins.signed");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["additionalId"].stringValue(), "G:1");
    EXPECT_EQ(sent[0]["additionalType"].stringValue(), "GCR");
    EXPECT_EQ(sent[0]["currentId"].stringValue(), QVUserConnection::instance()->loginId());
    EXPECT_EQ(sent[0]["currentType"].stringValue(), "CGU");
    // With the identity service's proof, without which the server links no such login.
    EXPECT_EQ(sent[0]["additionalProof"]["playerID"].stringValue(), "G:1");

    // Already linked: not sent again.
    social.registerGameCenterUser();
    QVGameNotifications::notifyGameCenterPlayerChanged(local);
    drainMainLoop();
    EXPECT_EQ(bodiesOf("user/linkLogins.signed").size(), 1u);

    // Another player whose login another account holds: refused, so not recorded.
    linkOnServer("G:9", 7009);
    Ref<platform::LocalPlayer> other = signIn("G:9", {});
    social.internalRegisterGameCenterUser(*other);
    ASSERT_TRUE(runUntil([&] { return bodiesOf("user/linkLogins.signed").size() == 2; }, 10));
    // The server records the request before it answers: the refusal has reached the game only
    // once the transfer has left the queue and its blocks have run on the main loop.
    ASSERT_TRUE(runUntil([] { return manager().networkQueue().operationCount() == 0; }, 10));
    drainMainLoop();
    EXPECT_EQ(social.linkedUserIdsForLoginIdType(LLoginIDTypeGCR), (std::vector<std::string> { "G:1" }));
}
