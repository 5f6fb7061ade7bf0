#include "StandInTestSupport.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ValueStorage.h"
#include "platform/foundation/crypto/Signature.h"
#include "platform/services/PaymentQueue.h"

using namespace platform;

namespace {

class Platform_PaymentQueue : public StandInTest {
protected:
    void SetUp() override
    {
        // The base goes first because it empties the device folder and would delete a list written
        // before it.
        StandInTest::SetUp();
        writeDeviceFile("products.json",
            R"([{"identifier":"gems_small","price":0.99,"locale":"en_US","title":"A few gems"},
                {"identifier":"gems_big","price":9.99,"locale":"en_US"},{"price":1}])");
    }
    // Holds every update and not one entry per payment: a payment shows up as Purchasing and again
    // with its answer.
    std::vector<StoreTransaction> seen;
    std::vector<std::string> removed;
    // To be called again after each restart, since observers go with the queue they were added to.
    // The callbacks hold the fixture, whose TearDown drops the services before these members are
    // destroyed.
    uint64_t observe()
    {
        return PaymentQueue::shared()->addObserver(
            [this](const std::vector<StoreTransaction>& updated) {
                seen.insert(seen.end(), updated.begin(), updated.end());
            },
            [this](const std::vector<StoreTransaction>& gone) {
                for (const StoreTransaction& t : gone)
                    removed.push_back(t.identifier);
            });
    }
};

