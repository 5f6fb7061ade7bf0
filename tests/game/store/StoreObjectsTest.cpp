/*
 * Loads small JSON catalogues and checks what the store says about price, lock, visibility, text
 * and purchase. The player's side is m_service from the fixture: tests change its clock, balances,
 * owned copies and opened locks, then ask the same loaded objects again, so an answer has to be
 * worked out at the call and not fixed at load. Facts about the player that the service doesn't
 * hold, such as the level, come in through a purchase context. Tests that need texts install a
 * shared string table after the fixture is built and remove it before they end.
 */
#include "StoreTestSupport.h"

#include "game/model/definitions/LStringTable.h"

#include "game/store/catalogue/LStoreBundle.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStorePromotion.h"

#include <limits>

namespace {

// The text ends in a comma because loadWith puts the test's records straight after it, so at least
// one record has to follow. soft_currency is the default that an object without a price falls back
// to. tokens is a loaded currency for which the test service reports a balance of 0.
constexpr std::string_view kObjectsCurrencies = R"(
  {"class": "currency", "identifier": "soft_currency", "is_default": 1},
  {"class": "currency", "identifier": "hard_currency"},
  {"class": "currency", "identifier": "tokens"},)";

Ref<LStoreObject> objectsFind(const Ref<LStore>& store, const char* identifier)
{
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest only work in functions that
    // return void. A missing object is reported by its identifier and the empty reference still
    // goes back to the caller.
    Ref<LStoreObject> object = store->storeObjectForIdentifier(identifier);
    EXPECT_TRUE(object) << identifier;
    return object;
}

} // namespace

class StoreObjects : public StoreFixture {
protected:
    Ref<LStore> loadWith(std::string_view records)
    {
        // The currencies go first so that prices in the records that follow can name them.
        return load(std::string("[") + std::string(kObjectsCurrencies) + std::string(records) + "]");
    }
};

TEST_F(StoreObjects, PricesFollowTheFirstActivePromotionInsideItsWindow)
{
    m_service->now = storeDate("06/15/2030");
    // The cottage has two price promotions, one with a window and one without, so which of them
    // applies depends on the clock. The shed's two have no window and differ in effect key and
    // criteria. The lamp's expression lacks its closing bracket on purpose.
    Ref<LStore> store = loadWith(R"(
      {"class": "item", "identifier": "cottage", "price": {"value": 101, "currency": "soft_currency"}},
      {"class": "item", "identifier": "shed", "price": {"value": 40, "currency": "hard_currency"}},
      {"class": "item", "identifier": "gift"},
      {"class": "item", "identifier": "lamp", "price": {"value": 30, "currency": "soft_currency"}},
      {"class": "promotion", "identifier": "half", "item_ids": ["cottage"], "start_time": "06/01/2030",
       "end_time": "07/01/2030 12:00:00", "effect": {"key": "price", "expression": "price / 2"}},
      {"class": "promotion", "identifier": "later_loaded", "item_ids": ["cottage"],
       "effect": {"key": "price", "expression": "1"}},
      {"class": "promotion", "identifier": "not_price", "item_ids": ["shed"],
       "effect": {"key": "xp", "expression": "price * 0"}},
      {"class": "promotion", "identifier": "broken", "item_ids": ["lamp"],
       "effect": {"key": "price", "expression": "price * min(1"}},
      {"class": "promotion", "identifier": "gated", "item_ids": ["shed"], "activation_criteria": "vip == 1",
       "effect": {"key": "price", "expression": "price - 15"}}
    )");
    Ref<LStoreObject> cottage = objectsFind(store, "cottage");

    struct Case {
        const char* when;
        int32_t price;
    };
    // later_loaded has no window and sets a flat 1, so a 1 shows that half was passed over. Inside
    // the window both are active, and 101 / 2 gives 50, a whole amount with the fraction dropped.
    const Case cases[] = {
        { "05/31/2030", 1 }, // before the window: the next promotion applies
        { "06/15/2030", 50 }, // half, loaded first, wins
        { "07/01/2030 12:00:00", 1 }, // the end itself is outside
    };
    for (const Case& c : cases) {
        m_service->now = storeDate(c.when);
        EXPECT_EQ(cottage->price()->amountValue(), c.price) << c.when;
        EXPECT_EQ(cottage->price()->currencyIdentifier(), "soft_currency") << c.when;
        // The original price stays 101 whichever promotion is active, so the discount can be shown
        // against it.
        EXPECT_EQ(cottage->originalPrice()->amountValue(), 101) << c.when;
    }
    m_service->now = storeDate("06/15/2030");
    EXPECT_EQ(cottage->promotion()->identifier(), "half");
    EXPECT_FALSE(store->promotionWithIdentifier("half")->isExpired());
    // Expiry is read from the clock too: the same promotion object turns expired once the time is
    // past its end, with no reload.
    m_service->now = storeDate("08/01/2030");
    EXPECT_TRUE(store->promotionWithIdentifier("half")->isExpired());

    // An effect on another key changes nothing; criteria read the promotion context.
    Ref<LStoreObject> shed = objectsFind(store, "shed");
    EXPECT_EQ(shed->price()->amountValue(), 40);
    // With vip at 1 the gated promotion qualifies as well, and it would make the price 40 - 15 =
    // 25. Getting 40 proves that the choice of promotion doesn't skip one whose effect is on
    // another key.
    store->setPromotionContext(LXDataSource(platform::Value::dictionary({ { "vip", 1 } })));
    EXPECT_EQ(shed->price()->amountValue(), 40); // "not_price" applies first and has no effect
    EXPECT_EQ(shed->promotion()->identifier(), "not_price");

    // No price: 0 of the default currency. A broken effect keeps the base price.
    Ref<LStoreObject> gift = objectsFind(store, "gift");
    EXPECT_EQ(gift->price()->amountValue(), 0);
    EXPECT_EQ(gift->price()->currencyIdentifier(), "soft_currency");
    // The promotion still counts as the active one although its expression can't be evaluated;
    // only the price falls back, to the loaded 30.
    EXPECT_EQ(objectsFind(store, "lamp")->promotion()->identifier(), "broken");
    EXPECT_EQ(objectsFind(store, "lamp")->price()->amountValue(), 30);

    // A copy is priced at the current price and filed nowhere.
    m_service->now = storeDate("06/15/2030");
    Ref<LStoreObject> copy = cottage->copy();
    EXPECT_EQ(copy->loadedPrice()->amountValue(), 50);
    EXPECT_NE(copy.get(), objectsFind(store, "cottage").get());
    // The copy keeps the concrete type of its source, though it is held as a plain store object.
    EXPECT_TRUE(dynamicRefCast<LStoreItem>(copy));
}

