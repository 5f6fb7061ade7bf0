// The goals that make pets talk, show emotes, get delighted and gather at a house:
// conversation parts and their bubbles, the conversation's interaction event, the delight
// wish, its refusals and its outcome, the crowd and the besieging step.

#include "../TownTestSupport.h"

#include "base/core/LLogger.h"
#include "support/LogLines.h"

#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "screens/town/ai/QVCrowdGoals.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGNode.h"

#include <gtest/gtest.h>

namespace {

using State = QVAIGoalState;

// Counts the notifications of one name and keeps the last one's object.
class Listener final : public platform::Object {
public:
    // Registers itself by reference, so the object has to stay where it is for as long as it
    // listens.
    explicit Listener(std::string_view name)
    {
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &Listener::heard, name, nullptr);
    }
    // Tests keep listeners on the stack; without this the center would go on calling an object
    // that no longer exists.
    ~Listener() override { platform::NotificationCenter::defaultCenter().removeObserver(*this); }
    void heard(platform::Notification& notification)
    {
        ++count;
        // Holding a reference keeps the payload alive, so a test can look into it after the
        // notification is over.
        last = notification.object();
    }
    // Tests set this back to 0 between cases. The last object is not cleared with it, so it says
    // something about a case only once the count has risen.
    int count = 0;
    Ref<platform::Object> last;
};

// Gives each test the real behaviour definitions and pets with a small hand-built brain: a root
// sequence, a decision inside it and the goal under test inside that. The goal therefore runs
// under a parent it can add steps to, without a personality choosing anything.
class TalkGoals : public towntest::TownTest {
protected:
    TalkGoals()
    {
        platform::throwOnAssertion();
        // Goals draw at random, for instance who joins a crowd, so a fixed seed makes each test
        // repeat exactly.
        platform::Random::seed(11);
        if (platform::Expected<std::string> text
            = platform::readTextFile(std::filesystem::path(QV_CONTENT_DIR) / "definitions" / "behaviour.json"))
            loadDefinitions(*text);
        // All five frames are the same 24 by 24 cut of the test texture. Only their names matter
        // here, since the tests check what kind of bubble appears and not its picture.
        for (const char* name : { "Emote_Sun", "Emote_Coin", "Emote_SmileyFace", "Emote_Heart", "Emote_Note" })
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rect(m_texture, CGRectMake(0, 0, 24, 24)), name);
        worldView(true);
    }

    // A pet of that definition on the grid at the cell, its brain a root sequence whose
    // current step (the decision) runs `goal`.
    Ref<QVPetIsoObject> pet(const char* definition, float x, float y, const Ref<QVAIGoal>& goal = {})
    {
        // The model is made directly with an id of its own and does not go through the pet stable.
        Ref<QVPetModel> model = QVPetModel::initWithPetDef_petId(
            LGameDefinition::definition_withType(definition, "PetDef"), ++m_nextPetId);
        Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(model, false);
        body->setCollisionEnabled(true);
        world().addObject_atGridPoint(body, CGPointMake(x, y));
        // Without a goal the decision is an empty sequence, for tests that only need a body on the
        // grid.
        auto decision
            = makeRef<QVAISequenceGoal>(goal ? std::vector<Ref<QVAIGoal>> { goal } : std::vector<Ref<QVAIGoal>> {});
        // Two levels are needed: the delight goal leaves its outcome as a further step of the
        // decision around it, which decisionOf lets a test read.
        auto root = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { decision });
        root->setIsoObject(body.get());
        body->setBrain(root);
        return body;
    }
    // The casts are unchecked, so this fits only brains built by pet, and only while the root
    // still has a current step.
    static QVAISequenceGoal& decisionOf(QVIsoObject& body)
    {
        return *static_cast<QVAISequenceGoal*>(static_cast<QVAIGoal*>(body.brain())->currentSubGoal());
    }
    // Runs the brain alone, a tenth of a second at a time. A test that needs the animation as well
    // updates the animation player itself.
    static void tick(QVIsoObject& body, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            body.brain()->update(0.1f);
    }
    static size_t accessoryCount(QVIsoObject& body)
    {
        // A body may have no accessory node yet, or a node without a child list; both count as no
        // bubbles.
        CCArray* children = body.accessoryNode() ? body.accessoryNode()->children() : nullptr;
        return children ? children->count() : 0;
    }

    // Raised before use, so the first pet of a test gets id 501.
    int64_t m_nextPetId = 500;
};

} // namespace