TEST_F(Platform_PaymentQueue, ProductsAreAnsweredLaterWithTheInvalidOnes)
{
    bool answered = false;
    PaymentQueue::shared()->requestProducts(
        { "gems_big", "nothing" }, [&](std::vector<StoreProduct> products, std::vector<std::string> invalid) {
            // Set before the checks, because a failing ASSERT_EQ returns from this lambda and the
            // request would then look unanswered.
            answered = true;
            ASSERT_EQ(products.size(), 1u);
            EXPECT_EQ(products[0].price, 9.99);
            EXPECT_EQ(invalid, std::vector<std::string>({ "nothing" }));
        });
    EXPECT_FALSE(answered) << "never inside the call";
    runFor(1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(calls("store"), std::vector<std::string>({ "request-products", "products" }));
}

TEST_F(Platform_PaymentQueue, PaymentsFollowTheQueuesAnswersAndCarryASignedReceipt)
{
    observe();
    // Each line answers one later payment for its product.
    auto script = RunScript::parse("0 purchase gems_big cancelled\n0 purchase gems_small failed\n", "pay.run");
    ASSERT_TRUE(script);
    DeviceQueue::shared()->schedule(*script);
    // Lets both script lines, due at 0, take effect before the first payment is added.
    runFor(0.01);
    Ref<PaymentQueue> queue = PaymentQueue::shared();
    // In order: cancelled by the script, failed by the script, purchased because the one answer
    // for gems_small is used up, and invalid because the product is not on the list.
    queue->addPayment("gems_big");
    queue->addPayment("gems_small");
    queue->addPayment("gems_small");
    queue->addPayment("unknown_product");
    runFor(1);
    std::vector<StoreTransaction> answers;
    // Without the Purchasing updates, four payments leave four answers in the order they were
    // added.
    for (const StoreTransaction& t : seen)
        if (t.state != StoreTransaction::State::Purchasing)
            answers.push_back(t);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].error.code, StoreErrorPaymentCancelled);
    EXPECT_EQ(answers[1].state, StoreTransaction::State::Failed);
    EXPECT_EQ(answers[1].error.code, StoreErrorUnknown);
    EXPECT_EQ(answers[2].state, StoreTransaction::State::Purchased) << "an answer serves one payment";
    EXPECT_EQ(answers[3].error.code, StoreErrorPaymentInvalid);

    // Signed with the store's own key: its public half verifies it, and only it.
    std::string publicKey = readTextFile(PaymentQueue::receiptPublicKeyPath().value()).value();
    Value receipt = PaymentQueue::verifiedReceipt(answers[2].receipt, publicKey);
    EXPECT_EQ(receipt["transaction_id"].stringValue(), answers[2].identifier);
    EXPECT_EQ(receipt["product_id"].stringValue(), "gems_small");
    std::string otherKey = generateEd25519KeyPair().value().publicKeyPEM;
    EXPECT_TRUE(PaymentQueue::verifiedReceipt(answers[2].receipt, otherKey).isNull()) << "signed with the store's key";
    std::string forged = answers[2].receipt;
    // Changes one character and keeps the length. An 'A' becomes 'B' and anything else becomes
    // 'A', so the text differs whatever stood there.
    forged[forged.size() / 2] = forged[forged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_TRUE(PaymentQueue::verifiedReceipt(forged, publicKey).isNull());
    // A text longer than the bound gives null as well.
    EXPECT_TRUE(
        PaymentQueue::verifiedReceipt(std::string(PaymentQueue::kMaxReceiptBytes + 4, 'A'), publicKey).isNull());
    // The private half is the owner's alone; the public half is what a server is given.
    std::filesystem::perms mode = std::filesystem::status(standin::devicePath("store-receipt-key.pem")).permissions();
    // The mask leaves the read, write and execute bits; the file must be readable and writable by
    // its owner and closed to group and others.
    EXPECT_EQ(
        mode & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(readTextFile(PaymentQueue::receiptPublicKeyPath().value()).value(), publicKey) << "the same key kept";

    std::vector<Value> record = DeviceQueue::readRecord();
    bool assumed = false;
    // The second gems_small payment had no script line left, so its answer carries a text under
    // "assumed".
    for (const Value& line : record)
        assumed |= line["call"].stringValue() == "payment-answer" && line["assumed"].isString();
    EXPECT_TRUE(assumed) << "a payment without an answer says what it assumed";
}

TEST_F(Platform_PaymentQueue, AnUnfinishedPurchaseIsDeliveredAgainToTheNextProcess)
{
    observe();
    PaymentQueue::shared()->addPayment("gems_small");
    PaymentQueue::shared()->addPayment("gems_big");
    runFor(1);
    ASSERT_EQ(PaymentQueue::shared()->transactions().size(), 2u);
    // Purchased transactions stay queued in the order they were added until finished. The
    // identifiers are copied now because positions shift once one is taken off.
    std::string finished = PaymentQueue::shared()->transactions()[1].identifier;
    std::string unfinished = PaymentQueue::shared()->transactions()[0].identifier;
    PaymentQueue::shared()->finishTransaction(finished);
    EXPECT_TRUE(removed.empty());
    runFor(0.1);
    EXPECT_EQ(removed, std::vector<std::string>({ finished })) << "taken off the queue, said later";

    restart(); // the process ends before finishing the first
    seen.clear();
    observe();
    // Adding an observer delivers nothing by itself; the kept purchase comes with the next turn of
    // the loop.
    EXPECT_TRUE(seen.empty());
    runFor(0.1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].identifier, unfinished);
    EXPECT_EQ(seen[0].state, StoreTransaction::State::Purchased);
    EXPECT_FALSE(seen[0].receipt.empty());
    PaymentQueue::shared()->finishTransaction(unfinished);
    // Left purchasing on purpose: the loop is not turned before the restart below, so its answer
    // falls to the next process.
    PaymentQueue::shared()->addPayment("gems_big");
    EXPECT_NE(PaymentQueue::shared()->transactions().back().identifier, finished) << "identifiers are never reused";

    restart();
    seen.clear();
    observe();
    runFor(1);
    ASSERT_EQ(seen.size(), 1u) << "only the payment still purchasing, answered now";
    // The purchase finished before the restart is not delivered again, and the pending one is seen
    // once, already with its answer.
    EXPECT_EQ(seen[0].state, StoreTransaction::State::Purchased);
}

