#pragma once

// Reading a downloaded content file: gzip-compressed (or plain) JSON. Damaged,
// truncated or unparsable files are refused with a clear error
// ("QVContentFileErrorDomain"), never half-read.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <span>
#include <string>

inline constexpr const char* QVContentFileErrorDomain = "QVContentFileErrorDomain";

class QVContentFile {
public:
    enum ErrorCode : int64_t { CannotRead = 1, DamagedCompression = 2, InvalidJSON = 3, WrongRootKind = 4 };

    // The file's JSON, whose root must be of the given kind (Array or Dictionary).
    static platform::Expected<platform::Value> readJSON(const std::string& path, platform::Value::Type rootKind);
    // The same for bytes in memory; `name` labels the error messages.
    static platform::Expected<platform::Value> parseJSON(
        std::span<const uint8_t> bytes, platform::Value::Type rootKind, const std::string& name);
};
