/*
 * Compares whole strings from platform::stringWithFormat with what each format should print. The
 * first test holds it to printf's rules for width, precision and number bases; the second prints
 * objects, numbers and text through %@; the third passes arguments that are missing or of the
 * wrong kind and expects fixed replacement text.
 */
#include "platform/foundation/Format.h"
#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class Named : public platform::Object {
public:
    std::string description() const override { return "Named"; }
};

} // namespace

TEST(Foundation_Format, PrintfPlaceholdersFollowPrintf)
{
    using platform::stringWithFormat;
    EXPECT_EQ(stringWithFormat("%d|%5d|%-4d|%03d", 7, 42, 3, 9), "7|   42|3   |009");
    EXPECT_EQ(stringWithFormat("%u %llu %ld", 4000000000u, uint64_t { 18446744073709551615ull }, -5L),
        "4000000000 18446744073709551615 -5");
    EXPECT_EQ(stringWithFormat("%08x %X %x", 0xbeefu, 255, -1), "0000beef FF ffffffff");
    // As a float 1.005f lies just below 1.005, so two places print 1.00 and not 1.01.
    EXPECT_EQ(stringWithFormat("%.2f %6.3f %g %e", 1.005f, 3.14159, 0.5, 1234.5), "1.00  3.142 0.5 1.234500e+03");
    EXPECT_EQ(stringWithFormat("%s/%s %5s|%-5s|%.2s", "a", std::string("b"), "r", "l", "xyz"), "a/b     r|l    |xy");
    EXPECT_EQ(stringWithFormat("100%% %c%C", 'A', 0x00e9), "100% A\xc3\xa9");
    // Each star takes its number from the arguments ahead of the value; 2.25 is an exact tie and
    // goes to the even digit, 2.2.
    EXPECT_EQ(stringWithFormat("%*d|%.*f", 4, 1, 1, 2.25), "   1|2.2");
}

TEST(Foundation_Format, ObjectPlaceholderPrintsDescriptions)
{
    using platform::stringWithFormat;
    Ref<Named> named = makeRef<Named>();
    EXPECT_EQ(stringWithFormat("%C [%@] %@", 'I', "Load", named), "I [Load] Named");
    EXPECT_EQ(stringWithFormat("%@ %@ %@", 12, 2.5, static_cast<const platform::Object*>(nullptr)), "12 2.5 (null)");
    EXPECT_EQ(stringWithFormat("%@", std::string("text")), "text");
}

TEST(Foundation_Format, MismatchedArgumentsNeverReadStrayMemory)
{
    using platform::stringWithFormat;
    EXPECT_EQ(stringWithFormat("%d and %d", 1), "1 and (missing argument)");
    EXPECT_EQ(stringWithFormat("%s", 5), "(bad argument)");
    EXPECT_EQ(stringWithFormat("%d", "text"), "0");
    EXPECT_EQ(stringWithFormat("trailing %"), "trailing ");
    EXPECT_EQ(stringWithFormat("no args"), "no args");
}
