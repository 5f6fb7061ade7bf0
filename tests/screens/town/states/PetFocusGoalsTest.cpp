// The pet focus states driving a pet's own brain: the delight state holds the pet still
// while the player looks, a tapped target sends it there to dance and drop its reward
// once; the control state puts the control goal first and lets it end after its
// current interaction; closing the delight popup starts the pet's brain over.

#include "../TownTestSupport.h"
#include "HostedScreensRecorder.h"

#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "screens/town/ai/QVPetControlGoal.h"
#include "screens/town/ai/QVPetDoBehaviorGoal.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "screens/town/states/QVPetFocusGoals.h"
#include "view/world/nodes/LGSprite.h"

#include <gtest/gtest.h>

using namespace towntest;

namespace {

// Counts the grant-reward posts and keeps the last one.
class RewardListener final : public platform::Object {
public:
    RewardListener()
    {
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &RewardListener::heard, QVGameEvent::kGrantReward, nullptr);
    }
    ~RewardListener() override { platform::NotificationCenter::defaultCenter().removeObserver(*this); }
    void heard(platform::Notification& notification)
    {
        ++count;
        last = dynamicRefCast<QVGrantRewardNotificationData>(notification.object());
    }
    int count = 0;
    Ref<QVGrantRewardNotificationData> last;
};

class PetFocusGoals : public TownTest {
protected:
    PetFocusGoals()
    {
        platform::Random::seed(3);
        screens = HostedScreensRecorder::install();
        for (const char* name : { "Emote_Sun", "Emote_Coin" })
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rect(m_texture, CGRectMake(0, 0, 24, 24)), name);
        worldView();
    }

    // A pip on the grid with its own brain, started.
    Ref<QVPetIsoObject> pip(float x, float y)
    {
        Ref<QVPetModel> model = QVPetModel::initWithPetDef_petId(def("PetDef", "pet_pip"), ++m_nextPetId);
        Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(model, false);
        world().addObject_atGridPoint(body, CGPointMake(x, y));
        body->setCollisionEnabled(true);
        body->update(0.1f);
        return body;
    }
    // The pet's decision is a new delight goal, as when it chooses one.
    static Ref<QVPetDelightGoal> wantSomething(QVPetIsoObject& pet)
    {
        auto delight = makeRef<QVPetDelightGoal>();
        auto* decision = pet.rootGoal()->subGoalOfClass<QVPetDoBehaviorGoal>();
        decision->clearSteps();
        decision->addStep(delight);
        decision->setState(QVAIGoalState::Active);
        pet.update(0.1f);
        return delight;
    }
    static float gridDistance(QVIsoObject& a, QVIsoObject& b)
    {
        const CGPoint d = CGPointMake(a.gridLocation().x - b.gridLocation().x, a.gridLocation().y - b.gridLocation().y);
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    Ref<HostedScreensRecorder> screens;
    int64_t m_nextPetId = 700;
};

