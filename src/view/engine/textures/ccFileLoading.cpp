#include "view/engine/textures/ccFileLoading.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>
#include <cerrno>

ccBuffer ccBufferWithBytes(std::span<const uint8_t> bytes)
{
    // An empty result still gets a buffer, so callers can tell it from a failure.
    ccBuffer buffer(static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes.size(), 1))));
    if (buffer)
        std::copy(bytes.begin(), bytes.end(), buffer.get());
    return buffer;
}

int64_t ccLoadFileIntoMemory(const char* path, ccBuffer* out)
{
    QV_ASSERT(out != nullptr, "ccLoadFileIntoMemory: invalid 'out' parameter");
    out->reset();
    if (!path)
        return -1;
    // An oversized file is refused before any of it is read.
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path, kCCMaxLoadedLength);
    if (!bytes) {
        if (bytes.error().code == EFBIG)
            LLOG_ERROR(LogGroup::Textures, "%s: too large to load", path);
        return -1;
    }
    ccBuffer buffer = ccBufferWithBytes(*bytes);
    if (!buffer)
        return -1;
    *out = std::move(buffer);
    return int64_t(bytes->size());
}
