/*
 * Loads one JSON batch that describes how a town starts and reads it back through the typed
 * definitions: start buildings, start pets and the city grid. Two references in the batch name
 * nothing, so the same test shows that such a batch still loads, that using the bad references
 * raises, and that the load summary reports each of them.
 */
#include "TownContentFixture.h"

using Definitions_TownStart = TownContentFixture;

TEST_F(Definitions_TownStart, StartLayoutPetsAndGrid)
{
    // References may point further down the array: the town names its landmarks before their
    // records appear, and these produce no finding. The town does not use start_ghost; it is there
    // for its unresolved HousingDef.
    LGameDefinition::LoadSummary summary = load(R"([
        {"def_type": "TownDefaultDef", "def_identifier": "default", "airport": "airport", "post_office": "post",
         "check_in_hole": "hole", "initial_buildings": ["start_airport", "no_such_start"],
         "initial_pets": [{"pet_def": "pip", "house_coord_x": 7.9, "house_coord_y": 3, "orient_right": true}]},
        {"def_type": "BuildingDefaultDef", "def_identifier": "start_airport", "type": "LandmarkDef",
         "identifier": "airport", "grid_x": 7.9, "grid_y": -1.5, "lock_placement": 1, "is_off_grid": true},
        {"def_type": "BuildingDefaultDef", "def_identifier": "start_ghost", "type": "HousingDef",
         "identifier": "ghost"},
        {"def_type": "SkinDef", "def_identifier": "skin"},
        {"def_type": "LandmarkDef", "def_identifier": "airport", "building_skin": "skin"},
        {"def_type": "LandmarkDef", "def_identifier": "post", "building_skin": "skin"},
        {"def_type": "LandmarkDef", "def_identifier": "hole", "building_skin": "skin"},
        {"def_type": "PetDef", "def_identifier": "pip"},
        {"def_type": "TownExpansionDef", "def_identifier": "east", "building_skin": "skin"},
        {"def_type": "TownGridDef", "def_identifier": "default_city", "city_width": 30, "city_height": 28,
         "max_iso_objects": 500, "initial_neighboring_expansions": ["east"]}])");

    Ref<QVTownDefaultDef> town = QVTownDefaultDef::getDefault().get();
    EXPECT_EQ(town->airportDef()->definition().get(), QVLandmarkDef::definition("airport").get());
    ASSERT_EQ(town->buildingDefs().size(), 2u);
    Ref<QVBuildingDefaultDef> airport = town->buildingDefs()[0].get();
    // Fractions are cut toward zero, not floored: 7.9 gives 7 and -1.5 gives -1, where flooring
    // would give -2.
    EXPECT_EQ(airport->gridCoord(), (platform::Point { 7, -1 }));
    // The record says 1 rather than true; a number is accepted for this flag.
    EXPECT_TRUE(airport->lockPlacement());
    EXPECT_TRUE(airport->isOffGrid());
    // start_airport has no orient_right key, which reads as false.
    EXPECT_FALSE(airport->orientRight());
    EXPECT_EQ(airport->buildingDef()->definition().get(), QVLandmarkDef::definition("airport").get());
    // Entries naming nothing fail only when used.
    EXPECT_NE(notFoundReason([&] { town->buildingDefs()[1].get(); }), "");
    EXPECT_NE(notFoundReason([] { QVBuildingDefaultDef::definition("start_ghost")->buildingDef()->definition(); }), "");

    ASSERT_EQ(town->initialPetDefs().size(), 1u);
    const QVInitialTownPetDef& pip = town->initialPetDefs()[0];
    EXPECT_EQ(pip.petDef->definitionIdentifier(), "pip");
    EXPECT_EQ(pip.gridCoord, (platform::Point { 7, 3 }));
    EXPECT_TRUE(pip.orientRight);

    Ref<QVTownGridDef> grid = QVTownGridDef::getDefaultCityDefProxy();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->cityWidth(), 30);
    EXPECT_EQ(grid->cityHeight(), 28);
    EXPECT_EQ(grid->maxIsoObjects(), 500);
    ASSERT_EQ(grid->initialNeighboringExpansions().size(), 1u);
    EXPECT_EQ(grid->initialNeighboringExpansions()[0].definitionIdentifier(), "east");
    EXPECT_TRUE(grid->allExpansions().empty());
    // Comparing addresses shows that both calls return the same list instead of building a new
    // one.
    EXPECT_EQ(&grid->allExpansions(), &grid->allExpansions());

    // The joined domains are searched below and also printed when an expectation fails.
    std::string all;
    for (const platform::Error& finding : summary.findings)
        all += finding.domain + "\n";
    // One finding is for no_such_start, the other for the missing ghost housing.
    EXPECT_EQ(summary.findings.size(), 2u) << all;
    EXPECT_NE(all.find("TownDefaultDef:default initial_buildings"), std::string::npos) << all;
    EXPECT_NE(all.find("BuildingDefaultDef:start_ghost type/identifier: HousingDef:ghost"), std::string::npos) << all;
}