TEST_F(PetFocusGoals, ATappedTargetSendsThePetThereToDanceAndDropItsRewardOnce)
{
    // A tree beside the pet is all it can wish for.
    Ref<QVBuildingIsoObject> tree = build("TownDecorationDef", "deco_tree", 8, 19);
    Ref<QVPetIsoObject> pet = pip(3, 16);
    Ref<QVPetDelightGoal> delight = wantSomething(*pet);
    ASSERT_EQ(delight->state(), QVAIGoalState::Active);
    ASSERT_EQ(QVPetFocusGoals::delightGoal(*pet), delight.get());
    ASSERT_EQ(Ref<platform::Object>(pet->pet()->currentDelightTarget()), tree->getDelightTargetDef());
    EXPECT_EQ(QVPetFocusGoals::delightEmoteIdentifier(*pet), "Emote_Sun");

    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(state);
    // The pet stands still while the player looks.
    pet->update(0.1f);
    auto* hold = dynamic_cast<QVIdleGoal*>(delight->currentSubGoal());
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(hold->isInfiniteIdle());
    const CGPoint held = pet->gridLocation();
    for (int tick = 0; tick < 30; ++tick) {
        pet->update(0.1f);
        state->update(0.1f);
    }
    EXPECT_EQ(pet->gridLocation().x, held.x);
    EXPECT_EQ(pet->gridLocation().y, held.y);
    EXPECT_EQ(state->delightTarget(), tree.get());

    RewardListener rewards;
    town->calls.clear();
    EXPECT_TRUE(state->handleTapOnIsoObject(tree.get()));
    EXPECT_EQ(town->calls, (std::vector<std::string> { "default" }));
    EXPECT_EQ(QVPetFocusGoals::delightDestination(*pet), tree.get());
    town->switchToIsoState(makeRef<QVIsoState>());

    const float before = gridDistance(*pet, *tree);
    for (int tick = 0; tick < 3000 && delight->state() == QVAIGoalState::Active; ++tick)
        pet->update(0.1f);
    ASSERT_NE(delight->state(), QVAIGoalState::Active);
    EXPECT_LT(gridDistance(*pet, *tree), before - 3) << "the pet walked to the tree";
    EXPECT_FALSE(pet->pet()->currentDelightTarget());
    EXPECT_GT(pet->pet()->currentDelight(), 0);
    ASSERT_EQ(rewards.count, 1);
    ASSERT_NE(rewards.last, nullptr);
    EXPECT_TRUE(rewards.last->stagger());
    EXPECT_EQ(rewards.last->gridLocation().x, pet->gridLocation().x);
    EXPECT_EQ(rewards.last->gridLocation().y, pet->gridLocation().y);
    ASSERT_NE(tree->node(), nullptr);
    EXPECT_EQ(tree->node()->color().g, 255) << "the tree's tint is taken off";

    // It dances next, and no second reward comes.
    pet->update(0.1f);
    auto* dance = dynamic_cast<QVIdleGoal*>(pet->rootGoal()->getBottomSubGoal());
    ASSERT_NE(dance, nullptr);
    EXPECT_EQ(dance->behavior(), "dance");
    for (int tick = 0; tick < 50; ++tick)
        pet->update(0.1f);
    EXPECT_EQ(rewards.count, 1);
    EXPECT_NE(QVPetFocusGoals::delightGoal(*pet), delight.get());
}

TEST_F(PetFocusGoals, ClosingTheDelightPopupStartsThePetsBrainOver)
{
    build("TownDecorationDef", "deco_tree", 8, 19);
    Ref<QVPetIsoObject> pet = pip(3, 16);
    Ref<QVPetDelightGoal> delight = wantSomething(*pet);
    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(state);
    screens->last()->press("closeClicked");
    EXPECT_NE(delight->state(), QVAIGoalState::Active);
    ASSERT_NE(delight->lootTarget()->bubble(), nullptr);
    EXPECT_EQ(delight->lootTarget()->bubble()->parent(), nullptr) << "its sun bubble is taken down";
    pet->update(0.1f);
    EXPECT_NE(QVPetFocusGoals::delightGoal(*pet), delight.get());
}

// A tap on a pet whose full delight waits pays the reward once: the pet's brain starts
// over, so it stops dancing under the coin bubble and a second tap finds nothing to pay.
TEST_F(PetFocusGoals, TappingAFullyDelightedPetPaysOnceAndStartsItsBrainOver)
{
    Ref<QVPetIsoObject> pet = pip(3, 16);
    // Its full delight waits: the brain dances under the coin bubble first.
    Ref<QVPetDelightCompleteGoal> waiting = QVPetDelightCompleteGoal::create();
    pet->rootGoal()->resetWithGoal(waiting);
    pet->update(0.1f);
    ASSERT_EQ(pet->petState(), int32_t(QVPetState::DelightRewardWaiting));
    ASSERT_NE(waiting->lootTarget(), nullptr);

    RewardListener rewards;
    int fullyDelighted = 0;
    Ref<platform::Object> counter = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        "qv_goal_pet_fully_delighted", nullptr, [&](platform::Notification&) { ++fullyDelighted; });
    auto state = makeRef<QVIsoStateDefault>();
    EXPECT_TRUE(state->handleTapOnPet(*pet));
    EXPECT_EQ(rewards.count, 1);
    EXPECT_EQ(fullyDelighted, 1);
    EXPECT_NE(waiting->state(), QVAIGoalState::Active) << "the dance under the coin bubble ends";
    for (int tick = 0; tick < 5; ++tick)
        pet->update(0.1f);
    EXPECT_NE(pet->petState(), int32_t(QVPetState::DelightRewardWaiting));
    EXPECT_EQ(pet->rootGoal()->subGoalOfClass<QVPetDelightCompleteGoal>(), nullptr);

    state->handleTapOnPet(*pet);
    EXPECT_EQ(rewards.count, 1) << "nothing more to pay";
    EXPECT_EQ(fullyDelighted, 1) << "a delight dream counts the delight once";
    platform::NotificationCenter::defaultCenter().removeObserver(*counter);
}

