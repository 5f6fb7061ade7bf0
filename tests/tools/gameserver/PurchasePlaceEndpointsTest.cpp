// "currency/deposit", "place/search" and "place/checkin" of the running server:
// receipts deposited once per store transaction and refused when they are not ours,
// places found near any coordinate, and check-ins counted.

#include "GameServerFixture.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/crypto/Signature.h"

#include <cmath>
#include <filesystem>

using namespace gameserver_test;

namespace {

// Store keys made here: the store's own (whose public half the server is given) and
// another one.
const platform::Ed25519KeyPair& storeKey()
{
    // Made at the first call and kept for the whole process, so the public half written for the
    // server and the private half that signs receipts stay one pair.
    static const platform::Ed25519KeyPair key = platform::generateEd25519KeyPair().value();
    return key;
}
const platform::Ed25519KeyPair& otherKey()
{
    // The server is not given this key, so a receipt signed with it is well formed and wrong in
    // its signature only.
    static const platform::Ed25519KeyPair key = platform::generateEd25519KeyPair().value();
    return key;
}

// Takes the signature as it is and does not check that it fits the fields, which lets a test put
// one receipt's signature on another.
std::string receiptDocument(
    const std::string& transaction, const std::string& product, long long date, const std::string& signature)
{
    platform::Value document = platform::Value::dictionary({ { "transaction_id", transaction },
        { "product_id", product }, { "purchase_date", date }, { "signature", signature } });
    return NSData::encodeBase64(platform::bytesOf(platform::toJSON(document)));
}

// A receipt as the store stand-in writes it: its fields, each with its length, signed
// with the store's Ed25519 key.
std::string receiptFor(const std::string& transaction, const std::string& product,
    const platform::Ed25519KeyPair& key = storeKey(), long long date = 1700000000)
{
    // For transaction 1000000001 of the gems_small product this gives
    // "10:1000000001&41:org.example.quillvale.currency.gems_small&10:1700000000&". The lengths fix
    // where a field ends: without them, "a&b" with "c" and "a" with "b&c" would sign the same
    // text.
    std::string message;
    for (const std::string& field : { transaction, product, std::to_string(date) })
        message += std::to_string(field.size()) + ":" + field + "&";
    std::vector<uint8_t> signature = platform::ed25519Sign(key.privateKeyPEM, platform::bytesOf(message)).value();
    return receiptDocument(transaction, product, date, NSData::encodeBase64(signature));
}

// A receipt as receipts were signed before the store had a key of its own: with the
// request-signing key every client holds.
std::string receiptSignedWithTheClientsKey(const std::string& transaction, const std::string& product)
{
    // The fields are joined without lengths and the signature is an HMAC in hex. Since clients
    // hold this key, any of them could make such a receipt, so the server must refuse it.
    const long long date = 1700000000;
    std::string message = transaction + "&" + product + "&" + std::to_string(date);
    return receiptDocument(transaction, product, date,
        platform::hexString(platform::hmacSHA1Digest(platform::bytesOf(kDevelopmentKey), platform::bytesOf(message))));
}

// Undoes receiptDocument() far enough to take the signature out, for use on a receipt with other
// fields.
std::string signatureOf(const std::string& receipt)
{
    std::vector<uint8_t> bytes = NSData::decodeBase64(receipt);
    return parse(std::string(bytes.begin(), bytes.end()))["signature"].stringValue();
}

GameServerProcess::Options serverWithTheStoreKey()
{
    // The function-local static runs the lambda once per process, so the key file is written
    // before the first server starts and the later fixtures reuse it. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static const std::string path = [] {
        std::string file = std::filesystem::temp_directory_path() / "store-receipt-key.pub.pem";
        EXPECT_TRUE(platform::writeFileAtomically(file, storeKey().publicKeyPEM));
        return file;
    }();
    return GameServerProcess::Options { .extraArguments = { "--receipt-key", path }, .testControl = true };
}

// Starts a server that knows the store's public key. deposit() and search() build a body and go
// through call(), which signs it, so the tests deal only with parsed replies.
class GameServerPurchasesPlaces : public GameServerFixture {
protected:
    GameServerPurchasesPlaces()
        : GameServerFixture(serverWithTheStoreKey())
    {
    }