TEST_F(StoreObjects, PriceExpressionsReplaceThePriceFromTheContext)
{
    // The names in these expressions are found only in the context passed later, so until then the
    // loaded values 10 and 7 stand. The second expression is cut off in the middle of a call.
    Ref<LStore> store = loadWith(R"(
      {"class": "item", "identifier": "hurry", "price": {"value": 10, "currency": "hard_currency"},
       "price_expression": "price_per_minute * minutes"},
      {"class": "item", "identifier": "damaged", "price": {"value": 7, "currency": "hard_currency"},
       "price_expression": "min(minutes,"}
    )");
    Ref<LStoreObject> hurry = objectsFind(store, "hurry");
    // The result is stored in the object, so the later price() calls need no context. Here 3 * 4 =
    // 12 replaces the loaded 10, and the currency stays that of the record.
    hurry->setPriceFromPriceExpressionWithContext(
        platform::Value::dictionary({ { "price_per_minute", 3 }, { "minutes", 4 } }));
    EXPECT_EQ(hurry->price()->amountValue(), 12);
    EXPECT_EQ(hurry->price()->currencyIdentifier(), "hard_currency");
    Ref<LStoreObject> damaged = objectsFind(store, "damaged");
    // The expression fails, and the object keeps its loaded 7 instead of dropping to 0.
    damaged->setPriceFromPriceExpressionWithContext(platform::Value::dictionary({ { "minutes", 4 } }));
    EXPECT_EQ(damaged->price()->amountValue(), 7);
}

