// The request API's builders, hooks and server log, and the game's bindings, against
// the local server.

#include "ServerConnectionFixture.h"

#include "base/core/LPersistableObject.h"
#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/QVGameUtilities.h"
#include "base/core/QVGameUtilitiesProvider.h"
#include "base/network/QVDataSetModel.h"
#include "platform/foundation/Services.h"

using namespace network_test;

namespace {

// The blocks capture the fixture itself, so a test has to wait for all requests it built before it
// ends.
class Network_Requests : public ServerConnectionFixture {
protected:
    // Blocks that count how many of the built requests have ended.
    LNetworkRequests::FinishedBlock finished()
    {
        return [this](const platform::Value&) { ++m_ended; };
    }
    LNetworkRequests::FailedBlock failed()
    {
        // Failures count like successes: these tests look at what is sent, so it does not matter
        // here whether the server accepts it.
        return [this](const platform::Error&) { ++m_ended; };
    }
    // The count is the total since the test began, not since the last call: after waiting for N
    // requests, one more needs N + 1. A failed ASSERT in here leaves only this helper, not the
    // test that called it.
    void waitForAll(int count)
    {
        ASSERT_TRUE(runUntil([&] { return m_ended >= count; }));
        drainMainLoop();
    }

    int m_ended = 0;
};

// One row of the builder table. The builder is a std::function so that lambdas with and without a
// captured location fit the same field.
struct BuilderCase {
    const char* name;
    std::function<Ref<LNetworkJSONRequest>(LNetworkRequests::FinishedBlock, LNetworkRequests::FailedBlock)> build;
    const char* path; // as sent, ".signed" included
    const char* body; // the whole body as JSON
};

// Strings for the texts that every test would otherwise have to spell out.
class TableStrings final : public QVGameUtilitiesProvider {
public:
    // The text is derived from the key, so a test can tell from the result which key was looked
    // up.
    std::string stringForKey(std::string_view key) const override { return "text of " + std::string(key); }
    std::string stringForKey_replacements(std::string_view key, const Replacements&) const override
    {
        // The replacements are dropped, so both lookups give the same text for a key.
        return stringForKey(key);
    }
    std::optional<bool> languageDefIsFontFriendly(std::string_view) const override { return true; }
};

// A saved model as the data set uploads it.
class TestSavedModel final : public platform::Object, public LPersistableObject, public QVDataSetModel {
    QV_PERSISTABLE_CLASS(TestSavedModel)
public:
    // This name, not that of the C++ class, goes into the upload: as the entry's "type" and as
    // "__class__" inside the archived value.
    static std::string classNameToPersist() { return "QVSaveGame"; }
    static uint32_t versionToPersist() { return 3; }
    static LPersistablePatchTable patchers() { return {}; }
    void persist(LPersistableObjectArchiver& archiver) override
    {
        // The player id is the only field this model archives itself.
        archiver.setObject_forKey(platform::Value(playerId), "playerId");
    }
    // Nothing is loaded back in these tests; the model is only ever archived.
    void initUsingLoader(LPersistableObjectLoader&) override { }
    int64_t storageRevision() const override { return revision; }
    bool isMarkedForDeletion() const override { return deleted; }

    int64_t playerId = 42;
    // Zero stands for a model the server has not stored yet; its first accepted upload gets
    // revision 1.
    int64_t revision = 0;
    bool deleted = false;
};

} // namespace

