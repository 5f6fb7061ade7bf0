/*
 * Loads small sets of definition records from JSON text and checks how the pet behaviour
 * definitions answer: animations, delight texts, emote chains, conversations, personalities,
 * controls and the activity limits. Several of these answers rest on shared state, namely
 * conversation maps built from the loaded records and an activity center that reads its limits
 * when made, so the fixture resets both around the tests. Random choices are seeded, and tests
 * either draw often enough to see the possible results or use weights that leave a single one. The
 * last test feeds in damaged records and expects each to be refused or named in a finding.
 */
#include "DefinitionsFixture.h"

#include "base/core/LLogger.h"
#include "game/model/definitions/QVConversationDef.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVPetPersonalityDef.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/SharedSlot.h"
#include "support/LogLines.h"

#include <map>
#include <set>

namespace {

// Adds to the common definitions fixture what behaviour needs: cleared shared slots, empty
// conversation maps and a fixed random seed. Records are loaded by the tests themselves, after
// this setup.
class Definitions_Behaviour : public DefinitionsFixture {
protected:
    void SetUp() override
    {
        // As after a data reset: no activity center, no maps of an earlier case.
        platform::SharedSlots::resetAll();
        DefinitionsFixture::SetUp();
        QVConversationDef::reset();
        // With a fixed seed the draws repeat from run to run, so the sampling loops below do not
        // fail by chance on some runs only.
        platform::Random::seed(7);
    }
    void TearDown() override
    {
        // Dropped before the base fixture tears down, so no map built from this test's records is
        // left for the next.
        QVConversationDef::reset();
        DefinitionsFixture::TearDown();
    }

    // Emotes a, b, c, d; chain "for_a" answers a with b; "generic" answers anything with c.
    static void loadTalk(std::string_view extra = "")
    {
        std::string records = R"([
            {"def_type": "EmoteDef", "def_identifier": "a", "emote_name": "A"},
            {"def_type": "EmoteDef", "def_identifier": "b", "emote_name": "B"},
            {"def_type": "EmoteDef", "def_identifier": "c", "emote_name": "C"},
            {"def_type": "EmoteDef", "def_identifier": "d", "emote_name": "D"},
            {"def_type": "EmoteChainLinkDef", "def_identifier": "for_a", "parent_emote": "a",
             "child_emotes": [{"emote_def": "b", "weight": 1}]},
            {"def_type": "EmoteChainLinkDef", "def_identifier": "generic",
             "child_emotes": [{"emote_def": "c", "weight": 1}]},
            {"def_type": "PetDef", "def_identifier": "pip"},
            {"def_type": "PetDef", "def_identifier": "kiki"})";
        // The extra text goes between the last record and the closing bracket, so it must begin
        // with a comma, as the callers' strings do.
        records += extra;
        records += "]";
        load(records);
    }

    static LDefinitionProxy<QVEmoteDef> emote(const char* identifier)
    {
        // Gives a proxy, which carries its identifier, so an emote is asked for by name without
        // fetching the definition first.
        return QVEmoteDef::proxyWithIdentifier(identifier);
    }
};

} // namespace

