/*
 * Simulates an in-app store on the main loop: payments become transactions that are answered after
 * a delay, signed when they succeed, and kept in a file until finished. A payment runs from
 * addPayment() through answerPayment() to the observers, and leaves the queue through
 * finishTransaction(). `m_transactions` is the state they share; these three steps write it out
 * with save() before observers hear of the change, and the constructor reads it back. Delayed
 * blocks hold a reference to the queue and look transactions up by identifier, because the vector
 * may have changed by the time they run. Signing and verification meet in receiptMessage(), which
 * both sides must build identically.
 */
#include "platform/services/PaymentQueue.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/crypto/Digest.h"
#include "platform/foundation/crypto/Signature.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kStoreService = "store";
constexpr const char* kQueueFile = "payment-queue.json";
constexpr const char* kReceiptKeyFile = "store-receipt-key.pem";
constexpr const char* kReceiptPublicKeyFile = "store-receipt-key.pub.pem";
// Upper bound handed to readFile() for key files, so an oversized file is not taken for a key.
constexpr size_t kMaxKeyFileBytes = 64 * 1024;

// A digit's position in this table is its 6-bit value. The encoder indexes it and the decoder
// searches it, so the order must not change.
const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes at a time into 24 bits and cuts them into four 6-bit digits, with '=' for the
// missing bytes of the last group. For "Ma", n is 0x4D6100, the digits are 19, 22 and 4, and the
// result is "TWE=". Empty input gives an empty string.
std::string base64Encode(std::string_view bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast through uint8_t matters where char is signed: a byte of 0x80 or more would
        // otherwise extend its sign over the higher bits.
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            n |= uint8_t(bytes[i + 2]);
        out += kBase64Digits[(n >> 18) & 63];
        out += kBase64Digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64Digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kBase64Digits[n & 63] : '=';
    }
    return out;
}

// Collects 6 bits per digit and emits a byte whenever at least 8 are waiting. "TWE=" brings 18
// bits: two bytes come out ("Ma") and the 2 bits left over are discarded. Reading ends at the
// first '='; a character outside the alphabet, a space or line break included, gives nullopt.
std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        // strchr() also finds the terminating zero of the table, so a zero character in the text
        // has to be refused separately or it would count as digit 64.
        const char* at = std::strchr(kBase64Digits, c);
        if (!at || c == '\0')
            return std::nullopt;
        // Old bits shifted out at the top do no harm: the arithmetic is unsigned, and only the
        // lowest `bits` bits are still needed.
        buffer = (buffer << 6) | uint32_t(at - kBase64Digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xff);
        }
    }
    return out;
}

// What the store signs of a receipt: each field with its length, so that no two receipts
// sign the same text.
std::string receiptMessage(const Value& receipt)
{
    // For transaction "12", product "gems" and date 1700000000 the text is
    // "2:12&4:gems&10:1700000000&". Changing the fields, their order or this format makes receipts
    // signed earlier fail verification, and a new receipt field is covered by the signature only
    // if it is added here.
    std::string message;
    for (const std::string& field : { receipt["transaction_id"].stringValue(), receipt["product_id"].stringValue(),
             std::to_string(receipt["purchase_date"].longLongValue()) })
        message += std::to_string(field.size()) + ":" + field + "&";
    return message;
}

std::optional<std::string> readKeyFile(const std::string& path)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxKeyFileBytes);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The store's private key, made on first use and kept for the owner only. A damaged one
// is replaced (receipts it signed and nobody verified yet are then refused).
Expected<std::string> receiptPrivateKey()
{
    const std::string path = standin::devicePath(kReceiptKeyFile);
    if (std::optional<std::string> kept = readKeyFile(path)) {
        // Deriving the public half serves as the test that the file really holds a usable private
        // key.
        if (ed25519PublicKeyOf(*kept))
            return *kept;
        log(LogLevel::Error, kStoreService, path + " is not a receipt key; a new one is made");
    }
    Expected<Ed25519KeyPair> pair = generateEd25519KeyPair();
    if (!pair)
        return pair.error();
    // deviceFolder() ignores a failure to create the folder, so it is created again here to pass
    // the error on to the caller.
    if (auto made = createDirectories(standin::deviceFolder()); !made)
        return made.error();
    // The key is returned only once it is on disk. Otherwise a receipt could be signed with a key
    // that the next call no longer finds.
    if (auto written = writeFileAtomically(path, pair->privateKeyPEM, FileMode::OwnerOnly); !written)
        return written.error();
    return pair->privateKeyPEM;
}

