/*
 * Loads small sets of pet, skin, dream and accessory definitions and checks what they answer, how
 * they link to each other and which process-wide lists they fill. Images and rewards come from
 * services that the tests replace with recording fakes, so a test can see what was asked for and
 * decide when a render ends. An image request goes to the cache first, and a finished render is
 * stored there under a key made of class, identifier and image name. Services, the logger and the
 * class registry outlive a test, so what a test adds to them is taken out again.
 */
#include "TownContentFixture.h"

#include "base/core/LLogger.h"
#include "game/model/events/QVRewardServices.h"
#include "platform/foundation/RunLoop.h"
#include "support/LogLines.h"

using Definitions_Pets = TownContentFixture;

TEST_F(Definitions_Pets, PetFieldsDreamsGroupsAndLookups)
{
    // "mo" and the dream definitions come after "pip", so a reference may name something that
    // loads later. "house_a" has no housing definition and "nowhere" matches nothing in this data.
    load(R"([{"def_type": "PetDef", "def_identifier": "pip", "is_male": true, "species": "bunny", "rig_type": "quad",
              "head_icon": "head_pip", "color_one": {"red": 10}, "groups": ["meadow", "starter"],
              "pet_sfx": "pip.caf", "personality_def": "calm", "reward_level": 1.5, "tweet_arrival": 1,
              "dream_pet_partner": "mo", "move_in_reward_def": "nowhere",
              "pet_dream_defs": [{"dream_def_type": "DreamHouseDef", "dream_def_id": "house_a"},
                                 {"dream_def_type": "DreamBusinessDef", "dream_def_id": "dream_biz"},
                                 {"dream_def_type": "DreamHouseDef", "dream_def_id": "house_b"}]},
             {"def_type": "PetDef", "def_identifier": "mo", "species": "cat", "groups": ["meadow"]},
             {"def_type": "PetDef", "def_identifier": "kiki", "species": "bird", "rig_type": "bird"},
             {"def_type": "HousingDef", "def_identifier": "house_b", "building_skin": "skin"},
             {"def_type": "BusinessDef", "def_identifier": "bakery", "building_skin": "skin"},
             {"def_type": "SkinDef", "def_identifier": "skin"},
             {"def_type": "DreamHouseDef", "def_identifier": "house_a"},
             {"def_type": "DreamHouseDef", "def_identifier": "house_b"},
             {"def_type": "DreamBusinessDef", "def_identifier": "dream_biz", "business_def_id": "bakery"}])");
    Ref<QVPetDef> pip = QVPetDef::definition("pip");
    EXPECT_TRUE(pip->isMale());
    EXPECT_EQ(pip->species(), "bunny");
    EXPECT_EQ(pip->colorOne()->red(), 10);
    EXPECT_FALSE(pip->colorTwo());
    EXPECT_EQ(pip->groups(), (std::set<std::string> { "meadow", "starter" }));
    // The data holds no "calm" personality, yet the reference can tell its type, since it carries
    // the type along with the identifier.
    EXPECT_EQ(pip->personalityDef()->definitionType(), "PetPersonalityDef");
    EXPECT_FALSE(pip->delightRewardDef());
    EXPECT_FLOAT_EQ(pip->rewardLevel(), 1.5f);
    EXPECT_TRUE(pip->tweetArrival());
    // Comparing addresses shows that the reference leads to the registered object itself, not to
    // an equal copy.
    EXPECT_EQ(pip->dreamPartnerPet().get(), QVPetDef::definition("mo").get());
    EXPECT_FALSE(pip->moveInRewardDef());
    EXPECT_FALSE(pip->allDreamsCompletedRewardDef());

    // Every dream in order; the later house dream is the dream house.
    ASSERT_EQ(pip->petDreamDefs().size(), 3u);
    EXPECT_EQ(pip->petDreamDefs()[2]->definitionIdentifier(), "house_b");
    // Both house dreams name no housing of their own, so the housing with the dream's identifier
    // is taken: "house_b" for the last one. The business dream names "bakery" through its own
    // field instead.
    EXPECT_EQ(pip->dreamHouseDef().get(), QVHousingDef::definition("house_b").get());
    EXPECT_EQ(pip->dreamBusinessDef().get(), QVBusinessDef::definition("bakery").get());
    EXPECT_FALSE(QVPetDef::definition("mo")->dreamHouseDef());

    struct RigCase {
        const char* pet;
        bool larger;
    };
    // "mo" gives no rig type and still counts as larger. Only "kiki", whose species and rig type
    // are both "bird", does not.
    for (RigCase c : { RigCase { "pip", true }, RigCase { "mo", true }, RigCase { "kiki", false } })
        EXPECT_EQ(QVPetDef::definition(c.pet)->isLargerPet(), c.larger) << c.pet;

    auto identifiers = [](const std::vector<LDefinitionProxy<QVPetDef>>& pets) {
        std::vector<std::string> names;
        for (const auto& pet : pets)
            names.push_back(pet.definitionIdentifier());
        return names;
    };
    // Group members come back in load order, so the lists are compared without sorting.
    EXPECT_EQ(identifiers(QVPetDef::petDefsForGroup("meadow")), (std::vector<std::string> { "pip", "mo" }));
    EXPECT_TRUE(QVPetDef::petDefsForGroup("nobody").empty());
    std::vector<std::string> species = QVPetDef::textureNamesToLoad();
    // Sorting first keeps the check independent of the order in which the species are returned.
    std::sort(species.begin(), species.end());
    EXPECT_EQ(species, (std::vector<std::string> { "bird", "bunny", "cat" }));

    // Clearing the registry alone keeps the groups; the data reset drops them.
    LGameDefinition::clearDefinitions();
    EXPECT_EQ(QVPetDef::petDefsForGroup("meadow").size(), 2u);
    QVDefinitions::resetLoadedLists();
    EXPECT_TRUE(QVPetDef::petDefsForGroup("meadow").empty());
}

