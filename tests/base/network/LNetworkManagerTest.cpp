// The dispatcher's tables: servers and the selection, URL building, common headers
// and their merging, the user agent.

#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkServer.h"

#include "base/core/NSBundleVersion.h"
#include "base/network/LHTTPOperation.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <strings.h>

namespace {

// Works on the one dispatcher shared by the process. The reset before each test gives it empty
// tables and a fresh user agent, and the reset after it keeps servers, selection and headers from
// reaching tests elsewhere.
class Network_Dispatcher : public ::testing::Test {
protected:
    void SetUp() override { manager().reset(); }
    void TearDown() override { manager().reset(); }
    static LNetworkManager& manager() { return LNetworkManager::sharedManager(); }
};

} // namespace

TEST_F(Network_Dispatcher, ServerAddedUnderAnExistingNameReplacesIt)
{
    manager().addServer(*LNetworkServer::serverWithName_andBaseURL("Production", "http://old.example.org/"));
    manager().addServer(*LNetworkServer::serverWithName_andBaseURL("Production", "http://new.example.org/"));
    manager().addServer(*LNetworkServer::serverWithName_andBaseURL("QA", "http://qa.example.org/"));

    // Three additions leave two servers, because the second Production took the place of the
    // first.
    EXPECT_EQ(manager().servers().size(), 2u);
    ASSERT_TRUE(manager().useServer("Production"));
    EXPECT_EQ(manager().server()->baseURL(), "http://new.example.org/");
    EXPECT_EQ(manager().description(), "Network Manager: Production (http://new.example.org/)");
}

TEST_F(Network_Dispatcher, SelectingAnUnknownServerAnswersFalseAndKeepsTheSelection)
{
    // The state after reset: no selection, and a failed useServer does not create one.
    EXPECT_EQ(manager().description(), "Network Manager: <no server>");
    EXPECT_FALSE(manager().useServer("Production"));
    EXPECT_FALSE(manager().server());

    manager().addServer(*LNetworkServer::serverWithName_andBaseURL("Production", "http://127.0.0.1:8080/"));
    ASSERT_TRUE(manager().useServer("Production"));
    // Server names are matched with their letter case, so "production" is unknown here, and the
    // failed call must leave Production selected.
    EXPECT_FALSE(manager().useServer("production"));
    EXPECT_EQ(manager().server()->name(), "Production");
}

TEST_F(Network_Dispatcher, PathsResolveAgainstTheSelectedServerOrStandAlone)
{
    // Without a selected server there is no base, and the path comes back unchanged.
    EXPECT_EQ(manager().buildURL("user/login"), "user/login");
    manager().addServer(*LNetworkServer::serverWithName_andBaseURL("Production", "http://127.0.0.1:8080/"));
    manager().useServer("Production");
    EXPECT_EQ(manager().buildURL("user/login"), "http://127.0.0.1:8080/user/login");
    EXPECT_EQ(manager().buildURL("place/search.signed"), "http://127.0.0.1:8080/place/search.signed");
}

// A request's path joined to a base that ends in "/" is what the resolution gives; any
// other pair (dot segments, a query, a path that names its own host) is resolved.
TEST_F(Network_Dispatcher, BuiltURLsAreTheResolvedOnes)
{
    const char* bases[] = { "http://127.0.0.1:8080/", "http://h/api/", "http://h/api", "http://h", "http://h/a/../b/",
        "http://h/./", "http://h/api/?old", "http://h/api/#top", "https://h/.../", "h/" };
    // "..x/y." merely looks like dot segments and must stay as it is, while "a:b" reads as a
    // scheme and not as a file name. The empty path is a case of its own as well.
    const char* paths[] = { "user/login", "place/search.signed", "a//b", "..x/y.", "./c", "c/.", "a/../b", "..", ".",
        "/res/manifest.json", "//cdn.example.org/y", "https://other.example.org/x", "a:b", "q?x=1", "f#g", "" };
    for (const char* base : bases) {
        manager().addServer(*LNetworkServer::serverWithName_andBaseURL("Production", base));
        // Each base replaces the server of the same name and is then selected again, so buildURL
        // works with the new base. All 160 pairs of 10 bases and 16 paths are compared with
        // resolveURL, whose own results are pinned by the next test.
        ASSERT_TRUE(manager().useServer("Production"));
        for (const char* path : paths)
            EXPECT_EQ(manager().buildURL(path), LNetworkManager::resolveURL(base, path)) << base << " + " << path;
    }
}