TEST_F(Network_Requests, EveryBuilderSendsItsPathAndBody)
{
    using F = LNetworkRequests::FinishedBlock;
    using E = LNetworkRequests::FailedBlock;
    using R = LNetworkRequests;
    // Both numbers have exact binary forms, so they appear in the JSON just as written here.
    QVLocationCoordinate2D here { 47.5, -122.25 };
    m_services->manuallySetLocation = true;
    // The bodies are compared as text, which fixes the order of the fields as well as their
    // values. Adding or moving a field in a builder therefore means changing its row.
    const BuilderCase cases[] = {
        { "validate", [](F f, E e) { return R::requestUserValidationWithID_finishedBlock_failedBlock(77, f, e); },
            "user/validate.signed", R"({"userId":77,"app":"QVL"})" },
        { "link",
            [](F f, E e) {
                // The numeric login types become texts in the body: 3 is sent as "GCR" and 2 as
                // "CGU".
                return R::linkLogin_ofType_toUserLoginId_userLoginType_finishedBlock_failedBlock(
                    "G:1", 3, "U", 2, f, e);
            },
            "user/linkLogins.signed",
            R"({"additionalId":"G:1","additionalType":"GCR","currentId":"U","currentType":"CGU"})" },
        { "ids",
            [](F f, E e) {
                return R::requestExternalIds_ofType_finishedBlock_failedBlock({ "a", "b" }, 3, f, e);
            },
            "user/getUserIds.signed", R"({"type":"GCR","externalIds":["a","b"]})" },
        { "popularity",
            [](F f, E e) {
                // The id is larger than 32 bits can hold, so it would come out wrong if a step
                // narrowed it. The negative modifier has to keep its sign.
                return R::requestPlacePopularityChangeWithID_modifier_finishedBlock_failedBlock(9000000000LL, -2, f, e);
            },
            "place/adjustPopularity.signed", R"({"poiId":9000000000,"additionalPopularity":-2})" },
        { "search no keyword",
            [here](F f, E e) {
                // An empty keyword leaves the field out instead of sending an empty text, and the
                // radius loses its fraction: 2500.7 is sent as 2500.
                return R::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
                    here, "", 2500.7, false, f, e);
            },
            "place/search.signed",
            R"({"latitude":47.5,"longitude":-122.25,"radius":2500,"showTagVotes":true,"sensor":false})" },
        { "search keyword",
            [here](F f, E e) {
                // With a keyword, the field takes its place between the longitude and the radius.
                return R::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
                    here, "cafe", 10, false, f, e);
            },
            "place/search.signed",
            R"({"latitude":47.5,"longitude":-122.25,"keyword":"cafe","radius":10,"showTagVotes":true,"sensor":false})" },
        { "categorize",
            [](F f, E e) {
                // The null list of categories that were not selected adds no field to the body.
                return R::requestCategoryVote_selectedCats_nonSelectedCats_finishedBlock_failedBlock(
                    5, platform::Value::array({ "x" }), platform::Value(), f, e);
            },
            "place/categorize.signed", R"({"poiId":5,"selectedCategories":["x"]})" },
        { "select",
            [](F f, E e) {
                // Without a search reference only the place id is sent. The check-in row below is
                // the reverse: its id 0 is left out and "ref-1" goes as "searchReference".
                return R::requestPlaceSelectWithID_searchRef_finishedBlock_failedBlock(5, std::nullopt, f, e);
            },
            "place/select.signed", R"({"poiId":5,"sensor":false})" },
        { "checkin without id",
            [](F f, E e) { return R::requestCheckInWithID_searchRef_finishedBlock_failedBlock(0, "ref-1", f, e); },
            "place/checkin.signed", R"({"searchReference":"ref-1","sensor":false})" },
        { "details", [](F f, E e) { return R::requestPlaceDetails_finishedBlock_failedBlock(8, f, e); },
            "place/details.signed", R"({"poiIds":[8]})" },
        { "details by outside ids",
            [](F f, E e) {
                // Null place ids are left out, so the request asks by the outside ids alone.
                return R::requestPlacesDetailsWithPOIIds_factualIds_finishedBlock_failedBlock(
                    platform::Value(), platform::Value::array({ "f1" }), f, e);
            },
            "place/details.signed", R"({"factualIds":["f1"]})" },
        { "nearby",
            [here](F f, E e) {
                // The radius keeps its fraction here, unlike in the place search. The builder
                // itself adds "entity", "fillRandom" and the limit of 10 results.
                return R::requestNeighborSearch_filters_searchRadius_sinceTime_finishedBlock_failedBlock(
                    here, platform::Value::dictionary(), 1.5f, 100, f, e);
            },
            "nearby/get.signed",
            R"({"entity":"users","filters":{},"fillRandom":true,"latitude":47.5,"longitude":-122.25,"radius":1.5,"numResults":10,"sinceTime":100})" },
        { "nearby update",
            [here](F f, E e) {
                return R::requestUpdateNearbyLocation_withEntityId_attributes_finishedBlock_failedBlock(
                    here, "e1", platform::Value::dictionary(), f, e);
            },
            "nearby/update.signed",
            R"({"entity":"users","entityId":"e1","attributes":{},"latitude":47.5,"longitude":-122.25})" },
        { "push",
            [](F f, E e) {
                // The single recipient is wrapped in an array, and the badge count of 1 and the
                // empty sound come from the builder.
                return R::requestPushNotificationSend_type_toUser_finishedBlock_failedBlock("hi", "t", 77, f, e);
            },
            "push/send.signed", R"({"recipientIds":[77],"message":"hi","numBadges":1,"sound":"","type":"t"})" },
        { "send",
            [](F f, E e) {
                // The message body stays a text within the JSON: "{}" is sent as a string and not
                // as an object. The app and its version are filled in by the builder.
                return R::requestMessageSend_type_toUser_finishedBlock_failedBlock("{}", "GrantFriendGift", 77, f, e);
            },
            "messaging/send.signed",
            R"({"message":[{"fromAppVersion":40,"toUserId":77,"toApp":"QVL","messageType":"GrantFriendGift","body":"{}"}]})" },
        { "retrieve negative", [](F f, E e) { return R::requestMessageRetrieve_finishedBlock_failedBlock(-1, f, e); },
            "messaging/retrieve.signed", "{}" },
        { "delete",
            [](F f, E e) {
                // The field is called "messageId" although it holds a list. In the row above, a
                // negative argument to the retrieval adds no field, so its body is "{}".
                return R::requestMessageDelete_finishedBlock_failedBlock({ 5001, 5002 }, f, e);
            },
            "messaging/delete.signed", R"({"messageId":[5001,5002]})" },
        { "profanity", [](F f, E e) { return R::requestProfanityFilter_finishedBlock_failedBlock("word", f, e); },
            "util/filterProfanity.signed", R"({"strValue":"word"})" },
        { "test group", [](F f, E e) { return R::requestTestGroupWithFinishedBlock_failedBlock(f, e); },
            "user/getTestGroup.signed", "{}" },
        { "deposit", [](F f, E e) { return R::verifyAppStoreTransaction_finishedBlock_failedBlock("rcpt", f, e); },
            "currency/deposit.signed", R"({"receipt":"rcpt","source":"APL","amount":0})" },
        { "data get",
            [](F f, E e) {
                return R::requestDataGet_finishedBlock_failedBlock(platform::Value::array({ "qv.savegame.42" }), f, e);
            },
            "data/get.signed", R"({"key":["qv.savegame.42"]})" },
        { "time", [](F f, E e) { return R::requestTimeWithFinishedBlock_failedBlock(f, e); }, "util/checkTime.signed",
            "{}" },
        { "newsletter",
            [](F f, E e) { return R::requestNewsletterSignup_userId_finishedBlock_failedBlock("a@b.c", 77, f, e); },
            "user/newEmail.signed", R"({"userId":77,"email":"a@b.c"})" },
        { "newsletter code",
            [](F f, E e) {
                return R::requestValidateNewsletterConfirmCode_userId_finishedBlock_failedBlock("123", 77, f, e);
            },
            "user/validateEmail.signed", R"({"userId":77,"validationCode":"123"})" },
    };
    for (const BuilderCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        Ref<LNetworkJSONRequest> request = entry.build(finished(), failed());
        // The base URL ends in a slash and the paths start without one, so the two are simply
        // joined.
        EXPECT_EQ(request->http().url(), m_server.baseURL() + entry.path);
        EXPECT_EQ(platform::toJSON(request->requestObject()), entry.body);
    }
    // All rows have been sent by now and are in flight together; this waits until each has ended,
    // whatever the server made of it.
    waitForAll(static_cast<int>(std::size(cases)));

    // The device fields of the configuration body.
    Ref<LNetworkJSONRequest> config
        = LNetworkRequests::requestUserConfigWithUserId_finishedBlock_failedBlock(77, finished(), failed());
    const platform::Value& body = config->requestObject();
    // The order of the keys is part of the comparison.
    EXPECT_EQ(body.keys(),
        (std::vector<std::string> {
            "userId", "app", "deviceType", "deviceName", "deviceSystemVersion", "clientVersion" }));
    EXPECT_EQ(body["deviceType"].stringValue(), "IOS");
    EXPECT_EQ(body["clientVersion"].intValue(), 40);
    waitForAll(static_cast<int>(std::size(cases)) + 1);
}

