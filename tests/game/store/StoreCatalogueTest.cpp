/*
 * Loads small JSON catalogues through the fixture's load and checks the LStore that results: which
 * objects exist, how they are ordered and linked, and what is logged. Most tests share one
 * catalogue text and load it afresh, then follow the links from the store to categories, locks,
 * packs, bundles and promotions. The later tests use short texts of their own for a currency that
 * comes too late and for damaged input. Log checks read either m_trace or a TraceCapture opened in
 * the test, which must exist before the load whose lines it is to hold.
 */
#include "StoreTestSupport.h"

#include "game/store/catalogue/LStoreBundle.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreCurrency.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStorePromotion.h"

namespace {

// Every kind once, in the orders the file allows: currencies first, a category before
// the items naming it, lock and member references pointing anywhere.
constexpr std::string_view kCatalogueRecords = R"([
  {"class": "currency", "identifier": "soft_currency", "icon_name": "coin", "is_default": 0},
  {"class": "currency", "identifier": "hard_currency", "rounding": 5},
  {"class": "category", "identifier": "housing", "item_ids": ["cottage", "no_such_item"]},
  {"class": "item", "identifier": "cottage", "category_name": "housing", "sort_index": 2,
   "price": {"value": 100, "currency": "soft_currency"}, "featured_index": 2},
  {"class": "item", "identifier": "villa", "categoryName": "housing", "sortIndex": 1,
   "price": {"value": 5, "currency": "hard_currency"}, "featuredIndex": 1, "lock_id": "level_5"},
  {"class": "item", "identifier": "checkin_pack", "category_name": "checkin", "amount_awarded": 3,
   "price": {"value": 2, "currency": {"identifier": "gems_from_amount"}}},
  {"class": "item", "identifier": "free_thing", "category_name": "misc"},
  {"class": "lock", "identifier": "level_5", "unlock_property": "player_level", "unlock_value": 5,
   "unlock_price": {"value": 3, "currency": "hard_currency"}},
  {"class": "category", "identifier": "cheap", "item_expression": "sortIndex >= 2"},
  {"class": "currency_pack", "identifier": "pack_big", "app_store_identifier": "com.qv.currency.big",
   "soft_currency": 1000, "sort_index": 3},
  {"class": "currencyPack", "identifier": "pack_small", "appStoreIdentifier": "com.qv.currency.small",
   "hardCurrency": 10, "sortIndex": 1},
  {"class": "bundle", "identifier": "starter", "item_ids": ["cottage"], "app_store_identifier": "com.qv.object.starter"},
  {"class": "promotion", "identifier": "sale", "item_ids": ["cottage"], "badge": "hot",
   "effect": {"key": "price", "expression": "price / 2"}}
])";

} // namespace

using StoreCatalogue = StoreFixture;

// One load is checked from several sides, so the records depend on each other: changing a sort
// index, a category name or a member list in the shared text shifts the expected orders and counts
// here and in the tests below.
TEST_F(StoreCatalogue, LoadsEveryKindAndFilesIt)
{
    Ref<LStore> store = load(kCatalogueRecords);

    EXPECT_EQ(store->currencyForIdentifier("hard_currency")->rounding(), 5);
    EXPECT_EQ(store->currencies().size(), 2u); // the currency inside an amount is registered, not filed
    ASSERT_TRUE(LStoreCurrency::currencyWithName("gems_from_amount"));
    EXPECT_TRUE(store->currencyForIdentifier("soft_currency")->isDefault()); // the flag's presence, not its value

    std::vector<std::string> all;
    for (const Ref<LStoreObject>& object : store->allStoreObjects())
        all.push_back(object->identifier());
    // Ordered by sort index, not by place in the file: cottage (2) is written before villa (1) but
    // comes last, and the two items without an index come ahead of both.
    EXPECT_EQ(all, (std::vector<std::string> { "checkin_pack", "free_thing", "villa", "cottage" }));
    std::vector<std::string> featured;
    for (const Ref<LStoreObject>& object : store->featuredStoreObjects())
        featured.push_back(object->identifier());
    // Only items that carry a featured index appear, lowest first: villa has 1 and cottage 2,
    // while checkin_pack and free_thing have none and stay out.
    EXPECT_EQ(featured, (std::vector<std::string> { "villa", "cottage" }));

    // The category record lists cottage, the villa files itself; an unknown member is logged.
    Ref<LStoreCategory> housing = store->categoryForIdentifier("housing");
    ASSERT_TRUE(housing);
    // Cottage reaches this category twice, through the category's item_ids and through its own
    // category_name, yet counts once. With villa that makes two; the unknown member adds no empty
    // entry.
    ASSERT_EQ(housing->storeObjects().size(), 2u);
    EXPECT_EQ(housing->storeObjects()[0]->identifier(), "villa");
    EXPECT_NE(m_trace.text().find("ERROR: LStoreGroup 'housing' - No store item for item identifier: 'no_such_item'"),
        std::string::npos);
    // An item naming an unknown category creates it.
    ASSERT_TRUE(store->categoryForIdentifier("misc"));
    EXPECT_TRUE(
        store->categoryForIdentifier("misc")->containsStoreObject(*store->storeObjectForIdentifier("free_thing")));
    // Members by expression.
    ASSERT_EQ(store->categoryForIdentifier("cheap")->storeObjects().size(), 1u);
    // The expression is sortIndex >= 2, so cottage with 2 passes and villa with 1 does not. The
    // items that give no index fail it too.
    EXPECT_EQ(store->categoryForIdentifier("cheap")->storeObjects()[0]->identifier(), "cottage");

    // Both spellings of the pack kind; packs by sort index.
    ASSERT_EQ(store->currencyPacks().size(), 2u);
    // pack_small has sort index 1 and pack_big 3, so the pack written later in the file comes
    // first.
    EXPECT_EQ(store->currencyPacks()[0]->identifier(), "pack_small");
    EXPECT_EQ(store->currencyPacks()[1]->softCurrency(), 1000);
    ASSERT_EQ(store->bundles().size(), 1u);
    EXPECT_EQ(store->bundles()[0]->storeObjects().size(), 1u);
    EXPECT_EQ(store->promotionsWithBadge("hot").size(), 1u);
    // The record gives no display name, so the answer is a key built from the kind, the identifier
    // and the property, set between markers.
    EXPECT_EQ(store->promotionWithIdentifier("sale")->displayName(), "<! promotion.sale.display_name !>");

    EXPECT_EQ(store->lockForIdentifier("level_5")->unlockPrice()->amountValue(), 3);
    // Villa names the lock before the lock's record appears in the file, and still ends up with
    // the very object the store returns for that identifier.
    EXPECT_EQ(store->storeObjectForIdentifier("villa")->lock(), store->lockForIdentifier("level_5"));
}

