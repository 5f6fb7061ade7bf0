// Real-money purchases through the store stand-in's payment queue, verified by the
// running local game server: each transaction credited exactly once, whatever the
// moment the process ends at, refusals that leave it to be offered again, failures and
// cancellations, and the product answers of the wrapper.

#include "base/network/ServerConnectionFixture.h"

#include "StoreGameFixture.h"

#include "base/core/LAppStore.h"
#include "base/core/LLocalFileManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/OutsideAnalytics.h"
#include "platform/services/StandInFiles.h"

#include "support/LogLines.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include "base/core/LLogger.h"
#include "platform/foundation/Paths.h"

#include <csignal>
#include <sys/resource.h>

using namespace network_test;

namespace {

// Both identifiers must name packs in the sample store as well as entries in products.json. The
// gem pack is paid out in hard currency and the coin pack in soft currency, so each has its own
// amount helper below.
constexpr const char* kGems = "org.example.quillvale.currency.gems_small";
constexpr const char* kCoins = "org.example.quillvale.currency.coins_small";

// What the purchases showed the player.
struct RecordingInterface final : QVPurchaseInterfaceServices {
    // Every call in order, as plain strings the tests compare whole. An alert without a title,
    // with message M and button B, is recorded as "alert - / M [B]".
    std::vector<std::string> calls;
    bool showing = false;
    void showActivityIndicatorWithMessage(const std::string& text) override
    {
        showing = true;
        calls.push_back("indicator " + text);
    }
    void hideActivityIndicator() override
    {
        // A hide counts only when it ends a showing indicator, so repeated hides leave no entry
        // and the expected lists stay exact.
        if (showing)
            calls.push_back("hide");
        showing = false;
    }
    bool isActivityIndicatorShowing() const override { return showing; }
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
        const std::string& button) override
    {
        calls.push_back("alert " + title.value_or("-") + " / " + message.value_or("-") + " [" + button + "]");
    }
};

// The server verifies receipts with the public half of this device's store key, as the
// game's own local server does.
GameServerProcess::Options serverWithTheStoreKey()
{
    GameServerProcess::Options options;
    options.extraArguments = { "--receipt-key", platform::PaymentQueue::receiptPublicKeyPath().value() };
    return options;
}

// Plays the player, the device and the next launch around one running server. A case buys through
// LAppStore, the payment queue hands the transaction to the QVAppStore model, the model asks the
// server about the receipt, then credits, saves and finishes. A launch is simulated by replacing
// the queue and the loaded game, while the server and the two device files carry over.
class Store_AppStore : public ServerConnectionFixture {
protected:
    Store_AppStore()
        : ServerConnectionFixture(serverWithTheStoreKey())
    {
    }

