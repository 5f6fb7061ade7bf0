/*
 * Checks the goals that pets dream of: their kind, their amounts, the definitions they point to,
 * and the texts and pictures built from those. The tests load one shared set of records, and each
 * dream is then fetched by its class and identifier. A dream follows its reference to a house,
 * business, pet, decoration or mission, and the names found there become replacements for its
 * text. References may lead nowhere, so the tests cover both what such a dream answers and what
 * the load reports about it.
 */
#include "TownContentFixture.h"

#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDreamAcquirePetDef.h"
#include "game/model/definitions/QVDreamBusinessDef.h"
#include "game/model/definitions/QVDreamCollectDef.h"
#include "game/model/definitions/QVDreamDecorationDef.h"
#include "game/model/definitions/QVDreamDelightPetDef.h"
#include "game/model/definitions/QVDreamExpansionDef.h"
#include "game/model/definitions/QVDreamHouseDef.h"
#include "game/model/definitions/QVDreamVacationDef.h"

using Definitions_Dreams = TownContentFixture;

namespace {

// Several gaps here are deliberate and the tests rely on them: no decoration belongs to the group
// "empty", no record exists for the decoration "elm", and the mission "beach" is absent. The house
// dream shares its identifier with the housing record because that is how it finds its house.
// Adding records for these names changes the expected results.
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

// The lookup goes by the class's own type, so T must be the exact dream class and not a base. Most
// callers dereference the result at once, which means the identifier must already be loaded.
template <typename T> Ref<T> dreamDef(const char* identifier)
{
    return T::definition(identifier);
}

} // namespace

TEST_F(Definitions_Dreams, KindsStepsAndReferences)
{
    load(kDreams);
    // Holding the base class reference makes the checks below run through the interface common to
    // the dream kinds.
    struct KindCase {
        Ref<QVDreamDef> dream;
        uint32_t type;
        bool incremental;
    };
    // The type values are separate bits, doubling from 1 to 128, so a new kind needs a bit of its
    // own. Whether a dream is incremental does not follow from the bit: 8, 16, 32 and 128 are,
    // while 64 is not.
    for (const KindCase& c : { KindCase { dreamDef<QVDreamHouseDef>("cottage_blue"), 1, false },
             KindCase { dreamDef<QVDreamBusinessDef>("biz"), 2, false },
             KindCase { dreamDef<QVDreamVacationDef>("trip"), 4, false },
             KindCase { dreamDef<QVDreamDecorationDef>("trees"), 8, true },
             KindCase { dreamDef<QVDreamExpansionDef>("expand"), 16, true },
             KindCase { dreamDef<QVDreamCollectDef>("carrots"), 32, true },
             KindCase { dreamDef<QVDreamAcquirePetDef>("friend"), 64, false },
             KindCase { dreamDef<QVDreamDelightPetDef>("delight"), 128, true } }) {
        ASSERT_TRUE(c.dream);
        EXPECT_EQ(c.dream->dreamType(), c.type) << c.dream->description();
        EXPECT_EQ(c.dream->isIncremental(), c.incremental) << c.dream->description();
    }
    // The record has no field naming a house; the dream's own identifier is used to look up the
    // HousingDef.
    EXPECT_EQ(dreamDef<QVDreamHouseDef>("cottage_blue")->houseDef()->definitionIdentifier(), "cottage_blue");
    EXPECT_EQ(dreamDef<QVDreamAcquirePetDef>("friend")->petDef()->definitionIdentifier(), "mo");
    EXPECT_EQ(dreamDef<QVDreamCollectDef>("carrots")->numRequired(), 3);
    // The expansion kind has an amount, so leaving it out of the record reads as 0. Kinds without
    // an amount answer nullopt instead.
    EXPECT_EQ(dreamDef<QVDreamExpansionDef>("expand")->numRequired(), 0);
    // The record names no reward, yet the dream still hands out a reward definition rather than
    // null.
    EXPECT_EQ(dreamDef<QVDreamBusinessDef>("biz")->rewardDef()->definitionType(), "LRewardDef");
    // Each call makes a new reward. Both temporaries live until the comparison is done, so the
    // second cannot reuse the address of the first and make them look equal.
    EXPECT_NE(
        dreamDef<QVDreamBusinessDef>("biz")->rewardDef().get(), dreamDef<QVDreamBusinessDef>("biz")->rewardDef().get());
}