    // A signed request's parsed reply; the status in `status`.
    platform::Value call(const std::string& path, const platform::Value& body, int* status = nullptr,
        const std::string& session = kSessionKey)
    {
        // Written out once, and the same text is both signed and posted: the signature covers the
        // exact bytes, so a second serialisation that differed at all would be refused.
        std::string text = platform::toJSON(body);
        httplib::Result result = post("/" + path + ".signed", text, signedHeaders(text, session));
        EXPECT_TRUE(result) << path;
        // Without a reply the result must not be dereferenced. The caller then gets a null value,
        // and `status` keeps what it held.
        if (!result)
            return {};
        if (status)
            *status = result->status;
        return parse(result->body);
    }
    int64_t deposit(const std::string& receipt, const std::string& session = kSessionKey)
    {
        platform::Value reply = call("currency/deposit",
            platform::Value::dictionary({ { "receipt", receipt }, { "source", "APL" }, { "amount", 0 } }), nullptr,
            session);
        // A refusal is the integer 0. Checking the type first keeps an error reply that lacks the
        // field from passing for one.
        EXPECT_TRUE(reply["transactionId"].isInteger()) << platform::toJSON(reply);
        return reply["transactionId"].longLongValue();
    }
    platform::Value search(double latitude, double longitude, double radius, const char* keyword = nullptr)
    {
        platform::Value body = platform::Value::dictionary({ { "latitude", latitude }, { "longitude", longitude },
            { "radius", radius }, { "showTagVotes", true }, { "sensor", true } });
        // Without a keyword the field is left out, not sent empty.
        if (keyword)
            body.set("keyword", keyword);
        int status = 0;
        platform::Value reply = call("place/search", body, &status);
        EXPECT_EQ(status, 200) << platform::toJSON(reply);
        return reply["placeSearchResults"];
    }
};

} // namespace

TEST_F(GameServerPurchasesPlaces, AStoreTransactionIsDepositedOnceAndAlwaysAnsweredAlike)
{
    const std::string pack = "org.example.quillvale.currency.gems_small";
    EXPECT_EQ(deposit(receiptFor("1000000001", pack)), 900001);
    EXPECT_EQ(deposit(receiptFor("1000000001", pack)), 900001) << "the same receipt again: the same answer";
    // New transactions are numbered in turn. The repeat above used up no number, so the second
    // transaction gets 900002 and not 900003.
    EXPECT_EQ(deposit(receiptFor("1000000002", pack)), 900002);

    // The answer names what the receipt signs, which the game credits.
    const platform::Value signedAnswer = call("currency/deposit",
        platform::Value::dictionary({ { "receipt", receiptFor("1000000002", pack) }, { "source", "APL" } }));
    EXPECT_EQ(signedAnswer["storeTransactionId"].stringValue(), "1000000002") << platform::toJSON(signedAnswer);
    EXPECT_EQ(signedAnswer["productId"].stringValue(), pack);

    // Refusals: {"transactionId": 0}, a normal reply.
    struct Case {
        const char* what;
        std::string receipt;
    };
    // The rows with a transaction id use ones not deposited before, so a 0 comes from the row's
    // own defect and not from an earlier deposit. "quillvalex" begins with the game's whole name,
    // which a comparison that forgot the dot after it would accept.
    for (const Case& row : {
             Case { "another game's product", receiptFor("1000000003", "com.other.game.currency.gems") },
             Case { "the prefix without its dot", receiptFor("1000000004", "org.example.quillvalex.currency.x") },
             Case { "signed with another key", receiptFor("1000000005", pack, otherKey()) },
             Case { "signed with the client's key", receiptSignedWithTheClientsKey("1000000006", pack) },
             Case { "another transaction's signature",
                 receiptDocument("1000000007", pack, 1700000000, signatureOf(receiptFor("1000000008", pack))) },
             Case { "not Base64", "%%%not base64%%%" },
             Case { "Base64 of no JSON", NSData::encodeBase64(platform::bytesOf(std::string("hello"))) },
         })
        EXPECT_EQ(deposit(row.receipt), 0) << row.what;
    EXPECT_FALSE(call(
        "currency/deposit", platform::Value::dictionary({ { "receipt", receiptFor("1000000005", pack, otherKey()) } }))
                     .contains("productId"))
        << "a refusal names nothing";

    // Another player presenting the receipt gets nothing for it.
    control("POST", "sessions", R"({"key": "0therS3ss10n", "userId": 43})");
    // The receipt itself is good and was answered with 900001 above; what differs is the session,
    // which belongs to user 43.
    EXPECT_EQ(deposit(receiptFor("1000000001", pack), "0therS3ss10n"), 0);

    // Test control refuses the next deposit; the one after is answered as before.
    control("POST", "receipts/reject", R"({"count": 1})");
    EXPECT_EQ(deposit(receiptFor("1000000002", pack)), 0);
    // The forced refusal left the stored deposit alone, so the transaction still has its first
    // number.
    EXPECT_EQ(deposit(receiptFor("1000000002", pack)), 900002);
    // Only the two transactions accepted above are kept; repeats and refusals added nothing.
    EXPECT_EQ(control("GET", "receipts")["receipts"].size(), 2u);

    int status = 0;
    // A receipt of the wrong type is a malformed request and gets an error code, unlike a string
    // that is a bad receipt, which gets a normal reply with 0.
    platform::Value refused = call("currency/deposit", platform::Value::dictionary({ { "receipt", 5 } }), &status);
    EXPECT_EQ(refused["errorCode"].stringValue(), "VALIDATION_ERROR") << platform::toJSON(refused);

    // A receipt far too large is refused for its size, not for a signature never read.
    refused = call("currency/deposit",
        platform::Value::dictionary({ { "receipt", std::string(3 << 20, 'A') }, { "source", "APL" } }), &status);
    EXPECT_EQ(refused["errorCode"].stringValue(), "VALIDATION_ERROR");
    // The receipt is 3 << 20 = 3145728 letters, all of them valid in Base64. The message is
    // checked because the error code alone would not tell which rule refused it.
    EXPECT_NE(refused["message"].stringValue().find("too large"), std::string::npos) << platform::toJSON(refused);
}