TEST_F(Definitions_Pets, DuplicatedPetKeepsItsFirstDropWeightAndSaysSo)
{
    testsupport::LogLines log;
    // The reporter is a local object, so it has to be removed by name before the test ends, or the
    // shared logger would go on using it after it is gone.
    LLogger::sharedLogger().addReporter_withName(log, "duplicated-pet-test");
    // The second "mo" brings weight 5 for a weight type where "mo" already stands with 1. The
    // negative weight and the text weight should leave no entry, not even an empty-looking one
    // under their own weight type.
    load(R"([{"def_type": "PetDef", "def_identifier": "mo", "drop_weight": {"pet_drop": 1}},
             {"def_type": "PetDef", "def_identifier": "kiki", "drop_weight": {"pet_drop": 2, "bad": -4, "text": "x"}},
             {"def_type": "PetDef", "def_identifier": "mo", "drop_weight": {"pet_drop": 5}}])");
    LLogger::sharedLogger().removeReporterNamed("duplicated-pet-test");
    EXPECT_EQ(QVDropWeightSystem::entriesForWeightType("pet_drop"),
        (std::vector<QVDropWeightSystem::Entry> { { "PetDef", "mo", 1 }, { "PetDef", "kiki", 2 } }));
    EXPECT_TRUE(log.mentions("Drop weight entry mo already added!"));
    EXPECT_TRUE(QVDropWeightSystem::entriesForWeightType("bad").empty());
    EXPECT_TRUE(QVDropWeightSystem::entriesForWeightType("text").empty());
}

TEST_F(Definitions_Pets, PetImagesUseTheirKeysAndAFetchWaitsForALateRender)
{
    load(R"([{"def_type": "PetDef", "def_identifier": "pip"}])");
    Ref<QVPetDef> pip = QVPetDef::definition("pip");

    generator->completeAtOnce = false;
    // With the render held back, the first request only starts it and returns nothing. Once the
    // held completion has run, the same request finds the image in the cache.
    EXPECT_FALSE(pip->menuIconImage());
    generator->completeHeld();
    Ref<platform::Image> icon = pip->menuIconImage();
    ASSERT_TRUE(icon);
    EXPECT_EQ(LImageCache::sharedCache().objectForKey("QVPetDef_pip_menuIconImage").get(), icon.get());
    // One entry after two requests shows that the second did not render again. The scale is
    // formatted with the same std::to_string call the fake uses, so 1.5 matches as "1.500000".
    EXPECT_EQ(generator->rendered, (std::vector<std::string> { "pet:pip@" + std::to_string(1.5f) }));

    // A fetch made before the render completes still gets the icon, later, on the main loop.
    LImageCache::sharedCache().removeAllObjects();
    // The callback writes to these locals by reference, so it must have run before the test
    // returns; the loop run below sees to that.
    Ref<platform::Image> fetched;
    int calls = 0;
    pip->fetchMenuIconImage([&](Ref<platform::Image> image) {
        fetched = image;
        ++calls;
    });
    generator->completeHeld();
    // The end of the render does not call back directly. The call is queued, and runs only when
    // the main loop gets its turn.
    EXPECT_EQ(calls, 0);
    platform::RunLoop::main().runFor(0.05);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(fetched);

    generator->completeAtOnce = true;
    // The render now ends inside the request, so the very first call can already return the image.
    // The behaviour name is part of the cache key, which keeps images of different animations
    // apart.
    EXPECT_TRUE(pip->fullSizeImageWithBehavior("wave"));
    EXPECT_TRUE(LImageCache::sharedCache().objectForKey("QVPetDef_pip_wave_fullSizeImage"));
    EXPECT_EQ(generator->rendered.back(), "pet:pip:wave@160x160");
}

