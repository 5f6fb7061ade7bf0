/*
 * Checks message signatures against fixed vectors, then the refusal of altered input, then the
 * reading of the key setting. One table of inputs and expected signatures feeds the first two
 * tests. The third ties the setting's hex form to the development key with which the others sign.
 */
#include "gameserver/MessageSigner.h"

#include <gtest/gtest.h>

using gameserver::MessageSigner;

namespace {

// The inputs of one signature and its expected text. The session may be empty, as in the first
// row.
struct SignatureVector {
    const char* session;
    const char* messageId;
    const char* body;
    const char* signature;
};

// Published with the protocol: client and server must produce exactly these.
constexpr SignatureVector kVectors[] = {
    { "", "3735928559", "{}", "qvl1&F0zWt6W1C/YJs/oTxrxWd9pfw8o=" },
    { "S3ss10nK3y", "3735928559", "{\"key\":[\"qv.savegame.42\"]}", "qvl1&fYQQYicCdK9y8Iz+b4lxpo9QS9Q=" },
    { "S3ss10nK3y", "3735928559", "{\"serverTime\":1700000000}", "qvl1&/bHUdlr/Szez0AfOv4H3ZGC5qWM=" },
    { "S3ss10nK3y", "3735928560", "{}", "qvl1&8Mg8UHfh682tw3YZ1x39HVnG2Fk=" },
    { "S3ss10nK3y", "3735928560", "{\"serverTime\":1700000000}", "qvl1&tIUchDeZePEx9c1B/kUSb4sDCOI=" },
};

} // namespace

TEST(GameServer_MessageSigner, DevelopmentKeyGivesThePublishedSignatures)
{
    MessageSigner signer(MessageSigner::developmentKey());
    for (const SignatureVector& vector : kVectors) {
        SCOPED_TRACE(vector.body);
        EXPECT_EQ(signer.signature(vector.session, vector.messageId, vector.body), vector.signature);
        EXPECT_TRUE(signer.verify(vector.session, vector.messageId, vector.body, vector.signature));
    }
}

TEST(GameServer_MessageSigner, VerifyRefusesAnyChangedPart)
{
    MessageSigner signer(MessageSigner::developmentKey());
    const SignatureVector& good = kVectors[1];
    // Each call alters one part and keeps the others good, so a part left out of the signature
    // would show as accepted here.
    EXPECT_FALSE(signer.verify("S3ss10nK3z", good.messageId, good.body, good.signature));
    EXPECT_FALSE(signer.verify(good.session, "3735928560", good.body, good.signature));
    EXPECT_FALSE(signer.verify(good.session, good.messageId, "{\"key\":[\"qv.savegame.43\"]}", good.signature));
    // Only the final "=" is missing: a nearly whole signature is refused too.
    EXPECT_FALSE(signer.verify(good.session, good.messageId, good.body, "qvl1&fYQQYicCdK9y8Iz+b4lxpo9QS9Q"));
    EXPECT_FALSE(signer.verify(good.session, good.messageId, good.body, ""));
}

TEST(GameServer_MessageSigner, KeySettingIsFortyHexDigits)
{
    // The space before and the newline after are ignored, as in a setting read from a file.
    std::optional<gameserver::SigningKey> key = MessageSigner::parseKey(" 7175696c6c76616c652d6465762d6b65792d3031\n");
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, MessageSigner::developmentKey());
    EXPECT_TRUE(MessageSigner::parseKey("7175696C6C76616C652D6465762D6B65792D3031"));
    // In order: nothing, 38 digits, 42 digits, 40 characters of which two are not hex, and the
    // key's raw text.
    for (const char* bad : { "", "7175696c6c76616c652d6465762d6b65792d30", "7175696c6c76616c652d6465762d6b65792d303100",
             "7175696c6c76616c652d6465762d6b65792d30zz", "quillvale-dev-key-01" })
        EXPECT_FALSE(MessageSigner::parseKey(bad)) << bad;
}