TEST_F(GameServerPurchasesPlaces, ASearchAnswersTheNearestPlacesAndMakesUpPlacesWhereThereAreNone)
{
    // Near the fixture's San Francisco places: nearest first, within the radius.
    platform::Value near = search(37.7793, -122.4193, 500);
    // Asserted, not expected, because the lines below read the first element.
    ASSERT_GE(near.size(), 1u);
    EXPECT_EQ(near[0]["name"].stringValue(), "Corner Bakery");
    EXPECT_EQ(near[0]["poiId"].longLongValue(), 9001);
    EXPECT_EQ(near[0]["category"]["name"].stringValue(), "bakery");
    EXPECT_FALSE(near[0]["searchReference"].stringValue().empty());
    for (const platform::Value& place : near.arrayItems())
        EXPECT_NE(place["name"].stringValue(), "Bryant Park") << "New York is not within 500 m";
    EXPECT_EQ(search(37.7793, -122.4193, 5000, "GARDENS").size(), 1u) << "the keyword: any case, part of the name";

    // Nowhere in the fixture: made-up places, the same ones every time, at most 25.
    platform::Value madeUp = search(10.0, 10.0, 800);
    ASSERT_GE(madeUp.size(), 1u);
    EXPECT_LE(madeUp.size(), 25u);
    platform::Value again = search(10.0, 10.0, 800);
    ASSERT_EQ(again.size(), madeUp.size());
    // The distance of the place before, in metres. Starting at 0 lets the first place pass the
    // order check.
    double last = 0;
    for (size_t i = 0; i < madeUp.size(); ++i) {
        EXPECT_EQ(again[i]["poiId"].longLongValue(), madeUp[i]["poiId"].longLongValue());
        EXPECT_GE(madeUp[i]["poiId"].longLongValue(), 0) << "server places are real places";
        // The place ids repeat from one search to the next but the references do not, so a
        // reference cannot be used to tell whether two answers hold the same place.
        EXPECT_NE(again[i]["searchReference"].stringValue(), madeUp[i]["searchReference"].stringValue());
        double latitude = madeUp[i]["latitude"].doubleValue(), longitude = madeUp[i]["longitude"].doubleValue();
        // Degrees to metres on a flat map, good enough over 800 m. A degree of latitude is about
        // 111320 m, so 0.001 degrees is about 111 m. A degree of longitude shrinks by the cosine
        // of the latitude, and 0.1745 is 10 degrees in radians.
        double distance = std::hypot((latitude - 10.0) * 111320, (longitude - 10.0) * 111320 * std::cos(0.1745));
        // The 5 m over the radius, and the same slack in the order check below, allow for this
        // formula differing a little from the server's.
        EXPECT_LE(distance, 805);
        EXPECT_GE(distance, last - 5) << "nearest first";
        last = distance;
    }
    // The radius is far larger than the Earth; the answer must still keep to the limit of 25.
    EXPECT_LE(search(10.0, 10.0, 1e9).size(), 25u) << "a huge radius is bounded";

    struct Case {
        const char* what;
        platform::Value body;
    };
    platform::Value longKeyword = platform::Value(std::string(101, 'k'));
    for (const Case& row : {
             Case { "latitude past the pole",
                 platform::Value::dictionary({ { "latitude", 91.0 }, { "longitude", 0.0 }, { "radius", 500 } }) },
             Case { "longitude as text",
                 platform::Value::dictionary({ { "latitude", 1.0 }, { "longitude", "east" }, { "radius", 500 } }) },
             Case { "a negative radius",
                 platform::Value::dictionary({ { "latitude", 1.0 }, { "longitude", 1.0 }, { "radius", -5 } }) },
             Case { "no radius", platform::Value::dictionary({ { "latitude", 1.0 }, { "longitude", 1.0 } }) },
             Case { "a keyword of 101 bytes",
                 platform::Value::dictionary(
                     { { "latitude", 1.0 }, { "longitude", 1.0 }, { "radius", 500 }, { "keyword", longKeyword } }) },
         }) {
        // Declared afresh for each row and passed only because call() takes it; the error code is
        // what is checked.
        int status = 0;
        platform::Value reply = call("place/search", row.body, &status);
        EXPECT_EQ(reply["errorCode"].stringValue(), "VALIDATION_ERROR") << row.what;
    }
}