TEST_F(Definitions_Behaviour, BehaviourAnimationsByKindAndTheirMissingMapping)
{
    // Names and animations are paired by position: six names but five animations, so "walk"
    // belongs to BEHAVIOR_WALK and the sixth name stays without one.
    load(R"([{"def_type": "PetDefaultDef", "def_identifier": "default", "standard_idle_time": 8,
              "behavior_name": ["BEHAVIOR_WALK", "BEHAVIOR_IDLE_SAD", "BEHAVIOR_IDLE_HAPPY", "BEHAVIOR_IDLE_STATIC",
                                "BEHAVIOR_TALK", "BEHAVIOR_UNPAIRED"],
              "anim_name": ["walk", "sad", "idle", "static", "talk"],
              "controls": ["CONTROL_IDLE", "CONTROL_DANCE"]}])");
    struct Case {
        QVBehaviorAnimType kind;
        std::optional<std::string> animation;
    };
    // Dance is a valid kind that this record does not list, so it has no animation; that is an
    // ordinary answer and not an error.
    for (const Case& c : { Case { QVBehaviorAnimType::Walk, "walk" }, Case { QVBehaviorAnimType::IdleSad, "sad" },
             Case { QVBehaviorAnimType::IdleHappy, "idle" }, Case { QVBehaviorAnimType::Dance, std::nullopt },
             Case { QVBehaviorAnimType::IdleStatic, "static" }, Case { QVBehaviorAnimType::Talk, "talk" } })
        EXPECT_EQ(QVPetDefaultDef::behaviorAnim(c.kind), c.animation) << int(c.kind);
    // A behaviour name without its animation is left out of the mapping.
    EXPECT_EQ(QVPetDefaultDef::getDefault()->animMapping().size(), 5u);
    // Unlike an unmapped kind, a number outside the kinds fails an assertion instead of giving an
    // empty answer.
    EXPECT_THROW(QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType(7)), platform::AssertionFailedException);
    EXPECT_EQ(QVPetDefaultDef::standardIdleTimeOfDefault(), 8);
    ASSERT_EQ(QVPetDefaultDef::getDefault()->petControls().size(), 2u);
    // The proxy answers with its identifier, although this load has no record for the control.
    EXPECT_EQ(QVPetDefaultDef::getDefault()->petControls()[1].definitionIdentifier(), "CONTROL_DANCE");

    // A random behaviour is one of the listed kinds' animations, each of them in time.
    std::set<std::string> drawn;
    // Two animations are possible, and forty draws are plenty to see both; a third name in the set
    // would show a kind that was not asked for.
    for (int i = 0; i < 40; ++i)
        drawn.insert(QVPetDefaultDef::randomBehavior({ QVBehaviorAnimType::Walk, QVBehaviorAnimType::Talk }).value());
    EXPECT_EQ(drawn, (std::set<std::string> { "walk", "talk" }));
    // With no kinds to pick from there is no animation, and the draw must not fail.
    EXPECT_EQ(QVPetDefaultDef::randomBehavior({}), std::nullopt);
}

TEST_F(Definitions_Behaviour, DelightHeadlinesByThresholdAndSubtitlesByTargetType)
{
    // Thresholds stand from high to low because the first one reached wins. The position in the
    // list also picks the title key: threshold 50 is entry 1 and uses pet_delight[1].title.
    load(R"([{"def_type": "PetDefaultDef", "def_identifier": "default",
              "pet_delight": [{"threshold": 100}, {"threshold": 50}, {"threshold": 10}],
              "pet_delight_subtitles": [{"defType": "SkinDef", "prefix": "sub.building", "num": 2},
                                        {"defType": "PetDef", "prefix": "sub.pet", "num": 0}]}])");
    LStringTable::setSharedStrings(LStringTable::initWithStrings(json(R"({
        "PetDefaultDef.default.pet_delight[0].title": "{petName} top",
        "PetDefaultDef.default.pet_delight[1].title": "{petName} half",
        "PetDefaultDef.default.pet_delight[2].title": "{petName} little",
        "sub.building.0": "see {targetName}", "sub.building.1": "show {targetName}"})")));
    // The names put in for {petName} and {targetName}; the expected texts below show them filled
    // in.
    const platform::Value replacements = json(R"({"petName": "Pip", "targetName": "Bakery"})");
    Ref<QVPetDefaultDef> tuning = QVPetDefaultDef::getDefault().get();
    struct Case {
        float delight;
        std::optional<std::string> title;
    };
    // A threshold counts as reached when delight equals it: 100 gives the top title, while 99.9
    // misses 100 and falls to 50. Below the last threshold, as with 9.99, there is no headline.
    for (const Case& c :
        { Case { 120, "Pip top" }, Case { 100, "Pip top" }, Case { 99.9f, "Pip half" }, Case { 50, "Pip half" },
            Case { 10, "Pip little" }, Case { 9.99f, std::nullopt }, Case { 0, std::nullopt } })
        EXPECT_EQ(tuning->blurbForDelightThreshold_replacements(c.delight, replacements), c.title) << c.delight;

    std::set<std::string> subtitles;
    // "num" is 2, so the key is drawn from sub.building.0 and sub.building.1; thirty draws should
    // show both.
    for (int i = 0; i < 30; ++i)
        subtitles.insert(tuning->randomBlurbForDelightTarget_replacements("SkinDef", replacements).value());
    EXPECT_EQ(subtitles, (std::set<std::string> { "see Bakery", "show Bakery" }));
    // A listed type with "num" 0 has no subtitle to draw, and a type that is not listed, as on the
    // next line, is treated the same.
    EXPECT_EQ(tuning->randomBlurbForDelightTarget_replacements("PetDef", replacements), std::nullopt);
    EXPECT_EQ(tuning->randomBlurbForDelightTarget_replacements("HousingDef", replacements), std::nullopt);
}