// Both requests need a type text and device fields, but they differ: only the login carries
// "deviceToken", "clientVersion" and "clientBuild", and only the registration carries "locale".
TEST_F(Network_Requests, LoginAndRegistrationBodiesCarryTheDeviceAndAreNotSigned)
{
    Ref<LNetworkJSONRequest> registration
        = LNetworkRequests::requestCreateUserLoginId_loginType_finishedBlock_failedBlock(
            "LOGIN-ID-1", LLoginIDTypeCGU, finished(), failed());
    Ref<LNetworkJSONRequest> login = LNetworkRequests::requestLoginWithLoginId_loginType_finishedBlock_failedBlock(
        "LOGIN-ID-1", LLoginIDTypeCGU, finished(), failed());
    EXPECT_EQ(registration->requestObject().keys(),
        (std::vector<std::string> {
            "id", "type", "app", "deviceType", "deviceId", "deviceName", "deviceSystemVersion", "locale" }));
    EXPECT_EQ(login->requestObject().keys(),
        (std::vector<std::string> { "id", "type", "app", "deviceToken", "deviceType", "deviceName", "deviceId",
            "deviceSystemVersion", "clientVersion", "clientBuild" }));
    EXPECT_EQ(login->requestObject()["type"].stringValue(), "CGU");
    // The token field is sent even when there is no token, as an empty text.
    EXPECT_EQ(login->requestObject()["deviceToken"].stringValue(), "");
    // The build number is separate from the release code: 29 here, against the "clientVersion" of
    // 40 in the configuration body.
    EXPECT_EQ(login->requestObject()["clientBuild"].intValue(), 29);
    EXPECT_FALSE(login->signingEnabled());
    EXPECT_TRUE(login->requireResponse());
    waitForAll(2);
    std::vector<std::string> paths = requestedPaths();
    // The two requests are in flight together and may reach the server in either order, so the
    // paths are sorted first. The missing ".signed" shows that neither was signed.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> { "user/login", "user/register" }));
}

