// Fuzzes the JSON reader and writer with arbitrary bytes. Properties checked:
// reading never crashes; whatever reads back is written as JSON that reads
// back to an equal value (compact, pretty and sorted); a document reads the
// same tree (or the same error), and a copy taken from it stays equal after
// the document is gone; and the writer turns any text, however broken, into
// valid JSON.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using platform::JSONWriteOptions;
using platform::Value;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRoundTrip(const Value& value, const JSONWriteOptions& options)
{
    std::string text = platform::toJSON(value, options);
    auto again = platform::parseJSON(text);
    require(again.hasValue());
    require(*again == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    auto parsed = platform::parseJSON(bytes);
    if (parsed) {
        checkRoundTrip(*parsed, {});
        checkRoundTrip(*parsed, JSONWriteOptions { .pretty = true, .sortKeys = true });
    } else {
        require(parsed.error().domain == "JSONErrorDomain");
        require(!parsed.error().localizedDescription().empty());
    }

    Value copied;
    {
        auto document = platform::parseJSONDocument(bytes);
        require(document.hasValue() == parsed.hasValue());
        if (document) {
            require(document->root() == *parsed);
            copied = document->root();
        } else {
            require(document.error().code == parsed.error().code);
        }
    }
    if (parsed)
        require(copied == *parsed);

    // Raw bytes as a string value: always valid JSON, and the readings of
    // text never misbehave.
    Value text { std::string(bytes) };
    require(platform::parseJSON(platform::toJSON(text)).hasValue());
    (void)text.intValue();
    (void)text.longLongValue();
    (void)text.unsignedLongLongValue();
    (void)text.doubleValue();
    (void)text.boolValue();
    return 0;
}