TEST_F(Definitions_Behaviour, EmoteChainsAnswerTheirParentOrAnyEmoteWhenGeneric)
{
    // The orphan chain names a parent emote that is not loaded, to show that it then behaves as if
    // it named none.
    loadTalk(R"(, {"def_type": "EmoteChainLinkDef", "def_identifier": "orphan", "parent_emote": "gone",
                   "child_emotes": [{"emote_def": "d", "weight": 1}]})");
    Ref<QVEmoteChainLinkDef> forA = QVEmoteChainLinkDef::definition("for_a");
    EXPECT_FALSE(forA->isGeneric());
    EXPECT_EQ(forA->responseForEmote(emote("a")).definitionIdentifier(), "b");
    // A chain with a parent answers that emote alone; another emote, or none at all, gets an empty
    // proxy.
    EXPECT_FALSE(forA->responseForEmote(emote("c")));
    EXPECT_FALSE(forA->responseForEmote({}));
    // A link whose parent emote is missing or not named answers any emote.
    for (const char* link : { "generic", "orphan" }) {
        // Both links go through the same checks, with "a" and "d" as two unrelated emotes, so an
        // answer cannot come from a matching parent.
        Ref<QVEmoteChainLinkDef> generic = QVEmoteChainLinkDef::definition(link);
        EXPECT_TRUE(generic->isGeneric()) << link;
        EXPECT_TRUE(generic->responseForEmote(emote("a"))) << link;
        EXPECT_TRUE(generic->responseForEmote(emote("d"))) << link;
    }
    // These three are fixed identifiers; none of them is among the loaded emotes, and the proxy
    // still names them.
    EXPECT_EQ(QVEmoteDef::GetDelightExclamation().definitionIdentifier(), "Emote_Sun");
    EXPECT_EQ(QVEmoteDef::GetDelightRewardEmote().definitionIdentifier(), "Emote_Coin");
    EXPECT_EQ(QVEmoteDef::GetJustGotToTownEmote().definitionIdentifier(), "Emote_SmileyFace");
}

TEST_F(Definitions_Behaviour, RecipientAnswersFromTheSpecificChainBeforeTheGenericOne)
{
    // The chains are listed with the generic one first and one that does not exist, so neither
    // list order nor a missing chain may decide the answer.
    loadTalk(R"(, {"def_type": "ConversationDef", "def_identifier": "talk", "conversation_id": "talk",
                   "pet_def_id": "default",
                   "initiator": {"start_convo_weight": 1, "initial_emotes": [{"emote_def": "a", "weight": 1}]},
                   "recipient": {"recipient_chains": [{"weight": 1, "chain_id": "generic"},
                                                      {"weight": 1000, "chain_id": "for_a"},
                                                      {"weight": 5, "chain_id": "missing"}]}})");
    Ref<QVConvoRecipientDef> recipient = QVConversationDef::definition("talk")->recipientDef();
    // Compares the pointers: the recipient must lead back to the very definition that holds it,
    // not to an equal one.
    EXPECT_EQ(recipient->parentConvoDef().get(), QVConversationDef::definition("talk").get());
    // "a" matches for_a and gets b. "d" has no chain of its own, so the second attempt, with the
    // generic chain, gives c. Repeating shows that the random draw does not change this.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(recipient->responseForEmote(emote("a")).definitionIdentifier(), "b");
        EXPECT_EQ(recipient->responseForEmote(emote("d")).definitionIdentifier(), "c");
    }
    // The flag chooses which kind of chain is searched. With true, "a" gets the generic c although
    // for_a would answer b; with false, "d" finds nothing.
    EXPECT_EQ(recipient->findResponse_tryGeneric(emote("a"), true).definitionIdentifier(), "c");
    EXPECT_FALSE(recipient->findResponse_tryGeneric(emote("d"), false));
}

