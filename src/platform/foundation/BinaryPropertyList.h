#pragma once

// Property lists in the binary format ("bplist00"), to and from Value: the
// form the keychain keeps its values in.
//
// Kinds: null, bool, integers (signed 64-bit, and unsigned beyond the signed
// range as 128-bit integers), doubles, dates, text, data, arrays and
// dictionaries. Object values cannot be written. Integers read back as Int
// except those beyond the signed range, which read as UInt; numbers still
// compare equal across kinds.
//
// The reader takes outside bytes: every length, offset and reference is checked
// against the bytes it has, cycles and over-deep nesting are refused, and a
// shared object is decoded once (so a small file cannot expand into a huge tree).

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline constexpr const char* PropertyListErrorDomain = "PropertyListErrorDomain";
// The codes of the platform's property-list readers and writers.
inline constexpr int64_t PropertyListReadCorruptError = 3840;
inline constexpr int64_t PropertyListWriteInvalidError = 3851;

Expected<std::vector<uint8_t>> binaryPropertyListFromValue(const Value& value);
Expected<Value> valueFromBinaryPropertyList(std::span<const uint8_t> bytes);

} // namespace platform
