// Fuzzes the tile map reader (map files from content and downloads) with arbitrary
// bytes. Properties checked: reading never crashes, runs away or allocates by what the
// file claims; failures are the reader's own errors; a map that reads has tile data of
// exactly its layers' sizes and tilesets numbered upward from 1, and every tile's
// rectangle can be asked for.

#include "view/engine/tilemaps/CCTMXTiledMap.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void requireTMX(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<CCTMXMapInfo> info = makeRef<CCTMXMapInfo>();
    // External tilesets and images resolve into a folder that does not exist.
    platform::Expected<void> read = info->initWithXML(std::span<const uint8_t>(data, size), "/nonexistent/qv-tmx-fuzz");
    if (!read) {
        requireTMX(read.error().domain == CCTMXErrorDomain);
        return 0;
    }
    uint32_t previous = 0;
    for (const Ref<CCTMXTilesetInfo>& tileset : info->tilesets()) {
        requireTMX(tileset->firstGid() > previous);
        previous = tileset->firstGid();
        tileset->setImageSize(CGSizeMake(64, 64));
        (void)tileset->rectForGID(tileset->firstGid() + 3);
        (void)tileset->tileCount();
    }
    Ref<CCTMXTiledMap> map = makeRef<CCTMXTiledMap>();
    for (const Ref<CCTMXLayerInfo>& layer : info->layers()) {
        requireTMX(layer->tiles().size() == size_t(layer->layerSize().width) * size_t(layer->layerSize().height));
        if (CCTMXTilesetInfo* tileset = map->tilesetForLayer_map(*layer, *info))
            for (uint32_t gid : layer->tiles())
                (void)tileset->rectForGID(gid);
    }
    return 0;
}
