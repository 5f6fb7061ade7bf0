/*
 * Pins down the wording of errors, the two states of Expected, the contents of a NamedException
 * and the early return of QV_TRY. An Error is a domain, a code and optional user info; Expected
 * carries it back as a return value, while NamedException is thrown.
 */
#include "platform/foundation/Error.h"

#include <gtest/gtest.h>

#include <string>

using platform::Error;
using platform::Expected;
using platform::Value;

TEST(Foundation_Error, DescriptionsPreferTheLocalizedText)
{
    Error plain("LGameErrorDomain", 12);
    EXPECT_EQ(plain.localizedDescription(), "LGameErrorDomain error 12");
    EXPECT_EQ(plain.description(), "Error Domain=LGameErrorDomain Code=12 \"LGameErrorDomain error 12\"");

    // The localized text replaces the "domain error code" wording, and the user info is appended
    // to the full description, which "%@" prints.
    Error described("NetDomain", -1001, Value::dictionary({ { "NSLocalizedDescription", "The request timed out." } }));
    EXPECT_EQ(described.localizedDescription(), "The request timed out.");
    EXPECT_EQ(platform::stringWithFormat("failed: %@", described),
        "failed: Error Domain=NetDomain Code=-1001 \"The request timed out.\" "
        "UserInfo={\"NSLocalizedDescription\":\"The request timed out.\"}");

    // A non-text description is ignored rather than printed as a number.
    Error odd("D", 1, Value::dictionary({ { "NSLocalizedDescription", 5 } }));
    EXPECT_EQ(odd.localizedDescription(), "D error 1");
}

TEST(Foundation_Error, ExpectedHoldsAValueOrAnError)
{
    Expected<int> good(7);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 7);
    EXPECT_EQ(good.valueOr(1), 7);
    // Asking for the side that is not held throws, here and for value() below, so callers have to
    // test first or use valueOr().
    EXPECT_THROW(good.error(), platform::AssertionFailedException);

    Expected<int> bad(Error("D", 2));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, 2);
    EXPECT_EQ(bad.valueOr(1), 1);
    EXPECT_THROW(bad.value(), platform::AssertionFailedException);

    // With no value to hold, a default-constructed Expected<void> means success.
    Expected<void> done;
    EXPECT_TRUE(done);
    Expected<void> failed(Error("D", 3));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, "D");
}

TEST(Foundation_Error, NamedExceptionCarriesNameReasonAndUserInfo)
{
    try {
        throw platform::NamedException(
            "LGameDefinitionNotFoundException", "no definition \"hut\"", Value::dictionary({ { "id", "hut" } }));
    } catch (const std::exception& caught) {
        // Caught by its base class, the exception keeps its real type; any other type would make
        // this cast throw and fail the test.
        auto& named = dynamic_cast<const platform::NamedException&>(caught);
        EXPECT_EQ(named.name(), "LGameDefinitionNotFoundException");
        EXPECT_EQ(named.reason(), "no definition \"hut\"");
        EXPECT_EQ(named.userInfo()["id"].stringValue(), "hut");
        EXPECT_STREQ(caught.what(), "LGameDefinitionNotFoundException: no definition \"hut\"");
    }
}

namespace {

// Stops at the first failed step and hands its error on.
Expected<int> sumOfSteps(Expected<int> first, Expected<void> second, int* reached)
{
    // On an error the macro returns from this function at once, so *reached tells how many steps
    // were passed: 0, 1 or 2.
    QV_TRY(first);
    *reached = 1;
    QV_TRY(second);
    *reached = 2;
    return *first + 1;
}

} // namespace

TEST(Foundation_Error, TryReturnsTheFirstErrorAndGoesOnAfterSuccess)
{
    int reached = 0;
    Expected<int> sum = sumOfSteps(41, Expected<void>(), &reached);
    ASSERT_TRUE(sum);
    EXPECT_EQ(*sum, 42);
    EXPECT_EQ(reached, 2);

    reached = 0;
    // Both steps fail, but the second is never looked at.
    Expected<int> early = sumOfSteps(Error("First", 1), Error("Second", 2), &reached);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().domain, "First");
    EXPECT_EQ(reached, 0);

    // reached is still 0 from the check above, so the 1 below was written by this call.
    Expected<int> late = sumOfSteps(1, Error("Second", 2), &reached);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().domain, "Second");
    EXPECT_EQ(reached, 1);
}
