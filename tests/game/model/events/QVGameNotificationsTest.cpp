/*
 * Checks what the game's notifications carry and how the data of a reward grant makes its reward.
 * An EventLog subscribes to the notification centre before anything is posted, and the tests then
 * compare name, object and user info with what each notify call was given. The reward tests
 * register a counting QVRewardServices, so they can tell how often a reward was generated or
 * granted. Grant data reaches that service through Services when it needs it, which is why some
 * checks run before the service is registered.
 */
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/events/QVRebuiltUniqueDefListData.h"
#include "game/model/events/QVRewardServices.h"
#include "platform/foundation/Services.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every notification posted while it exists.
class EventLog {
public:
    // Resetting first drops observers left by earlier code. The empty name and null subject then
    // match every notification. The block captures this, so the log must stay where it was built
    // for as long as the observer is registered.
    EventLog()
    {
        platform::NotificationCenter::reset();
        m_token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            "", nullptr, [this](platform::Notification& n) { events.emplace_back(n); });
    }
    // Removes the observer with the reset, so that a later post cannot call the block after the
    // log is gone.
    ~EventLog() { platform::NotificationCenter::reset(); }

    // Holding references keeps each event alive for the checks that run after posting has
    // finished.
    std::vector<Ref<platform::Notification>> events;

private:
    Ref<platform::Object> m_token;
};

// Has nothing but its identity, which is all the tests compare.
class Subject : public platform::Object { };

// One row of the table. The post function is given two subjects and uses as many as its event
// needs; objectKind says where they must turn up in the event.
struct EventCase {
    const char* name;
    std::function<void(const Ref<platform::Object>&, const Ref<platform::Object>&)> post;
    enum { Object, NoObject, Pair } objectKind;
    const char* pairKey; // Pair: the key of the second subject
};

} // namespace

