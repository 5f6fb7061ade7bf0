#pragma once

// Reads a tile map file (TMX: XML whose layer data is base64 text, plain or
// compressed with gzip or zlib) into plain records that the tiled map turns into
// nodes. Map files are content from outside: every count, size and tile number is
// checked against the data present, and a damaged file is refused with an error
// (the reason is logged in the "TileMaps" group) instead of leaving half a map.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/XMLParser.h"
#include "view/engine/support/CCGeometry.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "view/engine/tilemaps/CCTMXObjectGroup.h"

// Bits of a global tile id: flips in the top two, the tile id proper below.
inline constexpr uint32_t kCCTMXTileHorizontalFlag = 0x80000000u;
inline constexpr uint32_t kCCTMXTileVerticalFlag = 0x40000000u;
inline constexpr uint32_t kCCFlippedMask = 0x3FFFFFFFu;

enum : int32_t {
    CCTMXOrientationOrtho = 0,
    CCTMXOrientationHex = 1,
    CCTMXOrientationIso = 2,
};

enum : int32_t {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

enum : int32_t {
    TMXPropertyNone = 0,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

inline constexpr const char* CCTMXErrorDomain = "CCTMXErrorDomain";
enum CCTMXErrorCode : int64_t {
    CCTMXFileError = 1, // missing or unreadable
    CCTMXMalformedError = 2, // not XML, or XML that is not a tile map the engine can show
};

// Bounds on what a map file may ask for.
inline constexpr int32_t kCCTMXMaxTilesPerSide = 4096;
inline constexpr int64_t kCCTMXMaxTilesPerLayer = int64_t(1) << 20;
// All layers together are bounded by the memory their tiles take once shown, not only by
// their count: a few kilobytes of compressed data can claim millions of tiles. A shown
// tile costs its GID and its slot in the index array, its quad in memory and in the GL
// buffer, and its six indices.
inline constexpr int64_t kCCTMXBytesPerTile = 2 * 4 + 2 * 96 + 6 * 2;
inline constexpr int64_t kCCTMXMaxMapBytes = int64_t(64) << 20;
inline constexpr int32_t kCCTMXMaxTilePixels = 4096;

class CCTMXLayerInfo : public platform::Object {
public:
    CCTMXLayerInfo();
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    CGSize layerSize() const { return m_layerSize; }
    void setLayerSize(CGSize size) { m_layerSize = size; }
    // Width x height GIDs, cell (x, y) at x + y * width; empty until the data is read.
    const std::vector<uint32_t>& tiles() const { return m_tiles; }
    void setTiles(std::vector<uint32_t> tiles) { m_tiles = std::move(tiles); }
    // Hands the GID array over (the record keeps none afterwards).
    std::vector<uint32_t> takeTiles();
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    uint8_t opacity() const { return m_opacity; }
    void setOpacity(uint8_t opacity) { m_opacity = opacity; }
    bool ownTiles() const { return m_ownTiles; }
    void setOwnTiles(bool own) { m_ownTiles = own; }
    uint32_t minGID() const { return m_minGID; }
    void setMinGID(uint32_t gid) { m_minGID = gid; }
    uint32_t maxGID() const { return m_maxGID; }
    void setMaxGID(uint32_t gid) { m_maxGID = gid; }
    const platform::Value& properties() const { return m_properties; }
    platform::Value& mutableProperties() { return m_properties; }
    void setProperties(platform::Value properties) { m_properties = std::move(properties); }
    CGPoint offset() const { return m_offset; }
    void setOffset(CGPoint offset) { m_offset = offset; }

private:
    std::string m_name;
    CGSize m_layerSize = CGSizeZero;
    std::vector<uint32_t> m_tiles;
    bool m_visible = true;
    uint8_t m_opacity = 255;
    bool m_ownTiles = true;
    uint32_t m_minGID = 100000;
    uint32_t m_maxGID = 0;
    platform::Value m_properties;
    CGPoint m_offset = CGPointZero;
};

class CCTMXTilesetInfo : public platform::Object {
public:
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    uint32_t firstGid() const { return m_firstGid; }
    void setFirstGid(uint32_t gid) { m_firstGid = gid; }
    CGSize tileSize() const { return m_tileSize; }
    void setTileSize(CGSize size) { m_tileSize = size; }
    uint32_t spacing() const { return m_spacing; }
    void setSpacing(uint32_t spacing) { m_spacing = spacing; }
    uint32_t margin() const { return m_margin; }
    void setMargin(uint32_t margin) { m_margin = margin; }
    const std::string& sourceImage() const { return m_sourceImage; }
    void setSourceImage(const std::string& path) { m_sourceImage = path; }
    CGSize imageSize() const { return m_imageSize; }
    void setImageSize(CGSize size) { m_imageSize = size; }

