/*
 * Loads small JSON sets of town content through the fixture and checks what the building
 * definitions make of them: tasks, sprites, skins, groups, store texts, icons and load findings.
 * Two tests share the town below, while the last loads a deliberately broken set. Each test loads
 * first and only then looks definitions up by identifier, since the lookups read what the load
 * registered.
 */
#include "TownContentFixture.h"

using Definitions_Buildings = TownContentFixture;

namespace {

// Several entries exist for contrast. "hut" has a skin but neither upgrades nor a surprise skin,
// so its optional getters must come back empty. "road" lists the group "trees" although it is no
// decoration, so it must stay out of that group. Changing an identifier, size or prefix here
// changes strings expected further down.
constexpr const char* kTown = R"([
    {"def_type": "TownDefaultDef", "def_identifier": "default", "housing_construction_prefix": "house_site_",
     "business_construction_prefix": "biz_site_"},
    {"def_type": "SkinDef", "def_identifier": "skin_3x2", "sprite_key": "cottage", "iso_width": 3, "iso_height": 2},
    {"def_type": "SkinDef", "def_identifier": "skin_1x1", "sprite_key": "tree", "iso_width": 1, "iso_height": 1},
    {"def_type": "SkinDef", "def_identifier": "surprise"},
    {"def_type": "RoadSkinDef", "def_identifier": "dirt", "sprite_key": "road_dirt"},
    {"def_type": "BuildingUpgradeDef", "def_identifier": "build", "auto_complete": true},
    {"def_type": "BuildingUpgradeDef", "def_identifier": "upgrade"},
    {"def_type": "BuildingProductDef", "def_identifier": "bread"},
    {"def_type": "HousingDef", "def_identifier": "cottage", "building_skin": "skin_3x2",
     "upgrades": ["build", "upgrade"], "surprise_skin": "surprise", "drop_weight": {"house_drop": 3}},
    {"def_type": "HousingDef", "def_identifier": "hut", "building_skin": "skin_3x2"},
    {"def_type": "BusinessDef", "def_identifier": "bakery", "building_skin": "skin_3x2", "products": ["bread"],
     "reward_level": 2, "building_level": 3},
    {"def_type": "LandmarkDef", "def_identifier": "airport", "building_skin": "skin_1x1", "is_off_grid": true},
    {"def_type": "TownDecorationDef", "def_identifier": "tree", "building_skin": "skin_1x1", "groups": ["trees", "park"],
     "upgrades": ["build"]},
    {"def_type": "TownDecorationDef", "def_identifier": "bush", "building_skin": "skin_1x1", "groups": ["trees"]},
    {"def_type": "RoadDef", "def_identifier": "road", "building_skin": "dirt", "groups": ["trees"], "is_blocking": 1},
    {"def_type": "TownExpansionDef", "def_identifier": "east", "building_skin": "skin_1x1", "start_x": 20.5,
     "start_y": 10, "size": 10}])";

// A null list gives an empty result, so this helper cannot tell an unknown group from an empty
// one; the check for group "none" therefore compares the raw pointer.
std::vector<std::string> decorationIdentifiers(const std::vector<Ref<LGameDefinitionProxy>>* proxies)
{
    std::vector<std::string> names;
    if (proxies)
        for (const auto& proxy : *proxies)
            names.push_back(proxy->definitionIdentifier());
    return names;
}

} // namespace

TEST_F(Definitions_Buildings, TasksSpritesAndSkinsOfEveryKind)
{
    // The buildings resolve; only the town default's landmarks are not in this fixture.
    for (const platform::Error& finding : load(kTown).findings)
        EXPECT_EQ(finding.domain.rfind("TownDefaultDef:default ", 0), 0u) << finding.domain;
    Ref<QVHousingDef> cottage = QVHousingDef::definition("cottage");
    // "build" is both the first upgrade listed and the one marked auto_complete, while upgrades()
    // still holds both entries.
    EXPECT_EQ(cottage->constructionTask().definitionIdentifier(), "build");
    EXPECT_EQ(cottage->upgrades().size(), 2u);
    EXPECT_FALSE(cottage->productTask());
    EXPECT_FALSE(QVHousingDef::definition("hut")->constructionTask());
    // Comparing raw pointers proves that the getter hands out the registered skin object itself,
    // not an equal copy.
    EXPECT_EQ(cottage->surpriseSkinDef().get(), QVSkinDef::definition("surprise").get());
    EXPECT_FALSE(QVHousingDef::definition("hut")->surpriseSkinDef());

    struct SpriteCase {
        Ref<QVBuildingDef> building;
        bool underConstruction;
        const char* key;
    };
    // Under construction the key is the town default's prefix for that kind plus the skin's size:
    // "house_site_" and 3 by 2 give "house_site_3x2". The town sets no prefix for decorations, so
    // the tree gets the bare "1x1". A finished cottage uses the skin's own sprite_key, and the
    // road's key gains the suffix "_0000".
    for (const SpriteCase& c :
        { SpriteCase { cottage, true, "house_site_3x2" }, SpriteCase { cottage, false, "cottage" },
            SpriteCase { QVBusinessDef::definition("bakery"), true, "biz_site_3x2" },
            SpriteCase { QVTownDecorationDef::definition("tree"), true, "1x1" },
            SpriteCase { QVRoadDef::definition("road"), false, "road_dirt_0000" } })
        EXPECT_EQ(c.building->getSpriteKey(c.underConstruction), c.key) << c.building->description();

    Ref<QVBusinessDef> bakery = QVBusinessDef::definition("bakery");
    EXPECT_EQ(bakery->productTask().definitionIdentifier(), "bread");
    EXPECT_FLOAT_EQ(bakery->rewardLevel(), 2);
    EXPECT_FLOAT_EQ(bakery->buildingLevel(), 3);
    EXPECT_TRUE(QVLandmarkDef::definition("airport")->isOffGrid());
    Ref<QVRoadDef> road = QVRoadDef::definition("road");
    EXPECT_TRUE(road->isBlocking());
    EXPECT_TRUE(road->roadSkinDef());
    // The content gives the road a group, yet the definition reports none.
    EXPECT_TRUE(road->groups().empty());
    Ref<QVTownExpansionDef> east = QVTownExpansionDef::definition("east");
    EXPECT_EQ(east->origin(), (platform::Point { 20.5f, 10 }));
    EXPECT_EQ(east->size(), 10);

    // The vectors compare in order, so members must come back in the order the content lists them:
    // "tree" before "bush".
    EXPECT_EQ(decorationIdentifiers(QVDecorationBaseDef::decorationDefsForGroup("trees")),
        (std::vector<std::string> { "tree", "bush" }));
    EXPECT_EQ(decorationIdentifiers(QVDecorationBaseDef::decorationDefsForGroup("park")),
        (std::vector<std::string> { "tree" }));
    EXPECT_EQ(QVDecorationBaseDef::decorationDefsForGroup("none"), nullptr);
    // The entry carries the definition's type and identifier beside the weight, so {"house_drop":
    // 3} on the cottage becomes HousingDef, cottage, 3.
    EXPECT_EQ(QVDropWeightSystem::entriesForWeightType("house_drop"),
        (std::vector<QVDropWeightSystem::Entry> { { "HousingDef", "cottage", 3 } }));
}

