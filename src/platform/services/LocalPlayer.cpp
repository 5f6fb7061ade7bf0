/*
 * Plays the identity service from a kept identity file, read once at construction, and a kept
 * Ed25519 key, read again for each use. Requests are recorded in the device queue; sign-in and
 * friends are answered after a delay on the main loop, player records from a detached thread.
 * m_authenticated, set when a sign-in is answered, decides whether friends and identity
 * verifications are given out. Signing and checking a verification are static and meet in
 * verificationMessage(), which both must use so that the signed text agrees byte for byte.
 */
#include "platform/services/LocalPlayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/crypto/Digest.h"
#include "platform/foundation/crypto/Signature.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

#include <cmath>
#include <random>
#include <thread>

namespace platform {

namespace {

constexpr const char* kIdentityService = "identity";

Value defaultIdentity()
{
    auto player = [](const char* id, const char* alias) {
        return Value::dictionary({ { "playerID", id }, { "alias", alias } });
    };
    return Value::dictionary({ { "playerID", "G:1000001" }, { "alias", "Local Player" },
        { "friends",
            Value::array({ player("G:1000002", "Tansy"), player("G:1000003", "Pip"), player("G:1000004", "Mo") }) } });
}

constexpr const char* kIdentityKeyFile = "identity-key.pem";
constexpr const char* kIdentityPublicKeyFile = "identity-key.pub.pem";
constexpr size_t kMaxIdentityKeyFileBytes = 64 * 1024;

// Gives nullopt when the file cannot be read, which callers treat the same as no file yet.
std::optional<std::string> readIdentityKeyFile(const std::string& path)
{
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxIdentityKeyFileBytes);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The service's private key, made on first use and kept for the owner only.
Expected<std::string> identityPrivateKey()
{
    const std::string path = standin::devicePath(kIdentityKeyFile);
    if (std::optional<std::string> kept = readIdentityKeyFile(path)) {
        // Deriving the public half serves as the test that the file really holds a private key.
        if (ed25519PublicKeyOf(*kept))
            return *kept;
        log(LogLevel::Error, kIdentityService, path + " is not an identity key; a new one is made");
    }
    // A new pair changes the service's identity: a server holding the earlier public half refuses
    // later verifications until it is given the new one.
    Expected<Ed25519KeyPair> pair = generateEd25519KeyPair();
    if (!pair)
        return pair.error();
    if (auto made = createDirectories(standin::deviceFolder()); !made)
        return made.error();
    // Saved before it is returned, so nothing gets signed with a key that the next call could not
    // read back.
    if (auto written = writeFileAtomically(path, pair->privateKeyPEM, FileMode::OwnerOnly); !written)
        return written.error();
    return pair->privateKeyPEM;
}

// Each field with its length, so that no two verifications sign the same text.
std::string verificationMessage(const Value& verification)
{
    // For player "G:1", code "ab", time 5 and salt "00" the text is "3:G:1&2:ab&1:5&2:00&". The
    // lengths stop characters from shifting between neighbouring fields unnoticed. Changing the
    // order or format makes verifications signed earlier fail.
    std::string message;
    for (const std::string& field : { verification["playerID"].stringValue(), verification["appCode"].stringValue(),
             std::to_string(verification["timestamp"].longLongValue()), verification["salt"].stringValue() })
        message += std::to_string(field.size()) + ":" + field + "&";
    return message;
}

// Turns "0aff" into the bytes 10 and 255. An odd length, capital letters or any other character
// give nullopt, while empty text gives an empty vector, so the caller checks the size.
std::optional<std::vector<uint8_t>> bytesOfHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char c) -> int {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(uint8_t(high << 4 | low));
    }
    return bytes;
}

} // namespace