TEST_F(Definitions_Pets, WithoutAGeneratorAFetchStillCompletesWithNothing)
{
    // The fixture has already installed a generator, so it has to be taken out to test the case of
    // having none.
    platform::Services::remove<QVImageGeneratorServices>();
    load(R"([{"def_type": "PetDef", "def_identifier": "pip"}, {"def_type": "SkinDef", "def_identifier": "hut"}])");
    // The counter adds 1 for an empty result and 10 for an image, so one number shows both how
    // often the callbacks ran and that none got an image. One of the two fetches answers at once
    // (1), the other after the main loop has run (2).
    int calls = 0;
    QVPetDef::definition("pip")->fetchMenuIconImage([&](Ref<platform::Image> image) { calls += image ? 10 : 1; });
    QVSkinDef::definition("hut")->fetchMenuIconImage([&](Ref<platform::Image> image) { calls += image ? 10 : 1; });
    EXPECT_EQ(calls, 1);
    platform::RunLoop::main().runFor(0.05);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(QVPetDef::definition("pip")->menuIconImage());
}

TEST_F(Definitions_Pets, StoreDataSourceSaysWhetherTheLockIsHeld)
{
    struct Store : QVStoreServices {
        bool hasStoreLock(const std::string& lock) override { return lock == "lock_held"; }
        // The pet's data source starts from these values and adds "have_lock" to them, which is
        // why "pets_owned" is still there in the last check.
        platform::Value simplePetsDataSource() override
        {
            return platform::Value::dictionary({ { "pets_owned", platform::Value(2) } });
        }
    };
    platform::Services::set<QVStoreServices>(makeRef<Store>());
    load(R"([{"def_type": "PetDef", "def_identifier": "pip"}])");
    Ref<QVPetDef> pip = QVPetDef::definition("pip");
    // Naming no lock means that nothing is required, so it counts as held.
    EXPECT_TRUE(pip->storeExpressionDataSource(std::nullopt)["have_lock"].boolValue());
    EXPECT_TRUE(pip->storeExpressionDataSource("lock_held")["have_lock"].boolValue());
    platform::Value missing = pip->storeExpressionDataSource("lock_other");
    EXPECT_FALSE(missing["have_lock"].boolValue());
    EXPECT_EQ(missing["pets_owned"].intValue(), 2);
    // Services are registered for the whole process, so the local store is withdrawn here.
    platform::Services::remove<QVStoreServices>();
}

TEST_F(Definitions_Pets, SkinsRoadPiecesAndAccessories)
{
    load(R"([{"def_type": "SkinDef", "def_identifier": "fountain", "sprite_key": "fountain", "iso_width": 2,
              "iso_height": 3, "attachments": [{"attach_point": "attach_top", "attach_object_id": "splash"}]},
             {"def_type": "RoadSkinDef", "def_identifier": "dirt", "sprite_key": "road_dirt"},
             {"def_type": "AccessoryDef", "def_identifier": "hat", "accessory_look_name": "hat_look",
              "accessory_type": "head"},
             {"def_type": "AccessoryDef", "def_identifier": "nameless", "accessory_type": "head"},
             {"def_type": "AccessoryDef", "def_identifier": "bow", "accessory_look_name": "bow_look"}])");
    Ref<QVSkinDef> fountain = QVSkinDef::definition("fountain");
    EXPECT_EQ(fountain->isoWidth(), 2);
    EXPECT_EQ(fountain->attachments(),
        (std::vector<QVSkinDefAttachment> {
            QVSkinDefAttachment::initWithAttachPoint_attachObjectId("attach_top", "splash") }));
    // The fixture's generator renders at once by default, so the first request returns the image
    // and has already filled the cache.
    EXPECT_TRUE(fountain->fullSizeImage());
    EXPECT_TRUE(LImageCache::sharedCache().objectForKey("QVSkinDef_fountain_fullSizeImage"));

    Ref<QVRoadSkinDef> dirt = QVRoadSkinDef::definition("dirt");
    // A road skin's plain sprite key is the piece with no connections, so "_0000" is added to the
    // name from the data.
    EXPECT_EQ(dirt->spriteKey(), "road_dirt_0000");
    EXPECT_TRUE(dirt->attachments().empty());
    // The index is a mask of four road connections, and the suffix is normally that mask in
    // binary: 6 gives "_0110". With fewer than two connections a straight piece is used instead: 1
    // and 4 are completed to "_0101", 2 and 8 to "_1010", and 0 takes "_0101" as well.
    const char* expected[16] = { "_0101", "_0101", "_1010", "_0011", "_0101", "_0101", "_0110", "_0111", "_1010",
        "_1001", "_1010", "_1011", "_1100", "_1101", "_1110", "_1111" };
    for (uint32_t mask = 0; mask < 16; ++mask)
        EXPECT_EQ(dirt->getNodeKeyWithRoadMatrix(mask), std::string("road_dirt") + expected[mask]) << mask;

    // An accessory without a look name is refused and never enters the master list.
    EXPECT_FALSE(QVPetAccessoryDef::definition("nameless"));
    EXPECT_EQ(QVPetAccessoryDef::definition("hat")->accessoryType(), "head");
    // The list holds look names, not identifiers, in load order. "bow" has no accessory type and
    // is still accepted, so only the look name is required.
    EXPECT_EQ(QVPetAccessoryDef::accessoryNameMasterList(), (std::vector<std::string> { "hat_look", "bow_look" }));
}

