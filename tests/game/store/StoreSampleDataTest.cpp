// The sample store data as the game gets it: packed by the content tool into
// "StoreResources.json.gz", served by the local game server, loaded whole.

#include "StoreTestSupport.h"

#include "GameServerProcess.h"
#include "base/core/LZip.h"
#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "platform/foundation/FileUtil.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <httplib.h>
#include <sys/wait.h>

namespace {

// Unpacks the gzip bytes and parses the result as JSON. A failure in either step is recorded by an
// EXPECT and gives a null value, so the caller's isArray check stops the test before it goes on
// with bad data.
platform::Value sampleStoreRecordsFrom(const std::string& gzipBytes)
{
    auto bytes = NSData::inflate(std::span(reinterpret_cast<const uint8_t*>(gzipBytes.data()), gzipBytes.size()));
    EXPECT_TRUE(bytes.hasValue());
    if (!bytes)
        return {};
    auto records = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    EXPECT_TRUE(records.hasValue());
    return records ? *records : platform::Value();
}

} // namespace

using StoreSampleData = StoreFixture;

TEST_F(StoreSampleData, TheServedStoreDataLoadsWhole)
{
    GameServerProcess::Options options;
    // Makes the server offer the sample content, which the requests below depend on.
    options.sampleContent = true;
    GameServerProcess server(options);
    // The server has to be running before its port is asked for and the client is made.
    ASSERT_TRUE(server.start()) << server.error();
    httplib::Client connection("127.0.0.1", server.port());
    httplib::Result manifest = connection.Get("/res/manifest.json");
    // A result is false when no response came at all, so it is checked before its body or status
    // is read.
    ASSERT_TRUE(manifest);
    // The quotes are part of the search, so a longer file name that merely contains this one
    // doesn't match.
    EXPECT_NE(manifest->body.find("\"StoreResources.json.gz\""), std::string::npos);
    httplib::Result served = connection.Get("/res/StoreResources.json.gz");
    ASSERT_TRUE(served);
    ASSERT_EQ(served->status, 200);
    platform::Value records = sampleStoreRecordsFrom(served->body);
    ASSERT_TRUE(records.isArray());

    // This makes the shared catalogue, which the fixture's destructor purges again.
    Ref<LStore> store = LStore::initSingletonWithData_dataService(records, m_service);
    // The fixture has captured the trace since before the load. Neither message may be in it, and
    // the whole trace is printed when one is.
    EXPECT_EQ(m_trace.text().find("refused"), std::string::npos) << m_trace.text();
    EXPECT_EQ(m_trace.text().find("Undefined key"), std::string::npos) << m_trace.text();
    // Adding or removing a store object in the sample data means changing this number.
    EXPECT_EQ(store->allStoreObjects().size(), 32u);

    // The default houses, the expansion clearings the gameplay names, a locked pet.
    std::vector<std::string> defaults;
    for (const Ref<LStoreObject>& house : store->categoryForIdentifier("default_housing")->storeObjects())
        defaults.push_back(house->identifier());
    EXPECT_EQ(defaults, std::vector<std::string> { "house_cottage" });
    LStorePurchaseContext level1(platform::Value::dictionary({ { "player_level", 1 } }));
    LStorePurchaseContext level3(platform::Value::dictionary({ { "player_level", 3 } }));
    for (const char* clearing : { "clear_expansion_1", "clear_expansion_2" }) {
        Ref<LStoreObject> object = store->storeObjectForIdentifier(clearing);
        ASSERT_TRUE(object) << clearing;
        EXPECT_EQ(object->categoryName(), "expansion");
        EXPECT_FALSE(object->isUnlockedWithContext(level1)) << clearing;
        EXPECT_TRUE(object->isUnlockedWithContext(level3)) << clearing;
    }
    EXPECT_TRUE(store->storeObjectForIdentifier("clear_expansion_1")->canPurchaseUnlock() == false);
    // Nothing but the balance changes between the two questions, so the first refusal was about
    // money. Being able to buy at 10 also shows that the unlock price is in hard currency and no
    // higher than that.
    m_service->player->setHardCash(10);
    EXPECT_TRUE(store->storeObjectForIdentifier("clear_expansion_1")->canPurchaseUnlock());

    Ref<LStoreObject> kiki = store->storeObjectForIdentifier("pet_kiki");
    EXPECT_FALSE(kiki->isUnlockedWithContext(level1));
    // Enough money for the pet, so the refusal at level 1 can only come from its lock. At level 3
    // the purchase takes 25, from 100 to 75.
    m_service->player->setHardCash(100);
    EXPECT_FALSE(kiki->purchaseWithContext(level1));
    EXPECT_TRUE(kiki->purchaseWithContext(level3));
    EXPECT_EQ(m_service->player->hardCash(), 75);

    // The promotion is on now; the packs list by sort index.
    m_service->now = storeDate("06/01/2030");
    EXPECT_EQ(store->storeObjectForIdentifier("deco_fountain")->price()->amountValue(), 6);
    EXPECT_EQ(store->storeObjectsWithActivePromotionBadge("sale").size(), 1u);
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(store->currencyPacks().size(), 2u);
    EXPECT_EQ(store->currencyPacks()[0]->hardCurrency(), 20);
    EXPECT_TRUE(store->currencyPackForAppStoreIdentifier("org.example.quillvale.currency.coins_small"));
    EXPECT_EQ(store->featuredStoreObjects().size(), 2u);
}

