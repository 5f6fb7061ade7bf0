/*
 * Loads small JSON sets of definitions and checks what the kinds of dream answer about their type,
 * required count, title, replacement texts and the things they refer to. Three tests load the
 * shared set kDreams first and then fetch dreams from it through dream<T>. The last loads a set of
 * broken records instead and reads the findings in the summary that load returns.
 */
#include "TownContentFixture.h"

using Definitions_Dreams = TownContentFixture;

namespace {

// The set has gaps that the tests rely on: no record for the vacation beach or the decoration elm,
// and no decoration in the group "empty". House, business and oak share one skin, so their names
// all come from the same display_name.
constexpr const char* kDreams = R"([
    {"def_type": "SkinDef", "def_identifier": "skin"},
    {"def_type": "HousingDef", "def_identifier": "cottage_blue", "building_skin": "skin"},
    {"def_type": "BusinessDef", "def_identifier": "bakery", "building_skin": "skin"},
    {"def_type": "TownDecorationDef", "def_identifier": "oak", "building_skin": "skin", "groups": ["trees"]},
    {"def_type": "PetDef", "def_identifier": "mo"},
    {"def_type": "DreamHouseDef", "def_identifier": "cottage_blue", "use_title_override": true},
    {"def_type": "DreamBusinessDef", "def_identifier": "biz", "business_def_id": "bakery", "title_override": "x"},
    {"def_type": "DreamVacationDef", "def_identifier": "trip", "vacation_def_id": "beach"},
    {"def_type": "DreamAcquirePetDef", "def_identifier": "friend", "pet_def_id": "mo"},
    {"def_type": "DreamDecorationDef", "def_identifier": "trees", "decoration_group_ids": ["empty", "trees"],
     "num_required": 2},
    {"def_type": "DreamDecorationDef", "def_identifier": "bare", "decoration_group_ids": ["empty"], "num_required": 1},
    {"def_type": "DreamDecorationDef", "def_identifier": "listed", "num_required": 1,
     "decoration_defs": [{"def_type": "TownDecorationDef", "def_id": "elm"}]},
    {"def_type": "DreamExpansionDef", "def_identifier": "expand"},
    {"def_type": "DreamCollectDef", "def_identifier": "carrots", "business_def_id": "bakery", "num_required": 3},
    {"def_type": "DreamDelightPetDef", "def_identifier": "delight", "num_required": 2}])";

// The kind in T is part of the lookup, because identifiers repeat across kinds: cottage_blue is
// both a house and the dream of that house.
template <typename T> Ref<T> dream(const char* identifier)
{
    return T::definition(identifier);
}

} // namespace

TEST_F(Definitions_Dreams, KindsStepsAndReferences)
{
    load(kDreams);
    struct KindCase {
        Ref<QVDreamDef> dream;
        uint32_t type;
        bool incremental;
    };
    // Each kind has a bit of its own, from 1 to 128. Incremental dreams are the ones that count
    // towards a number, and the expansion is one of them even though its record gives none.
    for (const KindCase& c : { KindCase { dream<QVDreamHouseDef>("cottage_blue"), 1, false },
             KindCase { dream<QVDreamBusinessDef>("biz"), 2, false },
             KindCase { dream<QVDreamVacationDef>("trip"), 4, false },
             KindCase { dream<QVDreamDecorationDef>("trees"), 8, true },
             KindCase { dream<QVDreamExpansionDef>("expand"), 16, true },
             KindCase { dream<QVDreamCollectDef>("carrots"), 32, true },
             KindCase { dream<QVDreamAcquirePetDef>("friend"), 64, false },
             KindCase { dream<QVDreamDelightPetDef>("delight"), 128, true } }) {
        ASSERT_TRUE(c.dream);
        EXPECT_EQ(c.dream->dreamType(), c.type) << c.dream->description();
        EXPECT_EQ(c.dream->isIncremental(), c.incremental) << c.dream->description();
    }
    // The dream's record names no house; its own identifier doubles as the house's.
    EXPECT_EQ(dream<QVDreamHouseDef>("cottage_blue")->houseDef()->definitionIdentifier(), "cottage_blue");
    EXPECT_EQ(dream<QVDreamAcquirePetDef>("friend")->petDef()->definitionIdentifier(), "mo");
    EXPECT_EQ(dream<QVDreamCollectDef>("carrots")->numRequired(), 3);
    // The kind has the field but the record leaves it out, which reads as 0; a kind without the
    // field answers nullopt instead.
    EXPECT_EQ(dream<QVDreamExpansionDef>("expand")->numRequired(), 0);
    EXPECT_EQ(dream<QVDreamBusinessDef>("biz")->rewardDef()->definitionType(), "LRewardDef");
    // Each call builds a new reward object, even for this record that gives no reward, so the
    // pointer is no identity to compare or keep.
    EXPECT_NE(dream<QVDreamBusinessDef>("biz")->rewardDef().get(), dream<QVDreamBusinessDef>("biz")->rewardDef().get());
}

