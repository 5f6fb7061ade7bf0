// The store's definitions: the defaults' category list and sell rates, the store
// screen's categories with their display and page badge, and the badges filed by
// special use.

#include "game/store/definitions/QVStoreDefinitions.h"
#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Resets the shared state both before and after each test: before, because another suite may have
// left something behind, and after, so that nothing from here reaches the next one.
class Store_Definitions : public ::testing::Test {
protected:
    void SetUp() override { resetStoreDefinitions(); }
    void TearDown() override { resetStoreDefinitions(); }

    // Empties all that these definitions share across the process, then registers the classes
    // again, so that a load finds a class for each "def_type". The game's classes come first and
    // the store's after them.
    static void resetStoreDefinitions()
    {
        LGameDefinition::clearDefinitions();
        LStringTable::setSharedStrings({});
        // A provider left by another suite would otherwise take part in these tests.
        platform::Services::remove<QVGameUtilitiesProvider>();
        QVStoreDefinitions::resetLoadedLists();
        QVDefinitions::definitionSetup();
        QVStoreDefinitions::definitionSetup();
    }

    static LGameDefinition::LoadSummary loadStoreRecords(std::string_view json)
    {
        platform::Expected<platform::Value> records = platform::parseJSON(json);
        EXPECT_TRUE(records.hasValue()) << json;
        // A failed parse loads a null value instead of reading a missing result. The failure
        // itself is reported by the line above.
        return LGameDefinition::loadDefinitions(records.hasValue() ? *records : platform::Value());
    }
};

// Turns the categories into their identifiers, so that a mismatch prints readable names. The order
// is kept, because the order of the list is part of what is tested.
std::vector<std::string> storeDefinitionIdentifiers(const std::vector<Ref<QVStoreCategoryDef>>& categories)
{
    std::vector<std::string> identifiers;
    for (const Ref<QVStoreCategoryDef>& category : categories)
        identifiers.push_back(category->definitionIdentifier());
    return identifiers;
}

} // namespace

TEST_F(Store_Definitions, SellPriceFollowsTheCurrencysRateAndTruncates)
{
    // The value is the price in whole units, and directPurchase tells whether it was bought with
    // real money. Each row sets both rates, so that using the wrong one gives another result.
    struct Case {
        const char* name;
        int32_t value;
        const char* currency;
        bool directPurchase;
        float softRate;
        float hardRate;
        int32_t expected;
    };
    // Worked out: 250 at 0.333 is 83.25 and gives 83, 250 at 0.25 is 62.5 and gives 62, and 7 at
    // 0.5 is 3.5 and gives 3. 16777217 is the first whole number a float cannot hold. 2000000000
    // at 4 would be 8000000000, so it stops at the largest 32-bit value.
    const Case cases[] = {
        { "half of a soft price", 250, "soft_currency", false, 0.5f, 0.1f, 125 },
        { "a third, truncated toward zero", 250, "soft_currency", false, 0.333f, 0.1f, 83 },
        { "hard currency takes the hard rate", 250, "hard_currency", false, 0.5f, 0.25f, 62 },
        { "any other currency takes the hard rate", 7, "gems", false, 0.9f, 0.5f, 3 },
        { "bought with real money sells for nothing", 999, "soft_currency", true, 0.5f, 0.5f, 0 },
        { "a free item sells for nothing", 0, "soft_currency", false, 0.5f, 0.5f, 0 },
        { "single precision: 16777217 is 16777216 as a float", 16777217, "soft_currency", false, 1.0f, 0, 16777216 },
        { "a rate above 1 is held inside 32 bits", 2000000000, "soft_currency", false, 4.0f, 0, INT32_MAX },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row loads a record with the same identifier, so the former one is cleared first.
        LGameDefinition::clearDefinitions();
        // The %g format keeps six significant digits, enough for the rates in the table to come
        // back from the text as the same floats.
        loadStoreRecords(platform::stringWithFormat(
            R"([{"def_type": "StoreDefaultDef", "def_identifier": "default", "sell_soft_rate": %g, "sell_hard_rate": %g}])",
            double(c.softRate), double(c.hardRate)));
        EXPECT_EQ(QVStoreDefaultDef::getDefault()->sellPriceForValue_currency_directPurchase(
                      c.value, c.currency, c.directPurchase),
            c.expected);
    }
}