TEST_F(TalkGoals, ConversationPartTalksWithAStillBubbleOrListens)
{
    struct Case {
        const char* emote;
        const char* behavior;
        size_t bubbles;
    };
    // A part with an emote makes the pet talk under a bubble; a part without one makes it the
    // listener, standing still with no bubble.
    for (const Case& c : { Case { "emote_heart", "talk", 1 }, Case { nullptr, "static", 0 } }) {
        LDefinitionProxy<QVEmoteDef> emote
            = c.emote ? QVEmoteDef::proxyWithIdentifier(c.emote) : LDefinitionProxy<QVEmoteDef>();
        auto part = makeRef<QVConversationPartGoal>(2.0, emote, 6);
        Ref<QVPetIsoObject> body = pet("pet_pip", 5, 5, part);
        tick(*body);
        ASSERT_EQ(part->state(), State::Active) << (c.emote ? c.emote : "-");
        EXPECT_EQ(body->behavior(), c.behavior);
        EXPECT_EQ(body->orientation(), 6);
        EXPECT_EQ(accessoryCount(*body), c.bubbles);
        if (c.emote) {
            // A still bubble: a sprite, not a tappable menu.
            EXPECT_FALSE(part->lootTarget()->clickable());
            EXPECT_EQ(dynamic_cast<CCMenu*>(part->lootTarget()->bubble()), nullptr);
        }
        // The interaction is not stamped while the part is running, only by the time it has ended
        // and been disposed of, as checked below.
        EXPECT_EQ(body->pet()->lastInteractTime(), 0);
        // With the first tick this makes 2.2 seconds, just past the part's 2.0.
        tick(*body, 21);
        EXPECT_EQ(part->state(), State::Completed);
        // Disposing of the brain has to take the bubble off the body along with the goal.
        body->brain()->dispose();
        EXPECT_EQ(accessoryCount(*body), 0u);
        EXPECT_GT(body->pet()->lastInteractTime(), 0);
        world().removeObject(*body);
    }
}

TEST_F(TalkGoals, AMissingEmoteOrBehaviourIsLoggedAndThePetGoesOn)
{
    testsupport::LogLines log;
    LLogger::sharedLogger().addReporter_withName(log, "talk-goals-test");
    // The shared logger holds on to the local log, so the reporter must go on every way out,
    // including a failed assertion or an exception. Locals are destroyed in reverse order, so this
    // runs before the log itself is gone.
    struct Unregister {
        ~Unregister() { LLogger::sharedLogger().removeReporterNamed("talk-goals-test"); }
    } unregister;
    // A conversation part naming an emote the content lacks: no bubble, the talk runs out.
    auto part = makeRef<QVConversationPartGoal>(2.0, QVEmoteDef::proxyWithIdentifier("emote_gone"), 6);
    Ref<QVPetIsoObject> body = pet("pet_pip", 5, 5, part);
    tick(*body);
    // The missing emote is reported when the part starts, on its first tick.
    EXPECT_TRUE(log.mentions("Emote emote_gone is missing")) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(accessoryCount(*body), 0u);
    tick(*body, 21);
    EXPECT_EQ(part->state(), State::Completed);

    // A pet told to play no behaviour at all: reported, and its brain and body keep running.
    auto idle = QVIdleGoal::create_behavior(1.0, QVBehaviorAnimType::IdleHappy);
    Ref<QVPetIsoObject> other = pet("pet_mo", 8, 8, idle);
    tick(*other);
    other->setBehavior("");
    EXPECT_TRUE(log.mentions("Setting a NIL behavior anim on a pet iso object"));
    // Twelve ticks and the one before make 1.3 seconds, enough for the idle of 1.0 to finish. The
    // animation player is updated too, so that it also has to cope with having no behaviour to
    // play.
    for (int i = 0; i < 12; ++i) {
        tick(*other);
        other->animPlayer()->update(0.1f);
    }
    EXPECT_EQ(idle->state(), State::Completed);
    other->setBehavior("walk");
    other->animPlayer()->update(0.1f);
    EXPECT_EQ(other->behavior(), "walk");
    // The empty behaviour was reported but stored all the same, so it is the previous one once
    // walking begins.
    EXPECT_EQ(other->lastBehavior(), "");
}