TEST_F(Definitions_Dreams, AFieldTheKindLacksAnswersNothing)
{
    load(kDreams);
    EXPECT_EQ(dream<QVDreamHouseDef>("cottage_blue")->numRequired(), std::nullopt);
    EXPECT_EQ(dream<QVDreamVacationDef>("trip")->numRequired(), std::nullopt);
    EXPECT_FALSE(dream<QVDreamDelightPetDef>("delight")->dreamGoalImage());
    // The mission is not loaded: the vacation has no destination yet.
    EXPECT_FALSE(dream<QVDreamVacationDef>("trip")->replacements().contains("destinationName"));
}

TEST_F(Definitions_Dreams, TitlesReplacementsAndTheDecorationShown)
{
    load(kDreams);
    LStringTable::sharedStrings()->setStrings(json(R"({"DreamHouseDef.cottage_blue.title_override": "Blue!",
        "DreamBusinessDef.biz.title_override": "Unused", "SkinDef.skin.display_name": "Hut",
        "SkinDef.skin.display_name_plural": "Huts", "PetDef.mo.display_name": "Mo"})"));
    EXPECT_EQ(dream<QVDreamHouseDef>("cottage_blue")->titleOverride(), "Blue!");
    // Only the house sets use_title_override; without it the text in the record and the one in the
    // string table are both ignored.
    EXPECT_EQ(dream<QVDreamBusinessDef>("biz")->titleOverride(), "");

    platform::Value house = dream<QVDreamHouseDef>("cottage_blue")->replacements();
    EXPECT_EQ(house["newline"].stringValue(), "\n");
    EXPECT_EQ(house["houseName.plural"].stringValue(), "Huts");
    EXPECT_EQ(dream<QVDreamCollectDef>("carrots")->replacements()["businessName.singular"].stringValue(), "Hut");
    EXPECT_EQ(dream<QVDreamCollectDef>("carrots")->replacements()["numRequired"].stringValue(), "3");
    EXPECT_EQ(dream<QVDreamAcquirePetDef>("friend")->replacements()["petName"].stringValue(), "Mo");

    // Groups are searched in order until one has a decoration; an explicit list wins
    // whether or not its record exists.
    Ref<QVDreamDecorationDef> trees = dream<QVDreamDecorationDef>("trees");
    EXPECT_EQ(trees->firstMatchingDef()->definitionIdentifier(), "oak");
    EXPECT_EQ(trees->replacements()["decorationName.singular"].stringValue(), "Hut");
    EXPECT_EQ(dream<QVDreamDecorationDef>("listed")->firstMatchingDef()->definitionIdentifier(), "elm");
    Ref<QVDreamDecorationDef> bare = dream<QVDreamDecorationDef>("bare");
    EXPECT_FALSE(bare->firstMatchingDef());
    platform::Value only = bare->replacements();
    EXPECT_EQ(only.size(), 2u);
    EXPECT_EQ(only["numRequired"].stringValue(), "1");
    EXPECT_FALSE(bare->dreamGoalImage());
}

TEST_F(Definitions_Dreams, DanglingDreamReferencesAreFindingsNamingTheDream)
{
    // Broken references do not stop the load; each becomes a finding. An explicit num_required is
    // a finding too when it is 0 on an expansion, or when it stands on a business dream, which
    // does not count.
    LGameDefinition::LoadSummary summary = load(R"([
        {"def_type": "DreamHouseDef", "def_identifier": "no_such_house"},
        {"def_type": "DreamBusinessDef", "def_identifier": "biz", "business_def_id": "gone", "num_required": 2},
        {"def_type": "DreamExpansionDef", "def_identifier": "expand", "num_required": 0},
        {"def_type": "PetDef", "def_identifier": "pip",
         "pet_dream_defs": [{"dream_def_type": "DreamCollectDef", "dream_def_id": "missing"},
                            {"dream_def_type": "NotADream", "dream_def_id": "x"}]}])");
    std::string all;
    for (const platform::Error& finding : summary.findings)
        all += finding.domain + "\n";
    for (const char* expected : { "DreamHouseDef:no_such_house def_identifier", "DreamBusinessDef:biz business_def_id",
             "DreamBusinessDef:biz num_required", "DreamExpansionDef:expand num_required",
             "PetDef:pip pet_dream_defs: DreamCollectDef:missing", "PetDef:pip pet_dream_defs: NotADream:x" })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    // The search above cannot notice extra findings, so the count must be exact: one for the
    // house, two for biz, one for the expansion and two for the pet.
    EXPECT_EQ(summary.findings.size(), 6u) << all;
}
