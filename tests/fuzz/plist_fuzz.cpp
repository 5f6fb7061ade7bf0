// Fuzzes the binary property-list reader with arbitrary bytes (the keychain's
// files, which another application of the maker may write). Properties checked:
// reading never crashes; whatever reads back is written again and reads back to
// an equal value; failures are the reader's own errors.

#include "platform/foundation/BinaryPropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto read = platform::valueFromBinaryPropertyList(std::span<const uint8_t>(data, size));
    if (!read) {
        require(read.error().domain == platform::PropertyListErrorDomain);
        require(read.error().code == platform::PropertyListReadCorruptError);
        return 0;
    }
    // Text read from the file is always valid UTF-8, so everything read can be written.
    auto written = platform::binaryPropertyListFromValue(*read);
    require(written.hasValue());
    auto again = platform::valueFromBinaryPropertyList(*written);
    require(again.hasValue());
    // NaN never equals itself, so compare the written forms instead of the values.
    auto rewritten = platform::binaryPropertyListFromValue(*again);
    require(rewritten.hasValue() && *rewritten == *written);
    return 0;
}