    void SetUp() override
    {
        // The base fixture goes first because the login further down needs its server, and the new
        // game needs the user id that the login gives.
        ServerConnectionFixture::SetUp();
        ModelWorld::setUp();
        StoreGameFixture::loadSampleStore();
        std::filesystem::create_directories(platform::standin::deviceFolder());
        // A device of its own: no transaction an earlier case left unfinished.
        std::filesystem::remove(platform::standin::devicePath("payment-queue.json"));
        // The queue is created after its file is removed, so it starts with no transactions.
        platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
        // The price and locale written here are what the product answers are checked against: 1.99
        // in en_GB must later read as a price in pounds.
        ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("products.json"),
            std::string(R"([{"identifier": ")") + kGems
                + R"(", "price": 1.99, "locale": "en_GB", "title": "Gems"}, {"identifier": ")" + kCoins
                + R"(", "price": 0.99, "locale": "en_US", "title": "Coins"}])"));
        ASSERT_EQ(login().finishedCalls, 1);
        // A new recorder for each case, so the exact call lists hold nothing from an earlier one.
        m_interface = makeRef<RecordingInterface>();
        platform::Services::set<QVPurchaseInterfaceServices>(m_interface);
        newGameInUse();
        platform::OutsideAnalytics::reset();
    }
    void TearDown() override
    {
        // Observers set by the cases capture their local variables by reference, and those are
        // gone once the test body has returned. The observer is therefore dropped before anything
        // else is taken down.
        QVAppStore::setStepObserver({});
        LAppStore::sharedStore()->setDelegate(nullptr);
        LStore::purgeSharedStore();
        ModelWorld::reset();
        ModelWorld::removeSaveFile();
        ServerConnectionFixture::TearDown();
    }

    // Gives the user a default game with 10 hard cash, the base of each "10 + gems" expectation.
    // It is persisted at once because step observers read the save file, and the file must already
    // hold the 10 before a purchase starts.
    void newGameInUse()
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(QVUserConnection::instance()->userId());
        QVSaveGame::setLocalSaveGame(game);
        game->player()->setHardCash(10);
        game->markDirty();
        game->persist();
    }
    // Looked up on each call because a relaunch puts another game in place. A reference kept
    // across a relaunch would show the old game.
    static QVPlayerModel& player() { return *QVSaveGame::localPlayer(); }
    static QVAppStore& appStore() { return *QVAppStore::localAppStore(); }

    // The products answered, the model observing, one payment of the product made.
    void buy(const char* product)
    {
        Ref<LAppStore> store = LAppStore::sharedStore();
        store->requestProducts({ product });
        // The product can only be bought once the store has answered for it. An ASSERT in this
        // helper returns from the helper alone, so the calling test goes on and shows the failure
        // in its own checks.
        ASSERT_TRUE(runUntil([&] { return store->pendingProducts().empty(); }));
        // The model observes before the payment is made, so it is there to receive the transaction
        // when the queue delivers it.
        appStore().startObservingStore();
        std::optional<platform::StoreProduct> found = store->productForIdentifier(product);
        ASSERT_TRUE(found) << product;
        store->purchaseProduct(*found);
    }
    // Until the payment queue holds nothing unfinished (or the time runs out).
    static bool settle()
    {
        // An empty queue means that each transaction was finished, whether credited, failed or
        // recognised as a copy. The main loop is then drained so work already posted there runs
        // before the caller checks the results.
        bool empty = runUntil([] { return platform::PaymentQueue::shared()->transactions().empty(); }, 10);
        drainMainLoop();
        return empty;
    }
    size_t deposits()
    {
        // Counts requests over the whole case, across relaunches, because the server keeps
        // running. Cases that start after other deposits compare with an earlier count instead of
        // a fixed number.
        std::vector<std::string> paths = requestedPaths();
        return size_t(std::count(paths.begin(), paths.end(), "currency/deposit.signed"));
    }
    static int32_t gemsOfPack()
    {
        // The amount is worked out for the current player, so the cases read it before buying and
        // compare with that number afterwards.
        return LStore::sharedStore()->currencyPackForAppStoreIdentifier(kGems)->hardCurrencyForQVPlayer(player());
    }

    // The next launch from the files as they are: a new device queue, the save file
    // loaded, the model observing; until the queue is empty.
    void relaunch()
    {
        // The old model is detached before the queue is replaced. The game is then read from disk,
        // so whatever the last run held only in memory is lost, as it would be when a process
        // ends.
        LAppStore::sharedStore()->setDelegate(nullptr);
        platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
        Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
        ASSERT_TRUE(loaded);
        QVSaveGame::setLocalSaveGame(loaded);
        // Observation starts only after the loaded game is in place, because appStore() gives the
        // model of the current local game and that is the one that must receive the transactions.
        appStore().startObservingStore();
        ASSERT_TRUE(settle());
    }
    static int64_t savedHardCash()
    {
        // Loads a separate copy from disk, so it tells what was really saved and not what the live
        // game holds.
        return QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName)->player()->hardCash();
    }

    // A payment the device's store answered (paid) while the game was not observing: the
    // queue file's record of it, receipt and all.
    static platform::Value paidAndUndelivered(const char* product)
    {
        // With no delegate the model does not receive the payment, so the transaction stays in the
        // queue once it is paid instead of being credited and finished.
        LAppStore::sharedStore()->setDelegate(nullptr);
        platform::PaymentQueue::shared()->addPayment(product);
        // The newest transaction is the last one, so the wait looks at the back of the list, and
        // the record returned below is the last entry of the file for the same reason.
        EXPECT_TRUE(runUntil([] {
            std::vector<platform::StoreTransaction> open = platform::PaymentQueue::shared()->transactions();
            return !open.empty() && open.back().state == platform::StoreTransaction::State::Purchased;
        }));
        platform::Value queue
            = platform::parseJSON(platform::readTextFile(platform::standin::devicePath("payment-queue.json")).value())
                  .value();
        return queue["transactions"][queue["transactions"].size() - 1];
    }
    // The device's queue file as someone edited it: these transactions, unfinished.
    static void editQueue(const std::vector<platform::Value>& transactions)
    {
        // Replaces the whole file, so transactions not passed in are gone. The queue object
        // already running is not told; a relaunch has to follow for the edit to be seen.
        platform::Value list = platform::Value::array();
        for (const platform::Value& transaction : transactions)
            list.append(transaction);
        ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("payment-queue.json"),
            platform::toJSON(platform::Value::dictionary({ { "transactions", list } }))));
    }
    // The same transaction under another identifier.
    static platform::Value underIdentifier(platform::Value transaction, const std::string& identifier)
    {
        // Only the outer identifier changes. The signed receipt inside the record stays the same,
        // which is what makes it a copy and not a second purchase.
        transaction.set("identifier", identifier);
        return transaction;
    }
    // The number of receipts the server holds. It differs from deposits(), which counts requests:
    // several requests about one receipt still leave one here.
    size_t receiptsOnTheServer() { return control("GET", "receipts")["receipts"].size(); }
    static int64_t coinsOfPack()
    {
        return LStore::sharedStore()->currencyPackForAppStoreIdentifier(kCoins)->softCurrencyForQVPlayer(player());
    }

    // The string table's text of a key (the marked key while the table lacks it).
    static std::string text(const char* key) { return LStringTable::sharedStrings()->stringForKey(key); }

    Ref<RecordingInterface> m_interface;
};

} // namespace

