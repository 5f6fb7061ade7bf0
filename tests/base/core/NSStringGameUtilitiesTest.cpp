/*
 * Checks the helpers that turn integers into decimal text, match a definition by identifier or
 * type, and fill a dictionary while skipping missing values.
 */
#include "base/core/NSStringGameUtilities.h"
#include "base/core/NSMutableDictionaryGameUtilities.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The identifier and the type differ, so a helper that compared against the wrong one would fail
// here.
class PetDef : public platform::Object {
public:
    std::string definitionIdentifier() const { return "cat"; }
    std::string definitionType() const { return "PetDef"; }
};

} // namespace

TEST(Core_NSStringGameUtilities, DecimalTextsAndDefinitionMatches)
{
    // The smallest int has no positive counterpart in 32 bits, so its digits cannot be had by
    // negating it first.
    EXPECT_EQ(NSString::stringForInt(std::numeric_limits<int32_t>::min()), "-2147483648");
    EXPECT_EQ(NSString::stringForLongLong(std::numeric_limits<int64_t>::max()), "9223372036854775807");

    Ref<PetDef> cat = makeRef<PetDef>();
    EXPECT_TRUE(NSString::matchesDefId("cat", cat));
    EXPECT_FALSE(NSString::matchesDefId("PetDef", cat));
    EXPECT_TRUE(NSString::matchesDefType("PetDef", cat));
    EXPECT_FALSE(NSString::matchesDefType("cat", cat));
    // An empty reference matches nothing and is not an error.
    EXPECT_FALSE(NSString::matchesDefId("cat", Ref<PetDef>()));
}

TEST(Core_NSMutableDictionaryGameUtilities, StoresOnlyWhatIsPresent)
{
    // Starts as a missing value and becomes a dictionary when something is stored. Missing values
    // leave no key behind, and the numbers are stored as text.
    platform::Value dictionary;
    NSMutableDictionary::setOptionalObject_forKey(dictionary, platform::Value(), "missing");
    NSMutableDictionary::setOptionalObject_forKey(dictionary, "x", "present");
    NSMutableDictionary::setObjectAndKey(dictionary, "self");
    NSMutableDictionary::setObjectAndKey(dictionary, platform::Value());
    NSMutableDictionary::setIntStringObject_forKey(dictionary, -7, "int");
    NSMutableDictionary::setLongLongStringObject_forKey(dictionary, 9876543210LL, "long");
    EXPECT_EQ(dictionary,
        platform::Value::dictionary(
            { { "present", "x" }, { "self", "self" }, { "int", "-7" }, { "long", "9876543210" } }));
}