// The form in which save() keeps a transaction; the constructor reads these same field names. Of
// the error only the code is kept, so a failed transaction loses its description across a restart.
Value transactionValue(const StoreTransaction& t)
{
    return Value::dictionary({ { "identifier", t.identifier }, { "product", t.product }, { "quantity", t.quantity },
        { "state", StoreTransaction::stateName(t.state) }, { "date", t.date }, { "receipt", t.receipt },
        { "error", int64_t(t.error.code) } });
}

} // namespace

// These names are also the file format of the kept queue: the constructor compares against the
// same words, so renaming one makes older files read that state as purchasing.
const char* StoreTransaction::stateName(State state)
{
    switch (state) {
    case State::Purchasing:
        return "purchasing";
    case State::Purchased:
        return "purchased";
    case State::Failed:
        return "failed";
    case State::Restored:
        return "restored";
    }
    // Reached only by a value outside the enumeration. It matches the constructor, which also
    // takes an unknown state name as purchasing.
    return "purchasing";
}

// The first transaction number of this device (this machine and data root), the same at every
// launch: a block of a million numbers of its own, so that two devices never issue the same
// transaction (the game server accepts each one once, as the App Store's are unique).
static uint64_t firstTransactionOfThisDevice()
{
    // One byte less than the buffer is offered and the buffer starts zeroed, so the name is
    // terminated even when gethostname() truncates it.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string identity = std::string(host) + "|" + Paths::dataRoot() + "|store";
    const SHA1Digest digest = sha1Digest(std::span(reinterpret_cast<const uint8_t*>(identity.data()), identity.size()));
    // The first eight digest bytes, most significant first, form the number from which the block
    // is chosen.
    uint64_t block = 0;
    for (size_t i = 0; i < 8; ++i)
        block = block << 8 | digest[i];
    // The remainder picks one of 10^9 blocks and the factor spaces them a million apart: a
    // remainder of 5 starts at 1'000'000'000'005'000'001. The highest start is about 1.001 *
    // 10^18, which also fits a signed 64-bit integer.
    return 1'000'000'000'000'000'001ull + block % 1'000'000'000 * 1'000'000;
}

