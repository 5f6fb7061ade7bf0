/*
 * Builds a map node from a parsed map description: it copies the map-wide data, then makes a layer
 * child for each visible layer and grows its own content size to fit them. Each layer is paired
 * with a single tileset, chosen from the gids it uses. A failure in any step travels up as an
 * error, and only tiledMapWithTMXFile logs it and returns an empty reference. The lookups
 * afterwards are linear scans, apart from the tile properties, which are found by key.
 */
#include "view/engine/tilemaps/CCTMXTiledMap.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/tilemaps/CCTMXLayer.h"

#include <algorithm>

Ref<CCTMXTiledMap> CCTMXTiledMap::tiledMapWithTMXFile(const std::string& tmxFile)
{
    Ref<CCTMXTiledMap> map = makeRef<CCTMXTiledMap>();
    if (auto made = map->initWithTMXFile(tmxFile); !made) {
        LLOG_ERROR(LogGroup::TileMaps, "%s: %s", tmxFile.c_str(), made.error().localizedDescription().c_str());
        return {};
    }
    return map;
}

platform::Expected<void> CCTMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    QV_ASSERT(!tmxFile.empty(), "TMXTiledMap: tmx file should not bi nil");
    Ref<CCTMXMapInfo> mapInfo = makeRef<CCTMXMapInfo>();
    if (auto parsed = mapInfo->initWithTMXFile(tmxFile); !parsed)
        return parsed.error();
    return initWithMapInfo(*mapInfo);
}

platform::Expected<void> CCTMXTiledMap::initWithMapInfo(CCTMXMapInfo& mapInfo)
{
    // Starts from zero because the loop below only ever enlarges it.
    setContentSize(CGSizeZero);
    if (mapInfo.tilesets().empty())
        return platform::Error(CCTMXErrorDomain, CCTMXMalformedError,
            platform::Value::dictionary(
                { { "NSLocalizedDescription", "TMXTiledMap: Map not found. Please check the filename." } }));
    m_mapSize = mapInfo.mapSize();
    m_tileSize = mapInfo.tileSize();
    m_mapOrientation = mapInfo.orientation();
    m_objectGroups = mapInfo.objectGroups();
    m_properties = mapInfo.properties();
    m_tileProperties = mapInfo.tileProperties();

    int32_t index = 0;
    for (const Ref<CCTMXLayerInfo>& layerInfo : mapInfo.layers()) {
        // Skipped before the index is advanced, so z and tag number the visible layers without
        // gaps: if the second of three is hidden, the others get 0 and 1.
        if (!layerInfo->visible())
            continue;
        platform::Expected<Ref<CCTMXLayer>> layer = parseLayer_map(*layerInfo, mapInfo);
        if (!layer)
            return layer.error();
        addChild_z_tag(*layer, index, index);
        // Width and height are maximised separately, so the result may match no single layer.
        CGSize current = contentSize(), layerSize = (*layer)->contentSize();
        setContentSize(
            CGSizeMake(std::max(current.width, layerSize.width), std::max(current.height, layerSize.height)));
        ++index;
    }
    return {};
}

platform::Expected<Ref<CCTMXLayer>> CCTMXTiledMap::parseLayer_map(CCTMXLayerInfo& layerInfo, CCTMXMapInfo& mapInfo)
{
    CCTMXTilesetInfo* tileset = tilesetForLayer_map(layerInfo, mapInfo);
    // A layer with no tiles yet can still be filled later from the first tileset.
    if (!tileset)
        tileset = mapInfo.tilesets().front().get();
    Ref<CCTMXLayer> layer = makeRef<CCTMXLayer>();
    platform::Expected<void> made = layer->initWithTilesetInfo_layerInfo_mapInfo(tileset, layerInfo, mapInfo);
    if (!made) {
        // The layer's name is put in front of the reason, since the layer's own messages do not
        // all say which layer failed.
        std::string reason = "layer \"" + layerInfo.name() + "\": " + made.error().localizedDescription();
        return platform::Error(CCTMXErrorDomain, CCTMXMalformedError,
            platform::Value::dictionary({ { "NSLocalizedDescription", reason } }));
    }
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer_map(const CCTMXLayerInfo& layerInfo, const CCTMXMapInfo& mapInfo) const
{
    const std::vector<uint32_t>& tiles = layerInfo.tiles();
    const std::vector<Ref<CCTMXTilesetInfo>>& tilesets = mapInfo.tilesets();
    // Goes from the last tileset to the first and takes the first one that some tile reaches,
    // which relies on first gids ascending. With first gids 1 and 65, a layer using 3 and 70 gets
    // the second tileset, and the layer's setup then rejects tile 3. Null means that every cell is
    // empty.
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        // Without the flip bits: a flipped tile belongs to the tileset of its id.
        for (uint32_t gid : tiles) {
            uint32_t id = gid & kCCFlippedMask;
            if (id != 0 && id >= (*it)->firstGid())
                return it->get();
        }
    }
    return nullptr;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const std::string& layerName) const
{
    if (!children())
        return nullptr;
    for (platform::Object* object : *children()) {
        // The map is an ordinary node and may have other children, so those that are not layers
        // are skipped.
        auto* layer = dynamic_cast<CCTMXLayer*>(object);
        if (layer && layer->layerName() == layerName)
            return layer;
    }
    return nullptr;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const std::string& groupName) const
{
    for (const Ref<CCTMXObjectGroup>& group : m_objectGroups)
        if (group->groupName() == groupName)
            return group.get();
    return nullptr;
}

const platform::Value* CCTMXTiledMap::propertiesForGID(uint32_t gid) const
{
    // The dictionary is keyed by the gid as decimal text: gid 5 is looked up as "5".
    return m_tileProperties.find(std::to_string(int32_t(gid)));
}