TEST(Model_GameNotifications, EveryEventPostsItsFixedNameWithItsSubject)
{
    using N = QVGameNotifications;
    // The names are spelled out as text so that a changed constant shows up as a failure. A name
    // cannot be derived from its method: notifyGoalPetAcquired posts qv_pet_acquired, and
    // notifyUpdatePetMissionTasks posts qv_num_completed_mission_tasks_updated. A new event needs
    // a row here with its exact name and the way it carries its subject.
    const std::vector<EventCase> cases = {
        { "qv_game_model_marked_dirty", [](auto& a, auto&) { N::notifyMarkedDirty(a); }, EventCase::Object, nullptr },
        { "qv_task_timer_expired", [](auto& a, auto&) { N::notifyTaskTimerExpired(a); }, EventCase::Object, nullptr },
        { "qv_pet_checkins_expired", [](auto&, auto&) { N::notifyPetCheckinsExpired(); }, EventCase::NoObject,
            nullptr },
        { "qv_item_inventory_count_changed", [](auto& a, auto&) { N::notifyInventoryCountChanged(a); },
            EventCase::Object, nullptr },
        { "qv_expansion_cleared", [](auto& a, auto&) { N::notifyExpansionCleared(a); }, EventCase::Object, nullptr },
        { "qv_train_tracks_added", [](auto&, auto&) { N::notifyTrainStationAddedTracks(); }, EventCase::NoObject,
            nullptr },
        { "qv_pet_dream_completed", [](auto& a, auto&) { N::notifyPetDreamCompleted(a); }, EventCase::Object, nullptr },
        { "qv_pet_all_dreams_completed", [](auto& a, auto&) { N::notifyPetAllDreamsCompleted(a); }, EventCase::Object,
            nullptr },
        { "qv_delight_target_removed", [](auto& a, auto&) { N::notifyDelightTargetRemoved(a); }, EventCase::Object,
            nullptr },
        { "qv_dream_complete_view_exited", [](auto& a, auto&) { N::notifyDreamCompleteViewExited(a); },
            EventCase::Object, nullptr },
        { "qv_game_center_player_changed", [](auto& a, auto&) { N::notifyGameCenterPlayerChanged(a); },
            EventCase::Object, nullptr },
        { "qv_game_center_friend_player_cache_updated", [](auto&, auto&) { N::notifyGKFriendPlayerCacheUpdated(); },
            EventCase::NoObject, nullptr },
        { "qv_num_completed_mission_tasks_updated", [](auto&, auto&) { N::notifyUpdatePetMissionTasks(); },
            EventCase::NoObject, nullptr },
        { "qv_unique_game_def_removed", [](auto& a, auto&) { N::notifyUniqueGameDefRemoved(a); }, EventCase::Object,
            nullptr },
        { "qv_unique_game_def_instantiated", [](auto& a, auto&) { N::notifyUniqueGameDefInstantiated(a); },
            EventCase::Object, nullptr },
        { "qv_pet_acquired", [](auto& a, auto&) { N::notifyGoalPetAcquired(a); }, EventCase::Object, nullptr },
        { "qv_goal_app_start", [](auto&, auto&) { N::notifyTypeGoalAppStart(); }, EventCase::NoObject, nullptr },
        { "qv_build_building", [](auto& a, auto&) { N::notifyGoalBuildingBuilt(a); }, EventCase::Object, nullptr },
        { "qv_collection_from_building", [](auto& a, auto&) { N::notifyGoalCollectFromBuilding(a); }, EventCase::Object,
            nullptr },
        { "qv_collection_from_courier_mission", [](auto& a, auto&) { N::notifyGoalCollectFromCourierMission(a); },
            EventCase::Object, nullptr },
        { "qv_goal_pet_started_dancing", [](auto& a, auto&) { N::notifyGoalPetStartedDancing(a); }, EventCase::Object,
            nullptr },
        { "qv_goal_pet_stopped_dancing", [](auto& a, auto&) { N::notifyGoalPetStoppedDancing(a); }, EventCase::Object,
            nullptr },
        { "qv_goal_pet_interacting_with_item", [](auto& a, auto& b) { N::notifyGoalPet_interactingWithItem(a, b); },
            EventCase::Pair, "interaction_reactor" },
        { "qv_goal_pet_interacting_with_pet", [](auto& a, auto& b) { N::notifyGoalPet_interactingWithPet(a, b); },
            EventCase::Pair, "interaction_reactor" },
        { "qv_goal_complete_pet_vacation",
            [](auto& a, auto& b) { N::notifyGoalCompletePetVacation_courierMission(a, b); }, EventCase::Pair,
            "courier_mission" },
        { "qv_goal_dream_house_built", [](auto& a, auto&) { N::notifyGoalDreamHouseBuilt(a); }, EventCase::Object,
            nullptr },
        { "qv_goal_dream_business_acquired", [](auto& a, auto&) { N::notifyGoalDreamBusinessAcquired(a); },
            EventCase::Object, nullptr },
        { "qv_goal_pet_fully_delighted", [](auto& a, auto&) { N::notifyGoalPetFullyDelighted(a); }, EventCase::Object,
            nullptr },
        { "qv_checkin", [](auto& a, auto&) { N::notifyCheckin(a); }, EventCase::Object, nullptr },
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each row starts from an empty notification centre, so the count below
        // belongs to this one post.
        EventLog log;
        Ref<platform::Object> first = makeRef<Subject>();
        Ref<platform::Object> second = makeRef<Subject>();
        c.post(first, second);
        // Exactly one event: this catches a call that posts nothing as well as one that posts
        // twice, and it guards the index below.
        ASSERT_EQ(log.events.size(), 1u);
        const platform::Notification& event = *log.events[0];
        EXPECT_EQ(event.name(), c.name);
        // None of the events in the table carries user info; those that do are in the next test.
        EXPECT_TRUE(event.userInfo().isNull());
        switch (c.objectKind) {
        case EventCase::Object:
            // References are compared, so it must be the very object that was passed in.
            EXPECT_EQ(event.object(), first);
            break;
        case EventCase::NoObject:
            EXPECT_FALSE(event.object());
            break;
        case EventCase::Pair: {
            // The two subjects travel as the event's object, not its user info.
            Ref<QVGameEventPair> pair = dynamicRefCast<QVGameEventPair>(event.object());
            ASSERT_TRUE(pair);
            // The pet is stored under the same key in each pair, while the key of the other
            // subject depends on the event: interaction_reactor for an item or another pet,
            // courier_mission for a completed vacation.
            EXPECT_EQ(pair->dictionary().get("pet_key").objectValue(), first);
            EXPECT_EQ(pair->dictionary().get(c.pairKey).objectValue(), second);
            break;
        }
        }
    }
}