// A lookup for one kind must answer null for an identifier that belongs to another kind, while the
// general lookup finds it whatever the kind.
TEST_F(StoreCatalogue, AppStoreLookupsAnswerOnlyForTheirKind)
{
    Ref<LStore> store = load(kCatalogueRecords);
    std::vector<std::string> identifiers = store->appStoreIdentifiers();
    // Sorted first so that the comparison does not depend on the order in which the store lists
    // them.
    std::sort(identifiers.begin(), identifiers.end());
    EXPECT_EQ(identifiers,
        (std::vector<std::string> { "com.qv.currency.big", "com.qv.currency.small", "com.qv.object.starter" }));
    EXPECT_TRUE(store->objectForAppStoreIdentifier("com.qv.currency.big"));
    EXPECT_TRUE(store->currencyPackForAppStoreIdentifier("com.qv.currency.big"));
    EXPECT_FALSE(store->lockForAppStoreIdentifier("com.qv.currency.big"));
    EXPECT_FALSE(store->storeObjectForAppStoreIdentifier("com.qv.currency.big"));
    EXPECT_TRUE(store->bundleForAppStoreIdentifier("com.qv.object.starter"));
    EXPECT_FALSE(store->objectForAppStoreIdentifier("com.qv.lock.none"));
}

// An item keeps keys such as amount_awarded in its itemInfo, under the camel case name, and
// createGameItem passes them on to the game item. A key that a property takes, such as price, is
// left out, but the identifier is in both places.
TEST_F(StoreCatalogue, ItemInfoCarriesTheKeysNoPropertyTakesToTheGameItem)
{
    Ref<LStore> store = load(kCatalogueRecords);
    auto pack = dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier("checkin_pack"));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->itemInfo()["amountAwarded"].intValue(), 3);
    EXPECT_EQ(pack->itemInfo()["identifier"].stringValue(), "checkin_pack");
    EXPECT_FALSE(pack->itemInfo().contains("price"));
    Ref<StoreTestGameItem> made = dynamicRefCast<StoreTestGameItem>(pack->createGameItem());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->identifier(), "checkin_pack");
    EXPECT_EQ(made->amountAwarded(), 3);
    // A category that sells no game item makes none.
    EXPECT_FALSE(dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier("free_thing"))->createGameItem());
    // Other kinds log a key they have no property for.
    load(R"([{"class": "lock", "identifier": "l", "colour_of_lock": 3}])");
    EXPECT_NE(m_trace.text().find("Undefined key colourOfLock sent to class LStoreLock"), std::string::npos);
}

TEST_F(StoreCatalogue, LoadingPostsTheNotificationWithTheCatalogue)
{
    const platform::Object* posted = nullptr;
    // The observer has to be in place before load, because the notification is posted during it.
    // The block keeps a bare pointer that is only compared with the store, never followed.
    Ref<platform::Object> token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        "LStoreDataDidLoadNotification", nullptr, [&](platform::Notification& note) { posted = note.object().get(); });
    Ref<LStore> store = load(kCatalogueRecords);
    EXPECT_EQ(posted, store.get());
}