TEST_F(Platform_PaymentQueue, DamagedFilesAreSetAsideAndTheStoreStartsEmpty)
{
    // Two kinds of damage: this file is cut off in the middle, while the products file is whole
    // JSON but a dictionary where a list is expected. Both are set aside.
    writeDeviceFile("payment-queue.json", "{\"next\": 5, \"transactions\": [");
    writeDeviceFile("products.json", "{\"not\": \"a list\"}");
    EXPECT_TRUE(PaymentQueue::shared()->transactions().empty());
    bool answered = false;
    PaymentQueue::shared()->requestProducts(
        { "gems_big" }, [&](std::vector<StoreProduct> products, std::vector<std::string> invalid) {
            answered = true;
            EXPECT_TRUE(products.empty());
            // With no list to look in, the product asked for comes back as invalid and the request
            // is still answered.
            EXPECT_EQ(invalid.size(), 1u);
        });
    runFor(1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(damagedCopies(standin::deviceFolder(), "payment-queue.json"), 1u);
    EXPECT_EQ(damagedCopies(standin::deviceFolder(), "products.json"), 1u);
}

// A queue this run could not read for want of memory is not damaged: it is neither set
// aside nor written over, and its paid transaction is there for the next run. It once
// was set aside as damaged, and the purchase lost.
TEST_F(Platform_PaymentQueue, AQueueReadWithoutMemoryIsKeptWithItsPaidTransaction)
{
    observe();
    PaymentQueue::shared()->addPayment("gems_small");
    runFor(1);
    ASSERT_EQ(PaymentQueue::shared()->transactions().size(), 1u);
    const std::string paid = PaymentQueue::shared()->transactions()[0].identifier;
    const std::string queuePath = standin::devicePath("payment-queue.json");
    // The exact bytes, to compare once the run without memory is over.
    const std::string kept = readTextFile(queuePath).value();

    restart();
    // One byte less than the file needs, so its text is just too long to be read. Set after the
    // restart and before the first shared(), which makes the queue that meets the limit.
    detail::limitJSONTextsForTesting(kept.size() - 1);
    EXPECT_TRUE(PaymentQueue::shared()->transactions().empty());
    PaymentQueue::shared()->addPayment("gems_big"); // its queue is not written over the kept one
    runFor(1);
    // Lifted before the next restart, or that queue could not read the file either.
    detail::limitJSONTextsForTesting(SIZE_MAX);
    EXPECT_EQ(readTextFile(queuePath).value(), kept);
    EXPECT_EQ(damagedCopies(standin::deviceFolder(), "payment-queue.json"), 0u);

    restart();
    seen.clear();
    observe();
    runFor(0.1);
    // The gems_big payment of the run without memory was never written to the file, so just the
    // paid one returns.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].identifier, paid);
    EXPECT_EQ(seen[0].state, StoreTransaction::State::Purchased);
}

// The installed bundle may be read-only or shared by several players: its damaged
// products list is left where it is (it was renamed as any damaged file of the device).
TEST_F(Platform_PaymentQueue, ADamagedProductsListOfTheBundleIsLeftAsItIs)
{
    testsupport::ScopedBundle bundle("bundle");
    std::filesystem::create_directories(bundle.path() / "device");
    const std::filesystem::path products = bundle.path() / "device" / "products.json";
    ASSERT_TRUE(writeFileAtomically(products, std::string_view("[{\"identifier\": ")));
    // The fixture's own list has to go, so that the request turns to the one in the bundle.
    std::filesystem::remove(standin::devicePath("products.json"));
    bool answered = false;
    PaymentQueue::shared()->requestProducts(
        { "gems_big" }, [&](std::vector<StoreProduct> listed, std::vector<std::string>) {
            answered = true;
            EXPECT_TRUE(listed.empty());
        });
    runFor(1);
    EXPECT_TRUE(answered);
    // Neither rewritten nor renamed: the same bytes under the same name, and no damaged copy
    // beside it.
    EXPECT_EQ(readTextFile(products).value(), "[{\"identifier\": ");
    EXPECT_EQ(damagedCopies((bundle.path() / "device").string(), "products.json"), 0u);
}

namespace {
// At file level because keepLogLine is a plain function and can capture nothing. It outlives a
// test, so it is cleared before use.
std::vector<std::string> g_logged;
void keepLogLine(LogLevel, std::string_view, std::string_view line)
{
    // Makes a string of its own, as the view may not outlast the call.
    g_logged.emplace_back(line);
}
} // namespace

TEST_F(Platform_PaymentQueue, AHugeQueueFileIsReadOnlyUpToItsBoundAndSaysSo)
{
    std::string file = R"({"next": 5, "transactions": [)";
    // Identifiers run from 1000 to 100999, oldest first. All are failed ones, so none is protected
    // and the count alone decides.
    for (int i = 0; i < 100000; ++i)
        file += (i ? "," : "") + std::string(R"({"identifier": ")") + std::to_string(1000 + i)
            + R"(", "product": "gems_small", "state": "failed", "error": 0})";
    writeDeviceFile("payment-queue.json", file + "]}");
    g_logged.clear();
    // Set before the first shared() so that messages from reading the file are caught, and taken
    // off right after.
    setLogFunction(keepLogLine);
    std::vector<StoreTransaction> kept = PaymentQueue::shared()->transactions();
    setLogFunction(nullptr);
    ASSERT_EQ(kept.size(), PaymentQueue::kMaxKeptTransactions);
    // With a bound of 100, which the cases of the next test imply, this is 100900, and the last
    // one kept is 100999.
    EXPECT_EQ(kept.front().identifier, std::to_string(1000 + 100000 - PaymentQueue::kMaxKeptTransactions));
    EXPECT_EQ(kept.back().identifier, std::to_string(1000 + 100000 - 1)) << "the newest are kept";
    EXPECT_EQ(g_logged.size(), 1u);
    // One message for the whole file, naming the number found and not the number kept.
    EXPECT_NE(g_logged.front().find("100000 transactions"), std::string::npos) << g_logged.front();
}

