#include "engine/ccFileLoading.h"

#include "core/LLogMacro.h"
#include "engine/CCFileUtils.h"
#include "platform/foundation/Assert.h"

#include <filesystem>
#include <system_error>

int64_t ccLoadFileIntoMemory(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccLoadFileIntoMemory: invalid 'out' parameter");
    out->reset();
    if (!path)
        return -1;
    // Refuse an oversized file before reading any of it.
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kCCMaxLoadedLength) {
        LLOG_ERROR("Textures", "%s: %llu bytes is too large to load", path, static_cast<unsigned long long>(size));
        return -1;
    }
    unsigned char* raw = nullptr;
    int32_t length = ccLoadFileIntoMemory(path, &raw);
    ccBuffer bytes(raw);
    if (length < 0 || static_cast<size_t>(length) > kCCMaxLoadedLength)
        return -1;
    // An empty file still gets a buffer, so callers can tell it from a failure.
    if (!bytes)
        bytes.reset(static_cast<uint8_t*>(std::malloc(1)));
    if (!bytes)
        return -1;
    *out = std::move(bytes);
    return length;
}