TEST_F(Network_Dispatcher, RelativeResolutionFollowsTheURLRules)
{
    const struct {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        { "http://h:8080/", "util/checkTime", "http://h:8080/util/checkTime" },
        { "http://h/api/", "data/get", "http://h/api/data/get" },
        // Without the trailing slash the last segment is replaced: why the settings add one.
        { "http://h/api", "data/get", "http://h/data/get" },
        { "http://h", "user/login", "http://h/user/login" },
        { "http://h/api/", "/res/manifest.json", "http://h/res/manifest.json" },
        { "http://h/api/", "../x", "http://h/x" },
        { "http://h/a/b/", "./c/../d?q=1#f", "http://h/a/b/d?q=1#f" },
        { "http://h/api/", "https://other.example.org/x", "https://other.example.org/x" },
        { "https://h/api/", "//cdn.example.org/y", "https://cdn.example.org/y" },
        { "http://h/api/?old", "?new", "http://h/api/?new" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.base) + " + " + entry.reference);
        EXPECT_EQ(LNetworkManager::resolveURL(entry.base, entry.reference), entry.expected);
    }
}

TEST_F(Network_Dispatcher, RequestHeadersWinOverCommonHeadersInAnyLetterCase)
{
    platform::Value common = manager().headers();
    // Merging no headers gives the common ones back unchanged.
    EXPECT_EQ(manager().mergeHeaders(platform::Value::dictionary()), common);

    manager().setHeaderValue_forName("QVL", "X-Lorvex-App");
    manager().setHeaderValue_forName("text/plain", "Accept");
    manager().setHeaderValue_forName("application/xml", "accept"); // replaces, whatever the case
    // The request's ACCEPT meets a common field stored as "accept", which had itself replaced
    // "Accept". Only the request's spelling and value may remain.
    platform::Value merged = manager().mergeHeaders(platform::Value::dictionary({
        { "ACCEPT", "application/json" },
        { "X-Lorvex-Session", "S3ss10nK3y" },
    }));
    EXPECT_EQ(merged["X-Lorvex-App"].stringValue(), "QVL");
    EXPECT_EQ(merged["ACCEPT"].stringValue(), "application/json");
    // Header names are case-insensitive in HTTP, so a leftover second spelling would send the same
    // field twice, possibly with different values.
    EXPECT_FALSE(merged.contains("accept"));
    EXPECT_FALSE(merged.contains("Accept"));
    EXPECT_EQ(merged["X-Lorvex-Session"].stringValue(), "S3ss10nK3y");
    // The common user agent passes through because the request has no such field.
    EXPECT_EQ(merged["User-Agent"], common["User-Agent"]);
}