TEST_F(Store_AppStore, AVerifiedPurchaseIsAppliedOnceSavedAndThenFinished)
{
    int32_t gems = gemsOfPack();
    ASSERT_GT(gems, 0);
    std::vector<std::string> steps;
    // Reads the save file and not the live game at each step, so the recorded strings prove the
    // order on disk. With a pack of 20 gems they would be "applied 10 pending 0", "saved 30
    // pending 1" and "finished 30 pending 1".
    QVAppStore::setStepObserver([&](std::string_view step, const std::string&) {
        // At each step, what the save file holds.
        Ref<QVSaveGame> saved = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
        steps.push_back(std::string(step) + " " + std::to_string(saved->player()->hardCash()) + " pending "
            + std::to_string(saved->appStore()->pendingTransactions().size()));
    });
    int completed = 0;
    Ref<platform::Object> token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kInAppPurchaseCompleted, nullptr, [&](platform::Notification& note) {
            ++completed;
            EXPECT_EQ(note.userInfo()["type"].stringValue(), "currency");
        });
    buy(kGems);
    ASSERT_TRUE(settle());
    // The block captures the local counter by reference, so it is removed before the test ends.
    platform::NotificationCenter::defaultCenter().removeObserver(*token);

    EXPECT_EQ(player().hardCash(), 10 + gems);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(deposits(), 1u);
    std::string g = std::to_string(10 + gems);
    // At "applied" the file still holds the old 10 and no record, so a process ending there has
    // lost both together. From "saved" on, cash and pending record are both present. A file with
    // one and not the other would lead to a missing or a double credit.
    EXPECT_EQ(steps,
        (std::vector<std::string> {
            "applied 10 pending 0", "saved " + g + " pending 1", "finished " + g + " pending 1" }))
        << "applied and recorded, then both saved together, then finished";
    // The last save still held the pending record, but the live model clears it once the queue has
    // removed the transaction.
    EXPECT_TRUE(appStore().pendingTransactions().empty());
    EXPECT_TRUE(appStore().verifiedTransactions().empty()) << "the queue's removal ends the record";
    EXPECT_EQ(m_interface->calls, (std::vector<std::string> { "indicator " + text("store.verifyingReceipt"), "hide" }));
    EXPECT_EQ(player().firstPurchaseTier(), 1);
}

TEST_F(Store_AppStore, ATransactionDeliveredAgainIsNeverAppliedAgain)
{
    // Recorded as verified or pending (as a save file after a crash holds it): delivered
    // again, it is finished (pending: completed first) with no request and no credit.
    struct Case {
        const char* record;
        // Whether the identifier must be among the verified ones after the delivery. It is true in
        // both rows: a verified record stays, and a pending one is completed into a verified one.
        bool verifiedAfter;
    };
    for (const Case& row : { Case { R"({"verf": ["777"]})", true }, Case { R"({"pnd": {"777": "x"}})", true } }) {
        platform::Value tree = platform::parseJSON(row.record).value();
        // The class name and version are added here so that the rows above only need to hold the
        // record they are about.
        tree.set("__class__", "AppStore");
        tree.set("__version__", 3);
        Ref<QVAppStore> model = LPersistableObjectLoader::load(tree)->objectAs<QVAppStore>();
        ASSERT_TRUE(model);
        // Made by hand and handed straight to the model, never placed in the payment queue, so the
        // outcome depends only on the loaded record.
        platform::StoreTransaction transaction;
        transaction.identifier = "777";
        transaction.product = kGems;
        transaction.state = platform::StoreTransaction::State::Purchased;
        // Taken anew for each row, so the check is that this one delivery sends nothing.
        size_t before = deposits();
        int64_t cash = player().hardCash();
        model->appStore_didPurchase(*LAppStore::sharedStore(), transaction);
        drainMainLoop();
        EXPECT_EQ(deposits(), before) << row.record;
        EXPECT_EQ(player().hardCash(), cash) << row.record;
        EXPECT_TRUE(model->pendingTransactions().empty()) << row.record;
        EXPECT_EQ(model->verifiedTransactions().contains("777"), row.verifiedAfter) << row.record;
    }

    // Delivered twice while its receipt is with the server: verified and applied once.
    int32_t gems = gemsOfPack();
    buy(kGems);
    // Stops as soon as the queue reports the purchase, so the second delivery below comes while
    // the first is still being worked on.
    ASSERT_TRUE(runUntil([] {
        std::vector<platform::StoreTransaction> open = platform::PaymentQueue::shared()->transactions();
        return !open.empty() && open.front().state == platform::StoreTransaction::State::Purchased;
    }));
    platform::StoreTransaction transaction = platform::PaymentQueue::shared()->transactions().front();
    // The second delivery of a transaction already under way. If the model started a second
    // verification and credited it, the cash would end at 10 plus twice the pack.
    appStore().appStore_didPurchase(*LAppStore::sharedStore(), transaction);
    ASSERT_TRUE(settle());
    EXPECT_EQ(player().hardCash(), 10 + gems);
}