TEST_F(TalkGoals, OnlyTheInitiatorOfAConversationThePlayerAskedForTellsTheGameOnce)
{
    Listener interactions(QVGameEvent::kGoalPetInteractingWithPet);
    Ref<QVPetIsoObject> pip = pet("pet_pip", 5, 5);
    Ref<QVPetIsoObject> mo = pet("pet_mo", 6, 5);
    struct Case {
        bool initiator;
        bool user;
        int told;
    };
    // The game is told only when both flags hold: the initiator of a requested talk tells it once,
    // while the other pet of that talk and the initiator of a talk nobody asked for stay silent.
    for (const Case& c : { Case { true, true, 1 }, Case { false, true, 0 }, Case { true, false, 0 } }) {
        interactions.count = 0;
        auto talk = makeRef<QVPetConversationGoal>(
            std::vector<Ref<QVAIGoal>> { makeRef<QVConversationPartGoal>(1.0, LDefinitionProxy<QVEmoteDef>(), 6) },
            c.user);
        talk->configure_reactor_isInitiator(pip.get(), mo.get(), c.initiator);
        // The lookup works from either side and does not depend on which of the two initiates.
        EXPECT_EQ(talk->otherActor(pip.get()), mo.get());
        EXPECT_EQ(talk->otherActor(mo.get()), pip.get());
        // Each pet of a conversation runs a goal of its own, so the goal goes to pip as the
        // initiator and to mo as the other side.
        talk->setIsoObject(c.initiator ? pip.get() : mo.get());
        talk->update(0.1f);
        EXPECT_EQ(talk->internalGetCurrentPetState(), QVPetState::Talking);
        talk->deactivate();
        talk->dispose();
        // Counted after the goal has been ended and disposed of, so a second notification sent on
        // the way out would show up here.
        EXPECT_EQ(interactions.count, c.told) << c.initiator << c.user;
    }
    auto lonely = makeRef<QVPetConversationGoal>(std::vector<Ref<QVAIGoal>> {}, true);
    lonely->setIsoObject(pip.get());
    // A conversation with nobody on the other side is a broken precondition. The assertion it hits
    // on the first update arrives here as an exception because of the fixture's throwOnAssertion.
    lonely->configure_reactor_isInitiator(pip.get(), nullptr, true);
    EXPECT_THROW(lonely->update(0.1f), platform::AssertionFailedException);
}

TEST_F(TalkGoals, DelightWithNothingAroundFailsAtOnceAndStartsTheCooldown)
{
    // The far corner of the grass: no building within reach.
    auto delight = makeRef<QVPetDelightGoal>();
    Ref<QVPetIsoObject> body = pet("pet_pip", 29, 29, delight);
    // Moves the pet to the other corner by taking it out of the world and adding it again at the
    // new cell.
    world().removeObject(*body);
    world().addObject_atGridPoint(body, CGPointMake(29, 0));
    // Loops over a copy, because removeObject changes the world's own list while the loop is
    // running.
    for (const Ref<LGObject>& object : std::vector<Ref<LGObject>>(world().objects().begin(), world().objects().end()))
        if (object != body && dynamic_cast<QVBuildingIsoObject*>(object.get()))
            world().removeObject(*object);
    tick(*body);
    EXPECT_EQ(delight->state(), State::Failed);
    EXPECT_FALSE(body->pet()->currentDelightTarget());
    // The cooldown starts even though no wish was made, so failing to find a target counts as an
    // attempt.
    EXPECT_GT(body->pet()->delightCooldownStartTime(), 0);
}