TEST_F(Definitions_Behaviour, ConversationsFallBackToTheDefaultPetsConversation)
{
    // "hello" is written for every pet and answers generically; kiki has its own "hello"
    // that only answers a, and its own "song" that it alone starts.
    loadTalk(R"(,
        {"def_type": "ConversationDef", "def_identifier": "hello", "conversation_id": "hello", "pet_def_id": "default",
         "initiator": {"start_convo_weight": 3, "initial_emotes": [{"emote_def": "d", "weight": 1}]},
         "recipient": {"recipient_chains": [{"weight": 1, "chain_id": "generic"}]}},
        {"def_type": "ConversationDef", "def_identifier": "hello_kiki", "conversation_id": "hello", "pet_def_id": "kiki",
         "initiator": {"start_convo_weight": 0, "initial_emotes": [{"emote_def": "b", "weight": 1}]},
         "recipient": {"recipient_chains": [{"weight": 1, "chain_id": "for_a"}]}},
        {"def_type": "ConversationDef", "def_identifier": "song_kiki", "conversation_id": "song", "pet_def_id": "kiki",
         "initiator": {"start_convo_weight": 2, "initial_emotes": [{"emote_def": "a", "weight": 1}]},
         "recipient": {"recipient_chains": []}})");
    Ref<QVPetDef> pip = QVPetDef::definition("pip");
    Ref<QVPetDef> kiki = QVPetDef::definition("kiki");

    // Pip has no initiators of its own: it starts "default"'s; kiki starts its own song.
    EXPECT_EQ(QVConversationDef::initiateConvoForPet(*pip), QVConvoPairKey("hello", "default"));
    // The "hello" of kiki has a start weight of 0 and cannot be drawn, which leaves "song" as the
    // only choice.
    EXPECT_EQ(QVConversationDef::initiateConvoForPet(*kiki), QVConvoPairKey("song", "kiki"));

    // One question to a pet: the conversation it is in, who answers, the emote it answers and the
    // emote expected. A null emote asks for the opening of the conversation.
    struct Case {
        QVConvoPairKey key;
        const char* responder;
        const char* emote;
        const char* answer;
    };
    for (const Case& c : {
             Case { { "hello", "default" }, "pip", nullptr, "d" }, // the opening of the keyed conversation
             Case { { "song", "kiki" }, "kiki", nullptr, "a" },
             Case { { "hello", "default" }, "pip", "a", "c" }, // pip has no "hello" of its own
             Case { { "hello", "default" }, "kiki", "a", "b" }, // kiki's own answers a
             Case { { "hello", "default" }, "kiki", "d", "c" }, // and "default" answers what it cannot
         }) {
        // An empty proxy stands for "nothing said yet"; the response is then drawn from the
        // initial emotes of the keyed conversation.
        LDefinitionProxy<QVEmoteDef> asked = c.emote ? emote(c.emote) : LDefinitionProxy<QVEmoteDef>();
        // For kiki and "d" the search takes two steps: hello_kiki has only for_a, which does not
        // answer d, so the "hello" of "default" is asked and its generic chain gives c.
        EXPECT_EQ(QVConversationDef::getConvoResponse_petDef_emoteDef(c.key, *QVPetDef::definition(c.responder), asked)
                      .definitionIdentifier(),
            c.answer)
            << c.responder << " " << (c.emote ? c.emote : "-");
    }

    // Content without an answer: logged, and the conversation goes on with none.
    testsupport::LogLines log;
    // The reporter is a local object, so it is removed by name below before it goes out of scope.
    LLogger::sharedLogger().addReporter_withName(log, "behaviour-test");
    // Pip has no "song", there is none for "default" either, and the recipient of song_kiki has no
    // chains, so no step of the search can answer.
    EXPECT_FALSE(QVConversationDef::getConvoResponse_petDef_emoteDef(QVConvoPairKey("song", "kiki"), *pip, emote("a")));
    LLogger::sharedLogger().removeReporterNamed("behaviour-test");
    EXPECT_TRUE(log.mentions("PetDef:pip unable to find response to emote a in convo key(convoId:song, petDefId:kiki)"))
        << (log.lines.empty() ? "" : log.lines.back());

    // The maps are kept until the data reset: a conversation loaded later is seen only then.
    load(R"([{"def_type": "ConversationDef", "def_identifier": "pip_own", "conversation_id": "own",
              "pet_def_id": "pip", "initiator": {"start_convo_weight": 1,
              "initial_emotes": [{"emote_def": "a", "weight": 1}]}}])");
    // The maps were built by the earlier calls, so pip still starts the default conversation
    // although its own is already loaded.
    EXPECT_EQ(QVConversationDef::initiateConvoForPet(*pip), QVConvoPairKey("hello", "default"));
    // Drops the maps but not the definitions: the next call builds them again from what is loaded
    // and now finds pip's own initiator, which goes before the default one.
    QVDefinitions::resetLoadedLists();
    EXPECT_EQ(QVConversationDef::initiateConvoForPet(*pip), QVConvoPairKey("own", "pip"));
}

TEST_F(Definitions_Behaviour, NoInitiatorAnywhereStartsNoConversation)
{
    // The only initiator has a start weight of 0. It has an emote to open with, so the weight
    // alone keeps it from starting.
    loadTalk(R"(, {"def_type": "ConversationDef", "def_identifier": "quiet", "conversation_id": "quiet",
                   "pet_def_id": "default", "initiator": {"start_convo_weight": 0,
                   "initial_emotes": [{"emote_def": "a", "weight": 1}]}})");
    EXPECT_EQ(QVConversationDef::initiateConvoForPet(*QVPetDef::definition("pip")), std::nullopt);
}

