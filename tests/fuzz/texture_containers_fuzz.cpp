// Fuzzes the texture container readers with arbitrary bytes: CCZ and gzip files,
// zlib or gzip streams in memory, PVR headers (also behind each container), TGA
// files and Base64 text, as downloaded resources may hold anything; the levels of
// a PVRTC file are decoded as the engine does where the GL has no PVRTC. The
// first byte picks the reader. Properties checked: nothing crashes or reads
// outside its input (the sanitizers watch); every success stays within what it
// claims.

#include "base/core/LLogger.h"
#include "platform/gl/GLCapabilities.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/support/base64.h"
#include "view/engine/textures/CCTexturePVR.h"
#include "view/engine/textures/TGAlib.h"
#include "view/engine/textures/ZipUtils.h"
#include "view/engine/textures/ccPVRTC.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// File-based readers get the bytes through one scratch file per process.
std::string scratchFile(const char* suffix, const uint8_t* data, size_t size)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path
        = std::string(folder ? folder : "/tmp") + "/qv_texture_fuzz_" + std::to_string(::getpid()) + suffix;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file);
    if (size)
        require(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    return path;
}

// The parser needs only the device answers; no GL context is made. Pinned again
// only when the answer changes.
void pinDevice(bool npot)
{
    static int pinned = -1;
    if (pinned == int(npot))
        return;
    pinned = int(npot);
    platform::GLCapabilities capabilities;
    capabilities.maxTextureSize = 4096;
    capabilities.supportsNPOT = npot;
    capabilities.supportsBGRA8888 = true;
    platform::GLCapabilities::pin(capabilities);
    CCConfiguration::purgeSharedConfiguration();
}

void parsePVR(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return;
    Ref<CCTexturePVR> pvr = makeRef<CCTexturePVR>();
    if (!pvr->unpackPVRData_PVRLen(data, uint32_t(size)))
        return;
    uint64_t total = 0;
    require(pvr->numberOfMipmaps() >= 1 && pvr->numberOfMipmaps() <= CC_PVRMIPMAP_MAX);
    const bool pvrtc = pvr->format() == kTexturePixelFormat_PVRTC4 || pvr->format() == kTexturePixelFormat_PVRTC2;
    uint32_t width = pvr->width(), height = pvr->height();
    for (int32_t level = 0; level < pvr->numberOfMipmaps(); ++level) {
        // Small levels only: a big picture costs time, not coverage.
        if (pvrtc && uint64_t(width) * height <= 4096) {
            std::vector<uint8_t> pixels;
            bool decoded = ccDecodePVRTC(data + 52 + total, pvr->mipmapLength(level), width, height,
                pvr->format() == kTexturePixelFormat_PVRTC4 ? 4 : 2, pvr->hasAlpha(), &pixels);
            require(decoded ? pixels.size() == size_t(width) * height * 4 : pixels.empty());
        }
        total += pvr->mipmapLength(level);
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    require(total + 52 <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        // Every refusal logs a line; millions of them would only slow the run down.
        LLogger::sharedLogger().configureGroup_level("Textures", LLogLevel::None);
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    pinDevice(data[0] & 0x80);
    const uint8_t* body = data + 1;
    size_t length = size - 1;
    ccBuffer out;
    switch (data[0] % 6) {
    case 0: {
        int64_t inflated = ccInflateCCZFile(scratchFile(".ccz", body, length).c_str(), &out);
        require((inflated < 0) == !out);
        if (inflated >= 0)
            parsePVR(out.get(), size_t(inflated));
        break;
    }
    case 1: {
        int64_t inflated = ccInflateGZipFile(scratchFile(".gz", body, length).c_str(), &out);
        require((inflated < 0) == !out);
        if (inflated >= 0)
            parsePVR(out.get(), size_t(inflated));
        break;
    }
    case 2: {
        size_t inflated = ccInflateMemoryWithHint(body, length, &out, 64);
        require((inflated == 0) == !out);
        if (inflated)
            parsePVR(out.get(), inflated);
        break;
    }
    case 3:
        parsePVR(body, length);
        break;
    case 4: {
        tImageTGA* image = tgaLoad(scratchFile(".tga", body, length).c_str());
        require(image);
        if (image->status == TGA_OK) {
            size_t bytes = size_t(image->width) * size_t(image->height) * (image->pixelDepth / 8);
            if (bytes) {
                volatile uint8_t last = image->imageData[bytes - 1]; // the whole image is there
                (void)last;
            }
        }
        tgaDestroy(image);
        break;
    }
    case 5: {
        size_t decoded = base64Decode(reinterpret_cast<const char*>(body), length, &out);
        require(decoded <= length * 3 / 4 + 1);
        require((decoded == 0) == !out || decoded == 0);
        break;
    }
    }
    return 0;
}