TEST_F(StoreObjects, LocksOpenByRecordByContextThresholdOrByTheContextAlone)
{
    // level_5 can open through the context's player_level, while bought_only has no property or
    // value to compare and so needs a record of being opened. The bench has no lock, and the
    // orphan names one that isn't in the data.
    Ref<LStore> store = loadWith(R"(
      {"class": "lock", "identifier": "level_5", "unlock_property": "player_level", "unlock_value": 5},
      {"class": "lock", "identifier": "bought_only"},
      {"class": "item", "identifier": "villa", "lock_id": "level_5"},
      {"class": "item", "identifier": "statue", "lock_id": "bought_only"},
      {"class": "item", "identifier": "bench"},
      {"class": "item", "identifier": "orphan", "lock_id": "no_such_lock"}
    )");
    auto level = [](int value) {
        return LStorePurchaseContext(platform::Value::dictionary({ { "player_level", value } }));
    };
    Ref<LStoreObject> villa = objectsFind(store, "villa");
    EXPECT_TRUE(villa->isUnlockedWithContext(level(5)));
    EXPECT_FALSE(villa->isUnlockedWithContext(level(4)));
    // Without a player_level in the context the threshold counts as not reached.
    EXPECT_FALSE(villa->isUnlockedWithContext({}));
    // Progress is the current value over the unlock value, 4 / 5 = 0.8. It is compared with a
    // tolerance because 0.8 has no exact binary form.
    EXPECT_NEAR(villa->lock()->progressWithContext(level(4)), 0.8f, 1e-6);
    // A lock recorded as open wins over the threshold: level 1 is now enough.
    m_service->openedLocks.insert("level_5");
    EXPECT_TRUE(villa->isUnlockedWithContext(level(1)));

    Ref<LStoreObject> statue = objectsFind(store, "statue");
    EXPECT_FALSE(statue->isUnlockedWithContext(level(99)));
    m_service->openedLocks.insert("bought_only");
    EXPECT_TRUE(statue->isUnlockedWithContext({}));

    EXPECT_TRUE(objectsFind(store, "bench")->isUnlockedWithContext({}));
    // An unknown lock id leaves the object without a lock, and an object without a lock counts as
    // unlocked.
    EXPECT_FALSE(objectsFind(store, "orphan")->lock());
    EXPECT_TRUE(objectsFind(store, "orphan")->isUnlockedWithContext({}));

    // A context that decides keeps an object closed even when its lock is open, and opens a locked one.
    LStorePurchaseContext deciding(platform::Value::dictionary({ { "player_level", 50 } }));
    deciding.isObjectUnlocked = [](const std::string& identifier) { return identifier == "statue"; };
    EXPECT_FALSE(villa->isUnlockedWithContext(deciding));
    // Clearing the records leaves the callback as the only thing that can open the statue.
    m_service->openedLocks.clear();
    EXPECT_TRUE(statue->isUnlockedWithContext(deciding));
    // The villa has no price, so a lack of money can't explain the refusal; buying follows the
    // same callback as isUnlockedWithContext.
    EXPECT_FALSE(villa->canPurchaseWithContext(deciding));
    EXPECT_FALSE(villa->purchaseWithContext(deciding));
}

TEST_F(StoreObjects, LockTextsAreFilledFromTheContext)
{
    // Keys are built as lock, identifier, text name. The braces are filled from the lock and the
    // context: unlock value 5, current value 3, difference 5 - 3 = 2.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(platform::Value::dictionary({
        { "lock.level_5.requirements", "Reach level {unlockValue}: {difference} to go from {currentValue}" },
        { "lock.level_5.explanation", "Level {unlockValue} opens it" },
        { "lock.bought_only.requirements", "Buy it open" },
    })));
    Ref<LStore> store = loadWith(R"(
      {"class": "lock", "identifier": "level_5", "unlock_property": "player_level", "unlock_value": 5},
      {"class": "lock", "identifier": "bought_only"}
    )");
    LStorePurchaseContext context(platform::Value::dictionary({ { "player_level", 3 } }));
    EXPECT_EQ(store->lockForIdentifier("level_5")->requirementsWithContext(context), "Reach level 5: 2 to go from 3");
    EXPECT_EQ(store->lockForIdentifier("level_5")->explanationWithContext(context), "Level 5 opens it");
    EXPECT_EQ(store->lockForIdentifier("bought_only")->requirementsWithContext(context), "Buy it open");
    // The table is shared by the whole process and the fixture's destructor doesn't reset it, so a
    // test that sets it has to take it away again.
    LStringTable::setSharedStrings({});
}