TEST_F(GameServerPurchasesPlaces, ACheckInCountsAtThePlaceFoundByIdOrBySearchReference)
{
    platform::Value found = search(51.5055, -0.0910, 300);
    ASSERT_GE(found.size(), 1u);
    ASSERT_EQ(found[0]["poiId"].longLongValue(), 9006);
    // Read before the check-ins, so the test compares with the count it found and assumes no
    // starting value.
    int64_t count = found[0]["checkinCount"].longLongValue();

    int status = 0;
    platform::Value byId
        = call("place/checkin", platform::Value::dictionary({ { "poiId", 9006 }, { "sensor", true } }), &status);
    ASSERT_EQ(status, 200) << platform::toJSON(byId);
    EXPECT_EQ(byId["placeDetails"]["poiId"].longLongValue(), 9006);
    EXPECT_EQ(byId["placeDetails"]["checkinCount"].longLongValue(), count + 1);
    EXPECT_EQ(byId["placeDetails"]["place"]["city"].stringValue(), "London");
    EXPECT_EQ(byId["placeDetails"]["place"]["county"].stringValue(), "GB");

    // The reference comes from the search above and leads to the same place as id 9006, so this
    // check-in adds to the same count.
    platform::Value byReference = call("place/checkin",
        platform::Value::dictionary({ { "searchReference", found[0]["searchReference"] }, { "sensor", false } }),
        &status);
    EXPECT_EQ(byReference["placeDetails"]["checkinCount"].longLongValue(), count + 2);
    // The two check-ins are also kept under the player, and not just added to the place's total.
    EXPECT_EQ(control("GET", "users/42/checkins")["checkins"].size(), 2u);

    // An id that no place has, a negative id, a reference no search gave out, and neither id nor
    // reference.
    for (const platform::Value& body :
        { platform::Value::dictionary({ { "poiId", 77 } }), platform::Value::dictionary({ { "poiId", -3 } }),
            platform::Value::dictionary({ { "searchReference", "sr-made-up" } }), platform::Value::dictionary() }) {
        platform::Value reply = call("place/checkin", body, &status);
        EXPECT_EQ(reply["errorCode"].stringValue(), "VALIDATION_ERROR") << platform::toJSON(body);
    }
}