TEST_F(Store_AppStore, EndingTheProcessAtAnyStepCreditsThePurchaseOnce)
{
    // The files a process leaves when it ends right after a step: the save file and the
    // device's unfinished transactions. A new launch starts from them.
    int32_t gems = gemsOfPack();
    for (const char* at : { "applied", "saved", "finished" }) {
        // Each round starts again from 10 hard cash, so the expected total is the same for all
        // three steps.
        newGameInUse();
        std::optional<std::vector<uint8_t>> saveFile, queueFile;
        // Copies both files at the chosen step and lets the purchase run on to its end. The
        // process does not really stop; the copies are put back afterwards to give the state it
        // would have left.
        QVAppStore::setStepObserver([&](std::string_view step, const std::string&) {
            if (step != at)
                return;
            saveFile = LLocalFileManager::getInstance().loadDataFromFile(QVSaveGame::kSaveFileName);
            platform::Expected<std::vector<uint8_t>> queue
                = platform::readFile(platform::standin::devicePath("payment-queue.json"));
            // A queue file that cannot be read is kept as empty content, so the later write leaves
            // a queue file with no transactions in it.
            queueFile = queue ? *queue : std::vector<uint8_t>();
        });
        buy(kGems);
        ASSERT_TRUE(settle()) << at;
        ASSERT_TRUE(saveFile && queueFile) << at;
        // Cleared before the relaunch, whose own steps would otherwise overwrite the copies just
        // taken.
        QVAppStore::setStepObserver({});

        // The next launch: the files as they were, a new device queue, the game loaded.
        LAppStore::sharedStore()->setDelegate(nullptr);
        // Both files are put back before the new queue is made and the game is loaded, since those
        // two start from them.
        ASSERT_TRUE(LLocalFileManager::getInstance().writeData_toFile(*saveFile, QVSaveGame::kSaveFileName));
        ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("payment-queue.json"), *queueFile));
        platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
        Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
        ASSERT_TRUE(loaded) << at;
        QVSaveGame::setLocalSaveGame(loaded);
        appStore().startObservingStore();
        ASSERT_TRUE(settle()) << at;
        // Ended after "applied", the file has 10 and no record, so the receipt is asked about
        // again and credited. Ended after "saved", the file already has the gems and the pending
        // record, so the transaction is only finished. Both ways reach the same total.
        EXPECT_EQ(player().hardCash(), 10 + gems) << "ended after " << at;
        EXPECT_TRUE(platform::PaymentQueue::shared()->transactions().empty()) << at;
        // Nothing is left as being applied: a record the queue no longer holds would have
        // told the store screens the pack was still being applied, for ever.
        EXPECT_TRUE(appStore().pendingTransactions().empty()) << "ended after " << at;
        EXPECT_TRUE(appStore().verifiedTransactions().empty()) << "ended after " << at;
    }
}

// No file can grow while it lives, as on a full disk.
class FullDisk {
public:
    FullDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // A write past the size limit raises SIGXFSZ, which by default ends the process. Ignoring
        // it first makes the write fail with an error that the saving code can report.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit goes to zero; the hard limit is kept from the old values. An
        // unprivileged process may raise its soft limit up to the hard one, but cannot raise a
        // lowered hard limit again.
        rlimit none = m_before;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    // Undone in reverse order, the limit before the signal, so the default action is not back
    // while files still cannot grow. The limit holds for the whole process, so an object should
    // live only as long as the save under test.
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // Not copyable, because a copy's destructor would lift the limit while the other object still
    // stood for a full disk.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_before {};
    void (*m_signal)(int) = nullptr;
};

TEST_F(Store_AppStore, APurchaseWhoseSaveFailsStaysUnfinishedAndIsCreditedOnceAtTheNextStart)
{
    int32_t gems = gemsOfPack();
    // The disk is full from the moment the purchase is applied until its save has failed.
    std::optional<FullDisk> full;
    std::vector<std::string> steps;
    // The step is noted first, then the disk fills at "applied", just before the save. Any later
    // step, here "not-saved", frees it again so that the rest of the case can write.
    QVAppStore::setStepObserver([&](std::string_view step, const std::string&) {
        steps.emplace_back(step);
        if (step == "applied")
            full.emplace();
        else
            full.reset();
    });
    buy(kGems);
    // The indicator being hidden marks the end of the model's work on the purchase. The steps are
    // checked too, because the indicator is also hidden before anything has started.
    ASSERT_TRUE(runUntil([&] { return !steps.empty() && !m_interface->showing; }));
    drainMainLoop();
    QVAppStore::setStepObserver({});
    EXPECT_EQ(steps, (std::vector<std::string> { "applied", "not-saved" }));
    std::vector<platform::StoreTransaction> open = platform::PaymentQueue::shared()->transactions();
    ASSERT_EQ(open.size(), 1u) << "not finished without its save";
    // The live game has applied the purchase and keeps its pending record, while the file still
    // holds 10 and neither of the two. The relaunch drops the live game, so the credit starts over
    // from the transaction left in the queue.
    EXPECT_EQ(appStore().pendingTransactions().count(open.front().identifier), 1u);
    EXPECT_EQ(savedHardCash(), 10);

    // Ended before any later save: the next start credits it, once.
    relaunch();
    EXPECT_EQ(player().hardCash(), 10 + gems);
    EXPECT_EQ(savedHardCash(), 10 + gems);
    EXPECT_EQ(deposits(), 2u) << "the receipt was asked about again";
    // This start finds the queue empty and the purchase saved, so there is nothing to credit and
    // no further request.
    relaunch();
    EXPECT_EQ(player().hardCash(), 10 + gems);
    EXPECT_EQ(deposits(), 2u);
}