PaymentQueue::PaymentQueue()
    : m_nextTransaction(firstTransactionOfThisDevice())
{
    std::string path = standin::devicePath(kQueueFile);
    Value kept = standin::readKept(path, Value::Type::Dictionary, kStoreService);
    if (kept.isNull())
        return;
    // The larger number wins: the kept one continues after the numbers already issued, and a file
    // with a lower one cannot pull the counter below this device's block.
    m_nextTransaction = std::max<uint64_t>(m_nextTransaction, kept["next"].unsignedLongLongValue());
    const Value& keptTransactions = kept["transactions"];
    // The readable ones and their states first: a file holding many is cut down before
    // any is read whole.
    std::vector<std::pair<size_t, StoreTransaction::State>> readable;
    size_t unreadable = 0;
    for (size_t index = 0; index < keptTransactions.size(); ++index) {
        const Value& item = keptTransactions[index];
        if (item["identifier"].stringValue().empty() || item["product"].stringValue().empty()) {
            ++unreadable;
            continue;
        }
        const std::string& state = item["state"].stringValue();
        // The index into the file is stored with the state because skipped entries make positions
        // here differ from positions there.
        readable.emplace_back(index,
            state == "purchased"      ? StoreTransaction::State::Purchased
                : state == "restored" ? StoreTransaction::State::Restored
                : state == "failed"   ? StoreTransaction::State::Failed
                                      : StoreTransaction::State::Purchasing);
    }
    if (unreadable > 0)
        log(LogLevel::Error, kStoreService,
            std::to_string(unreadable) + " kept transactions without identifier or product are dropped");
    // A real queue holds a few. A file with more is cut down to the bound, the oldest failed
    // (or cancelled) ones first, then the oldest never answered (nobody paid for them yet).
    // One the store charged for (purchased or restored) is never dropped unfinished, however
    // many stand behind it: it would be a paid purchase never credited.
    std::vector<bool> dropped(readable.size(), false);
    // With 103 readable entries the excess is 3: if 2 are failed and 5 purchasing, both failed
    // ones and the first purchasing one go. If only one is failed and the rest are paid, one goes
    // and 102 are read. File order is the order of adding, so scanning from the front meets the
    // oldest first. Nothing is saved here, so dropped entries stay in the file until the next
    // save().
    if (readable.size() > kMaxKeptTransactions) {
        size_t excess = readable.size() - kMaxKeptTransactions;
        for (StoreTransaction::State state : { StoreTransaction::State::Failed, StoreTransaction::State::Purchasing })
            for (size_t at = 0; at < readable.size() && excess > 0; ++at)
                if (readable[at].second == state) {
                    dropped[at] = true;
                    --excess;
                }
        const size_t count = size_t(std::count(dropped.begin(), dropped.end(), true));
        log(LogLevel::Error, kStoreService,
            path + " keeps " + std::to_string(readable.size()) + " transactions, more than "
                + std::to_string(kMaxKeptTransactions) + ": the oldest " + std::to_string(count)
                + " failed or unanswered ones are dropped; every paid one is read");
    }
    for (size_t at = 0; at < readable.size(); ++at) {
        if (dropped[at])
            continue;
        const Value& item = keptTransactions[readable[at].first];
        StoreTransaction t;
        t.identifier = item["identifier"].stringValue();
        t.product = item["product"].stringValue();
        // Same lower bound as in addPayment(), so a quantity of zero or less in the file becomes
        // 1.
        t.quantity = std::max(1, item["quantity"].intValue());
        t.date = item["date"].doubleValue();
        t.receipt = item["receipt"].stringValue();
        t.state = readable[at].second;
        if (t.state == StoreTransaction::State::Failed)
            t.error = Error(StoreErrorDomain, item["error"].intValue());
        m_transactions.push_back(std::move(t));
    }
}

Ref<PaymentQueue> PaymentQueue::shared()
{
    return Services::get<PaymentQueue>();
}

// Goes through receiptPrivateKey(), so asking for the path may create the key pair. The public
// half is derived from the private one each time, never trusted from its own file.
Expected<std::string> PaymentQueue::receiptPublicKeyPath()
{
    Expected<std::string> privateKey = receiptPrivateKey();
    if (!privateKey)
        return privateKey.error();
    Expected<std::string> publicKey = ed25519PublicKeyOf(*privateKey);
    if (!publicKey)
        return publicKey.error();
    std::string path = standin::devicePath(kReceiptPublicKeyFile);
    // A missing or unreadable file yields nullopt, which differs from any key, so this one
    // comparison covers both a missing and an outdated public key file.
    if (readKeyFile(path) != *publicKey) {
        if (auto written = writeFileAtomically(path, *publicKey); !written)
            return written.error();
    }
    return path;
}

// Reads the file anew at each call, so an edited product list takes effect without a restart. An
// existing file always gives a list, even if no entry survives; nullopt is reserved for the case
// where neither file exists.
std::optional<std::vector<StoreProduct>> PaymentQueue::loadProducts() const
{
    std::string local = standin::devicePath("products.json");
    std::string path
        = fileExists(local) ? local : Paths::join(Paths::join(Paths::bundleDirectory(), "device"), "products.json");
    if (!fileExists(path))
        return std::nullopt;
    Value list = standin::readKept(path, Value::Type::Array, kStoreService);
    std::vector<StoreProduct> products;
    for (const Value& item : list.arrayItems()) {
        StoreProduct product { item["identifier"].stringValue(), item["price"].doubleValue(),
            item["locale"].stringValue(), item["title"].stringValue() };
        // A price of 0 is accepted; a negative one, or one that is not a number, leaves the
        // product out while the rest of the list is still used.
        if (product.identifier.empty() || !item["price"].isNumber() || product.price < 0) {
            log(LogLevel::Error, kStoreService, path + ": a product without identifier or price is left out");
            continue;
        }
        products.push_back(std::move(product));
    }
    return products;
}

