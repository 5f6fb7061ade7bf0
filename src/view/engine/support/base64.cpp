/*
 * Decodes base64 text into bytes. base64DecodeInto fills a caller's buffer and returns the number
 * of errors; base64Decode allocates that buffer and gives it out only when the count is zero.
 * Characters outside the alphabet, such as line breaks, are skipped, and the first '=' ends the
 * input.
 */
#include "view/engine/support/base64.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

#include <cstdlib>

namespace {

int sextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

int base64DecodeInto(const char* text, size_t length, uint8_t* output, size_t outCapacity, size_t* outLength)
{
    size_t written = 0;
    int errors = 0;
    // A byte beyond the capacity is counted as an error, not written.
    auto emit = [&](uint8_t byte) {
        if (written < outCapacity)
            output[written++] = byte;
        else
            ++errors;
    };

    uint32_t bits = 0;
    int pending = 0;
    bool padded = false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '=') {
            padded = true;
            break;
        }
        int sextet = sextetOf(text[i]);
        if (sextet < 0)
            continue;
        // Four 6-bit values fill 24 bits, cut into three bytes: "TWFu" gives 77, 97, 110.
        bits = bits << 6 | uint32_t(sextet);
        if (++pending == 4) {
            emit(uint8_t(bits >> 16));
            emit(uint8_t(bits >> 8));
            emit(uint8_t(bits));
            bits = 0;
            pending = 0;
        }
    }

    if (pending == 1) {
        LLOG_ERROR(LogGroup::Textures, "base64Decode: encoding incomplete: at least 2 bits missing");
        ++errors;
    } else if (pending > 1 && !padded) {
        // Dropping the last group would hand back shortened data as if it were whole.
        LLOG_ERROR(LogGroup::Textures, "base64Decode: final group of %d characters without padding", pending);
        ++errors;
    } else if (pending == 2) {
        // Two characters carry 12 bits, so the low 4 are dropped; three carry 18, and the low 2
        // go.
        emit(uint8_t(bits >> 4));
    } else if (pending == 3) {
        emit(uint8_t(bits >> 10));
        emit(uint8_t(bits >> 2));
    }
    *outLength = written;
    return errors;
}

size_t base64Decode(const char* text, size_t length, ccBuffer* out)
{
    out->reset();
    if (!text)
        return 0;
    // The extra 3 covers a partial last group and keeps the size above zero: 7 characters get 6
    // bytes and need at most 5.
    size_t capacity = length / 4 * 3 + 3;
    ccBuffer bytes(static_cast<uint8_t*>(std::malloc(capacity)));
    if (!bytes)
        return 0;
    size_t decoded = 0;
    if (base64DecodeInto(text, length, bytes.get(), capacity, &decoded) != 0) {
        LLOG_ERROR(LogGroup::Textures, "Base64Utils: error decoding");
        return 0;
    }
    *out = std::move(bytes);
    // Empty text also returns 0, but with *out holding a buffer; after a failure *out is null.
    return decoded;
}
