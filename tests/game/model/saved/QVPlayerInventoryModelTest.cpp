// The player's inventory: owned store objects counted, opened locks, the
// count-changed event, the saved record (older records and damaged entries).

#include "ModelTestFixture.h"

#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "platform/foundation/NotificationCenter.h"

#include <set>
#include <string>
#include <vector>

namespace {

// A catalogue of two store objects, as the store answers for it.
class InventoryTestStore final : public QVStoreServices {
public:
    // A price means the store sells the identifier; nullopt means it is unknown and the inventory
    // must ignore it. The amount and currency are not checked by the tests.
    std::optional<QVStorePrice> priceForStoreObject(const std::string& identifier) override
    {
        if (identifier == "pet_bunny" || identifier == "house_cottage")
            return QVStorePrice { 100, "soft_currency" };
        return std::nullopt;
    }
};

class Model_PlayerInventory : public ModelTestFixture {
protected:
    Model_PlayerInventory()
    {
        platform::Services::set<QVStoreServices>(makeRef<InventoryTestStore>());
        // With nullptr as the object the block hears the event from every sender, so no inventory
        // has to exist yet when the fixture is built. The block keeps a plain pointer to this
        // fixture.
        m_token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            QVGameEvent::kItemInventoryCountChanged, nullptr, [this](platform::Notification& note) {
                auto subject = dynamicRefCast<QVGameEventIdentifier>(note.object());
                // An object of another type becomes a readable placeholder, so a wrong
                // notification shows up as a difference in the compared lists and not as a null
                // access.
                m_posted.push_back(subject ? subject->identifier() : "<no identifier>");
            });
    }
    // The notification centre outlives the fixture, and the block writes to m_posted through this,
    // so the observer has to go before the fixture does.
    ~Model_PlayerInventory() override { platform::NotificationCenter::defaultCenter().removeObserver(*m_token); }

    // Takes a record the way a stored one comes in: text to tree, tree to object. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value; a failed load gives
    // null, which the callers catch with ASSERT_TRUE.
    static Ref<QVPlayerInventoryModel> inventoryFromJSON(const std::string& json)
    {
        platform::Expected<platform::Value> tree = platform::parseJSON(json);
        EXPECT_TRUE(tree.hasValue()) << json;
        platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(*tree);
        EXPECT_TRUE(loaded.hasValue()) << json;
        return loaded ? loaded->objectAs<QVPlayerInventoryModel>() : nullptr;
    }
    static platform::Value savedRecord(QVPlayerInventoryModel& inventory)
    {
        return LPersistableObjectArchiver::persist(platform::Value(Ref<QVPlayerInventoryModel>(inventory)));
    }

    Ref<platform::Object> m_token;
    std::vector<std::string> m_posted;
};

// Gathers the locks into a set, so that a comparison does not depend on the order in which the
// record lists them.
std::set<std::string> inventoryLocksOf(const platform::Value& record)
{
    std::set<std::string> locks;
    for (const platform::Value& lock : record["locks"].arrayItems())
        locks.insert(lock.stringValue());
    return locks;
}

} // namespace

TEST_F(Model_PlayerInventory, OwnedObjectsAreCountedSavedAndEachChangeIsPosted)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::createDefaultInventory();
    EXPECT_TRUE(inventory->storeObjects().empty());
    EXPECT_TRUE(inventory->storeLocks().empty());

    inventory->addStoreObject("pet_bunny");
    inventory->addStoreObject("pet_bunny");
    inventory->removeStoreObject("pet_bunny");
    EXPECT_EQ(inventory->countForStoreObject("pet_bunny"), 1u);
    EXPECT_TRUE(inventory->hasStoreObject("pet_bunny"));
    EXPECT_TRUE(inventory->isDirty());
    // Adds and removals post the same event, so two adds and one removal give three entries
    // although the count ends at 1.
    EXPECT_EQ(m_posted, (std::vector<std::string> { "pet_bunny", "pet_bunny", "pet_bunny" }));

    // Taking away what is not held leaves 0 and still tells the screens.
    inventory->removeStoreObject("house_cottage");
    EXPECT_EQ(inventory->countForStoreObject("house_cottage"), 0u);
    EXPECT_FALSE(inventory->hasStoreObject("house_cottage"));
    EXPECT_EQ(m_posted.back(), "house_cottage");

    platform::Value record = savedRecord(*inventory);
    // An identifier whose count is 0 gets no entry: house_cottage was touched above, yet the saved
    // dictionary holds pet_bunny alone.
    EXPECT_EQ(record["objects"], platform::Value::dictionary({ { "pet_bunny", 1 } }));
    EXPECT_EQ(record["__class__"].stringValue(), "QVPlayerInventoryModel");
}