TEST_F(Definitions_Behaviour, PairKeysAreEqualAndHashAlikeByTheirStrings)
{
    QVConvoPairKey::Hash hash;
    QVConvoPairKey key = QVConvoPairKey::createForConvoId_petDefId("hello", "default");
    // createDefaultKey fills in "default" as the pet, so both ways of making the key must agree,
    // in equality and in hash. A map keyed by these pairs would otherwise miss entries.
    EXPECT_EQ(key, QVConvoPairKey::createDefaultKey("hello"));
    EXPECT_EQ(hash(key), hash(QVConvoPairKey::createDefaultKey("hello")));
    EXPECT_NE(key, QVConvoPairKey("hello", "pip"));
    // The two strings have their places: the same words swapped make another key.
    EXPECT_NE(key, QVConvoPairKey("default", "hello"));
}

TEST_F(Definitions_Behaviour, PersonalityNeedsEmotesAndThePetsWillingnessToInteract)
{
    // "calm" has an interact weight of 100 and "shy" of 0, so whether they interact does not hang
    // on a random draw. "pip" from loadTalk has no personality at all.
    loadTalk(R"(,
        {"def_type": "PetPersonalityDef", "def_identifier": "calm",
         "need_names": ["wander", "social", "idle"], "need_weights": [30, 20],
         "interact_weight": 100, "interact_cooldown_time": 20,
         "weighted_emotes": [{"emote_def": "a", "weight": 3}, {"emote_def": "b", "weight": 1}],
         "unique_emote": "c", "unique_emote_building_id": "biz_bakery", "unique_emote_reward": "reward_emote"},
        {"def_type": "PetPersonalityDef", "def_identifier": "shy", "interact_weight": 0},
        {"def_type": "PetDef", "def_identifier": "mo", "personality_def": "calm"},
        {"def_type": "PetDef", "def_identifier": "shy_pet", "personality_def": "shy"})");
    Ref<QVPetPersonalityDef> calm = QVPetPersonalityDef::definition("calm");
    struct Case {
        const char* need;
        int32_t weight;
    };
    // "idle" is listed without a weight: it weighs nothing.
    for (Case c : { Case { "wander", 30 }, Case { "social", 20 }, Case { "idle", 0 }, Case { "home", 0 } })
        EXPECT_EQ(calm->weightForNeed(c.need), c.weight) << c.need;
    ASSERT_EQ(calm->randomWeightedEmotes().size(), 2u);
    // The weighted emotes are looked up by emote identifier, not by position.
    EXPECT_EQ(calm->randomWeightedEmotes().at("a")->weight(), 3);
    EXPECT_EQ(calm->uniqueEmote().definitionIdentifier(), "c");
    EXPECT_EQ(calm->uniqueEmoteBuilding(), "biz_bakery");
    // The reward is known by its identifier here; the records above do not define it.
    EXPECT_EQ(calm->uniqueEmoteReward()->definitionIdentifier(), "reward_emote");

    // Declared before the override that refers to it, so it is destroyed after the override has
    // ended.
    platform::ManualClock clock;
    platform::Clock::ScopedOverride useClock(clock);
    Ref<QVPetModel> mo = QVPetModel::initWithPetDef_petId(QVPetDef::definition("mo"), 1);
    Ref<QVPetModel> shy = QVPetModel::initWithPetDef_petId(QVPetDef::definition("shy_pet"), 2);
    Ref<QVPetModel> pip = QVPetModel::initWithPetDef_petId(QVPetDef::definition("pip"), 3);
    EXPECT_EQ(mo->weightForNeed("social"), 20);
    EXPECT_EQ(pip->weightForNeed("social"), 0); // no personality
    EXPECT_TRUE(mo->canInteract());
    // A weight of 0 refuses at once, without any interaction before it, so this is not the
    // cooldown.
    EXPECT_FALSE(shy->canInteract());
    EXPECT_FALSE(pip->canInteract());
    // Starts the cooldown of 20 seconds. At 19.5 the pet still refuses, and at exactly 20 it is
    // willing again, so the end of the time is included.
    mo->didInteraction();
    clock.advance(19.5);
    EXPECT_FALSE(mo->canInteract());
    clock.advance(0.5);
    EXPECT_TRUE(mo->canInteract());
    // No conversation records are loaded in this test, so a willing pet still has nothing to
    // start.
    EXPECT_EQ(mo->initiateConvoForPet(), std::nullopt);
}

