#pragma once

// Property lists into Value, in either of the platform's two forms: binary
// ("bplist00", BinaryPropertyList) and XML (<plist version="1.0">). The XML form is
// read through the platform's XML parser with its bounds; the kinds are those of the
// binary form (dictionaries, arrays, strings, integers, reals, booleans, dates, data).

#include "platform/foundation/BinaryPropertyList.h"

#include <filesystem>
#include <span>

namespace platform {

// The largest property-list file the readers take (frame and animation lists are a few
// hundred kilobytes; anything far beyond is not a property list of ours).
inline constexpr size_t kMaxPropertyListFileBytes = 32u << 20;

Expected<Value> valueFromXMLPropertyList(std::span<const uint8_t> bytes);
// Binary when the bytes start with "bplist", else XML.
Expected<Value> valueFromPropertyList(std::span<const uint8_t> bytes);
Expected<Value> readPropertyListFile(const std::filesystem::path& path);

} // namespace platform