void PaymentQueue::requestProducts(
    const std::vector<std::string>& identifiers, ProductsAnswer answer, ProductsFailure failed)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    Value asked = Value::array();
    for (const std::string& id : identifiers)
        asked.append(id);
    device->record(kStoreService, "request-products", Value::dictionary({ { "products", asked } }));
    // Keeps the queue alive until the block has run, since the block uses `this`.
    Ref<PaymentQueue> protect(*this);
    standin::later(kAnswerDelay, [this, protect, identifiers, answer = std::move(answer), failed = std::move(failed)] {
        std::optional<std::vector<StoreProduct>> listed = loadProducts();
        // Without a failure callback, control falls through with an empty product list, and every
        // identifier ends up in `invalid`.
        if (!listed && failed) {
            DeviceQueue::shared()->record(kStoreService, "products-failed", Value::dictionary());
            failed(Error(StoreErrorDomain, StoreErrorUnknown,
                Value::dictionary({ { "NSLocalizedDescription", "Cannot connect to the store." } })));
            return;
        }
        std::vector<StoreProduct> all = listed.value_or(std::vector<StoreProduct>());
        std::vector<StoreProduct> found;
        std::vector<std::string> invalid;
        for (const std::string& id : identifiers) {
            // The first listed product with the identifier wins. An identifier asked for twice is
            // answered twice, and both result lists follow the order of the request.
            auto it = std::find_if(all.begin(), all.end(), [&](const StoreProduct& p) { return p.identifier == id; });
            if (it != all.end())
                found.push_back(*it);
            else
                invalid.push_back(id);
        }
        Value invalidValue = Value::array();
        for (const std::string& id : invalid)
            invalidValue.append(id);
        DeviceQueue::shared()->record(kStoreService, "products",
            Value::dictionary({ { "found", int64_t(found.size()) }, { "invalid", invalidValue } }));
        answer(std::move(found), std::move(invalid));
    });
}

uint64_t PaymentQueue::addObserver(Observer updated, Observer removed)
{
    // Tokens start at 1 and are not reused, so a stale token cannot remove a later observer.
    uint64_t token = m_nextObserver++;
    m_observers.emplace(token, std::make_pair(std::move(updated), std::move(removed)));
    // The first observer of a launch gets the transactions an earlier process left unfinished.
    if (!m_redelivered && !m_transactions.empty()) {
        m_redelivered = true;
        Ref<PaymentQueue> protect(*this);
        // Deferred so that the caller has its token before the observer is first called.
        standin::later(0, [this, protect] {
            // Both lists are copies, because observers may finish transactions and answerPayment()
            // changes them while these loops run. Settled transactions are only reported again;
            // purchasing ones still need their answer, as the timer that would have given it ended
            // with the earlier process.
            std::vector<StoreTransaction> done, purchasing;
            for (const StoreTransaction& t : m_transactions)
                (t.state == StoreTransaction::State::Purchasing ? purchasing : done).push_back(t);
            if (!done.empty()) {
                DeviceQueue::shared()->record(kStoreService, "unfinished-delivered-again",
                    Value::dictionary({ { "count", int64_t(done.size()) } }));
                notify(done);
            }
            for (const StoreTransaction& t : purchasing)
                answerPayment(t.identifier);
        });
    }
    // Set even when the queue was empty, so that payments added later in this run are not
    // delivered again when another observer joins.
    m_redelivered = true;
    return token;
}

void PaymentQueue::removeObserver(uint64_t token)
{
    m_observers.erase(token);
}