TEST_F(Definitions_Behaviour, ControlTypesFollowTheIdentifier)
{
    // CONTROL_SING is loaded as a record but is not a known control, to show that having a record
    // does not give it a type.
    load(R"([{"def_type": "PetControlDef", "def_identifier": "CONTROL_DANCE", "control_time": 5,
              "display": {"ui_icon": "Icon_Dance"}},
             {"def_type": "PetControlDef", "def_identifier": "CONTROL_SING"}])");
    // The key is built from the type, the identifier and the path to the title; interactionName is
    // expected to return this text.
    LStringTable::setSharedStrings(
        LStringTable::initWithStrings(json(R"({"PetControlDef.CONTROL_DANCE.display.title": "Dance"})")));
    struct Case {
        const char* identifier;
        int32_t type;
    };
    // The type comes from the exact text of the identifier, so the lower-case spelling gives -1
    // just like an unknown name.
    for (Case c : { Case { "CONTROL_DANCE", 0 }, Case { "CONTROL_IDLE", 1 }, Case { "CONTROL_MISSION", 2 },
             Case { "CONTROL_INTERACT", 3 }, Case { "CONTROL_BIO", 4 }, Case { "CONTROL_SING", -1 },
             Case { "control_dance", -1 } })
        EXPECT_EQ(QVPetControlDef::controlTypeForIdentifier(c.identifier), c.type) << c.identifier;
    Ref<QVPetControlDef> dance = QVPetControlDef::definition("CONTROL_DANCE");
    // The record holds no type field: the 0 follows from its identifier, as in the table above.
    EXPECT_EQ(dance->controlType(), 0);
    EXPECT_EQ(dance->controlTime(), 5);
    EXPECT_EQ(dance->interactionName(), "Dance");
    EXPECT_EQ(dance->displayDef()->uiIconName(), "Icon_Dance");
    EXPECT_EQ(QVPetControlDef::definition("CONTROL_SING")->controlType(), -1);
}

TEST_F(Definitions_Behaviour, ActivityCenterCountsActiveAndGridPetsAgainstTheTuning)
{
    // One active pet and two on the grid: different limits, so that the test can fill one while
    // the other still has room. They must be loaded before the center is first asked for.
    load(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default", "max_active_pets": 1,
              "max_pets_on_grid": 2}])");
    struct TypeCase {
        const char* activity;
        const char* type;
    };
    // An activity that is not known counts as "home", so it takes up neither an active nor a grid
    // place.
    for (TypeCase c :
        { TypeCase { "wander", "active" }, TypeCase { "social", "active" }, TypeCase { "emote", "active" },
            TypeCase { "item_interact", "active" }, TypeCase { "afternoon_delight", "active" },
            TypeCase { "idle", "passive" }, TypeCase { "home", "home" }, TypeCase { "anything", "home" } })
        EXPECT_EQ(QVQuillvaleActivityCenter::getActivityType(c.activity), c.type) << c.activity;

    // The one center of the game reads the limits when it is made.
    QVQuillvaleActivityCenter& center = QVQuillvaleActivityCenter::sharedActivityCenter();
    // Two calls must give the same object, as the counts would otherwise be split between centers.
    EXPECT_EQ(&center, &QVQuillvaleActivityCenter::sharedActivityCenter());
    ASSERT_EQ(center.maxActivePets(), 1);
    ASSERT_EQ(center.maxPetsOnGrid(), 2);
    ASSERT_EQ(center.currentActivePets(), 0);
    // Asking what a pet may do reserves nothing; only updatePetActivity_currentActivity changes
    // the counts, as the 1 and 1 below confirm.
    EXPECT_EQ(center.getModifiedActivity("wander"), "wander");
    EXPECT_EQ(center.getModifiedActivity("home"), "home");

    // The first argument is the activity left and the second the one taken up. Leaving "home"
    // takes a grid place, and "wander" takes an active place as well.
    center.updatePetActivity_currentActivity("home", "wander"); // on the grid and active
    EXPECT_EQ(center.currentPetsOnGrid(), 1);
    EXPECT_EQ(center.currentActivePets(), 1);
    EXPECT_EQ(center.getModifiedActivity("social"), "idle"); // no active place left
    EXPECT_EQ(center.getModifiedActivity("idle"), "idle");
    // A passive pet takes a grid place only: the grid goes from 1 to 2 while the active count
    // stays at 1.
    center.updatePetActivity_currentActivity("home", "idle");
    EXPECT_EQ(center.currentPetsOnGrid(), 2);
    EXPECT_EQ(center.currentActivePets(), 1);
    // The fallback goes down in steps: no active place makes "social" into "idle", and with 2 of 2
    // on the grid "idle" becomes "home".
    EXPECT_EQ(center.getModifiedActivity("social"), "home"); // and the grid is full
    EXPECT_EQ(center.getModifiedActivity("idle"), "home");
    // Going from active to passive frees the active place but keeps the grid place, so the grid
    // stays full at 2.
    center.updatePetActivity_currentActivity("wander", "idle");
    EXPECT_EQ(center.currentActivePets(), 0);
    EXPECT_EQ(center.getModifiedActivity("wander"), "wander"); // an active pet does not need a grid place
    // Both pets on the grid go home, one call for each, which takes the count from 2 back to 0.
    center.updatePetActivity_currentActivity("idle", "home");
    center.updatePetActivity_currentActivity("idle", "home");
    EXPECT_EQ(center.currentPetsOnGrid(), 0);
}

