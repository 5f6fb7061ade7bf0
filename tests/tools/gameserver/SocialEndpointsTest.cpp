// "user/linkLogins" and "user/getUserIds" of the running server: a player links its
// game-network login to its own account only, a login stays with the first account
// that holds it, and friends' logins map to the accounts that linked them.

#include "GameServerFixture.h"

using namespace gameserver_test;

namespace {

class GameServer_Social : public GameServerFixture {
protected:
    // A registered device and its session.
    struct Player {
        int64_t userId = 0;
        std::string session;
        std::string device;
    };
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

    platform::Value link(const Player& caller, const std::string& gameCenterId, std::string currentId = {})
    {
        return call("user/linkLogins",
            platform::Value::dictionary({ { "additionalId", gameCenterId }, { "additionalType", "GCR" },
                { "currentId", currentId.empty() ? caller.device : currentId }, { "currentType", "CGU" } }),
            caller);
    }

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
    EXPECT_EQ(link(mira, "G:1001"), platform::Value::dictionary({ { "success", true } }));
    EXPECT_EQ(link(mira, "G:1001"), platform::Value::dictionary({ { "success", true } })) << "linking again is fine";
    EXPECT_TRUE(link(pip, "G:1002")["success"].boolValue());

    // In the order asked; unknown ids are left out.
    platform::Value answer = mappings(tansy, { "G:1002", "G:9999", "G:1001" });
    EXPECT_EQ(answer,
        platform::Value::array({ platform::Value::dictionary({ { "userId", pip.userId }, { "externalId", "G:1002" } }),
            platform::Value::dictionary({ { "userId", mira.userId }, { "externalId", "G:1001" } }) }));
    EXPECT_EQ(mappings(tansy, {}), platform::Value::array());
    EXPECT_EQ(control("GET", "logins")["logins"].size(), 2u);
}

TEST_F(GameServer_Social, ALinkIsRefusedForAnotherAccountsLoginOrAnotherAccountsCurrentLogin)
{
    Player mira = player("DEVICE-MIRA");
    Player pip = player("DEVICE-PIP");
    ASSERT_TRUE(link(mira, "G:1001")["success"].boolValue());

    struct Case {
        const char* what;
        platform::Value reply;
        std::string error;
    };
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
    platform::Value tooMany = platform::Value::array();
    for (int i = 0; i < 501; ++i)
        tooMany.append("G:" + std::to_string(i));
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
        platform::Value reply = call(row.path, row.body, mira, &status);
        EXPECT_EQ(status, 400) << row.path << " " << platform::toJSON(row.body);
        EXPECT_EQ(reply["errorCode"].stringValue(), "VALIDATION_ERROR") << platform::toJSON(row.body);
    }
}
