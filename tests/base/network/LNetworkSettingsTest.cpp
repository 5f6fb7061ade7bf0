// Server base URLs and the signing key come from settings; refused values are
// logged without giving the secret away.

#include "base/network/LNetworkSettings.h"
#include "base/network/LNetworkServer.h"

#include "base/core/LLogger.h"
#include "base/core/LTrace.h"
#include "platform/foundation/crypto/Digest.h"
#include "support/ScopedEnvironment.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

} // namespace

// Walks a table of setting texts through baseURLFromSettingText. A row with a null second member
// has to be refused; the others have to come back exactly as written there.
TEST(Network_Settings, BaseURLsAreHttpOrHttpsAndEndInASlash)
{
    const std::pair<const char*, const char*> cases[] = {
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/" },
        { "http://127.0.0.1:8080/", "http://127.0.0.1:8080/" },
        { "  https://games.example.org/api \n", "https://games.example.org/api/" },
        { "HTTPS://games.example.org/", "https://games.example.org/" },
        { "ftp://games.example.org/", nullptr },
        { "file:///etc/", nullptr },
        { "javascript:alert(1)", nullptr },
        { "127.0.0.1:8080", nullptr },
        { "http://", nullptr },
        { "http:///path", nullptr },
        { "http://host/?x=1", nullptr },
        { "", nullptr },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        platform::Expected<std::string> url = LNetworkSettings::baseURLFromSettingText(text);
        if (expected) {
            // An ASSERT, because the next line dereferences the result, which holds a URL only on
            // success.
            ASSERT_TRUE(url) << url.error().description();
            EXPECT_EQ(*url, expected);
        } else {
            EXPECT_FALSE(url);
        }
    }
}

TEST(Network_Settings, ServersTakeTheirURLFromTheirSettingOrTheirDefault)
{
    testsupport::ScopedEnvironment production("QUILLVALE_SERVER_URL", nullptr);
    testsupport::ScopedEnvironment qa("QUILLVALE_SERVER_URL_QA", "http://qa.example.org:9000");
    testsupport::ScopedEnvironment staging("QUILLVALE_SERVER_URL_STAGING", "gopher://staging.example.org/");

    EXPECT_EQ(LNetworkSettings::settingNameForServer("Production"), "QUILLVALE_SERVER_URL");
    EXPECT_EQ(LNetworkSettings::baseURLForServer("Production"), LNetworkSettings::kDefaultProductionURL);
    EXPECT_EQ(LNetworkSettings::baseURLForServer("QA"), "http://qa.example.org:9000/");
    // Refused: the server has no address, so its requests fail at the transfer.
    EXPECT_EQ(LNetworkSettings::baseURLForServer("Staging"), "");
    // A name without a server behind it gets the same empty address as a refused setting.
    EXPECT_EQ(LNetworkSettings::baseURLForServer("Elsewhere"), "");

    Ref<LNetworkServer> server = LNetworkSettings::serverFromSettings("QA");
    EXPECT_EQ(server->name(), "QA");
    EXPECT_EQ(server->description(), "QA (http://qa.example.org:9000/)");
}

TEST(Network_Settings, SigningKeyIsTheSettingElseTheDevelopmentKey)
{
    LNetworkSigningKey development = LNetworkSettings::developmentSigningKey();
    EXPECT_EQ(platform::hexString(development), "7175696c6c76616c652d6465762d6b65792d3031");
    {
        testsupport::ScopedEnvironment unset("QUILLVALE_SIGNING_KEY", nullptr);
        EXPECT_EQ(LNetworkSettings::signingKey(), development);
    }
    {
        // Blanks around the key are ignored and upper-case digits are read; hexString prints lower
        // case, hence AABB here and aabb in the expected text.
        testsupport::ScopedEnvironment other("QUILLVALE_SIGNING_KEY", " 00112233445566778899AABBCCDDEEFF01234567\n");
        EXPECT_EQ(platform::hexString(LNetworkSettings::signingKey()), "00112233445566778899aabbccddeeff01234567");
    }
}

TEST(Network_Settings, MalformedSigningKeyFallsBackWithALogLineThatOmitsTheValue)
{
    // Forty characters, as many as a good key has, with only the last one not a hex digit. The
    // length is right, so it is the digit check that has to refuse it.
    const char* malformed = "00112233445566778899aabbccddeeff0123456z";
    testsupport::ScopedEnvironment bad("QUILLVALE_SIGNING_KEY", malformed);
    // Has to exist before signingKey() is called, since the refusal is logged during that call.
    testsupport::TraceCapture log;
    EXPECT_EQ(LNetworkSettings::signingKey(), LNetworkSettings::developmentSigningKey());
    std::string text = log.text();
    EXPECT_NE(text.find("QUILLVALE_SIGNING_KEY"), std::string::npos) << text;
    // Looks for the first twenty digits rather than the whole value, so a log line that printed a
    // shortened key would be caught too.
    EXPECT_EQ(text.find("00112233445566778899"), std::string::npos) << text;
}