    // The tile's rectangle in the image, in pixels (flip bits ignored).
    CGRect rectForGID(uint32_t gid) const;
    // How many whole tiles the image holds (0 when not one fits); set the image size first.
    uint32_t tileCount() const;

private:
    uint32_t columns() const;

    std::string m_name;
    uint32_t m_firstGid = 0;
    CGSize m_tileSize = CGSizeZero;
    uint32_t m_spacing = 0;
    uint32_t m_margin = 0;
    std::string m_sourceImage;
    CGSize m_imageSize = CGSizeZero;
};

class CCTMXMapInfo : public platform::Object, private platform::XMLParserDelegate {
public:
    // Creation: none when the file is missing or damaged (the reason is logged).
    static Ref<CCTMXMapInfo> formatWithTMXFile(const std::string& tmxFile);
    platform::Expected<void> initWithTMXFile(const std::string& tmxFile);
    // Reads a map held in memory; image and external tileset paths are taken
    // relative to `resourceFolder`. Empty records first, as initWithTMXFile makes them.
    platform::Expected<void> initWithXML(std::span<const uint8_t> document, const std::string& resourceFolder);
    platform::Expected<void> parseXMLFile(const std::string& xmlFilename);

    // The map
    const std::string& filename() const { return m_filename; }
    int32_t orientation() const { return m_orientation; }
    void setOrientation(int32_t orientation) { m_orientation = orientation; }
    CGSize mapSize() const { return m_mapSize; }
    void setMapSize(CGSize size) { m_mapSize = size; }
    CGSize tileSize() const { return m_tileSize; }
    void setTileSize(CGSize size) { m_tileSize = size; }
    const std::vector<Ref<CCTMXLayerInfo>>& layers() const { return m_layers; }
    void setLayers(std::vector<Ref<CCTMXLayerInfo>> layers) { m_layers = std::move(layers); }
    const std::vector<Ref<CCTMXTilesetInfo>>& tilesets() const { return m_tilesets; }
    void setTilesets(std::vector<Ref<CCTMXTilesetInfo>> tilesets) { m_tilesets = std::move(tilesets); }
    const std::vector<Ref<CCTMXObjectGroup>>& objectGroups() const { return m_objectGroups; }
    void setObjectGroups(std::vector<Ref<CCTMXObjectGroup>> groups) { m_objectGroups = std::move(groups); }
    const platform::Value& properties() const { return m_properties; }
    void setProperties(platform::Value properties) { m_properties = std::move(properties); }
    // Per-tile properties, keyed by the GID's decimal text.
    const platform::Value& tileProperties() const { return m_tileProperties; }
    void setTileProperties(platform::Value properties) { m_tileProperties = std::move(properties); }
    int32_t layerAttribs() const { return m_layerAttribs; }

private:
    void resetRecords(const std::string& filename);
    platform::Expected<void> parseDocument(std::span<const uint8_t> document);
    // XMLParserDelegate
    void didStartElement(const std::string& name, const platform::XMLAttributes& attributes) override;
    void didEndElement(const std::string& name) override;
    void foundCharacters(std::string_view characters) override;

    void startMap(const platform::XMLAttributes& attributes);
    void startTileset(const platform::XMLAttributes& attributes);
    void startExternalTileset(const std::string& source);
    void startTile(const platform::XMLAttributes& attributes);
    void startLayer(const platform::XMLAttributes& attributes);
    void startObjectGroup(const platform::XMLAttributes& attributes);
    void startImage(const platform::XMLAttributes& attributes);
    void startData(const platform::XMLAttributes& attributes);
    void startObject(const platform::XMLAttributes& attributes);
    void startProperty(const platform::XMLAttributes& attributes);
    void endData();
    // Stops the parse: the map is damaged.
    void refuse(const std::string& reason);
    std::string resolveResource(const std::string& source);

    std::string m_currentString;
    bool m_storingCharacters = false;
    int32_t m_layerAttribs = TMXLayerAttribNone;
    int32_t m_parentElement = TMXPropertyNone;
    uint32_t m_parentGID = 0;
    std::string m_filename;
    std::string m_resourceFolder;
    int32_t m_orientation = CCTMXOrientationOrtho;
    CGSize m_mapSize = CGSizeZero;
    CGSize m_tileSize = CGSizeZero;
    std::vector<Ref<CCTMXLayerInfo>> m_layers;
    std::vector<Ref<CCTMXTilesetInfo>> m_tilesets;
    std::vector<Ref<CCTMXObjectGroup>> m_objectGroups;
    platform::Value m_properties;
    platform::Value m_tileProperties;

    // Parse state beyond the records: the parser running now, and checks.
    platform::XMLParser* m_parser = nullptr;
    uint32_t m_externalDepth = 0;
    bool m_sawMap = false;
    bool m_layerHasData = false;
    bool m_layerCompressed = false;
    int64_t m_totalTiles = 0;
};
