// Fuzzes the texture catalog reader (a downloaded file) with arbitrary bytes.
// Properties checked: reading never crashes or reads outside the bytes (the input
// is an exact-size copy, so the sanitizer sees any overrun); failures are the
// reader's own errors; a catalog that reads has every record's names and texture
// in range, so its three maps can be built.

#include "view/world/textures/LTCatalogFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void requireCatalog(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    auto file = LTFramesFileCreateWithBytesNoCopy(bytes.data(), bytes.size());
    if (!file) {
        requireCatalog(file.error().domain == LTCatalogErrorDomain);
        return 0;
    }
    const LTSpriteFrameMap frames = LTFramesFileCreateSpriteFrameMap(**file);
    const LTTextureMap textures = LTFramesFileCreateTextureMap(**file);
    const LTTextureFrameMap byTexture = LTFramesFileCreateTextureFrameMap(**file);
    requireCatalog(frames.size() <= (*file)->frameCount && textures.size() <= (*file)->textureCount);
    size_t listed = 0;
    for (const auto& entry : byTexture) {
        listed += entry.second.size();
    }
    requireCatalog(listed == (*file)->frameCount);
    return 0;
}
