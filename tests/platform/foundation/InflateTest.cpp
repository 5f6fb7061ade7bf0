/*
 * Packs known bytes with zlib and unpacks them through the platform's two ways in: inflateBounded,
 * which takes a whole stream at once, and Inflater, which keeps its state between calls. Both are
 * given a limit on the output, and the tests look at what happens at that limit and past it.
 */
#include "platform/foundation/Inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& bytes)
{
    // compressBound gives the worst case; compress then writes the real length back through its
    // pointer, and the vector is cut to that.
    uLongf length = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(length);
    EXPECT_EQ(compress(out.data(), &length, bytes.data(), uLong(bytes.size())), Z_OK);
    out.resize(length);
    return out;
}

} // namespace

// The bound is exact: a stream of exactly the bound inflates, one byte more is
// refused, and a stream cut short is refused like damaged data.
TEST(Platform_Inflate, WholeStreamsAreBoundedExactlyAndMustEnd)
{
    std::vector<uint8_t> original(100000, 'q');
    std::vector<uint8_t> packed = zlibOf(original);
    // Six bytes are the four of zlib's closing checksum and two of the packed data before it.
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 6);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& input;
        size_t bound;
        bool inflates;
    };
    const Case cases[] = {
        { "at the bound", packed, original.size(), true },
        { "one over", packed, original.size() - 1, false },
        { "cut short", cut, original.size(), false },
        { "empty", {}, original.size(), false },
    };
    for (const Case& c : cases) {
        platform::Expected<std::vector<uint8_t>> out = platform::inflateBounded(c.input, c.bound, 7);
        EXPECT_EQ(out.hasValue(), c.inflates) << c.name;
        if (out)
            EXPECT_EQ(*out, original) << c.name;
        else
            EXPECT_EQ(out.error().code, platform::kInflateBufferError) << c.name;
    }
}

TEST(Platform_Inflate, ChunkedStreamStopsAtItsBoundAndStaysFailed)
{
    std::vector<uint8_t> packed = zlibOf(std::vector<uint8_t>(50000, 0));
    platform::Inflater inflater;
    inflater.setOutputLimit(1000);
    std::vector<uint8_t> out;
    EXPECT_EQ(inflater.inflate(packed, out), platform::Inflater::Status::Failed);
    EXPECT_TRUE(inflater.exceededLimit());
    // The check allows one byte past the limit, enough to tell a stream that goes over from one
    // that ends exactly there.
    EXPECT_LE(out.size(), 1001u);
    EXPECT_EQ(inflater.inflate(packed, out), platform::Inflater::Status::Failed);
}
