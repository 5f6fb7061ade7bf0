/*
 * Exercises static calls that keep a dictionary in the keychain under a pair of key and
 * application name, and that return failures as values. The tests store, read back and delete
 * through the wrapper, and put broken items straight into the keychain where it would not make
 * them itself. Failures share one error domain, and the code tells them apart: a keychain status
 * is passed on as it is, while -1 stands for bad arguments and for data that can't be converted. A
 * failure injected into the keychain must be lifted before the next call that needs it.
 */
#include "base/core/LKeychainWrapper.h"

#include "KeychainTestCase.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using platform::Error;
using platform::Keychain;
using platform::Value;

namespace {

constexpr const char* kKey = "qv_login_user_creds_key";
constexpr const char* kApp = "quill_vale";

class Core_LKeychainWrapper : public KeychainTestCase {
protected:
    // A key item put straight into the keychain, with `data` as its value (none when null).
    static void storeRaw(const Value& data)
    {
        // The key goes in the label and the application name in the application label. These have
        // to agree with what the wrapper searches for, or it would not find the item.
        Value item = Value::dictionary({ { Keychain::kClass, Value(Keychain::kClassKey) },
            { Keychain::kLabel, Value(kKey) }, { Keychain::kApplicationLabel, Value(kApp) } });
        if (!data.isNull())
            item.set(Keychain::kValueData, data);
        // An item without any value is accepted by the keychain, which is what makes the "no data"
        // case possible.
        ASSERT_EQ(Keychain::add(item), Keychain::errSecSuccess);
    }

    const Value login = Value::dictionary({ { "user_id", Value(1234) }, { "password", Value("hunter2") } });
};

// The outcome of a call, without its value, so calls of every kind fit one table.
platform::Expected<void> outcomeOf(const platform::Expected<Value>& result)
{
    // An empty result means success here; the dictionary is left behind.
    if (result)
        return {};
    return result.error();
}

// A failed read becomes null, which equals none of the expected dictionaries, so a comparison
// fails without the error being looked at first.
Value storedOrNull(const platform::Expected<Value>& result)
{
    return result.valueOr(Value());
}

} // namespace

TEST_F(Core_LKeychainWrapper, ADictionaryIsKeptPerKeyAndApplication)
{
    // The three writes differ from one another in the key or the application name, so a wrapper
    // that ignored either would let a later one replace `login`.
    ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, true));
    Value other = Value::dictionary({ { "user_id", Value(99) } });
    ASSERT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(other, kKey, "other_game", true));
    ASSERT_TRUE(
        LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(other, "another_key", kApp, true));
    restart();
    EXPECT_EQ(storedOrNull(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp)), login);
    EXPECT_EQ(storedOrNull(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, "other_game")), other);
}

TEST_F(Core_LKeychainWrapper, AnExistingDictionaryIsReplacedOnlyWhenAskedTo)
{
    ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, false));
    Value newer = Value::dictionary({ { "user_id", Value(5678) } });
    // Keeping the old dictionary still counts as success, so the result doesn't tell a caller
    // whether anything was written. Only the read below shows it.
    EXPECT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(newer, kKey, kApp, false));
    EXPECT_EQ(storedOrNull(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp)), login);
    EXPECT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(newer, kKey, kApp, true));
    EXPECT_EQ(storedOrNull(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp)), newer);
}