TEST_F(Definitions_Dreams, AFieldTheKindLacksAnswersNothing)
{
    load(kDreams);
    // nullopt means that the kind has no such field, which callers must keep apart from an amount
    // of 0.
    EXPECT_EQ(dreamDef<QVDreamHouseDef>("cottage_blue")->numRequired(), std::nullopt);
    EXPECT_EQ(dreamDef<QVDreamVacationDef>("trip")->numRequired(), std::nullopt);
    EXPECT_FALSE(dreamDef<QVDreamDelightPetDef>("delight")->dreamGoalImage());
    // The mission is not loaded: the vacation has no destination yet.
    EXPECT_FALSE(dreamDef<QVDreamVacationDef>("trip")->replacements().contains("destinationName"));
}

// The trains define the missions; the vacation dream asks its mission, through the
// mission protocol, for the destination name and the backdrop it shows.
TEST_F(Definitions_Dreams, AVacationShowsItsMissionsDestinationAndBackdrop)
{
    // Deriving from both bases lets the registry create and file the object like other
    // definitions, while the dream can still reach it through the mission protocol.
    struct StandInMissionDef : LGameDefinition, QVCourierMissionDefProtocol {
        const std::string& definitionType() const override
        {
            // The function returns a reference, so the string must outlive the call; a local that
            // is not static would leave it dangling.
            static const std::string type = "CourierMissionDef";
            return type;
        }
        std::string destinationName() const override { return "The Beach"; }
        Ref<platform::Image> petBookBackdropImage() const override { return TestImageGenerator::image(); }
    };
    // The class has to be registered before the load below, because records whose type has no
    // class are skipped.
    LGameDefinition::registerClasses(
        { { "CourierMissionDef", [] { return Ref<LGameDefinition>(makeRef<StandInMissionDef>()); } } });
    load(kDreams);
    // The mission arrives after the dream that names it. This works because the dream looks for
    // its mission when asked and not while it is being loaded.
    load(R"([{"def_type": "CourierMissionDef", "def_identifier": "beach"},
             {"def_type": "DreamVacationDef", "def_identifier": "nowhere", "vacation_def_id": "gone"}])");
    Ref<QVDreamVacationDef> trip = dreamDef<QVDreamVacationDef>("trip");
    EXPECT_EQ(trip->replacements()["destinationName"].stringValue(), "The Beach");
    EXPECT_TRUE(trip->dreamGoalImage());
    // A mission that is missing shows nothing and names nothing.
    Ref<QVDreamVacationDef> nowhere = dreamDef<QVDreamVacationDef>("nowhere");
    EXPECT_FALSE(nowhere->dreamGoalImage());
    EXPECT_FALSE(nowhere->replacements().contains("destinationName"));
    // The class is local to this test, so its registration is taken back to keep other tests from
    // finding a mission type they do not expect.
    LGameDefinition::removeClassForType("CourierMissionDef");
}