// The all-dreams reward is generated anew with the pet as its context, and the
// picture of what it pays follows its currencies: hard wins over soft, else experience.
TEST_F(Definitions_Pets, AllDreamsRewardIsGeneratedForThePetAndPicturedByWhatItPays)
{
    struct Rewards : QVRewardServices {
        int64_t hard = 0, soft = 0;
        std::vector<platform::Value> contexts;
        // The returned reward is an empty object. What it pays is read from the two fields above,
        // so a test can change the amounts without building a real reward.
        Ref<platform::Object> generateNewReward(platform::Object&, const platform::Value& context) override
        {
            contexts.push_back(context);
            return makeRef<platform::Object>();
        }
        int64_t hardCurrency(platform::Object&) override { return hard; }
        int64_t softCurrency(platform::Object&) override { return soft; }
    };
    // Building on the fixture's generator keeps its rendering and adds a record of the asset names
    // asked for.
    struct Assets : TestImageGenerator {
        std::vector<std::string> asked;
        Ref<platform::Image> assetImageNamed(const std::string& name) override
        {
            asked.push_back(name);
            return image();
        }
    };
    Ref<Rewards> rewards = makeRef<Rewards>();
    Ref<Assets> assets = makeRef<Assets>();
    platform::Services::set<QVRewardServices>(rewards);
    // This takes the place of the generator installed by the fixture, so the fixture's own one
    // sees no requests in this test.
    platform::Services::set<QVImageGeneratorServices>(assets);
    // Reward definitions belong to the reward code; a plain definition stands in for one.
    struct StandInRewardDef : LGameDefinition {
        const std::string& definitionType() const override
        {
            static const std::string type = "LRewardDef";
            return type;
        }
    };
    // The loader creates objects by type name, so the class must be registered before the load
    // below that contains an "LRewardDef" entry.
    LGameDefinition::registerClasses(
        { { "LRewardDef", [] { return Ref<LGameDefinition>(makeRef<StandInRewardDef>()); } } });
    load(R"([{"def_type": "PetDef", "def_identifier": "pip", "all_dreams_completed_reward_def": "pip_done"},
             {"def_type": "PetDef", "def_identifier": "mo"},
             {"def_type": "LRewardDef", "def_identifier": "pip_done"}])");
    Ref<QVPetDef> pip = QVPetDef::definition("pip");

    ASSERT_TRUE(pip->getPetAllDreamsCompleteReward());
    ASSERT_EQ(rewards->contexts.size(), 1u);
    // The context carries the pet object itself, compared by address.
    EXPECT_EQ(rewards->contexts[0]["pet"].objectValue().get(), pip.get());

    struct Case {
        int64_t hard, soft;
        const char* image;
    };
    // The first case has far more soft than hard currency, 100 against 5, and hard still wins: any
    // hard amount decides, not the larger one.
    for (Case c : { Case { 5, 100, "PetBook_Reward_HardCurrency" }, Case { 0, 100, "PetBook_Reward_SoftCurrency" },
             Case { 0, 0, "PetBook_Reward_Xp" } }) {
        rewards->hard = c.hard;
        rewards->soft = c.soft;
        EXPECT_TRUE(pip->monetaryDreamRewardImage());
        EXPECT_EQ(assets->asked.back(), c.image);
    }

    // Without the reward definition, or without the reward code, there is no reward.
    Ref<QVPetDef> mo = QVPetDef::definition("mo");
    // "mo" names no reward, so there is nothing to generate, but its picture request still falls
    // back to the experience image.
    EXPECT_FALSE(mo->getPetAllDreamsCompleteReward());
    mo->monetaryDreamRewardImage();
    EXPECT_EQ(assets->asked.back(), "PetBook_Reward_Xp");
    // The local reference keeps the fake alive. Only its registration goes, which is what the pet
    // looks up.
    platform::Services::remove<QVRewardServices>();
    EXPECT_FALSE(pip->getPetAllDreamsCompleteReward());
    // The factory creates a type local to this test, so it must not stay in the class registry.
    LGameDefinition::removeClassForType("LRewardDef");
}