// Six posts go into one log, so the index of an event below is the order in which it was posted.
TEST(Model_GameNotifications, EventsWithUserInfoAndPayloads)
{
    EventLog log;
    Ref<platform::Object> building = makeRef<Subject>();
    // The caller chooses the name here. The building travels in the user info under "building",
    // and the event's object stays null.
    QVGameNotifications::notifyBuildingStatus_name(building, "qv_building_added");
    QVGameNotifications::notifyBuildingStatus_name(building, "qv_building_removed");
    QVGameNotifications::notifyLevelUp(2);
    Ref<platform::Object> appStore = makeRef<Subject>();
    // The dictionary becomes the event's user info, while the store is its object.
    QVGameNotifications::notifyInAppPurchaseCompleted_info(
        appStore, platform::Value::dictionary({ { "type", "currency" } }));
    // The rebuilt list's type and identifiers travel inside this payload, which is itself the
    // event's object.
    auto rebuilt = makeRef<QVRebuiltUniqueDefListData>();
    rebuilt->setDefType("PetDef");
    rebuilt->setDefIds({ "pet_pip" });
    QVGameNotifications::notifyInstantiatedUniqueGameDefListRebuilt(rebuilt);
    // A bare Subject is enough as a definition, because posting the event just passes the data
    // along.
    auto reward = QVGrantRewardNotificationData::createForDef(makeRef<Subject>());
    QVGameNotifications::notifyGrantReward(reward);

    ASSERT_EQ(log.events.size(), 6u);
    EXPECT_EQ(log.events[0]->name(), "qv_building_added");
    EXPECT_FALSE(log.events[0]->object());
    EXPECT_EQ(log.events[0]->userInfo().get("building").objectValue(), building);
    EXPECT_EQ(log.events[1]->name(), "qv_building_removed");
    EXPECT_EQ(log.events[2]->name(), "qv_leve_up");
    EXPECT_FALSE(log.events[2]->object());
    EXPECT_EQ(log.events[2]->userInfo(), platform::Value::dictionary({ { "level", 2u } }));
    // The stored kind is checked on its own: the level must be held as an unsigned number, not
    // merely be equal to 2.
    EXPECT_EQ(log.events[2]->userInfo().get("level").type(), platform::Value::Type::UInt);
    EXPECT_EQ(log.events[3]->name(), "qv_iap_completed");
    EXPECT_EQ(log.events[3]->object(), appStore);
    EXPECT_EQ(log.events[3]->userInfo().get("type").stringValue(), "currency");
    EXPECT_EQ(log.events[4]->name(), "qv_instantiated_unique_game_def_list_rebuilt");
    EXPECT_EQ(log.events[4]->object(), rebuilt);
    EXPECT_EQ(log.events[5]->name(), "qv_grant_reward");
    EXPECT_EQ(log.events[5]->object(), reward);
}

TEST(Model_GameNotifications, OnlyTheThreeGuardedEventsAreSkippedWithoutASubject)
{
    EventLog log;
    // These three return without posting when they have no subject, so the log stays empty.
    QVGameNotifications::notifyGrantReward(nullptr);
    QVGameNotifications::notifyTaskTimerExpired(nullptr);
    QVGameNotifications::notifyInventoryCountChanged(nullptr);
    EXPECT_TRUE(log.events.empty());
    // Two examples of unguarded events: they are posted with a null object, so an observer of
    // these has to expect one.
    QVGameNotifications::notifyMarkedDirty(nullptr);
    QVGameNotifications::notifyPetDreamCompleted(nullptr);
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0]->name(), "qv_game_model_marked_dirty");
    EXPECT_FALSE(log.events[0]->object());
}

namespace {

// Rewards are counters: generating makes a new one, a bonus adds to it.
class CountingReward : public platform::Object {
public:
    // Lists the steps applied to the reward in order, which lets a test see both what happened and
    // when.
    std::vector<std::string> parts;
};

class CountingRewardServices : public QVRewardServices {
public:
    // Validity depends on the definition's description, so a test picks the answer through the
    // text it gives to RewardDef. A null definition is refused.
    bool isValidRewardDef(const Ref<platform::Object>& def) override { return def && def->description() != "invalid"; }
    Ref<platform::Object> generateNewReward(platform::Object&, const platform::Value& context) override
    {
        ++generated;
        auto reward = makeRef<CountingReward>();
        // Records how many context entries existed at generation. "base:1" later proves that the
        // reward was made after the first entry was set and before the second.
        reward->parts.push_back("base:" + std::to_string(context.size()));
        return reward;
    }
    void addReward(platform::Object&, platform::Object& reward, const platform::Value&, bool bonus) override
    {
        // The cast relies on the reward having come from generateNewReward above, which makes no
        // other type.
        static_cast<CountingReward&>(reward).parts.push_back(bonus ? "bonus" : "extra");
    }
    platform::Value grantImmediateReward(platform::Object&) override
    {
        ++granted;
        // A fixed, non-empty result, which a caller can tell apart from the empty array returned
        // when no service is registered.
        return platform::Value::array({ "loot" });
    }
    platform::Value isoLootObjects(platform::Object&) override { return platform::Value::array({ "a", "b" }); }