Expected<Value> LocalPlayer::identityVerification(const std::string& appCode) const
{
    if (!m_authenticated)
        return Error(IdentityErrorDomain, 6,
            Value::dictionary({ { "NSLocalizedDescription", "The local player is not signed in." } }));
    Expected<std::string> key = identityPrivateKey();
    if (!key)
        return key.error();
    // The wall time is cut to whole seconds, 1000.9 becoming 1000, since the signed timestamp is
    // an integer.
    Expected<Value> verification
        = signedVerification(*key, m_player.playerID, appCode, int64_t(std::floor(Clock::shared().wallTime())));
    // Just the player id goes into the record, and just when signing worked.
    if (verification)
        DeviceQueue::shared()->record(
            kIdentityService, "identity-verification", Value::dictionary({ { "playerID", m_player.playerID } }));
    return verification;
}

Expected<Value> LocalPlayer::signedVerification(
    std::string_view privateKeyPEM, const std::string& playerID, const std::string& appCode, int64_t timestamp)
{
    // Sixteen random bytes, 32 hexadecimal digits, make two verifications of the same player in
    // the same second differ. The cast keeps the low byte of each random number.
    std::random_device random;
    std::vector<uint8_t> salt(16);
    for (uint8_t& byte : salt)
        byte = uint8_t(random());
    Value verification = Value::dictionary(
        { { "playerID", playerID }, { "appCode", appCode }, { "timestamp", timestamp }, { "salt", hexString(salt) } });
    // Signed before "signature" is added; the message covers the other four fields, so the checker
    // can rebuild it from the finished dictionary.
    Expected<std::vector<uint8_t>> signature = ed25519Sign(privateKeyPEM, bytesOf(verificationMessage(verification)));
    if (!signature)
        return signature.error();
    verification.set("signature", hexString(*signature));
    return verification;
}

std::string LocalPlayer::verifiedPlayerID(
    const Value& verification, std::string_view publicKeyPEM, std::string_view appCode, int64_t now)
{
    // The shape is checked before the values are used. An empty player id is refused because an
    // empty result is how this method reports failure.
    if (!verification.isDictionary() || !verification["playerID"].isString() || !verification["salt"].isString()
        || !verification["signature"].isString() || !verification["timestamp"].isInteger()
        || verification["appCode"].stringValue() != appCode || verification["playerID"].stringValue().empty())
        return {};
    const int64_t made = verification["timestamp"].longLongValue();
    // The window runs both ways, to allow for clocks that differ: at now = 10000, timestamps from
    // 9400 to 10600 pass, both ends included.
    if (made > now + kVerificationLifetime || made < now - kVerificationLifetime)
        return {};
    std::optional<std::vector<uint8_t>> signature = bytesOfHex(verification["signature"].stringValue());
    // An Ed25519 signature is 64 bytes, so 128 hexadecimal digits are expected.
    if (!signature || signature->size() != 64)
        return {};
    // The message is rebuilt from the received fields, so a change to any of the four after
    // signing makes this fail.
    if (!ed25519Verify(publicKeyPEM, bytesOf(verificationMessage(verification)), *signature))
        return {};
    return verification["playerID"].stringValue();
}

Expected<std::string> LocalPlayer::identityPublicKeyPath()
{
    Expected<std::string> privateKey = identityPrivateKey();
    if (!privateKey)
        return privateKey.error();
    Expected<std::string> publicKey = ed25519PublicKeyOf(*privateKey);
    if (!publicKey)
        return publicKey.error();
    std::string path = standin::devicePath(kIdentityPublicKeyFile);
    // A missing file reads as nullopt, which differs from any key, so it is written; an up-to-date
    // file is left alone. This also brings the public file back in step after a new private key
    // was made.
    if (readIdentityKeyFile(path) != *publicKey) {
        if (auto written = writeFileAtomically(path, *publicKey); !written)
            return written.error();
    }
    return path;
}