// Observers hear of the payment twice, both times after this method has returned: first as
// purchasing, then with its answer. The transaction and the advanced counter go to save() before
// either, so a restart can pick the payment up and does not issue its number again.
void PaymentQueue::addPayment(const std::string& product, int quantity)
{
    StoreTransaction t;
    t.identifier = std::to_string(m_nextTransaction++);
    t.product = product;
    t.quantity = std::max(1, quantity);
    t.date = Clock::shared().wallTime();
    m_transactions.push_back(t);
    save();
    DeviceQueue::shared()->record(kStoreService, "add-payment",
        Value::dictionary({ { "transaction", t.identifier }, { "product", product }, { "quantity", t.quantity } }));
    Ref<PaymentQueue> protect(*this);
    std::string id = t.identifier;
    // Sends the copy made here, so observers see the purchasing state whatever has happened to the
    // queued entry since.
    standin::later(0, [this, protect, t] { notify({ t }); });
    standin::later(kAnswerDelay, [this, protect, id] { answerPayment(id); });
}

void PaymentQueue::answerPayment(const std::string& transactionIdentifier)
{
    StoreTransaction* t = find(transactionIdentifier);
    // Makes a second answer harmless. A payment added before the first observer can be answered by
    // the redelivery in addObserver() as well as by its own timer; whichever comes later stops
    // here.
    if (!t || t->state != StoreTransaction::State::Purchasing)
        return;
    Ref<DeviceQueue> device = DeviceQueue::shared();
    std::vector<StoreProduct> products = loadProducts().value_or(std::vector<StoreProduct>());
    bool known = std::any_of(
        products.begin(), products.end(), [&](const StoreProduct& p) { return p.identifier == t->product; });
    std::optional<DeviceEvent> answer = device->takeAnswer(DeviceEvent::Kind::Purchase, t->product);
    // No scripted answer counts as "ok". Any word other than "ok" and "cancelled" ends in the
    // general failure below.
    std::string result = answer ? answer->answer : "ok";
    if (!known) {
        t->state = StoreTransaction::State::Failed;
        t->error = Error(StoreErrorDomain, StoreErrorPaymentInvalid,
            Value::dictionary(
                { { "NSLocalizedDescription", "\"" + t->product + "\" is not a product of this store" } }));
    } else if (result == "ok") {
        // The date is cut to whole seconds, the form receiptMessage() signs, so the verifier
        // rebuilds the same text from the JSON.
        Value receipt = Value::dictionary({ { "transaction_id", t->identifier }, { "product_id", t->product },
            { "purchase_date", int64_t(t->date) } });
        Expected<std::string> key = receiptPrivateKey();
        // A key error is carried on as a signature error, so both failures end in the same branch
        // and the transaction fails instead of being purchased without a receipt.
        Expected<std::vector<uint8_t>> signature
            = key ? ed25519Sign(*key, bytesOf(receiptMessage(receipt))) : Expected<std::vector<uint8_t>>(key.error());
        if (signature) {
            t->state = StoreTransaction::State::Purchased;
            // Added after signing: the signature cannot cover itself, and receiptMessage() does
            // not read this field.
            receipt.set("signature",
                base64Encode(std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size())));
            t->receipt = base64Encode(toJSON(receipt));
        } else {
            log(LogLevel::Error, kStoreService,
                "the receipt cannot be signed: " + signature.error().localizedDescription());
            t->state = StoreTransaction::State::Failed;
            t->error = Error(StoreErrorDomain, StoreErrorUnknown,
                Value::dictionary({ { "NSLocalizedDescription", "The payment failed." } }));
        }
    } else {
        t->state = StoreTransaction::State::Failed;
        bool cancelled = result == "cancelled";
        t->error = Error(StoreErrorDomain, cancelled ? StoreErrorPaymentCancelled : StoreErrorUnknown,
            Value::dictionary(
                { { "NSLocalizedDescription", cancelled ? "The payment was cancelled." : "The payment failed." } }));
    }
    Value fields = Value::dictionary({ { "transaction", t->identifier }, { "product", t->product },
        { "state", StoreTransaction::stateName(t->state) } });
    if (!known)
        fields.set("reason", "unknown product");
    else if (!answer)
        fields.set("assumed", "the person pays");
    device->record(kStoreService, "payment-answer", fields);
    save();
    // Must come last: an observer may finish the transaction or add another, after which `t` no
    // longer points to it. The braces copy the transaction before any observer runs.
    notify({ *t });
}

