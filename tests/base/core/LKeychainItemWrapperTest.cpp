/*
 * Drives a wrapper that keeps one dictionary in two places, the keychain and a mirror in the user
 * defaults, and checks which of them serves and which is repaired when they differ or the keychain
 * fails. The usual path is to open an item, set a value, disturb one of the two stores, call
 * restart() and open the item again. The tests look past the wrapper with stored() and mirrored(),
 * and errors() holds what it reported. Injected keychain failures stay in force until
 * Keychain::reset().
 */
#include "base/core/LKeychainItemWrapper.h"

#include "KeychainTestCase.h"
#include "platform/foundation/BinaryPropertyList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using platform::Keychain;
using platform::Value;

namespace {

// Differs from the wrapper's default service name, which the test on keeping items apart relies
// on.
constexpr const char* kService = "org.example.quillvale.test";

class Core_LKeychainItemWrapper : public KeychainTestCase {
protected:
    // No access group is given, which is why the error domains expected below show "(null)" in its
    // place.
    static Ref<LKeychainItemWrapper> open(const char* identifier = "userCredentials")
    {
        return LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            identifier, std::nullopt, std::string(kService));
    }

    // What the keychain itself holds for the item, decoded; null when it holds nothing.
    static Value stored(const char* identifier = "userCredentials")
    {
        // The account is matched as raw bytes without the terminating zero, not as a string value.
        // kReturnData asks for the stored bytes themselves.
        Value query = Value::dictionary({
            { Keychain::kClass, Value(Keychain::kClassGenericPassword) },
            { Keychain::kAccount, Value::data(identifier, std::strlen(identifier)) },
            { Keychain::kService, Value(kService) },
            { Keychain::kReturnData, Value(true) },
        });
        Value data;
        // Every failure gives null, so a refused read looks the same here as a missing item.
        if (Keychain::copyMatching(query, &data) != Keychain::errSecSuccess)
            return {};
        return LKeychainItemWrapper::dictionaryFromData(data);
    }

    // Deletes behind the wrapper's back, leaving the mirror as it was. The service isn't part of
    // the query, so items of other services with the same account match too.
    static Keychain::Status forget(const char* identifier = "userCredentials")
    {
        return Keychain::deleteMatching(Value::dictionary({
            { Keychain::kClass, Value(Keychain::kClassGenericPassword) },
            { Keychain::kAccount, Value::data(identifier, std::strlen(identifier)) },
        }));
    }

    // For the default identifier this gives "LKC.org.example.quillvale.test.userCredentials".
    static std::string mirrorKey(const char* identifier = "userCredentials")
    {
        return std::string("LKC.") + kService + "." + identifier;
    }

    // The user id is above 4294967295, so a store that cut it to 32 bits would be noticed.
    const Value credentials
        = Value::dictionary({ { "accountCreated", Value(true) }, { "user_id", Value(5000000000LL) } });
};

} // namespace

TEST_F(Core_LKeychainItemWrapper, AWrittenValueIsInTheKeychainAndTheMirrorAndReadsBack)
{
    Ref<LKeychainItemWrapper> item = open();
    // An item never written reads as an empty dictionary, not as null.
    EXPECT_EQ(item->getValue(), Value::dictionary());
    EXPECT_EQ(item->userDefaultsKey(), mirrorKey());
    EXPECT_TRUE(stored().isNull()); // opening alone stores nothing

    item->setValue(credentials);
    EXPECT_EQ(stored(), credentials);
    EXPECT_EQ(mirrored(mirrorKey()), credentials);

    // Changed in place and written.
    item->getValue().set("accountCreated", Value(false));
    // The change above didn't go through setValue(), so the write has to be asked for. Passing the
    // changed value to setValue() wouldn't do, as it skips a value equal to the one it holds.
    item->writeToKeychain();
    restart();
    Ref<LKeychainItemWrapper> again = open();
    EXPECT_EQ(again->getValue()["accountCreated"], Value(false));
    EXPECT_EQ(again->getValue()["user_id"].longLongValue(), 5000000000LL);
    EXPECT_FALSE(again->isUsingUserDefaultsOnly());
    EXPECT_TRUE(errors().empty());
}