    int generated = 0;
    int granted = 0;
};

class RewardDef : public platform::Object {
public:
    // The text becomes the description, which CountingRewardServices checks for "invalid".
    explicit RewardDef(std::string text = "reward_build")
        : m_text(std::move(text))
    {
    }
    std::string description() const override { return m_text; }

private:
    std::string m_text;
};

} // namespace

TEST(Model_GrantRewardNotificationData, LocationIsMinusOneMinusOneUntilSet)
{
    auto data = QVGrantRewardNotificationData::createForDef(makeRef<RewardDef>());
    EXPECT_FALSE(data->hasLocation());
    // The context starts as an empty dictionary rather than null, so a caller can set entries on
    // it straight away.
    EXPECT_TRUE(data->rewardContext().isDictionary());
    EXPECT_TRUE(data->rewardContext().empty());
    EXPECT_FALSE(data->stagger());
    // Cell 0, 0 is a real place on the grid and must not be taken for an unset location.
    EXPECT_TRUE(
        QVGrantRewardNotificationData::createForDef_gridLocation(makeRef<RewardDef>(), { 0, 0 })->hasLocation());
    // One coordinate of -1 is not enough to mean unset; both have to be -1. A test of x alone
    // would lose this location.
    EXPECT_TRUE(
        QVGrantRewardNotificationData::createForDef_gridLocation(makeRef<RewardDef>(), { -1, 3 })->hasLocation());
}

TEST(Model_GrantRewardNotificationData, RewardIsGeneratedOnceOnFirstNeedWithTheContextAsItWasThen)
{
    Ref<CountingRewardServices> services = makeRef<CountingRewardServices>();
    // Registered before the first call to reward(), since that is when the data asks the service
    // for a reward.
    platform::Services::set<QVRewardServices>(services);
    auto data = QVGrantRewardNotificationData::createForDef(makeRef<RewardDef>());
    data->rewardContext().set("pet", "pip");
    // Neither creating the data nor filling its context generates anything.
    EXPECT_EQ(services->generated, 0);

    Ref<platform::Object> first = data->reward();
    // Comes after generation, so it must neither change the reward nor cause a new one.
    data->rewardContext().set("late", "ignored");
    Ref<platform::Object> second = data->reward();
    EXPECT_EQ(first, second);
    EXPECT_EQ(services->generated, 1);

    // The bonus is added to the reward that already exists and does not replace it.
    data->generateBonusReward(*makeRef<RewardDef>("bonus_def"));
    EXPECT_EQ(data->isoLootObjects().size(), 2u);
    EXPECT_EQ(data->grantImmediateReward(), platform::Value::array({ "loot" }));
    // The bonus, the loot objects and the grant all worked on the kept reward, so the count is
    // still 1.
    EXPECT_EQ(services->generated, 1);
    EXPECT_EQ(services->granted, 1);
    // "base:1" shows that the context held just "pet" when the reward was made, and "bonus"
    // follows because it was added afterwards.
    EXPECT_EQ(static_cast<CountingReward&>(*first).parts, (std::vector<std::string> { "base:1", "bonus" }));
}

TEST(Model_GrantRewardNotificationData, HasRewardAsksWhetherTheDefinitionResolves)
{
    auto valid = QVGrantRewardNotificationData::createForDef(makeRef<RewardDef>());
    auto invalid = QVGrantRewardNotificationData::createForDef(makeRef<RewardDef>("invalid"));
    // Without the reward code nothing is a valid reward, and nothing is generated.
    EXPECT_FALSE(valid->hasReward());
    EXPECT_FALSE(valid->reward());
    // Without the service, the grant gives an empty array and not null, so a caller can go through
    // the result as usual.
    EXPECT_EQ(valid->grantImmediateReward(), platform::Value::array());

    // Both data objects were created before this point. Their answers now follow the service, so
    // validity is asked at each call and not fixed at creation.
    platform::Services::set<QVRewardServices>(makeRef<CountingRewardServices>());
    EXPECT_TRUE(valid->hasReward());
    EXPECT_FALSE(invalid->hasReward());
}