TEST_F(Store_Definitions, TheDefaultsListTheStoreCategoriesInOrder)
{
    LGameDefinition::LoadSummary summary = loadStoreRecords(R"([
      {"def_type": "StoreCategoryDef", "def_identifier": "pet", "store_categories": ["pet"]},
      {"def_type": "StoreCategoryDef", "def_identifier": "housing", "store_categories": ["housing", "housing_more"]},
      {"def_type": "StoreDefaultDef", "def_identifier": "default", "category_list": ["housing", "missing", "pet"]}
    ])");
    // The dangling entry is a finding of the load, and the list goes on without it.
    ASSERT_EQ(summary.findings.size(), 1u);
    // The finding has to name the missing identifier, or whoever edits the content could not tell
    // which entry is wrong.
    EXPECT_NE(summary.findings[0].domain.find("missing"), std::string::npos) << summary.findings[0].domain;
    // The order is that of category_list. The records themselves were loaded the other way round,
    // pet first.
    EXPECT_EQ(storeDefinitionIdentifiers(QVStoreDefaultDef::getDefault()->categoryList()),
        (std::vector<std::string> { "housing", "pet" }));
    EXPECT_EQ(QVStoreDefaultDef::firstCategory().definitionIdentifier(), "housing");
    EXPECT_EQ(QVStoreCategoryDef::housing()->categories(), (std::vector<std::string> { "housing", "housing_more" }));

    // An empty list has no first category; nor has a game without the defaults.
    LGameDefinition::clearDefinitions();
    // The defaults exist here but have no category_list, which reads as an empty list.
    loadStoreRecords(R"([{"def_type": "StoreDefaultDef", "def_identifier": "default"}])");
    EXPECT_FALSE(QVStoreDefaultDef::firstCategory());
    EXPECT_TRUE(QVStoreDefaultDef::getDefault()->categoryList().empty());
    LGameDefinition::clearDefinitions();
    // With no defaults record at all, the answer is an empty proxy and not a failure.
    EXPECT_FALSE(QVStoreDefaultDef::firstCategory());
}

TEST_F(Store_Definitions, ACategoryReadsItsDisplayPageBadgeAndEmptyText)
{
    // The second category leaves out every optional field, to show what each one reads as when it
    // is missing.
    loadStoreRecords(R"([
      {"def_type": "StoreBadgeDef", "def_identifier": "badge_page"},
      {"def_type": "StoreCategoryDef", "def_identifier": "pet", "store_categories": ["pet"],
       "display": {"ui_icon": "Store_Icon_pet", "icon_scale": 1.5}, "display_item_titles": true,
       "page_badge": {"badge_def": "badge_page", "offset_x": -12, "offset_y": 8}},
      {"def_type": "StoreCategoryDef", "def_identifier": "currency_pack"}
    ])");
    // The texts are not in the records: they are found by a key made of the type, the identifier
    // and the field. They are set after the load and still found, so they are not read while
    // loading.
    LStringTable::setSharedStrings(
        LStringTable::initWithStrings(platform::Value::dictionary({ { "StoreCategoryDef.pet.display.title", "Pets" },
            { "StoreCategoryDef.pet.no_store_items_text", "Every pet lives here." } })));

    Ref<QVStoreCategoryDef> pets = QVStoreCategoryDef::pets().get();
    EXPECT_TRUE(pets->displayItemTitles());
    EXPECT_EQ(pets->displayDef()->uiIconName(), "Store_Icon_pet");
    EXPECT_FLOAT_EQ(pets->displayDef()->iconScale(), 1.5f);
    EXPECT_EQ(pets->displayDef()->localizedTitle(), "Pets");
    ASSERT_TRUE(pets->pagingDisplayDef());
    EXPECT_EQ(pets->pagingDisplayDef()->badgeDef()->definitionIdentifier(), "badge_page");
    EXPECT_EQ(pets->pagingDisplayDef()->offset(), (platform::Point { -12, 8 }));
    EXPECT_EQ(pets->noStoreItemsBlurb(), "Every pet lives here.");

    Ref<QVStoreCategoryDef> packs = QVStoreCategoryDef::currencyPacks().get();
    EXPECT_TRUE(packs->categories().empty());
    EXPECT_FALSE(packs->displayItemTitles());
    // No "page_badge" means no display object at all, so callers must test for it before asking
    // for its badge or offset.
    EXPECT_FALSE(packs->pagingDisplayDef());
    // A missing text is a nullopt, which a caller can tell apart from a text that is there but
    // empty.
    EXPECT_EQ(packs->noStoreItemsBlurb(), std::nullopt);
}

