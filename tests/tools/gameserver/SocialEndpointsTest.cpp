// "user/linkLogins" and "user/getUserIds" of the running server: a player links its
// game-network login to its own account only, a login stays with the first account
// that holds it, and friends' logins map to the accounts that linked them.

#include "GameServerFixture.h"

#include "support/TemporaryFolder.h"

#include "platform/foundation/crypto/Signature.h"
#include "platform/services/LocalPlayer.h"

#include <ctime>
#include <fstream>

using namespace gameserver_test;

namespace {

// The identity service's key pair, its public half in a file for the server.
struct IdentityService {
    // The file is written and closed within the constructor, so its path can be handed to a server
    // as soon as the object exists. Only the public half goes to disk; the private half stays in
    // `pair`, where proof() signs with it.
    IdentityService()
    {
        platform::Expected<platform::Ed25519KeyPair> made = platform::generateEd25519KeyPair();
        if (made)
            pair = *made;
        std::ofstream(publicKeyFile()) << pair.publicKeyPEM;
    }
    std::string publicKeyFile() const { return (folder.path() / "identity.pub.pem").string(); }

    // Declared before use in the constructor's body: members are built first, so the folder is
    // there when the key file is written into it.
    testsupport::TemporaryFolder folder { "identity-service" };
    platform::Ed25519KeyPair pair;
};

// The options carry the file's path and not the key, so `service` must still exist when the server
// starts and reads it.
GameServerProcess::Options trusting(const IdentityService& service)
{
    GameServerProcess::Options options;
    options.extraArguments = { "--identity-key", service.publicKeyFile() };
    return options;
}

int64_t now()
{
    return int64_t(std::time(nullptr));
}

// Made before the server that is given its key.
struct WithIdentityService {
    IdentityService m_identity;
};

// The order of the bases matters. Bases are built from left to right, so m_identity and its key
// file exist when trusting() reads them for the server's options, and they are destroyed after the
// server's fixture. As a member of this class, m_identity would be built too late.
class GameServer_Social : protected WithIdentityService, public GameServerFixture {
protected:
    GameServer_Social()
        : GameServerFixture(trusting(m_identity))
    {
    }

    // What the identity service signs for the player holding `playerID`.
    platform::Value proof(const std::string& playerID, int64_t timestamp = now(), const char* appCode = "QVL",
        const IdentityService* service = nullptr)
    {
        // Signs with the fixture's own service unless another is passed. The default arguments
        // make a valid proof, so a test changes just the one thing it wants refused.
        platform::Expected<platform::Value> signedProof = platform::LocalPlayer::signedVerification(
            (service ? *service : m_identity).pair.privateKeyPEM, playerID, appCode, timestamp);
        EXPECT_TRUE(signedProof);
        return signedProof ? *signedProof : platform::Value();
    }

    // A registered device and its session.
    struct Player {
        int64_t userId = 0;
        std::string session;
        std::string device;
    };
    // Registers the device and logs it in with the same identity text: the user id comes from the
    // first reply and the session from the second. Without both replies the result is an empty
    // player with user id 0.
    Player player(const std::string& device)
    {
        std::string identity = platform::toJSON(platform::Value::dictionary({ { "id", device }, { "type", "CGU" },
            { "app", "QVL" }, { "deviceType", "IOS" }, { "clientVersion", 40 }, { "clientBuild", 29 } }));
        httplib::Result registered = post("/user/register", identity, gameHeaders());
        httplib::Result login = post("/user/login", identity, gameHeaders());
        EXPECT_TRUE(registered && login);
        if (!registered || !login)
            return {};
        return { parse(registered->body)["userId"].longLongValue(), parse(login->body)["session"].stringValue(),
            device };
    }

    // Signs with the caller's session, which is how the server knows on whose behalf the request
    // is made.
    platform::Value call(
        const std::string& path, const platform::Value& body, const Player& caller, int* status = nullptr)
    {
        std::string text = platform::toJSON(body);
        httplib::Result result = post("/" + path + ".signed", text, signedHeaders(text, caller.session));
        EXPECT_TRUE(result) << path;
        if (!result)
            return {};
        if (status)
            *status = result->status;
        return parse(result->body);
    }

    // With the service's proof of `gameCenterId` unless another (or a null one: none) is given.
    platform::Value link(const Player& caller, const std::string& gameCenterId, std::string currentId = {},
        std::optional<platform::Value> givenProof = std::nullopt)
    {
        // Unless a test names another, the current login is the caller's own device, the one
        // player() registered.
        platform::Value body
            = platform::Value::dictionary({ { "additionalId", gameCenterId }, { "additionalType", "GCR" },
                { "currentId", currentId.empty() ? caller.device : currentId }, { "currentType", "CGU" } });
        // No argument and a null value differ: without an argument a valid proof is made for the
        // id, while a null value leaves the field out of the request.
        platform::Value additionalProof = givenProof ? *givenProof : proof(gameCenterId);
        if (!additionalProof.isNull())
            body.set("additionalProof", additionalProof);
        return call("user/linkLogins", body, caller);
    }