TEST_F(Network_Dispatcher, HeaderListsMergeAsTheDictionariesDo)
{
    using List = platform::HttpHeaderList;
    // The same kind of merge on ordered lists. The order matters here, since the result is
    // compared as a list and not only by its fields.
    const List common { { "User-Agent", "Quillvale/1.2" }, { "Accept", "text/plain" }, { "X-Lorvex-App", "QVL" } };
    const struct {
        const char* what;
        List request;
        List merged; // in the order sent
    } cases[] = {
        { "no own headers", {}, common },
        { "own headers after the common ones", { { "X-Lorvex-MessageId", "7" } },
            { { "User-Agent", "Quillvale/1.2" }, { "Accept", "text/plain" }, { "X-Lorvex-App", "QVL" },
                { "X-Lorvex-MessageId", "7" } } },
        { "an own header replaces a common one in any letter case",
            { { "ACCEPT", "application/json" }, { "x-lorvex-app", "QVL2" } },
            { { "User-Agent", "Quillvale/1.2" }, { "ACCEPT", "application/json" }, { "x-lorvex-app", "QVL2" } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Common fields without an own counterpart keep their order, and the request's fields
        // follow in theirs. In the third case only User-Agent survives from the common list.
        List merged = LNetworkManager::mergeHeaderLists(common, entry.request);
        EXPECT_EQ(merged, entry.merged);
        // The same fields as the dictionary merge gives.
        Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
        // The operation first serves to turn the request's list into a dictionary, which is read
        // further down.
        http->setHeaderList(entry.request);
        platform::Value commonDictionary = platform::Value::dictionary();
        for (const auto& [name, value] : common)
            commonDictionary.set(name, platform::Value(value));
        // The expected fields are put together here without mergeHeaderLists, so that the two ways
        // of merging check each other.
        platform::Value expected = platform::Value::dictionary();
        for (const platform::Value::Entry& field : commonDictionary.dictionaryEntries()) {
            // strcasecmp gives 0 for names that are equal apart from letter case; values play no
            // part in the match.
            bool overridden = std::any_of(entry.request.begin(), entry.request.end(),
                [&](const auto& own) { return strcasecmp(own.first.c_str(), field.key.str().c_str()) == 0; });
            if (!overridden)
                expected.set(field.key, field.value);
        }
        for (const platform::Value::Entry& field : http->headers().dictionaryEntries())
            expected.set(field.key, field.value);
        // Only now may the operation take the merged list: its earlier headers went into the
        // expected dictionary just above.
        http->setHeaderList(merged);
        EXPECT_EQ(http->headers(), expected);
    }
}

TEST_F(Network_Dispatcher, OperationHeadersReplaceInAnyCaseAndTheDictionaryFollows)
{
    Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
    // A new operation answers with an empty dictionary, not with a null value, so callers can look
    // up fields straight away.
    EXPECT_TRUE(http->headers().isDictionary());
    EXPECT_TRUE(http->headers().empty());

    http->setValue_forHTTPHeaderField("text/plain", "Accept");
    // Reading the dictionary here, before more fields are set, matters for the later checks: a
    // dictionary kept from this read and not renewed would still show Accept.
    EXPECT_EQ(http->headers()["Accept"].stringValue(), "text/plain");
    http->setValue_forHTTPHeaderField("S3ss10nK3y", "X-Lorvex-Session");
    http->setValue_forHTTPHeaderField("application/json", "ACCEPT"); // replaces, and goes last
    EXPECT_EQ(http->headerList(),
        (platform::HttpHeaderList { { "X-Lorvex-Session", "S3ss10nK3y" }, { "ACCEPT", "application/json" } }));
    // The lookup ignores letter case and gives a pointer, which is null for a field that is not
    // set and so has to be tested before use when the field may be missing.
    EXPECT_EQ(*http->headerValue("accept"), "application/json");
    EXPECT_EQ(http->headerValue("Content-Type"), nullptr);
    // The dictionary has to follow the list after the replacement, with the new spelling present
    // and the old one gone.
    EXPECT_EQ(http->headers()["ACCEPT"].stringValue(), "application/json");
    EXPECT_FALSE(http->headers().contains("Accept"));

    http->setValue_forHTTPHeaderField("", "x-lorvex-session"); // an empty value removes
    EXPECT_EQ(http->headerList(), (platform::HttpHeaderList { { "ACCEPT", "application/json" } }));
    EXPECT_EQ(http->headers().size(), 1u);
    // The last field replaced: its place is the end either way, under the new spelling.
    http->setValue_forHTTPHeaderField("text/html", "accept");
    EXPECT_EQ(http->headerList(), (platform::HttpHeaderList { { "accept", "text/html" } }));
    EXPECT_EQ(http->headers()["accept"].stringValue(), "text/html");
    // Every spelling goes, the first one and the last one included.
    http->setHeaderList({ { "Accept", "a" }, { "X-Lorvex-App", "QVL" }, { "ACCEPT", "b" } });
    // Both Accept and ACCEPT are removed and one new field is added at the end. Stopping at the
    // first match would leave the value "b" to be sent as well.
    http->setValue_forHTTPHeaderField("c", "accept");
    EXPECT_EQ(http->headerList(), (platform::HttpHeaderList { { "X-Lorvex-App", "QVL" }, { "accept", "c" } }));

    // A dictionary's values that are not text are sent as their description.
    http->setHeaders(platform::Value::dictionary({ { "X-Lorvex-Version", 29 }, { "Accept", "*/*" } }));
    // The number 29 is kept as the text "29", and reading the dictionary back gives that text.
    EXPECT_EQ(http->headerList(), (platform::HttpHeaderList { { "X-Lorvex-Version", "29" }, { "Accept", "*/*" } }));
    EXPECT_EQ(http->headers()["X-Lorvex-Version"].stringValue(), "29");
}

TEST_F(Network_Dispatcher, LoggedHeadersCarryNoSessionKeyOrSignature)
{
    // The session name is written in lower case on purpose for this check: hiding must not depend
    // on the spelling, or a key would reach the log. The message id is not hidden.
    platform::Value shown = LNetworkManager::redactedHeaders(platform::Value::dictionary({
        { "x-lorvex-session", "S3ss10nK3y" },
        { "X-Lorvex-Signature", "qvl1&fYQQYicCdK9y8Iz+b4lxpo9QS9Q=" },
        { "X-Lorvex-MessageId", "3735928559" },
    }));
    EXPECT_EQ(shown["x-lorvex-session"].stringValue(), "<redacted>");
    EXPECT_EQ(shown["X-Lorvex-Signature"].stringValue(), "<redacted>");
    EXPECT_EQ(shown["X-Lorvex-MessageId"].stringValue(), "3735928559");
}

TEST_F(Network_Dispatcher, UserAgentJoinsNameVersionDeviceAndLocale)
{
    // Filled by position: display name, bundle name, short version, bundle version, model, system
    // name, system version, locale. These are all given as texts, so reordering the fields of the
    // struct could swap them without a compile error.
    LNetworkManager::UserAgentInfo info { "Quillvale", "QuillvaleBundle", "1.2", "29", "x86_64", "Linux", "6.1",
        "en_US" };
    // The "rv:" part appears only when both versions are present and differ. Equal versions are
    // written once, and if one is empty the other stands alone.
    const struct {
        const char* shortVersion;
        const char* bundleVersion;
        const char* version;
    } versions[] = {
        { "1.2", "29", "1.2 rv:29" },
        { "1.2", "1.2", "1.2" },
        { "1.2", "", "1.2" },
        { "", "29", "29" },
    };
    for (const auto& entry : versions) {
        info.shortVersion = entry.shortVersion;
        info.bundleVersion = entry.bundleVersion;
        EXPECT_EQ(LNetworkManager::buildUserAgent(info),
            std::string("Quillvale/") + entry.version + " (x86_64; Linux 6.1; en_US)");
    }
    info.displayName.clear();
    // With no display name the bundle name takes its place; the 16 characters compared are
    // "QuillvaleBundle/".
    EXPECT_EQ(LNetworkManager::buildUserAgent(info).value_or("").substr(0, 16), "QuillvaleBundle/");
    info.bundleName.clear();
    // With neither name there is no user agent at all, rather than one that begins with a slash.
    EXPECT_FALSE(LNetworkManager::buildUserAgent(info));

    // The dispatcher starts with its own user agent as the one common header.
    EXPECT_EQ(manager().headers()["User-Agent"].stringValue(), LNetworkManager::buildUserAgent().value_or(""));
}

TEST_F(Network_Dispatcher, UserAgentTellsTheSameDeviceLocaleAndVersionAsThePlatform)
{
    // Starts from the phone profile and overrides the three facts that the user agent shows, so
    // the expected text does not depend on the machine.
    platform::DeviceProfile device = platform::DeviceProfile::phone();
    device.model = "iPhone3,1";
    device.systemName = "iPhone OS";
    device.systemVersion = "4.3.5";
    platform::DeviceProfile::pin(device);
    platform::Locale::pin("de_DE", "Europe/Berlin");
    // The common user agent header is made when the dispatcher resets, so the reset has to come
    // after both pins to pick them up.
    manager().reset();
    std::string pinned = manager().headers()["User-Agent"].stringValue();
    // The text is already copied, so the pins can go before the checks. They have to be gone by
    // the time currentUserAgentInfo is called below, and they would otherwise stay in force for
    // later tests.
    platform::DeviceProfile::reset();
    platform::Locale::reset();
    // This form with "rv:" holds only while the bundle's short and long version numbers are both
    // set and differ.
    EXPECT_EQ(pinned,
        "Quillvale/" + NSBundle::shortVersionNumber() + " rv:" + NSBundle::longVersionNumber()
            + " (iPhone3,1; iPhone OS 4.3.5; de_DE)");

    // Unpinned, the facts are this machine's, as the device profile and locale report them.
    LNetworkManager::UserAgentInfo info = LNetworkManager::currentUserAgentInfo();
    // Each fact is compared with its source, so the check holds on whatever machine runs it.
    EXPECT_EQ(info.model, platform::DeviceProfile::current().model);
    EXPECT_EQ(info.systemName, platform::DeviceProfile::current().systemName);
    EXPECT_EQ(info.systemVersion, platform::DeviceProfile::current().systemVersion);
    EXPECT_EQ(info.localeIdentifier, platform::Locale::currentIdentifier());
    EXPECT_EQ(info.shortVersion, NSBundle::shortVersionNumber());
    EXPECT_EQ(info.bundleVersion, NSBundle::longVersionNumber());
}

// Transfers wake up without preempting the thread that runs: the network thread is a
// batch thread.
TEST_F(Network_Dispatcher, TheNetworkThreadRunsUnderTheBatchPolicy)
{
    Ref<platform::Thread> network = manager().networkThread();
    // Starts at -1, which is also what sched_getscheduler returns on failure, so neither a call
    // that never ran nor one that failed can pass for SCHED_BATCH.
    int policy = -1;
    // The argument 0 means the calling thread, so the question has to be asked on the network
    // thread itself. Waiting for the block also keeps the captured local alive while it is
    // written.
    network->performAndWait([&policy] { policy = ::sched_getscheduler(0); });
    EXPECT_EQ(policy, SCHED_BATCH);
}

TEST_F(Network_Dispatcher, JSONRequestPostsItsBodyAsCompactJSONWrittenWhenSet)
{
    Ref<LNetworkJSONRequest> request = makeRef<LNetworkJSONRequest>();
    // The method and both JSON headers are set on construction, before there is any body.
    EXPECT_EQ(request->http().method(), "POST");
    EXPECT_EQ(request->http().headers()["Content-Type"].stringValue(), "application/json");
    EXPECT_EQ(request->http().headers()["Accept"].stringValue(), "application/json");

    request->setRequestObject(platform::Value::dictionary({ { "key", platform::Value::array({ "qv.savegame.42" }) } }));
    // Nothing has been sent at this point: setRequestObject itself wrote the bytes. The reference
    // is to the request's own data, so it is read before the next setRequestObject changes the
    // body.
    const std::optional<std::vector<uint8_t>>& body = request->http().requestData();
    ASSERT_TRUE(body);
    // Compact means without spaces or line breaks.
    EXPECT_EQ(std::string(body->begin(), body->end()), R"({"key":["qv.savegame.42"]})");

    request->http().setUrl("http://127.0.0.1:8080/user/login");
    // Setting a second object replaces the first body. The description shows the URL and the new
    // body with the value of "id" hidden and "type" left readable, so that logging a login request
    // does not reveal the identity.
    request->setRequestObject(platform::Value::dictionary({ { "id", "device-identity" }, { "type", "CGU" } }));
    EXPECT_EQ(request->description(),
        "LNetworkJSONRequest (http://127.0.0.1:8080/user/login)\n{\"id\":\"<redacted>\",\"type\":\"CGU\"}");
}

TEST_F(Network_Dispatcher, RequestStateOnlyMovesForward)
{
    Ref<LNetworkJSONRequest> request = makeRef<LNetworkJSONRequest>();
    EXPECT_EQ(request->state(), LNetworkRequest::kRequestStateInited);
    request->setState(LNetworkRequest::kRequestStateExecuting);
    EXPECT_TRUE(request->isExecuting());
    // Setting the current state again is refused too: a new state has to lie strictly after the
    // old one.
    EXPECT_THROW(request->setState(LNetworkRequest::kRequestStateExecuting), platform::AssertionFailedException);
    request->setState(LNetworkRequest::kRequestStateFinished);
    EXPECT_TRUE(request->isFinished());
    // A finished request cannot go back to its first state to be used again.
    EXPECT_THROW(request->setState(LNetworkRequest::kRequestStateInited), platform::AssertionFailedException);
}

TEST_F(Network_Dispatcher, NetworkThreadIsMadeOnceAndNamedNetwork)
{
    Ref<platform::Thread> thread = manager().networkThread();
    EXPECT_EQ(thread->name(), "Network");
    // Asking for the thread also starts it; the caller does not have to.
    EXPECT_TRUE(thread->isExecuting());
    // A second call has to return the same thread, not start another one.
    EXPECT_EQ(manager().networkThread(), thread);
    // At most four operations of the network queue run at the same time.
    EXPECT_EQ(manager().networkQueue().maxConcurrentOperationCount(), 4);
}
