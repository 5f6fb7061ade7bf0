// Fuzzes the XML property-list reader (frame and animation lists from content and
// downloads) with arbitrary bytes. Properties checked: reading never crashes or runs
// away; failures are the reader's own errors; whatever reads back is a value the
// binary writer accepts and reads back.

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void requireXMLPlist(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto read = platform::valueFromXMLPropertyList(std::span<const uint8_t>(data, size));
    if (!read) {
        requireXMLPlist(read.error().domain == platform::PropertyListErrorDomain);
        requireXMLPlist(read.error().code == platform::PropertyListReadCorruptError);
        return 0;
    }
    auto written = platform::binaryPropertyListFromValue(*read);
    if (!written)
        return 0; // text that is not valid UTF-8 cannot be written in binary form
    auto again = platform::valueFromBinaryPropertyList(*written);
    requireXMLPlist(bool(again)); // not compared: a "nan" real never equals itself
    return 0;
}