TEST_F(Definitions_Dreams, TitlesReplacementsAndTheDecorationShown)
{
    load(kDreams);
    // The strings are set after the definitions are loaded, so titles and names must be looked up
    // when they are read.
    LStringTable::sharedStrings()->setStrings(json(R"({"DreamHouseDef.cottage_blue.title_override": "Blue!",
        "DreamBusinessDef.biz.title_override": "Unused", "SkinDef.skin.display_name": "Hut",
        "SkinDef.skin.display_name_plural": "Huts", "PetDef.mo.display_name": "Mo"})"));
    // The flag use_title_override switches the text on, and the text itself comes from the string
    // table under the dream's type and identifier.
    EXPECT_EQ(dreamDef<QVDreamHouseDef>("cottage_blue")->titleOverride(), "Blue!");
    // Without the flag the result is empty, although the record has a title_override field and the
    // table has a matching string.
    EXPECT_EQ(dreamDef<QVDreamBusinessDef>("biz")->titleOverride(), "");

    platform::Value house = dreamDef<QVDreamHouseDef>("cottage_blue")->replacements();
    EXPECT_EQ(house["newline"].stringValue(), "\n");
    // The name takes two steps: the dream finds its house, and the house's skin supplies the
    // display name, here in the plural.
    EXPECT_EQ(house["houseName.plural"].stringValue(), "Huts");
    EXPECT_EQ(dreamDef<QVDreamCollectDef>("carrots")->replacements()["businessName.singular"].stringValue(), "Hut");
    // Replacements are put into text, so the amount is passed as the string "3" and not as a
    // number.
    EXPECT_EQ(dreamDef<QVDreamCollectDef>("carrots")->replacements()["numRequired"].stringValue(), "3");
    EXPECT_EQ(dreamDef<QVDreamAcquirePetDef>("friend")->replacements()["petName"].stringValue(), "Mo");

    // Groups are searched in order until one has a decoration; an explicit list wins
    // whether or not its record exists.
    Ref<QVDreamDecorationDef> trees = dreamDef<QVDreamDecorationDef>("trees");
    // The group "empty" comes first in the list and yields nothing, so the search moves on to
    // "trees" and finds the oak.
    EXPECT_EQ(trees->firstMatchingDef()->definitionIdentifier(), "oak");
    EXPECT_EQ(trees->replacements()["decorationName.singular"].stringValue(), "Hut");
    // Just the identifier is read, since elm has no record behind it that could supply anything
    // else.
    EXPECT_EQ(dreamDef<QVDreamDecorationDef>("listed")->firstMatchingDef()->definitionIdentifier(), "elm");
    Ref<QVDreamDecorationDef> bare = dreamDef<QVDreamDecorationDef>("bare");
    EXPECT_FALSE(bare->firstMatchingDef());
    platform::Value only = bare->replacements();
    // With no decoration found, the decorationName entries are left out altogether instead of
    // being filled with empty text. The amount is one of the two entries that remain.
    EXPECT_EQ(only.size(), 2u);
    EXPECT_EQ(only["numRequired"].stringValue(), "1");
    EXPECT_FALSE(bare->dreamGoalImage());
}

TEST_F(Definitions_Dreams, DanglingDreamReferencesAreFindingsNamingTheDream)
{
    // Six faults are placed here: one unknown house, two in the business dream, a zero amount for
    // the expansion, and two entries in the pet's dream list. The amount of 2 is reported because
    // a business dream is not incremental.
    LGameDefinition::LoadSummary summary = load(R"([
        {"def_type": "DreamHouseDef", "def_identifier": "no_such_house"},
        {"def_type": "DreamBusinessDef", "def_identifier": "biz", "business_def_id": "gone", "num_required": 2},
        {"def_type": "DreamExpansionDef", "def_identifier": "expand", "num_required": 0},
        {"def_type": "PetDef", "def_identifier": "pip",
         "pet_dream_defs": [{"dream_def_type": "DreamCollectDef", "dream_def_id": "missing"},
                            {"dream_def_type": "NotADream", "dream_def_id": "x"}]}])");
    // Joining the findings into one text lets the expected parts be found in whatever order
    // validation reports them.
    std::string all;
    for (const platform::Error& finding : summary.findings)
        all += finding.domain + "\n";
    for (const char* expected : { "DreamHouseDef:no_such_house def_identifier", "DreamBusinessDef:biz business_def_id",
             "DreamBusinessDef:biz num_required", "DreamExpansionDef:expand num_required",
             "PetDef:pip pet_dream_defs: DreamCollectDef:missing", "PetDef:pip pet_dream_defs: NotADream:x" })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    // The searches above would miss surplus findings, so the count is checked as well.
    EXPECT_EQ(summary.findings.size(), 6u) << all;
}