TEST_F(Store_AppStore, AFinishedTransactionPutBackIntoTheQueueIsNeverCreditedAgain)
{
    int32_t gems = gemsOfPack();
    // The device's queue file while the transaction was still there, purchased.
    std::optional<std::vector<uint8_t>> queueFile;
    // At "saved" the transaction is not yet finished, so the queue file still lists it as
    // purchased. That is the state put back at each start below.
    QVAppStore::setStepObserver([&](std::string_view step, const std::string&) {
        if (step == "saved")
            queueFile = platform::readFile(platform::standin::devicePath("payment-queue.json")).value();
    });
    buy(kGems);
    ASSERT_TRUE(settle());
    QVAppStore::setStepObserver({});
    ASSERT_TRUE(queueFile);
    ASSERT_EQ(player().hardCash(), 10 + gems);

    for (int start = 1; start <= 3; ++start) {
        ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("payment-queue.json"), *queueFile));
        relaunch();
        EXPECT_EQ(player().hardCash(), 10 + gems) << "start " << start;
        EXPECT_TRUE(platform::PaymentQueue::shared()->transactions().empty()) << "finished again, start " << start;
    }
    // Only the first purchase asked the server. The later starts were settled by what the save
    // file remembers of credited transactions, without a request.
    EXPECT_EQ(deposits(), 1u);
}

// The device's queue is the player's to edit: what is credited is what the server verified
// of the receipt (its signed transaction and product), whatever the transaction around it says.
TEST_F(Store_AppStore, AReceiptUnderNewTransactionIdentifiersIsCreditedOnce)
{
    const int64_t coins = coinsOfPack();
    ASSERT_GT(coins, 0);
    // The new game sets only hard cash, so the soft cash it starts with is read here and not
    // assumed.
    const int64_t before = player().softCash();
    const platform::Value paid = paidAndUndelivered(kCoins);
    // The first start credits the genuine transaction, so each copy that follows meets a game that
    // already has the coins.
    relaunch();
    ASSERT_EQ(player().softCash(), before + coins);

    // The same signed receipt under a new transaction identifier, launch after launch.
    for (int start = 1; start <= 3; ++start) {
        // Appends the number to the old identifier, so "777" would become "7771", then "7772" and
        // "7773". The model has met none of these, so a check of the outer identifier alone would
        // credit each of them.
        editQueue({ underIdentifier(paid, paid["identifier"].stringValue() + std::to_string(start)) });
        relaunch();
        EXPECT_EQ(player().softCash(), before + coins) << "start " << start;
        EXPECT_EQ(QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName)->player()->softCash(), before + coins);
        EXPECT_TRUE(platform::PaymentQueue::shared()->transactions().empty())
            << "the copy is finished, start " << start;
    }
    EXPECT_EQ(receiptsOnTheServer(), 1u);
    // The credit is remembered under the identifier of the original transaction, which is what
    // ties the later copies to it.
    EXPECT_TRUE(appStore().wasCredited(paid["identifier"].stringValue()));
}

TEST_F(Store_AppStore, FiveCopiesOfAReceiptInOneQueueAreCreditedOnce)
{
    const int64_t coins = coinsOfPack();
    const int64_t before = player().softCash();
    const platform::Value paid = paidAndUndelivered(kCoins);
    const std::string id = paid["identifier"].stringValue();
    // One genuine record and four copies, all delivered in the same launch, so none of them can
    // rely on an earlier run having saved the credit.
    editQueue({ paid, underIdentifier(paid, id + "1"), underIdentifier(paid, id + "2"), underIdentifier(paid, id + "3"),
        underIdentifier(paid, id + "4") });
    relaunch();
    EXPECT_EQ(player().softCash(), before + coins);
    EXPECT_EQ(receiptsOnTheServer(), 1u);
    EXPECT_TRUE(platform::PaymentQueue::shared()->transactions().empty());
    // Several verifications in one launch must still end with the indicator hidden, not left up by
    // one of the copies.
    EXPECT_FALSE(m_interface->showing);
    relaunch();
    EXPECT_EQ(player().softCash(), before + coins);
}