TEST_F(PetFocusGoals, PetControlRunsFirstAndEndsOnceItsInteractionIsDone)
{
    Ref<QVPetIsoObject> pet = pip(5, 5);
    auto state = makeRef<QVIsoStatePetControl>(*pet);
    town->switchToIsoState(state);
    pet->update(0.1f);
    auto* control = pet->rootGoal()->subGoalOfClass<QVPetControlGoal>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::Controlled));
    Ref<QVPetControlGoal> keep(control);
    for (int tick = 0; tick < 20; ++tick)
        pet->update(0.1f);
    EXPECT_EQ(keep->state(), QVAIGoalState::Active) << "the pet stays under control while the menu shows";

    town->switchToIsoState(makeRef<QVIsoState>());
    EXPECT_TRUE(keep->exitWhenReady());
    for (int tick = 0; tick < 3; ++tick)
        pet->update(0.1f);
    EXPECT_EQ(pet->rootGoal()->subGoalOfClass<QVPetControlGoal>(), nullptr);
    EXPECT_NE(pet->petState(), int32_t(QVPetState::Controlled));
}

// The control entries of the pet defaults: a dance or a rest runs for its entry's time and
// the pet idles again; an entry that asks nothing of the pet, or a name outside the list,
// changes nothing; leaving during a dance lets it finish before the control goal ends.
TEST_F(PetFocusGoals, AChosenControlRunsForItsTimeThenThePetIdlesAgain)
{
    Ref<QVPetIsoObject> pet = pip(5, 5);
    auto state = makeRef<QVIsoStatePetControl>(*pet);
    town->switchToIsoState(state);
    pet->update(0.1f);
    Ref<QVPetControlGoal> control(pet->rootGoal()->subGoalOfClass<QVPetControlGoal>());
    ASSERT_NE(control, nullptr);
    auto running = [&] { return control->subGoalOfClass<QVIdleGoal>(); };

    for (const char* ignored : { "CONTROL_BIO", "CONTROL_NOWHERE" }) {
        ASSERT_TRUE(screens->last()->press("handleControlRequest", platform::Value(ignored)));
        pet->update(0.1f);
        ASSERT_NE(running(), nullptr);
        EXPECT_TRUE(running()->isInfiniteIdle()) << ignored;
    }
    EXPECT_EQ(town->currentState(), state.get());

    struct Case {
        const char* control;
        float seconds; // the sample's control_time
    };
    for (Case c : { Case { "CONTROL_IDLE", 8 }, Case { "CONTROL_DANCE", 5 } }) {
        ASSERT_TRUE(screens->last()->press("handleControlRequest", platform::Value(c.control)));
        pet->update(0.1f);
        ASSERT_NE(running(), nullptr) << c.control;
        EXPECT_FALSE(running()->isInfiniteIdle()) << c.control;
        EXPECT_FLOAT_EQ(running()->idleTime(), c.seconds) << c.control;
        EXPECT_FALSE(running()->interruptable()) << c.control;
        for (float t = 0; t < c.seconds + 0.5f; t += 0.25f)
            pet->update(0.25f);
        ASSERT_NE(running(), nullptr) << c.control;
        EXPECT_TRUE(running()->isInfiniteIdle()) << c.control;
    }

    ASSERT_TRUE(screens->last()->press("handleControlRequest", platform::Value("CONTROL_DANCE")));
    pet->update(0.1f);
    town->switchToIsoState(makeRef<QVIsoState>());
    pet->update(1.0f);
    EXPECT_EQ(pet->rootGoal()->subGoalOfClass<QVPetControlGoal>(), control.get()) << "the dance goes on";
    for (int tick = 0; tick < 6; ++tick)
        pet->update(1.0f);
    EXPECT_EQ(pet->rootGoal()->subGoalOfClass<QVPetControlGoal>(), nullptr);
}

} // namespace