TEST_F(TalkGoals, DelightRefusesOrdinaryInterruptionsAndKeepsItsSunOnAnUrgentOne)
{
    auto delight = makeRef<QVPetDelightGoal>();
    // One cell away from the pet in both directions, so there is something to wish for and the
    // goal stays active.
    build("TownDecorationDef", "deco_tree", 4, 17);
    Ref<QVPetIsoObject> body = pet("pet_pip", 3, 16, delight);
    tick(*body);
    ASSERT_EQ(delight->state(), State::Active);
    ASSERT_TRUE(body->pet()->currentDelightTarget());
    EXPECT_EQ(accessoryCount(*body), 1u);
    auto wait = QVIdleGoal::create_behavior(-1, QVBehaviorAnimType::IdleHappy);
    // Both reasons are refused outright, and the goal already running is left as it is.
    for (QVGoalInterruptReason reason : { QVGoalInterruptReason::Ordinary, QVGoalInterruptReason::PetConversation })
        EXPECT_FALSE(delight->attemptInterrupt_withReason(wait, reason));
    // Accepted, but the new goal runs as a step inside the delight goal and does not replace it.
    // That is why, after the tick, the delight is still active and its bubble still shown.
    EXPECT_TRUE(delight->attemptInterrupt_withReason(wait, QVGoalInterruptReason::Urgent));
    tick(*body);
    EXPECT_EQ(delight->currentSubGoal(), wait.get());
    EXPECT_EQ(delight->state(), State::Active);
    EXPECT_EQ(accessoryCount(*body), 1u);
    EXPECT_EQ(delight->internalGetCurrentPetState(), QVPetState::Delighted);
}

TEST_F(TalkGoals, ShowingTheWishedKindDelightsAndPaysShowingAnotherSaddens)
{
    // A tree beside the pet is all it can wish for; a fountain stands far away.
    Ref<QVBuildingIsoObject> tree = build("TownDecorationDef", "deco_tree", 4, 17);
    Ref<QVBuildingIsoObject> fountain = build("TownDecorationDef", "deco_fountain", 16, 16);
    Listener grants(QVGameEvent::kGrantReward);
    // The first round shows the pet the tree it wishes for, the second the fountain. Each round
    // uses a new pet at the same cell, so no wish or delight carries over.
    for (bool wished : { true, false }) {
        auto delight = makeRef<QVPetDelightGoal>();
        Ref<QVPetIsoObject> body = pet("pet_pip", 3, 16, delight);
        tick(*body);
        ASSERT_EQ(delight->state(), State::Active);
        // Exactly one candidate proves that the fountain is out of reach, so showing it in the
        // second round cannot match the wish by chance.
        ASSERT_EQ(delight->getCandidateDelightTargetDefs().size(), 1u);
        ASSERT_EQ(Ref<platform::Object>(body->pet()->currentDelightTarget()), tree->getDelightTargetDef());
        grants.count = 0;
        // Given only after the first tick, once the wish has been chosen; the goal then walks to
        // the building and compares.
        delight->setDestination(wished ? tree.get() : fountain.get());
        // Ends as soon as the goal does, and after 300 seconds at the latest, so a walk that gets
        // stuck fails the next assertion.
        for (int i = 0; i < 3000 && delight->state() == State::Active; ++i)
            tick(*body);
        ASSERT_NE(delight->state(), State::Active) << wished;
        EXPECT_FALSE(body->pet()->currentDelightTarget());
        // The reaction is left as the last step of the decision, so it plays after the delight
        // goal itself is over.
        const std::vector<Ref<QVAIGoal>>& steps = decisionOf(*body).steps();
        auto* after = dynamic_cast<QVIdleGoal*>(steps.back().get());
        ASSERT_NE(after, nullptr);
        EXPECT_FLOAT_EQ(after->idleTime(), 3.0f);
        EXPECT_EQ(after->behavior(), wished ? "dance" : "sad");
        // Delight rises only for the wished kind; the wrong building brings neither delight nor a
        // reward.
        EXPECT_EQ(body->pet()->currentDelight() > 0, wished);
        EXPECT_EQ(grants.count, wished ? 1 : 0);
        if (wished) {
            auto* data = dynamic_cast<QVGrantRewardNotificationData*>(grants.last.get());
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->stagger());
        }
        world().removeObject(*body);
    }
}