TEST(Network_RequestsLoginTypes, TextsOfTheLoginTypes)
{
    EXPECT_EQ(LNetworkRequests::loginTypeString(1), std::optional<std::string>("DEV"));
    EXPECT_EQ(LNetworkRequests::loginTypeString(2), std::optional<std::string>("CGU"));
    EXPECT_EQ(LNetworkRequests::loginTypeString(3), std::optional<std::string>("GCR"));
    EXPECT_EQ(LNetworkRequests::loginTypeString(4), std::optional<std::string>("FB"));
    // A number above the known types has no text and gives an empty optional, while 0 counts as a
    // programming error and throws.
    EXPECT_EQ(LNetworkRequests::loginTypeString(5), std::nullopt);
    EXPECT_THROW(LNetworkRequests::loginTypeString(0), platform::AssertionFailedException);
}

TEST_F(Network_Requests, SignedRequestsTakeConsecutiveMessageIdsAndUnsignedOnesNone)
{
    ASSERT_EQ(login().finishedCalls, 1);
    // This is the id the next signed request will take, not the last one used: the first record
    // below must carry exactly this value.
    uint32_t start = m_requests->messageId();
    // The records of the login are deleted so that record 0 is the first time request.
    control("DELETE", "requests");
    checkTime();
    // An unsigned request goes between two signed ones. If it used up an id, the last record would
    // show start + 2 instead of start + 1.
    LNetworkRequests::requestCreateUserLoginId_loginType_finishedBlock_failedBlock("X-1", 2, finished(), failed());
    // Waiting here fixes the order in which the server records the three requests, and the checks
    // below rely on that order.
    waitForAll(1);
    checkTime();
    platform::Value records = control("GET", "requests")["requests"];
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["headers"]["X-Lorvex-MessageId"].stringValue(), std::to_string(start));
    EXPECT_FALSE(records[1]["headers"].contains("X-Lorvex-MessageId"));
    EXPECT_EQ(records[2]["headers"]["X-Lorvex-MessageId"].stringValue(), std::to_string(start + 1));
    EXPECT_EQ(records[0]["headers"]["X-Lorvex-App"].stringValue(), "QVL");
    EXPECT_EQ(records[0]["headers"]["X-Lorvex-ReleaseCode"].stringValue(), "40");
}