// The cache key is the expression's text, not the expression object, so a second object with equal
// text gets the same list.
TEST_F(StoreCatalogue, ExpressionSelectionsAreCachedPerText)
{
    Ref<LStore> store = load(kCatalogueRecords);
    Ref<LXExpression> expression = LXExpression::initWithExpressionString("sortIndex >= 1");
    const std::vector<Ref<LStoreObject>>& first = store->storeObjectsPassingExpression(*expression);
    EXPECT_EQ(first.size(), 2u);
    // A later object does not change the cached answer of the same text.
    Ref<LXExpression> again = LXExpression::initWithExpressionString("sortIndex >= 1");
    // Compares addresses, not contents: equal lists built twice would fail. The reference from the
    // first call must therefore stay valid through the second.
    EXPECT_EQ(&store->storeObjectsPassingExpression(*again), &first);
}

// An amount looks up its currency while its own record loads and does not try again later. This is
// why currencies come first in a catalogue, unlike locks, which may follow the items naming them.
TEST_F(StoreCatalogue, AmountsNamingAnUnloadedCurrencyHaveNone)
{
    Ref<LStore> store = load(R"([
      {"class": "item", "identifier": "early", "price": {"value": 50, "currency": "later_currency"}},
      {"class": "currency", "identifier": "later_currency"}
    ])");
    Ref<LStoreAmount> price = store->storeObjectForIdentifier("early")->price();
    EXPECT_EQ(price->amountValue(), 50);
    EXPECT_FALSE(price->currency());
    EXPECT_EQ(price->description(), "50 ()");
    // Two amounts that both lack a currency are equal when their values are, so the comparison has
    // to cope with null on both sides.
    EXPECT_TRUE(price->isEqualToAmount(*LStoreAmount::initWithValue_currency(50, nullptr)));
}

// Store data is downloaded: a damaged record is refused with a line naming it, and
// every other record still loads.
TEST_F(StoreCatalogue, DamagedRecordsAreRefusedAndTheRestLoads)
{
    // The record is raw JSON pasted into an array, so it must parse by itself; logged is a
    // fragment of the line expected for it.
    struct Case {
        const char* record;
        const char* logged;
    };
    const Case cases[] = {
        { R"("just text")", "refused a store record that is string" },
        { R"([1, 2])", "refused a store record that is array" },
        { R"({"identifier": "no_class"})", "refused the store record \"no_class\" (class \"\")" },
        { R"({"class": 7, "identifier": "number_class"})", "\"number_class\" (class \"\")" },
        { R"({"class": "group", "identifier": "not_a_kind"})", "\"not_a_kind\" (class \"group\")" },
        { R"({"class": "amount", "identifier": "amount"})", "\"amount\" (class \"amount\")" },
        { R"({"class": "item"})", "refused the store record \"\" (class \"item\"): it has no identifier" },
        { R"({"class": "item", "identifier": ""})", "it has no identifier" },
        { R"({"class": "item", "identifier": 12})", "it has no identifier" },
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a line logged for an earlier record cannot satisfy
        // this one.
        testsupport::TraceCapture trace;
        // The damaged record sits between two good ones. The survivor after it shows that loading
        // went on, and the three records together give the "1 of 3" checked below.
        std::string json = std::string(R"([{"class": "currency", "identifier": "soft_currency", "is_default": 1},)")
            + c.record
            + R"(, {"class": "item", "identifier": "survivor", "price": {"value": 1, "currency": "soft_currency"}}])";
        Ref<LStore> store = load(json);
        EXPECT_TRUE(store->storeObjectForIdentifier("survivor")) << c.record;
        EXPECT_NE(trace.text().find(c.logged), std::string::npos) << c.record << "\n" << trace.text();
        EXPECT_NE(trace.text().find("1 of 3 store records refused"), std::string::npos) << c.record;
    }

    // Damaged values inside a good record leave those fields at their defaults.
    testsupport::TraceCapture trace;
    Ref<LStore> store = load(R"([
      {"class": "item", "identifier": "odd", "price": "cheap", "sort_index": {"a": 1}, "start_time": "tomorrow",
       "visible_expression": {"x": 1}, "item_ids_wrong": 3},
      {"class": "category", "identifier": "odd_list", "item_ids": "odd"},
      {"class": "promotion", "identifier": "odd_promo", "effect": [1]}
    ])");
    Ref<LStoreObject> odd = store->storeObjectForIdentifier("odd");
    ASSERT_TRUE(odd);
    // loadedPrice tells whether the record gave a usable price, and is null here. price() still
    // answers with an amount, of value 0, so callers can use it without a null check.
    EXPECT_FALSE(odd->loadedPrice());
    EXPECT_FALSE(odd->startTime());
    EXPECT_FALSE(odd->visibleExpression());
    EXPECT_TRUE(odd->isVisibleWithContext({}));
    // The member list is the bare string "odd", which names a real item, but only an array is
    // taken as a list, so the category stays empty.
    EXPECT_TRUE(store->categoryForIdentifier("odd_list")->storeObjects().empty());
    EXPECT_EQ(odd->price()->amountValue(), 0);

    // Not an array at all: nothing loads, nothing breaks.
    Ref<LStore> empty = load(R"({"class": "item", "identifier": "x"})");
    // The same record inside an array would load. Alone at the top level it gives an empty store,
    // not a null one.
    EXPECT_TRUE(empty->allStoreObjects().empty());
}