// The content tool refuses store data the game could not use, naming the record as the
// game's store data step does.
TEST_F(StoreSampleData, TheContentToolRefusesDamagedStoreData)
{
    // records becomes the whole store.json of one run, and says is a piece of text that the tool's
    // output must contain.
    struct Case {
        const char* records;
        const char* says;
    };
    // The damage is of different kinds: a wrong or missing field, a reference to something absent,
    // and a matter of order, where soft_currency is defined but only after the item that uses it.
    // The empty array is well formed and still fails, because the gameplay defaults name a store
    // object that is then gone.
    const Case cases[] = {
        { R"([{"class": "shop", "identifier": "x"}])",
            "StoreResources.json.gz: shop:x: its \"class\" is not one of the seven store kinds" },
        { R"([{"class": "item"}])", "StoreResources.json.gz: store record 0: it has no \"identifier\"" },
        { R"([{"class": "item", "identifier": "early", "price": {"value": 1, "currency": "soft_currency"}},
              {"class": "currency", "identifier": "soft_currency"}])",
            "names the currency \"soft_currency\" before it is defined" },
        { R"([{"class": "currency", "identifier": "tokens"},
              {"class": "item", "identifier": "t", "price": {"value": 1, "currency": "tokens"}}])",
            "which no player can pay" },
        { R"([{"class": "item", "identifier": "l", "lock_id": "nowhere"}])", "\"lockId\" names no lock \"nowhere\"" },
        { R"([{"class": "category", "identifier": "c", "item_ids": ["ghost"]}])",
            "\"itemIds\" names no item \"ghost\"" },
        { R"([{"class": "item", "identifier": "house_ghost", "category_name": "housing"}])",
            "no \"HousingDef\" of that identifier" },
        { R"([])", "GameplayDefaultDef:default names the store object \"clear_expansion_1\"" },
    };
    for (const Case& c : cases) {
        // Each case gets its own copy of the content folder. The other definitions stay intact, so
        // the damage is in the store data alone, and no output of an earlier case can be left
        // over.
        testsupport::TemporaryFolder sources("store-content");
        std::filesystem::copy(
            testsupport::sourceTreePath("content"), sources.path(), std::filesystem::copy_options::recursive);
        std::string text = c.records;
        ASSERT_TRUE(platform::writeFileAtomically(
            sources / "store" / "store.json", std::vector<uint8_t>(text.begin(), text.end()))
                        .hasValue());
        int status = -1;
        // The paths are quoted for the shell, and 2>&1 joins the error stream to the output so
        // that messages are found on whichever stream they are printed.
        std::string output = testsupport::runShellCommand(std::string(QV_CONTENT_TOOL) + " --out "
                + testsupport::shellQuoted((sources / "out").string()) + " --content "
                + testsupport::shellQuoted(sources.string()) + " 2>&1",
            &status);
        // The exit code only has a meaning if the process ended by itself, so that is checked
        // first. A tool killed by a signal would not count as a refusal.
        ASSERT_TRUE(WIFEXITED(status)) << c.records;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.records << "\n" << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.records << "\n" << output;
        // A refused run must not leave a packed file behind.
        EXPECT_FALSE(std::filesystem::exists(sources / "out" / "StoreResources.json.gz"));
    }
}

// A locked item's cell and popup read the lock's texts from the sample strings: every sample
// lock has both, filled with the player's numbers (a missing one shows as "<! key !>").
TEST_F(StoreSampleData, EverySampleLockHasItsTextsFilledWithThePlayersNumbers)
{
    auto text = platform::readTextFile(
        std::filesystem::path(testsupport::sourceTreePath("content")) / "strings/EN/store.json");
    ASSERT_TRUE(text.hasValue());
    auto strings = platform::parseJSON(*text);
    ASSERT_TRUE(strings.hasValue());
    // The real sample strings are installed, so a lock whose text key is missing from them shows
    // up in the loop below.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    auto storeText
        = platform::readTextFile(std::filesystem::path(testsupport::sourceTreePath("content")) / "store/store.json");
    ASSERT_TRUE(storeText.hasValue());
    auto records = platform::parseJSON(*storeText);
    ASSERT_TRUE(records.hasValue());
    Ref<LStore> store = LStore::initSingletonWithData_dataService(*records, m_service);

    // Without this an empty list of locks would pass, as the loop would check nothing.
    ASSERT_FALSE(store->locks().empty());
    LStorePurchaseContext level1(platform::Value::dictionary({ { "player_level", 1 } }));
    for (const Ref<LStoreLock>& lock : store->locks()) {
        std::string requirements = lock->requirementsWithContext(level1);
        std::string explanation = lock->explanationWithContext(level1);
        // Adds the lock's identifier to failures reported in the rest of this pass, since the
        // texts alone may not tell which lock it was.
        SCOPED_TRACE(lock->identifier());
        EXPECT_EQ(requirements.find("<!"), std::string::npos) << requirements;
        EXPECT_EQ(explanation.find("<!"), std::string::npos) << explanation;
        // A brace left in the text means a placeholder that was not filled, which the search for a
        // missing key above would not notice.
        EXPECT_EQ(requirements.find('{'), std::string::npos) << requirements;
        EXPECT_EQ(explanation.find('{'), std::string::npos) << explanation;
    }
    EXPECT_EQ(store->lockForIdentifier("level_3")->requirementsWithContext(level1), "Level 3");
    // Removes the shared table so that later tests in this process don't read the sample strings.
    LStringTable::setSharedStrings({});
}