TEST_F(TalkGoals, CrowdGathersEveryHoplinAndAboutThreePetsInFourAndDancesOnce)
{
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 12, 12);
    std::vector<Ref<QVPetIsoObject>> pets;
    // Twelve pets of two kinds in a row along y = 3, at x from 2 to 13.
    for (int i = 0; i < 12; ++i) {
        pets.push_back(pet(i % 2 ? "pet_mo" : "pet_kiki", float(2 + i), 3));
        // The pets' own brains, not started: the pets are free.
        auto root = makeRef<QVPetRootGoal>();
        root->setIsoObject(pets.back().get());
        pets.back()->setBrain(root);
    }
    // Gathering puts a step at the front of each walker's brain, so a Hoplin without a brain is
    // given an empty one first.
    for (const Ref<QVHoplinIsoObject>& hoplin : town->controller->hoplins()) {
        hoplin->setCollisionEnabled(true);
        if (!hoplin->brain())
            hoplin->setBrain(makeRef<QVAISequenceGoal>());
    }
    auto crowd = makeRef<QVCrowdObjectGoal>(house.get());
    auto root = makeRef<QVBuildingRootGoal>();
    root->setIsoObject(house.get());
    house->setBrain(root);
    root->update(0.1f);
    // With nothing to do the building's root completes at once. The reset after it shows that a
    // finished root can be put to work again.
    EXPECT_EQ(root->state(), State::Completed);
    root->resetWithGoal(crowd);
    root->update(0.1f);
    ASSERT_EQ(crowd->state(), State::Active);
    EXPECT_EQ(crowd->crowdHoplins().size(), town->controller->hoplins().size());
    // Three in four of twelve is nine, but each pet is drawn at random, so any number from 4 to 11
    // passes. The point is that neither nearly none nor all of them come.
    EXPECT_GT(crowd->crowdPets().size(), 3u);
    EXPECT_LT(crowd->crowdPets().size(), 12u);
    for (const Ref<QVIsoObject>& member : crowd->crowdPets()) {
        // Run first by the walker's brain.
        auto* opening = dynamic_cast<QVGoToGrandOpeningGoal*>(
            static_cast<QVAISequenceGoal*>(member->brain())->steps().front().get());
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(opening->targetBuilding(), house.get());
    }
    // A copy, because dispersing empties the crowd's own list and the members still have to be
    // checked afterwards.
    std::vector<Ref<QVIsoObject>> members = crowd->crowdPets();
    house->obtainCrowdSpot(false); // a spot handed out, as a besieging walker takes one
    ASSERT_FALSE(house->crowdSpots().empty());
    crowd->celebrateAndDisperse();
    EXPECT_TRUE(house->crowdSpots().empty()) << "the spots are free again";
    // Dispersing puts a dance at the front of each member's steps, where the walk to the opening
    // was, with a time drawn from 3 up to but not including 6 seconds.
    for (const Ref<QVIsoObject>& member : members) {
        auto* dance = dynamic_cast<QVIdleGoal*>(static_cast<QVAISequenceGoal*>(member->brain())->steps().front().get());
        ASSERT_NE(dance, nullptr);
        EXPECT_EQ(dance->behavior(), "dance");
        EXPECT_GE(dance->idleTime(), 3.0f);
        EXPECT_LT(dance->idleTime(), 6.0f);
    }
    EXPECT_EQ(crowd->state(), State::Completed);
    EXPECT_TRUE(crowd->crowdPets().empty());
    // The house has a brain only for the crowd's sake and loses it when the crowd is done.
    EXPECT_EQ(house->brain(), nullptr);
}

TEST_F(TalkGoals, LargerPetsWalkToTheHouseItselfOthersToItsFront)
{
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 12, 12);
    struct Case {
        const char* pet;
        CGPoint target;
    };
    // The same house gives two targets: pet_pip, the larger one, heads for the building's own
    // cell, and pet_kiki for the cell in front of it.
    for (const Case& c :
        { Case { "pet_pip", house->gridLocation() }, Case { "pet_kiki", house->getBuildingFront() } }) {
        Ref<QVPetIsoObject> body = pet(c.pet, 3, 3);
        auto opening = makeRef<QVGoToGrandOpeningGoal>(house.get(), 30.0f);
        opening->setIsoObject(body.get());
        // Called directly, so the steps can be looked at without any of them running.
        opening->buildSteps();
        ASSERT_EQ(opening->steps().size(), 4u);
        auto* walk = dynamic_cast<QVGotoPointGoal*>(opening->steps()[0].get());
        ASSERT_NE(walk, nullptr);
        EXPECT_EQ(walk->gridTarget().x, c.target.x) << c.pet;
        EXPECT_EQ(walk->gridTarget().y, c.target.y) << c.pet;
        EXPECT_NE(dynamic_cast<QVBesiegeGoal*>(opening->steps()[1].get()), nullptr);
        auto* cheer = dynamic_cast<QVIdleGoal*>(opening->steps()[2].get());
        ASSERT_NE(cheer, nullptr);
        // This idle has no end of its own, so the pet keeps cheering until something else, such as
        // the crowd dispersing, takes over.
        EXPECT_TRUE(cheer->isInfiniteIdle());
        EXPECT_EQ(cheer->behavior(), "idle");
        world().removeObject(*body);
    }
}