TEST_F(Store_AppStore, AReceiptInATransactionOfADearerProductCreditsTheProductItSigns)
{
    const int64_t coins = coinsOfPack();
    const int64_t before = player().softCash();
    // The receipt signs the coin pack; the transaction around it names the gem pack.
    platform::Value paid = paidAndUndelivered(kCoins);
    // Changes only the product named outside the signed receipt. Going by this field would pay out
    // gems for a receipt that is about coins.
    paid.set("product", kGems);
    editQueue({ paid });
    std::vector<std::string> credited;
    Ref<platform::Object> token = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kInAppPurchaseCompleted, nullptr,
        [&](platform::Notification& note) { credited.push_back(platform::toJSON(note.userInfo())); });
    relaunch();
    platform::NotificationCenter::defaultCenter().removeObserver(*token);
    EXPECT_EQ(player().hardCash(), 10) << "no gems";
    EXPECT_EQ(player().softCash(), before + coins);
    EXPECT_EQ(credited.size(), 1u);
    EXPECT_TRUE(platform::PaymentQueue::shared()->transactions().empty());
    EXPECT_EQ(receiptsOnTheServer(), 1u);
}

TEST_F(Store_AppStore, APaidTransactionBehindAHundredNewerOnesIsStillCredited)
{
    const int64_t coins = coinsOfPack();
    const int64_t before = player().softCash();
    // The paid transaction comes first and as many failed ones as the queue keeps follow it, so
    // the list is one longer than the limit. Dropping simply the oldest entry would lose the one
    // that was paid for.
    std::vector<platform::Value> queue = { paidAndUndelivered(kCoins) };
    for (int i = 0; i < int(platform::PaymentQueue::kMaxKeptTransactions); ++i)
        queue.push_back(platform::Value::dictionary({ { "identifier", "cancelled-" + std::to_string(i) },
            { "product", kGems }, { "state", "failed" }, { "error", int64_t(platform::StoreErrorPaymentCancelled) } }));
    editQueue(queue);
    relaunch();
    EXPECT_EQ(player().softCash(), before + coins);
    EXPECT_EQ(receiptsOnTheServer(), 1u);
}

TEST_F(Store_AppStore, TheCreditedTransactionsAreBoundedAndOldSavesReadAsCreditingTheirRecords)
{
    // Builds a model from a bare record in the saved form, adding the class name and version the
    // loader needs.
    auto load = [](const char* record) {
        platform::Value tree = platform::parseJSON(record).value();
        tree.set("__class__", "AppStore");
        tree.set("__version__", 3);
        return LPersistableObjectLoader::load(tree)->objectAs<QVAppStore>();
    };
    // Written before the credited list was kept: the pending and verified ones count.
    Ref<QVAppStore> old = load(R"({"pnd": {"11": "p"}, "verf": ["12"]})");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->wasCredited("11"));
    EXPECT_TRUE(old->wasCredited("12"));
    EXPECT_FALSE(old->wasCredited("13"));

    platform::Value many = platform::Value::array();
    // Writes 20 identifiers too many, counting up from 1000. The first 20, "1000" to "1019", must
    // be dropped, which leaves "1020" as the oldest one kept.
    for (size_t i = 0; i < QVAppStore::kMaxCreditedTransactions + 20; ++i)
        many.append(std::to_string(1000 + i));
    Ref<QVAppStore> full = load(("{\"crd\": " + platform::toJSON(many) + "}").c_str());
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->wasCredited("1000")) << "the oldest are forgotten first";
    EXPECT_TRUE(full->wasCredited(std::to_string(1000 + QVAppStore::kMaxCreditedTransactions + 19)));
    // Persisted again to show that the bound also holds for what is written, with the oldest
    // first.
    platform::Value saved = LPersistableObjectArchiver::persist(platform::Value(full));
    ASSERT_EQ(saved["crd"].size(), QVAppStore::kMaxCreditedTransactions);
    EXPECT_EQ(saved["crd"][0].stringValue(), "1020");
}

TEST_F(Store_AppStore, ARestoredTransactionIsCreditedAsAPurchasedOne)
{
    int32_t gems = gemsOfPack();
    std::optional<std::string> queueFile;
    // Taken at "applied", while the queue file still lists the transaction as purchased with its
    // receipt.
    QVAppStore::setStepObserver([&](std::string_view step, const std::string&) {
        if (step == "applied")
            queueFile = platform::readTextFile(platform::standin::devicePath("payment-queue.json")).value();
    });
    buy(kGems);
    ASSERT_TRUE(settle());
    QVAppStore::setStepObserver({});
    ASSERT_TRUE(queueFile);

    // Another game on this device, and the store gives the transaction back as restored.
    newGameInUse();
    platform::Value queue = platform::parseJSON(*queueFile).value();
    platform::Value transaction = queue["transactions"][0];
    ASSERT_EQ(transaction["state"].stringValue(), "purchased");
    transaction.set("state", "restored");
    queue.set("transactions", platform::Value::array({ transaction }));
    ASSERT_TRUE(
        platform::writeFileAtomically(platform::standin::devicePath("payment-queue.json"), platform::toJSON(queue)));
    relaunch();
    EXPECT_EQ(player().hardCash(), 10 + gems);
    EXPECT_TRUE(platform::PaymentQueue::shared()->transactions().empty());
}