TEST_F(StoreObjects, PurchasesAreRefusedWhenLockedOrUnaffordableAndChargedWhenNot)
{
    // The category is housing because the test service maps that name to StoreTestGameItem.
    // Without a class for the category there would be no game item to return as proof of the
    // purchase.
    Ref<LStore> store = loadWith(R"(
      {"class": "lock", "identifier": "level_5", "unlock_property": "player_level", "unlock_value": 5},
      {"class": "item", "identifier": "cottage", "category_name": "housing",
       "price": {"value": 100, "currency": "soft_currency"}},
      {"class": "item", "identifier": "villa", "category_name": "housing", "lock_id": "level_5",
       "price": {"value": 5, "currency": "hard_currency"}},
      {"class": "item", "identifier": "token_thing", "category_name": "housing",
       "price": {"value": 1, "currency": "tokens"}},
      {"class": "item", "identifier": "lost_currency", "category_name": "housing",
       "price": {"value": 1, "currency": "never_loaded"}},
      {"class": "item", "identifier": "mispriced", "category_name": "housing",
       "price": {"value": -50, "currency": "soft_currency"}},
      {"class": "item", "identifier": "huge", "category_name": "housing",
       "price": {"value": 2147483647, "currency": "soft_currency"}}
    )");
    auto level = [](int value) {
        return LStorePurchaseContext(platform::Value::dictionary({ { "player_level", value } }));
    };
    QVPlayerModel& player = *m_service->player;

    // One row is a complete purchase: the level and both balances before it, whether it should
    // succeed, and both balances after it. A refused purchase must leave the balances as they
    // were.
    struct Case {
        const char* item;
        int player_level;
        int64_t soft, hard;
        bool bought;
        int64_t softAfter, hardAfter;
    };
    const Case cases[] = {
        { "cottage", 1, 100, 0, true, 0, 0 }, // exactly enough
        { "cottage", 1, 99, 0, false, 99, 0 }, // one short
        { "villa", 4, 0, 50, false, 0, 50 }, // locked
        { "villa", 5, 0, 50, true, 0, 45 },
        { "token_thing", 1, 1000, 1000, false, 1000, 1000 }, // a currency without a purse
        { "lost_currency", 1, 1000, 1000, false, 1000, 1000 },
        { "mispriced", 1, 10, 0, false, 10, 0 }, // a negative price never pays the player
        { "huge", 1, int64_t(1) << 40, 0, true, (int64_t(1) << 40) - 2147483647, 0 }, // 64-bit balances
    };
    for (const Case& c : cases) {
        // Reports from the row before are dropped so that the size check below counts this
        // purchase alone.
        m_service->purchases.clear();
        player.setSoftCash(c.soft);
        player.setHardCash(c.hard);
        Ref<LStoreObject> object = objectsFind(store, c.item);
        // This has to be asked before buying, since the purchase changes the balance it looks at:
        // the first cottage takes the purse from 100 to 0.
        EXPECT_EQ(object->canPurchaseWithContext(level(c.player_level)), c.bought) << c.item;
        Ref<platform::Object> bought = object->purchaseWithContext(level(c.player_level));
        EXPECT_EQ(static_cast<bool>(bought), c.bought) << c.item;
        EXPECT_EQ(player.softCash(), c.softAfter) << c.item;
        EXPECT_EQ(player.hardCash(), c.hardAfter) << c.item;
        EXPECT_EQ(m_service->purchases.size(), c.bought ? 1u : 0u) << c.item;
    }
    // Ignoring the lock skips only the lock.
    player.setHardCash(5);
    // Level 1 is below the lock's 5, yet the villa is sold and its price of 5 is taken. The next
    // attempt fails on the empty purse even though level 9 would satisfy the lock.
    EXPECT_TRUE(objectsFind(store, "villa")->purchaseWithContext_ignoringLock(level(1), true));
    EXPECT_EQ(player.hardCash(), 0);
    EXPECT_FALSE(objectsFind(store, "villa")->purchaseWithContext_ignoringLock(level(9), true));
}