LocalPlayer::LocalPlayer()
{
    std::string path = standin::devicePath("identity.json");
    Value kept = standin::readKept(path, Value::Type::Dictionary, kIdentityService);
    // A dictionary without a player id counts as no identity, and the default then replaces the
    // file whole, friends included.
    if (kept.isNull() || kept["playerID"].stringValue().empty()) {
        kept = defaultIdentity();
        standin::writeKept(path, kept, kIdentityService);
    }
    m_player = { kept["playerID"].stringValue(), kept["alias"].stringValue() };
    // Friends without an id are dropped, since loadPlayers() finds records by id.
    for (const Value& item : kept["friends"].arrayItems())
        if (!item["playerID"].stringValue().empty())
            m_friends.push_back({ item["playerID"].stringValue(), item["alias"].stringValue() });
}

Ref<LocalPlayer> LocalPlayer::shared()
{
    return Services::get<LocalPlayer>();
}

void LocalPlayer::authenticate(std::function<void(const Error* error)> completion)
{
    DeviceQueue::shared()->record(kIdentityService, "authenticate");
    // Holds the player until the delayed answer has run, as the closure uses its members through
    // this.
    Ref<LocalPlayer> protect(*this);
    standin::later(kAnswerDelay, [this, protect, completion = std::move(completion)] {
        Ref<DeviceQueue> device = DeviceQueue::shared();
        // Taken when the delay ends, not at the call, so an identity event delivered within those
        // 0.2 s still decides this sign-in.
        std::optional<DeviceEvent> answer = device->takeAnswer(DeviceEvent::Kind::Identity);
        // No kept answer means success, and any answer other than "ok" means failure. A failed
        // attempt also signs out a player who was signed in before.
        bool ok = !answer || answer->answer == "ok";
        m_authenticated = ok;
        Value fields = Value::dictionary({ { "result", ok ? "ok" : "failed" } });
        if (ok)
            fields.set("playerID", m_player.playerID);
        if (!answer)
            fields.set("assumed", "signed in with the local player");
        device->record(kIdentityService, "authenticated", fields);
        if (ok) {
            completion(nullptr);
        } else {
            Error error(IdentityErrorDomain, 2,
                Value::dictionary({ { "NSLocalizedDescription", "The player could not be signed in." } }));
            // The error lives on this stack frame, so the completion must copy it to keep it.
            completion(&error);
        }
    });
}

void LocalPlayer::loadFriends(std::function<void(std::vector<std::string> playerIDs, const Error* error)> completion)
{
    DeviceQueue::shared()->record(kIdentityService, "load-friends");
    Ref<LocalPlayer> protect(*this);
    standin::later(kAnswerDelay, [this, protect, completion = std::move(completion)] {
        // Checked when the answer is due, so a sign-in finished since the call counts. The
        // completion is called on both paths, with no ids on this one.
        if (!m_authenticated) {
            Error error(IdentityErrorDomain, 6,
                Value::dictionary({ { "NSLocalizedDescription", "The local player is not signed in." } }));
            completion({}, &error);
            return;
        }
        std::vector<std::string> ids;
        for (const GamePlayer& friendPlayer : m_friends)
            ids.push_back(friendPlayer.playerID);
        completion(std::move(ids), nullptr);
    });
}

void LocalPlayer::loadPlayers(
    const std::vector<std::string>& playerIDs, std::function<void(std::vector<GamePlayer> players)> completion)
{
    DeviceQueue::shared()->record(
        kIdentityService, "load-players", Value::dictionary({ { "count", int64_t(playerIDs.size()) } }));
    // Copied and searched on the calling thread, so the new thread touches no members of this
    // object.
    std::vector<GamePlayer> known = m_friends;
    known.push_back(m_player);
    std::vector<GamePlayer> found;
    // Results follow the order of the request. An unknown id is left out without an error and a
    // repeated id gives its record again: with the default identity, asking for G:1000002, "X" and
    // G:1000002 gives Tansy twice.
    for (const std::string& id : playerIDs)
        for (const GamePlayer& player : known)
            if (player.playerID == id)
                found.push_back(player);
    // The real service answers on a thread of its own.
    std::thread([found = std::move(found), completion = std::move(completion)]() mutable {
        // Nobody waits for the detached thread, so whatever the completion captures must stay
        // valid until it has run and be fit for use off the main thread.
        completion(std::move(found));
    }).detach();
}

} // namespace platform