TEST_F(Store_AppStore, AFailedProductRequestIsLoggedAndLeavesItsProductsPending)
{
    // No product list on the device nor in the bundle: there is no store to ask.
    testsupport::TemporaryFolder emptyBundle("bundle");
    testsupport::ScopedEnvironment bundle("QUILLVALE_BUNDLE", emptyBundle.string());
    platform::Paths::reset();
    std::filesystem::remove(platform::standin::devicePath("products.json"));
    Ref<LAppStore> store = LAppStore::sharedStore();
    // The shared store may still know the products from earlier requests, which would make the
    // lookup succeed without any answer.
    store->removeAllProducts();
    testsupport::LogLines log;
    LLogger::sharedLogger().addReporter_withName(log, "app-store-test");
    store->requestProducts({ kCoins });
    // Waits for the request to end and not for the pending products to empty, since a failed
    // request leaves those as they are.
    bool answered = runUntil([&] { return store->pendingProductRequestCount() == 0; });
    // The reporter is a local object, so it is taken off the shared logger before the assertion
    // below can leave the test early.
    LLogger::sharedLogger().removeReporterNamed("app-store-test");
    platform::Paths::reset();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(store->pendingProducts().contains(kCoins)) << "still pending";
    EXPECT_FALSE(store->productForIdentifier(kCoins));
    EXPECT_TRUE(log.mentions("App Store product request failure: Cannot connect to the store."));

    // With the store back, the next request answers them.
    ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("products.json"),
        std::string(R"([{"identifier": ")") + kCoins + R"(", "price": 0.99, "locale": "en_US"}])"));
    store->requestProducts({ kCoins });
    ASSERT_TRUE(runUntil([&] { return store->pendingProducts().empty(); }));
    EXPECT_TRUE(store->productForIdentifier(kCoins));
}

TEST_F(Store_AppStore, ARefusedReceiptStaysUnfinishedAndIsOfferedAgainAtTheNextStart)
{
    int32_t gems = gemsOfPack();
    // Makes the server refuse the next receipt only, so the same receipt can be accepted at the
    // start further down.
    control("POST", "receipts/reject", R"({"count": 1})");
    buy(kGems);
    // Three entries make up a whole refusal: the indicator, its hiding and the alert. Waiting for
    // the third means that the answer has been handled.
    ASSERT_TRUE(runUntil([&] { return m_interface->calls.size() >= 3; }));
    drainMainLoop();
    EXPECT_EQ(m_interface->calls,
        (std::vector<std::string> { "indicator " + text("store.verifyingReceipt"), "hide",
            "alert - / " + text("store.receiptRejected") + " [" + text("global.okButton") + "]" }));
    EXPECT_EQ(player().hardCash(), 10);
    ASSERT_EQ(platform::PaymentQueue::shared()->transactions().size(), 1u) << "left unfinished";
    // A refused receipt was never applied, so it must leave no pending record. Such a record would
    // make the next delivery count as already credited.
    EXPECT_TRUE(appStore().pendingTransactions().empty());

    // The next start observes the queue anew: the transaction comes back and is credited.
    LAppStore::sharedStore()->setDelegate(nullptr);
    platform::Services::set<platform::PaymentQueue>(makeRef<platform::PaymentQueue>());
    appStore().startObservingStore();
    ASSERT_TRUE(settle());
    EXPECT_EQ(player().hardCash(), 10 + gems);

    // A lost reply (the request fails) is the same: unfinished, told, not credited.
    addRule(R"({"match": {"path": "currency/deposit"}, "action": {"status": 500, "body": "{}"}})");
    // Emptied so that the wait for three entries counts this purchase alone.
    m_interface->calls.clear();
    buy(kGems);
    ASSERT_TRUE(runUntil([&] { return m_interface->calls.size() >= 3; }));
    EXPECT_EQ(m_interface->calls.back(),
        "alert - / " + text("store.receiptQueryFailed") + " [" + text("global.okButton") + "]");
    EXPECT_EQ(player().hardCash(), 10 + gems);
    EXPECT_EQ(platform::PaymentQueue::shared()->transactions().size(), 1u);

    // An acceptance that does not say what the receipt signs verified nothing to credit.
    addRule(R"({"match": {"path": "currency/deposit"}, "action": {"body": "{\"transactionId\": 900777}"}})");
    m_interface->calls.clear();
    buy(kGems);
    ASSERT_TRUE(runUntil([&] { return m_interface->calls.size() >= 3; }));
    EXPECT_EQ(
        m_interface->calls.back(), "alert - / " + text("store.receiptRejected") + " [" + text("global.okButton") + "]");
    EXPECT_EQ(player().hardCash(), 10 + gems);
    // The purchase with the failed request and this one are both still in the queue. Neither was
    // credited, and neither may be finished, or the player would lose what was paid for.
    EXPECT_EQ(platform::PaymentQueue::shared()->transactions().size(), 2u);
}