TEST_F(StoreObjects, AnOwnedCopyPaysForTheItemAndIsTaken)
{
    Ref<LStore> store = loadWith(R"(
      {"class": "item", "identifier": "cottage", "category_name": "housing",
       "price": {"value": 100, "currency": "soft_currency"}, "visible_expression": "false",
       "start_time": "01/01/2030"}
    )");
    Ref<LStoreObject> cottage = objectsFind(store, "cottage");
    // One owned copy against a price of 100 and an empty purse: the first purchase can only be
    // paid with the copy.
    m_service->owned["cottage"] = 1;
    m_service->player->setSoftCash(0);
    Ref<StoreTestGameItem> item = dynamicRefCast<StoreTestGameItem>(cottage->purchaseWithContext({}));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->identifier(), "cottage");
    EXPECT_EQ(m_service->owned["cottage"], 0u);
    EXPECT_EQ(m_service->player->softCash(), 0);
    // With the copy used up and the purse still empty, the same call is refused.
    EXPECT_FALSE(cottage->purchaseWithContext({}));

    // Owned stays visible despite a false expression, but not before the start.
    m_service->owned["cottage"] = 1;
    // The start time is checked ahead of ownership, so a copy in hand doesn't show the item early.
    m_service->now = storeDate("01/01/2029");
    EXPECT_FALSE(cottage->isVisibleWithContext({}));
    m_service->now = storeDate("02/01/2030");
    EXPECT_TRUE(cottage->isVisibleWithContext({}));
    // The date is still after the start, so with no copy left it is the false expression that
    // hides the item.
    m_service->owned.clear();
    EXPECT_FALSE(cottage->isVisibleWithContext({}));
}

TEST_F(StoreObjects, LocksBoughtOpenAreChargedOnceAndMayDeliverTheObject)
{
    // Three locks with different unlock prices: 30 with delivery of the object, 10 without it, and
    // 0. The purchases below pass no player level, so the threshold of 9 plays no part.
    Ref<LStore> store = loadWith(R"(
      {"class": "lock", "identifier": "track_lock", "unlock_property": "player_level", "unlock_value": 9,
       "unlock_price": {"value": 30, "currency": "hard_currency"}, "auto_purchase": 1},
      {"class": "lock", "identifier": "plain_lock", "unlock_price": {"value": 10, "currency": "soft_currency"}},
      {"class": "lock", "identifier": "free_lock", "unlock_price": {"value": 0, "currency": "soft_currency"}},
      {"class": "item", "identifier": "track", "category_name": "housing", "lock_id": "track_lock",
       "price": {"value": 500, "currency": "soft_currency"}},
      {"class": "item", "identifier": "bench", "lock_id": "plain_lock"},
      {"class": "item", "identifier": "gate", "lock_id": "free_lock"}
    )");
    QVPlayerModel& player = *m_service->player;
    player.setSoftCash(0);
    // One short of the unlock price of 30, so neither the question nor the purchase may succeed.
    player.setHardCash(29);
    Ref<LStoreObject> track = objectsFind(store, "track");
    EXPECT_FALSE(track->canPurchaseUnlock());
    EXPECT_FALSE(track->purchaseUnlockWithContext({}));
    EXPECT_EQ(player.hardCash(), 29);

    // 70 - 30 leaves 40. The track itself costs 500 soft cash and the purse holds 0, so it could
    // not be delivered if the delivery were charged.
    player.setHardCash(70);
    EXPECT_TRUE(track->purchaseUnlockWithContext({}));
    EXPECT_EQ(player.hardCash(), 40); // the unlock price once; the delivery is free
    EXPECT_EQ(player.softCash(), 0);
    EXPECT_EQ(m_service->unlocks, std::vector<std::string> { "track_lock/track" });
    EXPECT_EQ(m_service->purchases, std::vector<std::string> { "track" });
    // This context has no addStoreLock, so the service put the lock in openedLocks when the unlock
    // was reported, and that record opens the track now.
    EXPECT_TRUE(track->isUnlockedWithContext({}));
    // Open already: not sold (or charged) again.
    EXPECT_FALSE(track->purchaseUnlockWithContext({}));
    EXPECT_EQ(player.hardCash(), 40);

    // A context that records locks takes the record in place of the inventory.
    player.setSoftCash(15);
    std::vector<std::string> recorded;
    LStorePurchaseContext recording;
    // The service calls this instead of filling openedLocks when the context provides it. The
    // lambda holds recorded by reference, so the vector has to outlive the context's use.
    recording.addStoreLock = [&](const std::string& lock) { recorded.push_back(lock); };
    EXPECT_TRUE(objectsFind(store, "bench")->purchaseUnlockWithContext(recording));
    EXPECT_EQ(recorded, std::vector<std::string> { "plain_lock" });
    EXPECT_FALSE(m_service->openedLocks.contains("plain_lock"));
    // 15 - 10 leaves 5: the charge is the same wherever the lock is recorded.
    EXPECT_EQ(player.softCash(), 5);
    EXPECT_EQ(m_service->purchases.size(), 1u); // not auto-purchase: nothing delivered

    // An unlock price of 0 cannot be bought.
    Ref<LStoreObject> gate = objectsFind(store, "gate");
    EXPECT_FALSE(gate->lock()->isPurchasable());
    EXPECT_FALSE(gate->purchaseUnlockWithContext({}));
    EXPECT_EQ(player.softCash(), 5);
}

