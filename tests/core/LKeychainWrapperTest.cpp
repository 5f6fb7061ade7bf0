/*
 * Stores dictionaries through the keychain wrapper, reads them back and deletes them, checking
 * both the results and the reported errors. An item is found by its key together with its
 * application name. Some tests go round the wrapper: they add a raw item to the keychain, or make
 * one keychain operation fail, to reach states that the wrapper's own calls would not produce. An
 * injected failure stays active until the keychain is reset, so a case has to reset it before the
 * next one runs. The conversions between dictionary and data are also tested alone, for what they
 * write to the log.
 */
#include "core/LKeychainWrapper.h"

#include "KeychainTestCase.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using platform::Error;
using platform::Keychain;
using platform::Value;

namespace {

// In a raw item the key goes into the label and the application name into the application label.
// The wrapper has to search by these same attributes, or it would not find what storeRaw adds.
constexpr const char* kKey = "qv_login_user_creds_key";
constexpr const char* kApp = "quill_vale";

class Core_LKeychainWrapper : public KeychainTestCase {
protected:
    // A key item put straight into the keychain, with `data` as its value (none when null).
    static void storeRaw(const Value& data)
    {
        // Leaving out the value data altogether is different from storing damaged data, and the
        // replacement test needs both.
        Value item = Value::dictionary({ { Keychain::kClass, Value(Keychain::kClassKey) },
            { Keychain::kLabel, Value(kKey) }, { Keychain::kApplicationLabel, Value(kApp) } });
        if (!data.isNull())
            item.set(Keychain::kValueData, data);
        // A failed assertion here leaves only this helper; the calling test is marked as failed
        // but carries on.
        ASSERT_EQ(Keychain::add(item), Keychain::errSecSuccess);
    }

    // Mixes a number and a string, so comparing it after a read also checks that value types
    // survive the conversion.
    const Value login = Value::dictionary({ { "user_id", Value(1234) }, { "password", Value("hunter2") } });
};

} // namespace

TEST_F(Core_LKeychainWrapper, ADictionaryIsKeptPerKeyAndApplication)
{
    Error error;
    ASSERT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, true, &error));
    // The two further items each share one half of the identity with the first: the same key under
    // another application, then another key under the same application. Neither may overwrite the
    // login.
    Value other = Value::dictionary({ { "user_id", Value(99) } });
    ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
        other, kKey, "other_game", true, &error));
    ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
        other, "another_key", kApp, true, &error));
    // Reading after the restart checks what was really kept, not what the storing calls might have
    // left in memory.
    restart();
    EXPECT_EQ(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, &error), login);
    EXPECT_EQ(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, "other_game", &error), other);
}

TEST_F(Core_LKeychainWrapper, AnExistingDictionaryIsReplacedOnlyWhenAskedTo)
{
    Error error;
    ASSERT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, false, &error));
    Value newer = Value::dictionary({ { "user_id", Value(5678) } });
    // Declining to replace still counts as success, so a caller cannot tell from the result
    // whether its dictionary was stored; the read that follows shows the old one.
    EXPECT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(newer, kKey, kApp, false, &error));
    EXPECT_EQ(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, &error), login);
    EXPECT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(newer, kKey, kApp, true, &error));
    EXPECT_EQ(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, &error), newer);
}

