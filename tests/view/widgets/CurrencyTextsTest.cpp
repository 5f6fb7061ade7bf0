/*
 * Checks how currency amounts are put into words and how a pack's badge style string leads to a
 * badge definition. The fixture installs its own string table, so the expected texts depend on
 * these strings alone.
 */
#include "WidgetsTestSupport.h"

#include "view/widgets/LStoreAmountDisplay.h"

#include <gtest/gtest.h>

namespace {

class Widgets_CurrencyTexts : public widgetstest::StoreDefinitions {
protected:
    // The formatted entry joins the number and the chosen suffix, so 12000 hard reads "12000
    // carrots". The base set-up runs first.
    void SetUp() override
    {
        StoreDefinitions::SetUp();
        useStrings(R"({"amount.soft.singular": "coin", "amount.soft.plural": "coins",
            "amount.hard.singular": "carrot", "amount.hard.plural": "carrots",
            "amount.formatted": "{amount} {suffix}"})");
    }
};

} // namespace

TEST_F(Widgets_CurrencyTexts, AmountTextsAreSingularOnlyForOneAndCarryNoSeparators)
{
    struct Case {
        int32_t value;
        bool soft;
        const char* text;
    };
    // Only exactly 1 takes the singular; 0 and -1 take the plural.
    for (Case c : { Case { 1, true, "1 coin" }, Case { 0, true, "0 coins" }, Case { 2, true, "2 coins" },
             Case { -1, true, "-1 coins" }, Case { 1, false, "1 carrot" }, Case { 12000, false, "12000 carrots" } })
        EXPECT_EQ(LStoreAmountDisplay::currencyString_isSoft(c.value, c.soft), c.text) << c.value;

    EXPECT_EQ(LStoreAmountDisplay::currencyString(*soft(1)), "1 coin");
    EXPECT_EQ(LStoreAmountDisplay::currencyString(*hard(3)), "3 carrots");
    EXPECT_TRUE(LStoreAmountDisplay::isSoft(*soft(3)));
    EXPECT_FALSE(LStoreAmountDisplay::isSoft(*hard(3)));
}

TEST_F(Widgets_CurrencyTexts, BadgeStylesNameADefinitionByTypeAndIdentifier)
{
    // The style is split at the colons into type and identifier, and the third part is ignored.
    // The proxy exists even when nothing is loaded under that name, so callers must ask whether
    // its definition is valid.
    Ref<LGameDefinitionProxy> proxy = LStorePackDisplay::badgeDefForStyle("StoreBadgeDef:badge_sale:extra");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->definitionIdentifier(), "badge_sale");
    EXPECT_FALSE(proxy->hasValidGameDefinition()) << "no such badge is loaded";
    loadRecords(R"([{"def_type": "StoreBadgeDef", "def_identifier": "badge_sale"}])");
    EXPECT_TRUE(LStorePackDisplay::badgeDefForStyle("StoreBadgeDef:badge_sale")->hasValidGameDefinition());
    EXPECT_FALSE(LStorePackDisplay::badgeDefForStyle("badge_sale")) << "no separator names no definition";
}