TEST_F(TalkGoals, BesiegeFacesItsCrowdSpot)
{
    Ref<QVPetIsoObject> body = pet("pet_pip", 5, 5);
    auto besiege = makeRef<QVBesiegeGoal>(CGPointMake(5, 5), QVAIMovementParams::defaultPetWalkParams());
    besiege->setIsoObject(body.get());
    // The facing is worked out from world positions and not grid cells, so the cases are offsets
    // from where the pet stands.
    const CGPoint here = body->worldPosition();
    struct Case {
        float dx, dy;
        int32_t orientation;
    };
    // The results add up from two signs: 8 for a point at greater x and 4 otherwise, plus 2 for
    // greater y and 1 otherwise. So (10, -10) gives 8 + 1 = 9, and (-10, 10) gives 4 + 2 = 6. A
    // point on the spot itself counts as not greater both ways: 4 + 1 = 5.
    for (Case c :
        { Case { 10, 10, 10 }, Case { 10, -10, 9 }, Case { -10, 10, 6 }, Case { -10, -10, 5 }, Case { 0, 0, 5 } })
        EXPECT_EQ(besiege->getOrientationToPoint(CGPointMake(here.x + c.dx, here.y + c.dy)), c.orientation)
            << c.dx << "," << c.dy;
}

TEST_F(TalkGoals, EmoteBubbleGrantsItsRewardOnTheFirstTapOnly)
{
    Listener grants(QVGameEvent::kGrantReward);
    Ref<QVPetIsoObject> body = pet("pet_pip", 5, 5);
    struct Case {
        const char* emote;
        int grantsOnFirstTap;
    };
    // The heart carries a reward and the note does not, so the note shows that a tap without a
    // reward still counts as a tap.
    for (const Case& c : { Case { "emote_heart", 1 }, Case { "emote_note", 0 } }) {
        grants.count = 0;
        Ref<QVEmoteLootTarget> bubble
            = QVEmoteLootTarget::initWithEmote_isoObject(QVEmoteDef::proxyWithIdentifier(c.emote), body.get());
        bubble->attachEmote();
        ASSERT_EQ(accessoryCount(*body), 1u) << c.emote;
        // A bubble made this way is a menu and can be tapped, unlike the still sprite of a
        // conversation.
        EXPECT_NE(dynamic_cast<CCMenu*>(bubble->bubble()), nullptr);
        bubble->dropLoot();
        EXPECT_EQ(grants.count, c.grantsOnFirstTap) << c.emote;
        EXPECT_TRUE(bubble->emoteClicked());
        if (c.grantsOnFirstTap) {
            // Paying out the reward also takes the bubble away.
            EXPECT_EQ(accessoryCount(*body), 0u);
            auto* data = dynamic_cast<QVGrantRewardNotificationData*>(grants.last.get());
            ASSERT_NE(data, nullptr);
            // The reward is placed at the pet's cell, where the pet was put at x = 5.
            EXPECT_EQ(data->gridLocation().x, 5);
        }
        // Later taps are the pet's own.
        bubble->dropLoot();
        // The second tap leaves the count as it was, for a bubble with a reward as well as for one
        // without.
        EXPECT_EQ(grants.count, c.grantsOnFirstTap) << c.emote;
        // Takes off a bubble that is still showing, so that the pet does not carry it beyond its
        // case.
        bubble->clearEmote();
    }
}