TEST_F(Network_Requests, FaultsResetTheSessionByCodeAndEachFailureRecordsOneApplicationError)
{
    // Only faults that name the session or the user as unknown drop the session key. A validation
    // fault, a dropped connection and a damaged signature leave it in place.
    const struct {
        const char* rule;
        bool sessionKept;
    } cases[] = {
        { R"({"match": {"path": "util/checkTime"}, "action": {"fault": {"errorCode": "VALIDATION_ERROR"}}})", true },
        { R"({"match": {"path": "util/checkTime"}, "action": {"fault": {"errorCode": "NO_SESSION"}}})", false },
        { R"({"match": {"path": "util/checkTime"}, "action": {"fault": {"errorCode": "UNKNOWN_USER"}}})", false },
        { R"({"match": {"path": "util/checkTime"}, "action": {"drop": "before-headers"}})", true },
        { R"({"match": {"path": "util/checkTime"}, "action": {"signature": "flip-byte"}})", true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.rule);
        m_services->applicationErrors.clear();
        // Every row logs in anew, because an earlier one may have cleared the session. The rule is
        // added afterwards, when the login is already done.
        ASSERT_EQ(login().finishedCalls, 1);
        addRule(entry.rule);
        EXPECT_EQ(checkTime().failedCalls, 1);
        EXPECT_EQ(!m_requests->sessionKey().empty(), entry.sessionKept);
        ASSERT_EQ(m_services->applicationErrors.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(m_services->applicationErrors[0].rfind("QVNetworkRequests: ", 0), 0u);
    }
    // This list is not cleared in the loop, so the count covers all five rows: five application
    // errors, but a single network error.
    EXPECT_EQ(m_services->networkErrors.size(), 1u);

    // A reply that does not parse fails its request only.
    m_services->applicationErrors.clear();
    addRule(R"({"match": {"path": "util/checkTime"}, "action": {"status": 200, "body": "not json"}})");
    EXPECT_EQ(checkTime().failedCalls, 1);
    // An unparsable reply goes to the failed block without the delegate's failed hook, so no
    // application error is recorded.
    EXPECT_TRUE(m_services->applicationErrors.empty());
}

TEST_F(Network_Requests, ServerLogLinesArriveWithThePrefixAndWithoutSecrets)
{
    ASSERT_EQ(login().finishedCalls, 1);
    std::string session = m_requests->sessionKey();
    LServerLog("abc");
    // The session key is passed as an argument on purpose: it has to be replaced after the line is
    // put together and before it is sent.
    LServerLog("session %@ in a line", session);
    std::vector<std::string> reports = waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    std::vector<std::string> expected = { "[LServerLog:org.example.quillvale - v29] [] abc",
        "[LServerLog:org.example.quillvale - v29] [] session <redacted> in a line" };
    // The two lines may arrive in either order. Sorted, "abc" comes before "session", which is the
    // order of the expected list.
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, expected);
}