TEST_F(Core_LKeychainWrapper, FailuresHaveTheLorvexDomainAndTheirCode)
{
    // Stored first so that the cases with a missing argument fail for that reason and not because
    // there is no item, and so the end of the test can check that it survived.
    ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, true));
    struct Case {
        const char* name;
        std::function<platform::Expected<void>()> call;
        int64_t code;
    };
    // -25300 is the keychain's status for an item not found, -25308 for interaction not allowed
    // and -108 for a failed allocation.
    const Case cases[] = {
        { "reading a key never stored",
            [] { return outcomeOf(LKeychainWrapper::getDictionaryForKey_andAppName_error("never", kApp)); }, -25300 },
        { "reading without a key",
            [] { return outcomeOf(LKeychainWrapper::getDictionaryForKey_andAppName_error("", kApp)); }, -1 },
        { "reading without an application",
            [] { return outcomeOf(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, "")); }, -1 },
        { "storing no dictionary",
            [] {
                return LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
                    Value(), kKey, kApp, true);
            },
            -1 },
        { "storing without a key",
            [this] {
                return LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, "", kApp, true);
            },
            -1 },
        { "storing a dictionary without a property-list form",
            [] {
                // An object has no property-list form, so the conversion fails and "odd" is not
                // stored.
                Value odd = Value::dictionary({ { "owner", Value(makeRef<platform::Object>()) } });
                return LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(odd, "odd", kApp, true);
            },
            -1 },
        { "deleting without an application",
            [] { return LKeychainWrapper::deleteItemForKey_andAppName_error(kKey, ""); }, -1 },
        { "deleting a key never stored",
            [] { return LKeychainWrapper::removeKeychainForKey_andAppName_error("never", kApp); }, -25300 },
        { "reading while the keychain refuses",
            [] {
                Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
                platform::Expected<void> outcome
                    = outcomeOf(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp));
                // Lifts the injected failure before returning, as the next cases need a working
                // keychain. The outcome was taken beforehand, and the stored items stay: the last
                // check of this test still reads `login`.
                Keychain::reset();
                return outcome;
            },
            -25308 },
        { "storing while the keychain refuses to read",
            [this] {
                // Storing looks for an existing item first, so a refused read is enough to make it
                // fail. It must not go on as if there were no item.
                Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
                platform::Expected<void> outcome
                    = LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, true);
                Keychain::reset();
                return outcome;
            },
            -25308 },
        { "storing while the keychain refuses to add",
            [this] {
                // The key is a new one, so the search finds nothing and the call gets as far as
                // adding; with kKey it would find the stored item instead.
                Keychain::setFailureInjection(Keychain::Operation::Add, Keychain::errSecAllocate);
                platform::Expected<void> outcome
                    = LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, "new", kApp, true);
                Keychain::reset();
                return outcome;
            },
            -108 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Expected<void> outcome = c.call();
        // Ends the test here on an unexpected success, since there would be no error to read
        // below.
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().domain, "LORVEX ERROR DOMAIN");
        EXPECT_EQ(outcome.error().code, c.code);
    }
    // None of that touched what was stored.
    EXPECT_EQ(storedOrNull(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp)), login);
}

TEST_F(Core_LKeychainWrapper, AnItemWithoutReadableDataIsReplaced)
{
    // The null value makes an item with no data at all; the other holds 19 bytes that are no
    // property list.
    for (const Value& data : { Value(), Value::data("not a property list", 19) }) {
        SCOPED_TRACE(data.isNull() ? "no data" : "damaged data");
        storeRaw(data);
        platform::Expected<Value> unreadable = LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp);
        ASSERT_FALSE(unreadable);
        // The item is there but can't be read, so the code is -1 and not the -25300 of a missing
        // one.
        EXPECT_EQ(unreadable.error().code, -1);
        // Even without updating existing items: the unreadable one is deleted first.
        ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(login, kKey, kApp, false));
        EXPECT_EQ(storedOrNull(LKeychainWrapper::getDictionaryForKey_andAppName_error(kKey, kApp)), login);
        ASSERT_TRUE(LKeychainWrapper::deleteItemForKey_andAppName_error(kKey, kApp));
        // The second delete finds nothing, so the replacement left no other item behind. It also
        // leaves the place free for storeRaw() in the next round.
        platform::Expected<void> again = LKeychainWrapper::deleteItemForKey_andAppName_error(kKey, kApp);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().code, -25300);
    }
}

TEST_F(Core_LKeychainWrapper, ConversionFailuresAreLoggedWithoutTheSecrets)
{
    // Starts before the conversions, as their log lines are what this test is about.
    testsupport::TraceCapture trace;
    Value secret = Value::data("hunter2 and more", 16);
    EXPECT_TRUE(LKeychainWrapper::dictionaryFromData(secret).isNull());
    // The password itself would convert; it is the object beside it that makes the whole
    // dictionary fail, with a secret inside.
    Value odd
        = Value::dictionary({ { "password", Value("hunter2") }, { "owner", Value(makeRef<platform::Object>()) } });
    EXPECT_TRUE(LKeychainWrapper::dataFromDictionary(odd).isNull());
    std::vector<std::string> lines = trace.lines();
    // The lines are indexed below, so the test stops here if there are fewer. One line is expected
    // for each failed conversion, in the order of the calls.
    ASSERT_EQ(lines.size(), 2u);
    // A search that may match only at position 0 tests for a prefix; the error text that follows
    // is left open.
    EXPECT_EQ(lines[0].rfind("Failed to convert data to dictionary in keychain wrapper, error = ", 0), 0u);
    // The log describes the value by its size alone: "hunter2 and more" is 16 bytes long.
    EXPECT_NE(lines[0].find("data = <16 bytes>."), std::string::npos);
    EXPECT_EQ(lines[1].rfind("Failed to convert dictionary to nsdata in keychainwrapper, error = ", 0), 0u);
    EXPECT_NE(lines[1].find("dictionary = <dictionary of 2 entries>."), std::string::npos);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    // The same two functions give back an equal dictionary when it can be converted, so the nulls
    // above come from the input.
    EXPECT_EQ(LKeychainWrapper::dictionaryFromData(LKeychainWrapper::dataFromDictionary(login)), login);
}