TEST_F(Model_PlayerInventory, AnIdentifierTheStoreDoesNotSellIsIgnored)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::createDefaultInventory();
    inventory->addStoreObject("no_such_item");
    EXPECT_EQ(inventory->countForStoreObject("no_such_item"), 0u);
    // An ignored add must leave no trace: a dirty mark would cause a needless save, and a post
    // would make observers refresh for nothing.
    EXPECT_FALSE(inventory->isDirty());
    EXPECT_TRUE(m_posted.empty());

    // Without a catalogue nothing is known.
    platform::Services::remove<QVStoreServices>();
    // The catalogue is asked at the time of the add, so the identifier that the fixture's store
    // sells is refused once the service is gone.
    inventory->addStoreObject("pet_bunny");
    EXPECT_FALSE(inventory->hasStoreObject("pet_bunny"));
}

TEST_F(Model_PlayerInventory, OpenedLocksAreKeptAndSaved)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::createDefaultInventory();
    inventory->addStoreLock("lock_level_5");
    inventory->addStoreLock("lock_soulmate");
    // Opening the same lock twice is allowed and leaves one entry. The names are not in the test
    // catalogue, so locks are kept without the check that store objects go through.
    inventory->addStoreLock("lock_level_5");
    EXPECT_TRUE(inventory->hasStoreLock("lock_soulmate"));
    EXPECT_FALSE(inventory->hasStoreLock("lock_other"));
    EXPECT_TRUE(inventory->isDirty());
    EXPECT_TRUE(m_posted.empty()) << "a lock is not an owned object";
    EXPECT_EQ(inventoryLocksOf(savedRecord(*inventory)), (std::set<std::string> { "lock_level_5", "lock_soulmate" }));
}

// A record written by an older build, which kept the record as it was stored, loads
// whole: its locks and counts are read and every other entry is written back.
TEST_F(Model_PlayerInventory, AnOlderRecordLoadsWithNothingLost)
{
    Ref<QVPlayerInventoryModel> inventory = inventoryFromJSON(R"({"__class__": "QVPlayerInventoryModel",
        "__version__": 3, "locks": ["lock_soulmate"], "objects": {"pet_bunny": 2, "house_cottage": 1},
        "seen_items": {"pet_bunny": true}})");
    ASSERT_TRUE(inventory);
    EXPECT_TRUE(inventory->hasStoreLock("lock_soulmate"));
    EXPECT_EQ(inventory->countForStoreObject("pet_bunny"), 2u);
    EXPECT_EQ(inventory->countForStoreObject("house_cottage"), 1u);

    platform::Value record = savedRecord(*inventory);
    EXPECT_EQ(record["seen_items"], platform::Value::dictionary({ { "pet_bunny", true } }));
    EXPECT_EQ(record["objects"], platform::Value::dictionary({ { "pet_bunny", 2 }, { "house_cottage", 1 } }));
    EXPECT_EQ(inventoryLocksOf(record), std::set<std::string> { "lock_soulmate" });

    // The least record of all, written for a new game, is an empty inventory.
    Ref<QVPlayerInventoryModel> empty
        = inventoryFromJSON(R"({"__class__": "QVPlayerInventoryModel", "__version__": 3})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->storeObjects().empty());
    EXPECT_TRUE(empty->storeLocks().empty());
}

// Saves are outside data: a damaged entry is skipped, the rest of the record loads.
TEST_F(Model_PlayerInventory, DamagedEntriesAreSkipped)
{
    struct Case {
        const char* name;
        const char* entries;
        std::set<std::string> locks;
        std::vector<std::pair<std::string, uint64_t>> counts;
    };
    // The numbers cover the edges of an unsigned 64-bit count: 3.0 is whole and reads as 3, -1
    // reads as 0 and must not wrap round to a huge count, and 18446744073709551615, the largest
    // value, must arrive exact, which a detour through double or a signed type would spoil.
    const Case cases[] = {
        { "locks not an array", R"("locks": "lock_a", "objects": {"pet_bunny": 1})", {}, { { "pet_bunny", 1 } } },
        { "a lock that is not text", R"("locks": ["lock_a", 7, "", {}])", { "lock_a" }, {} },
        { "objects not a dictionary", R"("locks": ["lock_a"], "objects": ["pet_bunny"])", { "lock_a" }, {} },
        { "counts that are not whole numbers of at least 0",
            R"("objects": {"a": -1, "b": "2", "c": 1.5, "e": 3.0, "f": 0, "g": 18446744073709551615})", {},
            { { "e", 3 }, { "a", 0 }, { "f", 0 }, { "g", 18446744073709551615ull } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed part ends with a comma, so entries must hold at least one member for the text
        // to be valid JSON.
        Ref<QVPlayerInventoryModel> inventory = inventoryFromJSON(
            std::string(R"({"__class__": "QVPlayerInventoryModel", "__version__": 3, )") + c.entries + "}");
        ASSERT_TRUE(inventory);
        EXPECT_EQ(inventory->storeLocks(), c.locks);
        for (const auto& [identifier, count] : c.counts)
            EXPECT_EQ(inventory->countForStoreObject(identifier), count) << identifier;
    }
}