TEST_F(Store_Definitions, BadgesAreFiledByTheirSpecialUses)
{
    loadStoreRecords(R"([
      {"def_type": "StoreBadgeDef", "def_identifier": "badge_a", "font_size": 14, "background_image_name": "Badge_A",
       "text_rotation_angle": 15, "text_color": 4278190335, "text_center": {"x": 16, "y": 14},
       "special_usage": ["hurry", "current_page", "hurry", ""]},
      {"def_type": "StoreBadgeDef", "def_identifier": "badge_b", "special_usage": ["hurry"]},
      {"def_type": "StoreBadgeDef", "def_identifier": "PetBookDreamBadge"}
    ])");
    Ref<QVStoreBadgeDef> a = QVStoreBadgeDef::definition("badge_a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->fontSize(), 14);
    EXPECT_EQ(a->backgroundImageName(), "Badge_A");
    EXPECT_EQ(a->badgeTextRotation(), 15);
    // 4278190335 is 0xFF0000FF, read here as full red with full alpha. Taking the first byte as
    // alpha and the next as red would give blue instead.
    EXPECT_EQ(a->badgeTextColor(), (platform::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(a->badgeTextOffset(), (platform::Point { 16, 14 }));

    std::vector<std::string> hurry;
    for (const LDefinitionProxy<QVStoreBadgeDef>& badge : QVStoreBadgeDef::specialBadgeDefs("hurry"))
        hurry.push_back(badge.definitionIdentifier());
    // A use listed twice files the badge twice, so badge_a fills two of the three places. The
    // places follow the order in which the badges were loaded.
    EXPECT_EQ(hurry, (std::vector<std::string> { "badge_a", "badge_a", "badge_b" }));
    EXPECT_EQ(QVStoreBadgeDef::getSpecialBadgeDef("current_page"), a);
    std::set<std::string> picked;
    // The pick among several badges is random, so many draws are needed to see both. At an even
    // pick among three places, badge_b would be missed by all 200 draws with a chance of
    // (2/3)^200, which is practically nil.
    for (int draw = 0; draw < 200; ++draw)
        picked.insert(QVStoreBadgeDef::getSpecialBadgeDef("hurry")->definitionIdentifier());
    EXPECT_EQ(picked, (std::set<std::string> { "badge_a", "badge_b" }));
    EXPECT_FALSE(QVStoreBadgeDef::getSpecialBadgeDef("arriving_pet"));
    // badge_a lists an empty use, but it is not filed, so asking for an empty use finds nothing.
    EXPECT_FALSE(QVStoreBadgeDef::getSpecialBadgeDef(""));

    // Drops only the filing by use. The definitions stay registered, as the last check of this
    // test shows.
    QVStoreBadgeDef::resetSpecialBadgeCache();
    EXPECT_FALSE(QVStoreBadgeDef::getSpecialBadgeDef("hurry"));
    EXPECT_TRUE(QVStoreBadgeDef::definition("PetBookDreamBadge"));
}

// Definitions are outside data: fields of the wrong kind read as missing, and the rest
// of the record loads.
TEST_F(Store_Definitions, DamagedFieldsReadAsMissing)
{
    // Each record mixes damage with something readable, or is wholly of the wrong kinds, to show
    // that the damage stays within its own field.
    LGameDefinition::LoadSummary summary = loadStoreRecords(R"([
      {"def_type": "StoreDefaultDef", "def_identifier": "default", "category_list": [7, "pet", null],
       "sell_soft_rate": "half", "sell_hard_rate": 0.25},
      {"def_type": "StoreCategoryDef", "def_identifier": "pet", "store_categories": [1, "pet", {}],
       "display": 5, "page_badge": "badge", "display_item_titles": "yes"},
      {"def_type": "StoreCategoryDef", "def_identifier": "housing", "store_categories": "housing"},
      {"def_type": "StoreBadgeDef", "def_identifier": "badge_odd", "font_size": "big", "text_center": [1, 2],
       "special_usage": "hurry", "background_image_name": 3}
    ])");
    // All four records count as loaded: a field of the wrong kind does not cost the record.
    EXPECT_EQ(summary.loaded, 4u);
    LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
    // The number and the null are passed over, and the one string in the list still finds its
    // category.
    EXPECT_EQ(storeDefinitionIdentifiers(defaults->categoryList()), std::vector<std::string> { "pet" });
    EXPECT_FLOAT_EQ(defaults->sellSoftRate(), 0);
    // The hard rate beside the damaged soft one still works: 100 at 0.25 gives 25.
    EXPECT_EQ(defaults->sellPriceForValue_currency_directPurchase(100, "hard_currency", false), 25);

    Ref<QVStoreCategoryDef> pets = QVStoreCategoryDef::pets().get();
    EXPECT_EQ(pets->categories(), std::vector<std::string> { "pet" });
    // The display object is there even when "display" is a number, with an empty icon name. The
    // page badge differs, as a damaged one gives no object.
    EXPECT_EQ(pets->displayDef()->uiIconName(), "");
    EXPECT_FALSE(pets->pagingDisplayDef());
    // A bare string is not taken as a list of one, so the category stays empty.
    EXPECT_TRUE(QVStoreCategoryDef::housing()->categories().empty());

    Ref<QVStoreBadgeDef> badge = QVStoreBadgeDef::definition("badge_odd");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->fontSize(), 0);
    // The position must be a dictionary with x and y. An array of two numbers is not read as a
    // point.
    EXPECT_EQ(badge->badgeTextOffset(), (platform::Point { 0, 0 }));
    EXPECT_EQ(badge->backgroundImageName(), "");
    EXPECT_FALSE(badge->badgeImage());
    // The use was given as a bare string and not a list, so the badge was not filed under it.
    EXPECT_FALSE(QVStoreBadgeDef::getSpecialBadgeDef("hurry"));
}