    // Sends the ids in the order given and returns just the list of mappings, so a test can
    // compare it whole.
    platform::Value mappings(const Player& caller, const std::vector<std::string>& ids)
    {
        platform::Value list = platform::Value::array();
        for (const std::string& id : ids)
            list.append(id);
        return call("user/getUserIds", platform::Value::dictionary({ { "type", "GCR" }, { "externalIds", list } }),
            caller)["idMappings"];
    }
};

} // namespace

TEST_F(GameServer_Social, FriendsLinkedToAccountsMapToThemAndOnlyToThem)
{
    Player mira = player("DEVICE-MIRA");
    Player pip = player("DEVICE-PIP");
    Player tansy = player("DEVICE-TANSY");
    // Comparing the whole reply, and not just "success", shows that it holds no other field.
    EXPECT_EQ(link(mira, "G:1001"), platform::Value::dictionary({ { "success", true } }));
    EXPECT_EQ(link(mira, "G:1001"), platform::Value::dictionary({ { "success", true } })) << "linking again is fine";
    EXPECT_TRUE(link(pip, "G:1002")["success"].boolValue());

    // In the order asked; unknown ids are left out.
    platform::Value answer = mappings(tansy, { "G:1002", "G:9999", "G:1001" });
    // Pip comes first because G:1002 was asked first, though Mira linked earlier. Tansy has linked
    // nothing and may still ask.
    EXPECT_EQ(answer,
        platform::Value::array({ platform::Value::dictionary({ { "userId", pip.userId }, { "externalId", "G:1002" } }),
            platform::Value::dictionary({ { "userId", mira.userId }, { "externalId", "G:1001" } }) }));
    // Asking for no ids is a valid request with an empty answer, not an error.
    EXPECT_EQ(mappings(tansy, {}), platform::Value::array());
    // Three link calls, of which one was a repeat, leave two entries. The three registered devices
    // are not counted among them.
    EXPECT_EQ(control("GET", "logins")["logins"].size(), 2u);
}

TEST_F(GameServer_Social, ALinkIsRefusedForAnotherAccountsLoginOrAnotherAccountsCurrentLogin)
{
    Player mira = player("DEVICE-MIRA");
    Player pip = player("DEVICE-PIP");
    // Makes the conflict for the first row below, and is asserted because that row means nothing
    // if this link failed.
    ASSERT_TRUE(link(mira, "G:1001")["success"].boolValue());

    struct Case {
        const char* what;
        platform::Value reply;
        std::string error;
    };
    // Both links are tried while this list is built, before the first check runs. They carry valid
    // proofs by default, so they are refused for the conflict and not for a missing proof.
    for (const Case& row : {
             Case { "a login another account linked", link(pip, "G:1001"), "G:1001 is linked to another account" },
             Case { "a current login that is not the caller's", link(pip, "G:1003", "DEVICE-MIRA"),
                 "the current login is not this account's" },
         }) {
        EXPECT_FALSE(row.reply["success"].boolValue()) << row.what;
        EXPECT_EQ(row.reply["error"].stringValue(), row.error) << row.what;
    }
    // None of them changed the mapping.
    EXPECT_EQ(mappings(pip, { "G:1001", "G:1003" }),
        platform::Value::array(
            { platform::Value::dictionary({ { "userId", mira.userId }, { "externalId", "G:1001" } }) }));
}

TEST_F(GameServer_Social, MalformedRequestsAreValidationErrors)
{
    Player mira = player("DEVICE-MIRA");
    struct Case {
        const char* path;
        platform::Value body;
    };
    // The 501 ids, G:0 to G:500, are well formed, so their number is the only thing wrong with the
    // request.
    platform::Value tooMany = platform::Value::array();
    for (int i = 0; i < 501; ++i)
        tooMany.append("G:" + std::to_string(i));
    // For the mapping: an unknown type, a string where a list belongs, a number within the list,
    // and too many ids. For the link: no current login, and an empty id to link.
    for (const Case& row : {
             Case { "user/getUserIds",
                 platform::Value::dictionary({ { "type", "XX" }, { "externalIds", platform::Value::array() } }) },
             Case { "user/getUserIds", platform::Value::dictionary({ { "type", "GCR" }, { "externalIds", "G:1" } }) },
             Case { "user/getUserIds",
                 platform::Value::dictionary({ { "type", "GCR" }, { "externalIds", platform::Value::array({ 7 }) } }) },
             Case { "user/getUserIds", platform::Value::dictionary({ { "type", "GCR" }, { "externalIds", tooMany } }) },
             Case { "user/linkLogins",
                 platform::Value::dictionary({ { "additionalId", "G:1" }, { "additionalType", "GCR" } }) },
             Case { "user/linkLogins",
                 platform::Value::dictionary({ { "additionalId", "" }, { "additionalType", "GCR" },
                     { "currentId", "DEVICE-MIRA" }, { "currentType", "CGU" } }) },
         }) {
        int status = 0;
        // Mira's session and signature are good, so a 400 here comes from the body.
        platform::Value reply = call(row.path, row.body, mira, &status);
        EXPECT_EQ(status, 400) << row.path << " " << platform::toJSON(row.body);
        EXPECT_EQ(reply["errorCode"].stringValue(), "VALIDATION_ERROR") << platform::toJSON(row.body);
    }
}