TEST_F(Platform_PaymentQueue, AFullQueueDropsFailedThenUnansweredOnesAndNeverAPaidOne)
{
    // The kept transactions, oldest first, in runs of one state; of each run, how many of
    // its oldest are dropped.
    struct Run {
        const char* state;
        int count;
        int dropped;
    };
    struct Case {
        const char* what;
        std::vector<Run> file;
    };
    // Worked against a bound of 100. The first case has 101, so one failed goes although the paid
    // one is older. The second has 121: 21 failed go and the older purchasing ones stay. The third
    // has 120 and no failed ones, so the 20 oldest purchasing go. The fourth has 128: the 5 failed
    // go, and the 123 left are over the bound but paid or restored, so they all stay.
    const Case cases[] = {
        { "a paid one behind 100 newer failed ones", { { "purchased", 1, 0 }, { "failed", 100, 1 } } },
        { "failed ones go before unanswered ones",
            { { "restored", 1, 0 }, { "purchasing", 60, 0 }, { "failed", 60, 21 } } },
        { "then the oldest unanswered ones", { { "purchasing", 60, 20 }, { "purchased", 60, 0 } } },
        { "paid ones past the bound are all read",
            { { "failed", 5, 5 }, { "purchased", 120, 0 }, { "restored", 3, 0 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the queue of the case before, so that the file written below is the one read.
        restart();
        std::string file = R"({"next": 5, "transactions": [)";
        std::vector<std::string> expected;
        // Counts on across the runs, so a higher number is a newer transaction. The comma below is
        // left out for number 1000 alone, the first entry.
        int number = 1000;
        for (const Run& run : c.file)
            for (int i = 0; i < run.count; ++i, ++number) {
                file += (number > 1000 ? "," : "") + std::string(R"({"identifier": ")") + std::to_string(number)
                    + R"(", "product": "gems_small", "state": ")" + run.state + R"(", "receipt": "r", "error": 0})";
                // Within a run i counts from the oldest, so the first "dropped" entries are the
                // ones expected to be missing.
                if (i >= run.dropped)
                    expected.push_back(std::to_string(number));
            }
        writeDeviceFile("payment-queue.json", file + "]}");
        std::vector<std::string> read;
        for (const StoreTransaction& t : PaymentQueue::shared()->transactions())
            read.push_back(t.identifier);
        // Compares the order too: dropping must leave the rest oldest first.
        EXPECT_EQ(read, expected);
    }
}

// Transactions are unique across devices as the App Store's are: the game server takes each
// one once, so a second device numbering its purchases as the first did had them refused.
TEST_F(Platform_PaymentQueue, TwoDevicesNeverIssueTheSameTransaction)
{
    testsupport::TemporaryFolder phone("phone");
    testsupport::TemporaryFolder tablet("tablet");
    testsupport::ScopedEnvironment environment("QUILLVALE_HOME", phone.string());
    // Each root starts empty and makes the same first purchase, so equal histories must still give
    // different identifiers. The products list is written again because the fixture's lies in
    // another root.
    auto firstPurchaseOn = [&](const testsupport::TemporaryFolder& root) {
        Services::reset();
        environment.set("QUILLVALE_HOME", root.string());
        Paths::reset();
        writeDeviceFile("products.json", R"([{"identifier":"gems_small","price":0.99,"locale":"en_US"}])");
        PaymentQueue::shared()->addPayment("gems_small");
        // The identifier is there as soon as the payment is added; the loop need not turn for it.
        return PaymentQueue::shared()->transactions().back().identifier;
    };
    const std::string onPhone = firstPurchaseOn(phone);
    const std::string onTablet = firstPurchaseOn(tablet);
    EXPECT_NE(onPhone, onTablet);
    // Identifiers are also decimal digits throughout, whatever makes them differ between devices.
    EXPECT_EQ(onPhone.find_first_not_of("0123456789"), std::string::npos) << onPhone;
    EXPECT_EQ(onTablet.find_first_not_of("0123456789"), std::string::npos) << onTablet;

    // Returns to the fixture's root while the temporary folders still exist, services first.
    Services::reset();
    environment.restore();
    Paths::reset();
}

} // namespace