TEST_F(Core_LKeychainItemWrapper, SettingAnEqualValueOrNothingWritesNothing)
{
    Ref<LKeychainItemWrapper> item = open();
    item->setValue(credentials);
    // With the item gone from the keychain, any write by the calls below would show up as a stored
    // item.
    ASSERT_EQ(forget(), Keychain::errSecSuccess);
    // The same entries in another order still count as equal. The null value after it is ignored
    // and doesn't clear the item.
    item->setValue(Value::dictionary({ { "user_id", Value(5000000000LL) }, { "accountCreated", Value(true) } }));
    item->setValue(Value());
    EXPECT_TRUE(stored().isNull());
    EXPECT_EQ(item->getValue(), credentials);
}

TEST_F(Core_LKeychainItemWrapper, AnItemTheKeychainLostIsPutBackFromTheMirror)
{
    open()->setValue(credentials);
    ASSERT_EQ(forget(), Keychain::errSecSuccess);
    restart();
    Ref<LKeychainItemWrapper> item = open();
    EXPECT_EQ(item->getValue(), credentials);
    // Nothing has been set since the restart, so it was opening the item that put it back.
    EXPECT_EQ(stored(), credentials);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Core_LKeychainItemWrapper, AMissingMirrorIsWrittenOnOpen)
{
    open()->setValue(credentials);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(mirrorKey());
    // Writes the removal out, so that the restart doesn't bring the old mirror back.
    platform::UserDefaults::standardUserDefaults()->synchronize();
    restart();
    // The result is dropped on purpose: opening alone must write the mirror.
    open();
    EXPECT_EQ(mirrored(mirrorKey()), credentials);
}

TEST_F(Core_LKeychainItemWrapper, ARefusedAddIsReportedOnceAndLaterWritesGoToTheMirrorOnly)
{
    Ref<LKeychainItemWrapper> item = open();
    // Only adding is refused, and only after the item was opened, so the first failure the wrapper
    // meets is in its write.
    Keychain::setFailureInjection(Keychain::Operation::Add, Keychain::errSecInteractionNotAllowed);
    item->setValue(credentials);
    ASSERT_EQ(errors().size(), 1u);
    // The domain is made of the method, the identifier, the access group, the service, the status
    // and the keychain call that returned it.
    EXPECT_EQ(errors()[0].domain,
        "LKeychainItemWrapper:writeToKeychain(userCredentials,(null),"
        "org.example.quillvale.test) - error (-25308) from SecItemAdd");
    EXPECT_EQ(errors()[0].code, -25308);
    EXPECT_EQ(m_recorder->items, std::vector<std::string> { "userCredentials" });
    EXPECT_TRUE(item->isUsingUserDefaultsOnly());
    EXPECT_EQ(mirrored(mirrorKey()), credentials);

    // The keychain works again, but this item no longer uses it.
    Keychain::reset();
    // The switch to the mirror lasts as long as the object: this value reaches the mirror only,
    // and no second error is reported for it.
    Value later = Value::dictionary({ { "accountCreated", Value(false) } });
    item->setValue(later);
    EXPECT_TRUE(stored().isNull());
    EXPECT_EQ(mirrored(mirrorKey()), later);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(Core_LKeychainItemWrapper, FailuresOnOpenServeTheMirrorAndAreReportedOnce)
{
    // A stored value that is no dictionary's property list.
    auto damageStoredValue = [] {
        // No account is given, so this overwrites the data of every item of the test service; the
        // test keeps just one there.
        Value query = Value::dictionary(
            { { Keychain::kClass, Value(Keychain::kClassGenericPassword) }, { Keychain::kService, Value(kService) } });
        Keychain::update(query, Value::dictionary({ { Keychain::kValueData, Value::data("garbage", 7) } }));
    };
    struct Case {
        const char* name;
        std::function<void()> breakKeychain;
        const char* expectedDomain;
        int64_t expectedCode;
    };
    const Case cases[] = {
        { "the keychain refuses reads",
            [] {
                Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
            },
            "LKeychainItemWrapper:initWithIdentifier(userCredentials,(null),org.example.quillvale.test) - error "
            "(-25308) "
            "from SecItemCopyMatching",
            Keychain::errSecInteractionNotAllowed },
        { "the stored value is damaged", damageStoredValue,
            "LKeychainItemWrapper:secItemFormatToDictionary(userCredentials,(null),org.example.quillvale.test) - error "
            "(-26275) from SecItemCopyMatching",
            Keychain::errSecDecode },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored while the keychain still works, so that the mirror has a good value to serve once
        // it is broken.
        open()->setValue(credentials);
        c.breakKeychain();
        // Cleared before the item is opened again, so the single error expected below comes from
        // that opening.
        errors().clear();
        restart();
        Ref<LKeychainItemWrapper> item = open();
        EXPECT_EQ(item->getValue(), credentials);
        EXPECT_TRUE(item->isUsingUserDefaultsOnly());
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0].domain, c.expectedDomain);
        EXPECT_EQ(errors()[0].code, c.expectedCode);
        // Lifts the injected failure first, then removes the item, so the next case doesn't start
        // with a refusing keychain or damaged data.
        Keychain::reset();
        forget();
    }
}