TEST_F(Definitions_Behaviour, ActivityCountsNeverGoBelowNothingAndComeBackUp)
{
    // With both limits at 1, a single miscounted pet would change the answers below.
    load(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default", "max_active_pets": 1,
              "max_pets_on_grid": 1}])");
    QVQuillvaleActivityCenter& center = QVQuillvaleActivityCenter::sharedActivityCenter();
    // Pets that were never counted out go home: nothing is taken away, the limits hold.
    center.updatePetActivity_currentActivity("idle", "home");
    // This pet leaves an active activity, so both counts are at stake, whereas the idle one before
    // it could only touch the grid.
    center.updatePetActivity_currentActivity("wander", "home");
    EXPECT_EQ(center.currentPetsOnGrid(), 0);
    EXPECT_EQ(center.currentActivePets(), 0);
    // Shows that the counts were held at 0: had the two calls above taken them below, one pet
    // coming out would not bring both to 1.
    center.updatePetActivity_currentActivity("home", "wander");
    EXPECT_EQ(center.currentPetsOnGrid(), 1);
    EXPECT_EQ(center.currentActivePets(), 1);
    EXPECT_EQ(center.getModifiedActivity("emote"), "home") << "one active pet on a grid of one fills both";
    // Frees both places before the next pet comes out, so that the grid can be full with no active
    // pet on it.
    center.updatePetActivity_currentActivity("wander", "home");
    center.updatePetActivity_currentActivity("home", "idle");
    EXPECT_EQ(center.currentPetsOnGrid(), 1);
    EXPECT_EQ(center.currentActivePets(), 0);
    // The grid is full but the active place is free, and an active request is checked against the
    // active limit alone. The passive request on the next line needs a grid place and is sent
    // home.
    EXPECT_EQ(center.getModifiedActivity("emote"), "emote");
    EXPECT_EQ(center.getModifiedActivity("idle"), "home");
}