TEST_F(Definitions_Buildings, StoreTextsAndIcons)
{
    load(kTown);
    // The display names are keyed by the skin, the unlock text by the housing definition. The
    // cottage thus takes its store name from skin_3x2, and "{level}" is filled from the values
    // passed in, giving "At 3".
    LStringTable::sharedStrings()->setStrings(json(R"({"SkinDef.skin_3x2.display_name": "Cottage",
        "SkinDef.skin_3x2.display_name_plural": "Cottages", "HousingDef.cottage.unlock_description": "At {level}"})"));
    Ref<QVHousingDef> cottage = QVHousingDef::definition("cottage");
    EXPECT_EQ(cottage->storeDisplayName(), "Cottage");
    EXPECT_EQ(cottage->storeLockInfo(json(R"({"level": "3"})")), "At 3");
    EXPECT_FALSE(cottage->storeDisplayInfoIcon()) << "no icon beside the description";
    // The argument becomes the key prefix, with ".singular" and ".plural" added to it.
    platform::Value replacements = cottage->dreamReplacements("dream.house");
    EXPECT_EQ(replacements["dream.house.singular"].stringValue(), "Cottage");
    EXPECT_EQ(replacements["dream.house.plural"].stringValue(), "Cottages");

    // A store icon asked for while it renders reaches the caller when the render completes.
    generator->completeAtOnce = false;
    int calls = 0;
    Ref<platform::Image> icon;
    // The callback captures locals by reference, so the held render has to complete before this
    // test returns. The count must be 0 before completeHeld() and 1 after, which rules out both an
    // early call with no image and a repeated one.
    cottage->fetchStoreDisplayIcon([&](Ref<platform::Image> image) {
        icon = image;
        ++calls;
    });
    EXPECT_EQ(calls, 0);
    generator->completeHeld();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(icon);
    EXPECT_EQ(cottage->storeDisplayIcon().get(), icon.get());
    // Rendered once: the second icon came from the cache.
    EXPECT_EQ(generator->rendered, (std::vector<std::string> { "skin:skin_3x2@64x64" }));
}

// Five findings are expected: three for "lost", whose skin, upgrade and surprise skin name nothing
// loaded; one for the road, because "plain" exists but is a SkinDef rather than a RoadSkinDef; and
// one for the statue, whose only upgrade lacks auto_complete. The exact count also shows that
// valid references, such as the statue's skin, add nothing.
TEST_F(Definitions_Buildings, DanglingReferencesAndMisconfiguredDecorationsAreFindings)
{
    LGameDefinition::LoadSummary summary
        = load(R"([{"def_type": "HousingDef", "def_identifier": "lost", "building_skin": "no_skin",
                    "upgrades": ["no_task"], "surprise_skin": "no_surprise"},
                   {"def_type": "RoadDef", "def_identifier": "road", "building_skin": "plain"},
                   {"def_type": "SkinDef", "def_identifier": "plain"},
                   {"def_type": "BuildingUpgradeDef", "def_identifier": "slow"},
                   {"def_type": "TownDecorationDef", "def_identifier": "statue", "building_skin": "plain",
                    "upgrades": ["slow"]}])");
    std::string all;
    for (const platform::Error& finding : summary.findings)
        all += finding.domain + "\n";
    EXPECT_EQ(summary.findings.size(), 5u) << all;
    for (const char* expected :
        { "HousingDef:lost building_skin", "HousingDef:lost upgrades", "HousingDef:lost surprise_skin",
            "RoadDef:road building_skin", "Ill-configured construction task for decoration statue" })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    // A definition with findings is still registered; the failure surfaces when its missing skin
    // is asked for.
    EXPECT_NE(notFoundReason([] { QVHousingDef::definition("lost")->skinDef(); }), "");
}