TEST_F(Store_AppStore, FailedAndCancelledPaymentsAreFinishedAndOnlyRealFailuresAreShown)
{
    struct Case {
        // The word the run script uses for how the payment is to be answered.
        const char* answer;
        // The expected calls in order. "ALERT" stands for an alert whose title is not compared;
        // the other entries must match exactly.
        std::vector<std::string> shown;
    };
    for (const Case& row : { Case { "cancelled", { "indicator store.loading", "hide" } },
             Case { "failed", { "indicator store.loading", "ALERT", "hide" } } }) {
        m_interface->calls.clear();
        platform::Expected<platform::RunScript> script
            = platform::RunScript::parse(std::string("0 purchase ") + kGems + " " + row.answer + "\n", "pay.run");
        ASSERT_TRUE(script);
        // The answer is scheduled before the payment is made, so that the purchase below meets it.
        platform::DeviceQueue::shared()->schedule(*script);
        drainMainLoop();
        // The store screen shows its indicator while the payment runs.
        m_interface->showActivityIndicatorWithMessage("store.loading");
        buy(kGems);
        ASSERT_TRUE(settle()) << row.answer << ": a failed transaction is finished";
        ASSERT_EQ(m_interface->calls.size(), row.shown.size())
            << row.answer << ": " << testing::PrintToString(m_interface->calls);
        for (size_t i = 0; i < row.shown.size(); ++i) {
            // The title may be anything, but the message must be absent, recorded as "-", and the
            // button must be the usual one.
            if (row.shown[i] == "ALERT")
                EXPECT_TRUE(m_interface->calls[i].starts_with("alert ")
                    && m_interface->calls[i].ends_with(" / - [" + text("global.okButton") + "]"))
                    << m_interface->calls[i];
            else
                EXPECT_EQ(m_interface->calls[i], row.shown[i]);
        }
        EXPECT_EQ(player().hardCash(), 10) << row.answer;
    }
}

TEST_F(Store_AppStore, ProductAnswersKeepTheFirstProductAndDropInvalidOnes)
{
    Ref<LAppStore> store = LAppStore::sharedStore();
    store->removeAllProducts();
    // Kept so the check below can show that an answer moves the time of the last update forward.
    double updated = store->lastUpdated();
    store->requestProducts({ kGems, "org.example.quillvale.currency.missing" });
    EXPECT_EQ(store->pendingProducts().size(), 2u);
    // Two products asked for together count as one request, though both are pending.
    EXPECT_EQ(store->pendingProductRequestCount(), 1);
    // The missing product leaves the pending set too: the store did answer, and the answer was
    // that it does not exist. A failed request, in contrast, keeps its products pending.
    ASSERT_TRUE(runUntil([&] { return store->pendingProducts().empty(); }));
    ASSERT_TRUE(store->productForIdentifier(kGems));
    EXPECT_EQ(LAppStore::localizedPrice(*store->productForIdentifier(kGems)), "\u00a31.99");
    EXPECT_FALSE(store->productForIdentifier("org.example.quillvale.currency.missing"));
    EXPECT_GT(store->lastUpdated(), updated);
    // The currency pack in the catalogue finds the same product, so the store screens get the
    // price from the answer.
    EXPECT_EQ(LStore::sharedStore()->currencyPackForAppStoreIdentifier(kGems)->appStoreProduct()->price, 1.99);

    // A later answer with another price does not replace the product.
    ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("products.json"),
        std::string(R"([{"identifier": ")") + kGems + R"(", "price": 9.99, "locale": "en_US"}])"));
    // The list now has the gems at 9.99 and no coins, so one request covers both a changed product
    // and one that has become invalid.
    store->requestProducts({ kGems, kCoins });
    ASSERT_TRUE(runUntil([&] { return store->pendingProducts().empty(); }));
    EXPECT_EQ(store->productForIdentifier(kGems)->price, 1.99);
    EXPECT_FALSE(store->productForIdentifier(kCoins)) << "answered invalid now: dropped";
    // Only the gems are left under this prefix, so neither the missing product nor the coins were
    // kept.
    EXPECT_EQ(store->productsWithPrefix("org.example.quillvale.currency.").size(), 1u);

    // The kind keeps its leading dot. An unknown kind under the game's own prefix and a known kind
    // under another prefix both give an empty string.
    EXPECT_EQ(QVAppStore::productKind("org.example.quillvale.pet.luna"), ".pet");
    EXPECT_EQ(QVAppStore::productKind("org.example.quillvale.lockbox.x"), "");
    EXPECT_EQ(QVAppStore::productKind("com.other.currency.x"), "");
}