TEST_F(Core_LKeychainItemWrapper, AResetItemIsStoredAndFoundAgain)
{
    Ref<LKeychainItemWrapper> item = open();
    item->setValue(credentials);
    item->resetKeychainItem();
    EXPECT_TRUE(stored().isNull());
    EXPECT_EQ(item->getValue(), Value::dictionary());
    // Two writes after the reset: the second must find what the first stored.
    item->setValue(Value::dictionary({ { "step", Value(1) } }));
    item->setValue(Value::dictionary({ { "step", Value(2) } }));
    EXPECT_TRUE(errors().empty());
    // Had the second write tried to add the item again instead of updating it, the keychain would
    // have refused the duplicate and the wrapper would have fallen back to the mirror.
    EXPECT_FALSE(item->isUsingUserDefaultsOnly());
    restart();
    EXPECT_EQ(open()->getValue()["step"].intValue(), 2);
}

TEST_F(Core_LKeychainItemWrapper, AFailedDeleteOnResetIsReported)
{
    Ref<LKeychainItemWrapper> item = open();
    item->setValue(credentials);
    // Set after the value is stored, so there is an item to delete and only its deletion fails.
    Keychain::setFailureInjection(Keychain::Operation::Delete, Keychain::errSecInteractionNotAllowed);
    item->resetKeychainItem();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].domain,
        "LKeychainItemWrapper:resetKeychainItem(userCredentials,(null),"
        "org.example.quillvale.test) - error (-25308) from SecItemDelete");
}

TEST_F(Core_LKeychainItemWrapper, ItemsAreKeptApartByIdentifierServiceAndGroup)
{
    const char* group = "QV4LRX7T2M.org.example.SharedKeychain";
    // Without a service name the item takes the default one, so it differs from `own` in both
    // service and group while the identifier is the same.
    auto shared
        = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName("token", std::string(group), std::nullopt);
    auto own = open("token");
    shared->setValue(Value::dictionary({ { "v", Value("shared") } }));
    // Both are written before either is read back; if they shared a place, this write would
    // replace "shared".
    own->setValue(Value::dictionary({ { "v", Value("own") } }));
    EXPECT_EQ(shared->serviceName(), LKeychainItemWrapper::defaultServiceName());
    EXPECT_EQ(LKeychainItemWrapper::defaultServiceName(), "org.example.quillvale");
    // The access group doesn't appear in the mirror's key: service and identifier alone tell
    // mirrors apart.
    EXPECT_EQ(shared->userDefaultsKey(), "LKC.org.example.quillvale.token");
    restart();
    EXPECT_EQ(
        LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName("token", std::string(group), std::nullopt)
            ->getValue()["v"],
        Value("shared"));
    EXPECT_EQ(open("token")->getValue()["v"], Value("own"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(Core_LKeychainItemWrapper, PropertyListConversionsGiveNullOnFailure)
{
    Value data = LKeychainItemWrapper::dataFromDictionary(credentials);
    ASSERT_TRUE(data.isData());
    EXPECT_EQ(LKeychainItemWrapper::dictionaryFromData(data), credentials);
    EXPECT_TRUE(LKeychainItemWrapper::dataFromDictionary(Value("text")).isNull());
    // These eight bytes are only the header of a binary property list, with nothing after it.
    EXPECT_TRUE(LKeychainItemWrapper::dictionaryFromData(Value::data("bplist00", 8)).isNull());
    // An empty dictionary is a valid value and must not be taken for a failure, which would be
    // null.
    EXPECT_TRUE(LKeychainItemWrapper::dictionaryFromData(LKeychainItemWrapper::dataFromDictionary(Value::dictionary()))
                    .isDictionary());
    // An array's property list is not a dictionary's.
    auto array = platform::binaryPropertyListFromValue(Value::array({ Value(1) }));
    EXPECT_TRUE(LKeychainItemWrapper::dictionaryFromData(Value::data(*array)).isNull());
}