TEST_F(Network_Requests, ProgressTextTravelsOnlyWhenAskedFor)
{
    // The text is looked up while the request is being built, so the provider has to be in place
    // before the first builder call.
    platform::Services::set<QVGameUtilitiesProvider>(makeRef<TableStrings>());
    Ref<LNetworkJSONRequest> shown
        = LNetworkRequests::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
            {}, "", 100, true, finished(), failed());
    Ref<LNetworkJSONRequest> silent
        = LNetworkRequests::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
            {}, "", 100, false, finished(), failed());
    EXPECT_EQ(shown->userInfo()["networkActivityMessage"].stringValue(), "text of places.searchProgress");
    // Without the message there is no user info at all, rather than a dictionary with an empty
    // text.
    EXPECT_TRUE(silent->userInfo().isNull());
    waitForAll(2);
    QVGameUtilities::reset();
}

TEST_F(Network_Requests, DataSetUploadIsStoredAndARejectedRevisionTeachesTheServersOne)
{
    ASSERT_EQ(login().finishedCalls, 1);
    int64_t userId = QVUserConnection::instance()->userId();
    // The key ends in the id of the user who is logged in, so user 42 would get "qv.savegame.42".
    std::string key = "qv.savegame." + std::to_string(userId);
    Ref<TestSavedModel> model = makeRef<TestSavedModel>();
    model->playerId = userId;

    // This only builds the body and sends nothing, so the layout can be checked before the first
    // upload.
    platform::Value body = QVNetworkRequests::dataSetBodyForModels_asTransaction({ { key, model } }, false);
    const platform::Value& entry = body["subRequest"][0]["data"][0];
    EXPECT_FALSE(body["subRequest"][0]["transaction"].boolValue());
    // The flag has to be written out even when it is false, which its value alone might not show.
    EXPECT_TRUE(body["subRequest"][0].contains("transaction"));
    EXPECT_EQ(entry["type"].stringValue(), "QVSaveGame");
    EXPECT_EQ(entry["ownerType"].stringValue(), "USER");
    EXPECT_EQ(entry["ownerId"].longLongValue(), userId);
    // The model travels as JSON text inside the JSON body, so the value has to be parsed a second
    // time.
    EXPECT_EQ(platform::parseJSON(entry["value"].stringValue())->get("__class__").stringValue(), "QVSaveGame");

    // The model is captured by reference, so each upload sends the revision and the deletion mark
    // it has at that moment. The outcome is returned only after the wait, when its block has run.
    auto upload = [&](bool transaction) {
        Outcome outcome;
        QVNetworkRequests::requestDataSet_asTransaction_finishedBlock_failedBlock(
            { { key, model } }, transaction, outcome.finishedBlock(), outcome.failedBlock());
        EXPECT_TRUE(runUntil([&outcome] { return outcome.done(); }));
        return outcome;
    };
    Outcome first = upload(false);
    ASSERT_EQ(first.finishedCalls, 1) << first.error.description();
    EXPECT_TRUE(first.response["success"].boolValue());
    EXPECT_EQ(first.response["data"][0]["revision"].longLongValue(), 1);

    // The server now holds revision 1, so an upload that still says 0 is rejected. The request
    // itself finishes: the rejection is "success": false in the reply, together with the revision
    // to use next.
    Outcome stale = upload(true); // still revision 0
    EXPECT_FALSE(stale.response["success"].boolValue());
    EXPECT_EQ(stale.response["data"][0]["revision"].longLongValue(), 1);

    // Taking over the revision from the rejected reply is what lets the next upload through.
    model->revision = 1;
    model->deleted = true;
    // A model marked for deletion is uploaded with an empty value instead of its archived fields.
    EXPECT_EQ(QVNetworkRequests::dataSetBodyForModels_asTransaction(
                  { { key, model } }, false)["subRequest"][0]["data"][0]["value"]
                  .stringValue(),
        "");
    EXPECT_TRUE(upload(false).response["success"].boolValue());

    Outcome read;
    LNetworkRequests::requestDataGet_finishedBlock_failedBlock(
        platform::Value::array({ key }),
        [&read](const platform::Value& reply) { ++read.finishedCalls, read.response = reply; },
        [&read](const platform::Error& error) { ++read.failedCalls, read.error = error; });
    ASSERT_TRUE(runUntil([&read] { return read.done(); }));
    ASSERT_EQ(read.finishedCalls, 1);
    EXPECT_TRUE(read.response["data"].empty()) << "a deleted entry reads as absent";
}