TEST_F(Definitions_Behaviour, DamagedRecordsAreRefusedOrReported)
{
    // Each record is loaded beside sound emotes, a chain and a pet; the finding names it.
    struct Case {
        // The damaged record as JSON text, pasted as the last of the list, so it has no comma of
        // its own.
        const char* record;
        const char* finding; // nullptr: the record is refused
    };
    // Two outcomes are told apart. A conversation without its conversation_id or pet_def_id has no
    // key and is refused; the other records load and are reported. One example is the last: with
    // thresholds 10 and then 50, a delight of 60 already stops at 10, so the entry for 50 cannot
    // be reached.
    const Case cases[] = {
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "pet_def_id": "default"})", nullptr },
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "conversation_id": "x"})", nullptr },
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "conversation_id": "x", "pet_def_id": "nobody"})",
            "ConversationDef:x pet_def_id: PetDef:nobody does not point" },
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "conversation_id": "x", "pet_def_id": "default",
              "initiator": {"start_convo_weight": 4}})",
            "ConversationDef:x initiator: starts conversations without an initial emote" },
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "conversation_id": "x", "pet_def_id": "default",
              "initiator": {"initial_emotes": [{"emote_def": "zzz", "weight": 1}]}})",
            "ConversationDef:x initiator.initial_emotes: EmoteDef:zzz does not point" },
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "conversation_id": "x", "pet_def_id": "default",
              "recipient": {"recipient_chains": [{"weight": 1, "chain_id": "nochain"}]}})",
            "ConversationDef:x recipient.recipient_chains: EmoteChainLinkDef:nochain does not point" },
        { R"({"def_type": "ConversationDef", "def_identifier": "x", "conversation_id": "x", "pet_def_id": "default",
              "recipient": {"recipient_chains": [{"weight": -2, "chain_id": "generic"}]}})",
            "the weight of generic is not a whole number" },
        { R"({"def_type": "EmoteChainLinkDef", "def_identifier": "x", "parent_emote": "a"})",
            "EmoteChainLinkDef:x child_emotes: no emote to answer with" },
        { R"({"def_type": "EmoteChainLinkDef", "def_identifier": "x", "parent_emote": "gone",
              "child_emotes": [{"emote_def": "a", "weight": 1}]})",
            "EmoteChainLinkDef:x parent_emote: EmoteDef:gone does not point" },
        { R"({"def_type": "EmoteChainLinkDef", "def_identifier": "x", "child_emotes": [{"weight": 1}]})",
            "EmoteChainLinkDef:x child_emotes: an entry names no emote_def" },
        { R"({"def_type": "EmoteChainLinkDef", "def_identifier": "x", "child_emotes": [{"emote_def": "a",
              "weight": "many"}]})",
            "EmoteChainLinkDef:x child_emotes: the weight of a is not a whole number" },
        { R"({"def_type": "EmoteDef", "def_identifier": "x"})", "EmoteDef:x emote_name: no art named" },
        { R"({"def_type": "PetPersonalityDef", "def_identifier": "x", "need_names": ["wander", "social"],
              "need_weights": [1]})",
            "PetPersonalityDef:x need_weights: 1 weights for 2 need names" },
        { R"({"def_type": "PetPersonalityDef", "def_identifier": "x", "need_names": ["wander"],
              "need_weights": [-1]})",
            "PetPersonalityDef:x need_weights: a weight is not a whole number" },
        { R"({"def_type": "PetPersonalityDef", "def_identifier": "x", "interact_weight": 140})",
            "PetPersonalityDef:x interact_weight: 140 is not a percentage" },
        { R"({"def_type": "PetPersonalityDef", "def_identifier": "x", "unique_emote": "gone"})",
            "PetPersonalityDef:x unique_emote: EmoteDef:gone does not point" },
        { R"({"def_type": "PetControlDef", "def_identifier": "CONTROL_FLY"})",
            "PetControlDef:CONTROL_FLY: the identifier names no control" },
        { R"({"def_type": "PetDefaultDef", "def_identifier": "default", "behavior_name": ["BEHAVIOR_WALK"],
              "anim_name": ["walk", "sad"]})",
            "PetDefaultDef:default anim_name: 2 animation names for 1 behavior names" },
        { R"({"def_type": "PetDefaultDef", "def_identifier": "default", "behavior_name": ["BEHAVIOR_WALK"],
              "anim_name": ["walk"]})",
            "PetDefaultDef:default behavior_name: BEHAVIOR_DANCE is not mapped to an animation" },
        { R"({"def_type": "PetDefaultDef", "def_identifier": "default", "controls": ["CONTROL_NONE"]})",
            "PetDefaultDef:default controls: PetControlDef:CONTROL_NONE does not point" },
        { R"({"def_type": "PetDefaultDef", "def_identifier": "default",
              "pet_delight": [{"threshold": 10}, {"threshold": 50}]})",
            "PetDefaultDef:default pet_delight: threshold 50 after 10 is never reached" },
    };
    for (const Case& c : cases) {
        // The rounds reuse identifiers such as "a", "pip" and "x", so the definitions of the round
        // before must go first.
        LGameDefinition::clearDefinitions();
        std::string records = std::string(R"([
            {"def_type": "EmoteDef", "def_identifier": "a", "emote_name": "A"},
            {"def_type": "EmoteChainLinkDef", "def_identifier": "generic",
             "child_emotes": [{"emote_def": "a", "weight": 1}]},
            {"def_type": "PetDef", "def_identifier": "pip"}, )")
            + c.record + "]";
        // The sound records give the damaged one something to point at: a finding about a missing
        // emote or pet is then about the name it uses and not about an empty store.
        LGameDefinition::LoadSummary summary = load(records);
        if (!c.finding) {
            // Exactly one record is skipped, so the three sound ones beside it were still loaded.
            EXPECT_EQ(summary.skipped, 1u) << c.record;
            continue;
        }
        // A reported record must not be refused as well: the finding is a message, and the
        // definition stays loaded.
        EXPECT_EQ(summary.skipped, 0u) << c.record;
        bool found = false;
        // The text of a finding is in its domain. Searching all of them for a part of the text
        // allows for further findings from the same record, whatever their order.
        for (const platform::Error& finding : summary.findings)
            found = found || finding.domain.find(c.finding) != std::string::npos;
        // On failure prints the record, the text looked for and the first finding, as the table
        // has no names for its cases.
        EXPECT_TRUE(found) << c.record << "\nexpected: " << c.finding << "\nfirst finding: "
                           << (summary.findings.empty() ? "(none)" : summary.findings.front().domain);
    }
}