// Anyone can name another player's identity-service id: a link, a registration and a login
// with one need the service's proof that the caller holds it, else the squatter would shut
// the owner out and receive the gifts of the owner's friends.
TEST_F(GameServer_Social, AnIdentityServiceLoginIsLinkedOrRegisteredOnlyWithTheServicesProof)
{
    Player squatter = player("DEVICE-SQUATTER");
    Player owner = player("DEVICE-OWNER");
    // Has its own key pair, whose public half the server was not given. Its proofs are well formed
    // but signed by a stranger.
    IdentityService elsewhere;
    struct Case {
        const char* what;
        platform::Value proof;
    };
    // Each proof is wrong in one way only: missing, for another id, by another key, too old, for
    // another game, or changed after signing. Together they show that the server checks the
    // signature and the signed fields as well.
    for (const Case& row : {
             Case { "no proof", platform::Value() },
             Case { "the proof of another id", proof("G:2002") },
             Case { "signed by another key", proof("G:2001", now(), "QVL", &elsewhere) },
             Case { "made an hour ago", proof("G:2001", now() - 3600) },
             Case { "made for another game", proof("G:2001", now(), "XYZ") },
             Case { "a proof's signature on other fields",
                 [&] {
                     platform::Value forged = proof("G:2001");
                     // Changed after signing, so the signature is genuine but no longer fits the
                     // fields beside it.
                     forged.set("salt", "00");
                     return forged;
                 }() },
         }) {
        // A null proof is passed on as a given value, so link() sends none instead of making a
        // valid one.
        platform::Value reply = link(squatter, "G:2001", {}, row.proof);
        EXPECT_FALSE(reply["success"].boolValue()) << row.what;
        // The same words for the six rows: the reply does not tell the caller which check failed.
        EXPECT_EQ(reply["error"].stringValue(), "G:2001 is not proven to be the caller's") << row.what;

        // Nor may the id be registered or logged in with unproven.
        platform::Value identity = platform::Value::dictionary(
            { { "id", "G:2001" }, { "type", "GCR" }, { "app", "QVL" }, { "deviceType", "IOS" } });
        if (!row.proof.isNull())
            identity.set("proof", row.proof);
        // Both ways in are tried, since an id refused for linking could otherwise be claimed by
        // registering it or by logging in with it.
        for (const char* path : { "/user/register", "/user/login" }) {
            httplib::Result result = post(path, platform::toJSON(identity), gameHeaders());
            ASSERT_TRUE(result);
            EXPECT_EQ(parse(result->body)["errorCode"].stringValue(), "VALIDATION_ERROR") << row.what << " " << path;
        }
    }
    // Asked after the refused attempts, to show that none of them left the id with an account.
    // Otherwise the owner's link below would be refused as already taken.
    EXPECT_EQ(mappings(owner, { "G:2001" }), platform::Value::array()) << "nobody holds it";

    // The owner, proven, links it; friends who map it find the owner.
    EXPECT_TRUE(link(owner, "G:2001")["success"].boolValue());
    // The squatter asks here, which shows that the mapping depends on who linked the id and not on
    // who asks.
    EXPECT_EQ(mappings(squatter, { "G:2001" }),
        platform::Value::array(
            { platform::Value::dictionary({ { "userId", owner.userId }, { "externalId", "G:2001" } }) }));
    // Proven, an identity-service login registers and logs in.
    platform::Value identity = platform::Value::dictionary({ { "id", "G:3003" }, { "type", "GCR" }, { "app", "QVL" },
        { "deviceType", "IOS" }, { "proof", proof("G:3003") } });
    httplib::Result registered = post("/user/register", platform::toJSON(identity), gameHeaders());
    // The proof already used for the registration is accepted again for the login, so a proof is
    // not used up by its first request.
    httplib::Result login = post("/user/login", platform::toJSON(identity), gameHeaders());
    ASSERT_TRUE(registered && login);
    // A user id above 0 and a session that is not empty show real replies: a refusal would carry
    // an error code instead.
    EXPECT_GT(parse(registered->body)["userId"].longLongValue(), 0) << registered->body;
    EXPECT_FALSE(parse(login->body)["session"].stringValue().empty()) << login->body;
    // A proof lifted from the owner's link does not make the login the squatter's.
    EXPECT_EQ(
        link(squatter, "G:2001", {}, proof("G:2001"))["error"].stringValue(), "G:2001 is linked to another account");
}