// Takes a settled transaction off the queue for good, after which it is not delivered again at the
// next launch. An unknown identifier is ignored, so finishing twice does nothing the second time.
void PaymentQueue::finishTransaction(const std::string& transactionIdentifier)
{
    auto it = std::find_if(m_transactions.begin(), m_transactions.end(),
        [&](const StoreTransaction& t) { return t.identifier == transactionIdentifier; });
    if (it == m_transactions.end())
        return;
    // A purchasing transaction must stay, or its pending answer would find nothing and the
    // purchase would be lost.
    if (it->state == StoreTransaction::State::Purchasing) {
        log(LogLevel::Error, kStoreService,
            "transaction " + transactionIdentifier + " cannot be finished while purchasing");
        return;
    }
    DeviceQueue::shared()->record(
        kStoreService, "finish", Value::dictionary({ { "transaction", it->identifier }, { "product", it->product } }));
    // Copied first, since erase() invalidates `it` and the deferred notification still needs the
    // contents.
    StoreTransaction finished = *it;
    m_transactions.erase(it);
    save();
    Ref<PaymentQueue> protect(*this);
    standin::later(0, [this, protect, finished] { notify({ finished }, true); });
}

std::vector<StoreTransaction> PaymentQueue::transactions() const
{
    return m_transactions;
}

// The pointer goes into `m_transactions` and is valid only until an element is added or removed,
// so it must not be kept across calls to observers.
StoreTransaction* PaymentQueue::find(const std::string& identifier)
{
    for (StoreTransaction& t : m_transactions)
        if (t.identifier == identifier)
            return &t;
    return nullptr;
}

void PaymentQueue::notify(const std::vector<StoreTransaction>& transactions, bool removed)
{
    // The callbacks are copied first because an observer may add or remove observers, which would
    // disturb a walk over the map. One removed during a round is therefore still called in that
    // round, and one added waits for the next. The map's order makes it the order of registration.
    std::vector<Observer> observers;
    for (const auto& entry : m_observers)
        observers.push_back(removed ? entry.second.second : entry.second.first);
    for (const Observer& observer : observers)
        if (observer)
            observer(transactions);
}

// Rewrites the whole file from memory, the counter included, so the two cannot drift apart.
void PaymentQueue::save() const
{
    Value list = Value::array();
    for (const StoreTransaction& t : m_transactions)
        list.append(transactionValue(t));
    standin::writeKept(standin::devicePath(kQueueFile),
        Value::dictionary({ { "next", m_nextTransaction }, { "transactions", list } }), kStoreService);
}

// Undoes the steps of answerPayment() in reverse: outer Base64, JSON, then the signature's own
// Base64. Each step that fails returns null. It uses no state of the queue, only the key passed
// in.
Value PaymentQueue::verifiedReceipt(std::string_view receipt, std::string_view publicKeyPEM)
{
    // Checked before decoding, so the work done on an overlong receipt stays small.
    if (receipt.size() > kMaxReceiptBytes)
        return {};
    std::optional<std::string> text = base64Decode(receipt);
    if (!text)
        return {};
    Expected<Value> document = parseJSON(*text);
    if (!document || !document->isDictionary() || !(*document)["signature"].isString())
        return {};
    std::optional<std::string> signature = base64Decode((*document)["signature"].stringValue());
    // An Ed25519 signature is exactly 64 bytes, so any other length is refused before
    // verification.
    if (!signature || signature->size() != 64)
        return {};
    return ed25519Verify(publicKeyPEM, bytesOf(receiptMessage(*document)), bytesOf(*signature)) ? std::move(*document)
                                                                                                : Value();
}

} // namespace platform