TEST_F(StoreObjects, PacksAndBundlesShowInsideTheirWindowAndBySelfOnlyForBundles)
{
    // Both visibility expressions test self.softCurrency and both records hold 100 of it, so any
    // difference in the answer comes from whether self is known. The pack has a second condition
    // that the context alone can fulfil.
    Ref<LStore> store = loadWith(R"(
      {"class": "item", "identifier": "cottage"},
      {"class": "currency_pack", "identifier": "pack", "visible_expression": "self.softCurrency == 100 || shown == 1",
       "soft_currency": 100, "end_time": "01/01/2031"},
      {"class": "bundle", "identifier": "bundle", "visible_expression": "self.softCurrency == 100",
       "soft_currency": 100, "item_ids": ["cottage"]}
    )");
    Ref<LStoreCurrencyPack> pack = store->currencyPacks().at(0);
    Ref<LStoreBundle> bundle = store->bundles().at(0);
    // The fixture's clock starts in May 2033, past the pack's end, so it has to be moved back
    // first.
    m_service->now = storeDate("06/01/2030");
    // The pack does hold 100 soft currency, but its expression can't see that through self, and
    // shown is missing from the context.
    EXPECT_FALSE(pack->isVisibleWithContext({}));
    EXPECT_TRUE(pack->isVisibleWithContext(platform::Value::dictionary({ { "shown", 1 } })));
    EXPECT_TRUE(bundle->isVisibleWithContext({}));
    // The end time itself is outside the window, so the pack disappears even with shown at 1.
    m_service->now = storeDate("01/01/2031");
    EXPECT_FALSE(pack->isVisibleWithContext(platform::Value::dictionary({ { "shown", 1 } })));
}

TEST_F(StoreObjects, ItemVisibilitySeesTheItemAsSelfAndItsPriceAsANumber)
{
    // dear needs both halves of its expression: 120 > 100 from the item and level 2 from the
    // context. cheap fails on its own price of 80, whatever the context says.
    Ref<LStore> store = loadWith(R"(
      {"class": "item", "identifier": "dear", "price": {"value": 120, "currency": "soft_currency"},
       "visible_expression": "self.price > 100 && player_level >= 2"},
      {"class": "item", "identifier": "cheap", "price": {"value": 80, "currency": "soft_currency"},
       "visible_expression": "self.price > 100"}
    )");
    LStorePurchaseContext level2(platform::Value::dictionary({ { "player_level", 2 } }));
    EXPECT_TRUE(objectsFind(store, "dear")->isVisibleWithContext(level2));
    EXPECT_FALSE(objectsFind(store, "dear")->isVisibleWithContext({}));
    EXPECT_FALSE(objectsFind(store, "cheap")->isVisibleWithContext(level2));
}

TEST_F(StoreObjects, TextsComeFromTheStringTableOrAreNone)
{
    Ref<LStore> store = loadWith(R"(
      {"class": "item", "identifier": "titled"},
      {"class": "item", "identifier": "untitled"},
      {"class": "currency_pack", "identifier": "pack"},
      {"class": "bundle", "identifier": "bundle"}
    )");
    // The strings arrive after the catalogue is loaded, so the texts must be looked up when they
    // are asked for. A key is made from the kind, the identifier and the text name; one that is
    // absent gives no value, not an empty text.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(platform::Value::dictionary({
        { "item.titled.title", "A Title" },
        { "currency.soft_currency.name", "Coins" },
        { "currency_pack.pack.badge_text", "Best" },
    })));
    EXPECT_EQ(objectsFind(store, "titled")->localizedTitle(), std::optional<std::string>("A Title"));
    EXPECT_EQ(objectsFind(store, "untitled")->localizedTitle(), std::nullopt);
    EXPECT_EQ(store->currencyForIdentifier("soft_currency")->localizedName(), std::optional<std::string>("Coins"));
    EXPECT_EQ(store->currencyForIdentifier("hard_currency")->localizedName(), std::nullopt);
    EXPECT_EQ(store->currencyPacks().at(0)->badgeText(), std::optional<std::string>("Best"));
    EXPECT_EQ(store->bundles().at(0)->badgeText(), std::nullopt);
    LStringTable::setSharedStrings({});
}