TEST_F(Core_LKeychainWrapper, FailuresHaveTheLorvexDomainAndTheirCode)
{
    // Passing no error object is allowed. The stored login is also needed later: the reading cases
    // with a refusing keychain or a missing name must not fail merely because there is no item.
    ASSERT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, true, nullptr));
    // The call answers whether the operation succeeded, so reads turn "not null" into true, and
    // each case is expected to give false.
    struct Case {
        const char* name;
        std::function<bool(Error*)> call;
        int64_t code;
    };
    // Two kinds of code appear. The wrapper answers -1 for arguments it rejects and for data it
    // cannot convert, while a failure of the keychain keeps the keychain's own status: -25300 for
    // an item not found, -25308 for interaction not allowed and -108 for a failed allocation.
    const Case cases[] = {
        { "reading a key never stored",
            [](Error* e) { return !LKeychainWrapper::getDictionaryForKey_andAppName_error("never", kApp, e).isNull(); },
            -25300 },
        { "reading without a key",
            [](Error* e) { return !LKeychainWrapper::getDictionaryForKey_andAppName_error("", kApp, e).isNull(); },
            -1 },
        { "reading without an application",
            [](Error* e) { return !LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, "", e).isNull(); },
            -1 },
        { "storing no dictionary",
            [](Error* e) {
                return LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
                    Value(), kKey, kApp, true, e);
            },
            -1 },
        { "storing without a key",
            [this](Error* e) {
                return LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
                    login, "", kApp, true, e);
            },
            -1 },
        { "storing a dictionary without a property-list form",
            [](Error* e) {
                // A plain object inside the dictionary cannot be written to a property list, so
                // the conversion fails and nothing is stored under "odd".
                Value odd = Value::dictionary({ { "owner", Value(makeRef<platform::Object>()) } });
                return LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
                    odd, "odd", kApp, true, e);
            },
            -1 },
        { "deleting without an application",
            [](Error* e) { return LKeychainWrapper::deleteItemForKey_andAppName_error(kKey, "", e); }, -1 },
        { "deleting a key never stored",
            [](Error* e) { return LKeychainWrapper::removeKeychainForKey_andAppName_error("never", kApp, e); },
            -25300 },
        { "reading while the keychain refuses",
            [](Error* e) {
                Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
                // The result is taken before the reset, while the failure is still active. The
                // reset lifts the failure but keeps the stored items, as the last check of this
                // test relies on.
                bool ok = !LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, e).isNull();
                Keychain::reset();
                return ok;
            },
            -25308 },
        { "storing while the keychain refuses to read",
            [this](Error* e) {
                // Storing looks for an existing item first, so a refused lookup is enough to stop
                // it, and its status is the one reported.
                Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
                bool ok = LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
                    login, kKey, kApp, true, e);
                Keychain::reset();
                return ok;
            },
            -25308 },
        { "storing while the keychain refuses to add",
            [this](Error* e) {
                // The key is new on purpose: with kKey the lookup would find the stored login, and
                // the add operation would not be the one under test.
                Keychain::setFailureInjection(Keychain::Operation::Add, Keychain::errSecAllocate);
                bool ok = LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
                    login, "new", kApp, true, e);
                Keychain::reset();
                return ok;
            },
            -108 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh error for each case, so a code left by the previous one cannot satisfy the
        // checks.
        Error error;
        EXPECT_FALSE(c.call(&error));
        EXPECT_EQ(error.domain, "LORVEX ERROR DOMAIN");
        EXPECT_EQ(error.code, c.code);
    }
    // None of that touched what was stored.
    EXPECT_EQ(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, nullptr), login);
}

TEST_F(Core_LKeychainWrapper, AnItemWithoutReadableDataIsReplaced)
{
    // The first round stores an item with no data at all, the second one with 19 bytes that are
    // not a property list.
    for (const Value& data : { Value(), Value::data("not a property list", 19) }) {
        SCOPED_TRACE(data.isNull() ? "no data" : "damaged data");
        storeRaw(data);
        Error error;
        EXPECT_TRUE(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, &error).isNull());
        // The code is -1 and not -25300, because the item is found and only its content cannot be
        // used.
        EXPECT_EQ(error.code, -1);
        // Even without updating existing items: the unreadable one is deleted first.
        ASSERT_TRUE(
            LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, false, &error));
        EXPECT_EQ(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp, &error), login);
        ASSERT_TRUE(LKeychainWrapper::deleteItemForKey_andAppName_error(kKey, kApp, &error));
        // The second delete finds nothing, so the store had replaced the unreadable item instead
        // of adding one beside it. The deletion also clears the way for the next round's raw item.
        EXPECT_FALSE(LKeychainWrapper::deleteItemForKey_andAppName_error(kKey, kApp, &error));
        EXPECT_EQ(error.code, -25300);
    }
}

TEST_F(Core_LKeychainWrapper, ConversionFailuresAreLoggedWithoutTheSecrets)
{
    testsupport::TraceCapture trace;
    // These 16 bytes are not a property list and contain the password, so a log line that quoted
    // its input would give it away.
    Value secret = Value::data("hunter2 and more", 16);
    EXPECT_TRUE(LKeychainWrapper::dictionaryFromData(secret).isNull());
    Value odd
        = Value::dictionary({ { "password", Value("hunter2") }, { "owner", Value(makeRef<platform::Object>()) } });
    EXPECT_TRUE(LKeychainWrapper::dataFromDictionary(odd).isNull());
    std::vector<std::string> lines = trace.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[0].rfind("Failed to convert data to dictionary in keychain wrapper, error = ", 0), 0u);
    // The log describes data by its length and, below, a dictionary by its number of entries,
    // never by content.
    EXPECT_NE(lines[0].find("data = <16 bytes>."), std::string::npos);
    EXPECT_EQ(lines[1].rfind("Failed to convert dictionary to nsdata in keychainwrapper, error = ", 0), 0u);
    EXPECT_NE(lines[1].find("dictionary = <dictionary of 2 entries>."), std::string::npos);
    // Searches the whole line, so the error's own description must not quote the input either.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(LKeychainWrapper::dictionaryFromData(LKeychainWrapper::dataFromDictionary(login)), login);
}
