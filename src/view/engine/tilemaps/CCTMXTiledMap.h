#pragma once

// A node showing a tile map file: one CCTMXLayer child per visible layer (z and tag
// its place among them), the object groups, and the map's and tiles' properties.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/tilemaps/CCTMXObjectGroup.h"
#include "view/engine/tilemaps/CCTMXXMLParser.h"

#include <string>
#include <vector>

class CCTMXLayer;

class CCTMXTiledMap : public CCNode {
public:
    // Creation: none when the file is missing or damaged (the reason is logged).
    static Ref<CCTMXTiledMap> tiledMapWithTMXFile(const std::string& tmxFile);
    platform::Expected<void> initWithTMXFile(const std::string& tmxFile);
    // The same from a map already read.
    platform::Expected<void> initWithMapInfo(CCTMXMapInfo& mapInfo);

    // Lookup
    CCTMXLayer* layerNamed(const std::string& layerName) const;
    CCTMXObjectGroup* objectGroupNamed(const std::string& groupName) const;
    const platform::Value& propertyNamed(const std::string& propertyName) const
    {
        return m_properties.get(propertyName);
    }
    // The tile's property dictionary, or null.
    const platform::Value* propertiesForGID(uint32_t gid) const;

    // Building
    platform::Expected<Ref<CCTMXLayer>> parseLayer_map(CCTMXLayerInfo& layerInfo, CCTMXMapInfo& mapInfo);
    CCTMXTilesetInfo* tilesetForLayer_map(const CCTMXLayerInfo& layerInfo, const CCTMXMapInfo& mapInfo) const;

    // Accessors
    CGSize mapSize() const { return m_mapSize; }
    CGSize tileSize() const { return m_tileSize; }
    int32_t mapOrientation() const { return m_mapOrientation; }
    const std::vector<Ref<CCTMXObjectGroup>>& objectGroups() const { return m_objectGroups; }
    void setObjectGroups(std::vector<Ref<CCTMXObjectGroup>> groups) { m_objectGroups = std::move(groups); }
    const platform::Value& properties() const { return m_properties; }
    void setProperties(platform::Value properties) { m_properties = std::move(properties); }

private:
    CGSize m_mapSize = CGSizeZero;
    CGSize m_tileSize = CGSizeZero;
    int32_t m_mapOrientation = 0;
    std::vector<Ref<CCTMXObjectGroup>> m_objectGroups;
    platform::Value m_properties;
    platform::Value m_tileProperties;
};
