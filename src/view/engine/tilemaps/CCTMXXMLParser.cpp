/*
 * Turns TMX map text into layer, tileset and object group records by answering the callbacks of an
 * XML parser. An init call empties the records, then parseDocument runs the parser, which calls
 * didStartElement, foundCharacters and didEndElement. Start handlers check attributes and fill
 * records, while m_parentElement remembers which record a later property element belongs to. Tile
 * data is gathered as text inside the data element and decoded by endData. A handler that meets
 * bad input calls refuse, which stops the running parser, and parseDocument reports the failure as
 * an error.
 */
#include "view/engine/tilemaps/CCTMXXMLParser.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Inflate.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/base64.h"
#include "view/engine/tilemaps/CCTMXObjectGroup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// A map file is text with its tiles base64-encoded; nothing sound needs more.
constexpr size_t kTMXMaxFileBytes = 32u << 20;

// The attribute's leading integer, 0 when absent or not a number; clamped to int32
// so that no later conversion of a hostile value overflows.
int32_t tmxIntAttribute(const platform::XMLAttributes& attributes, std::string_view name)
{
    const std::string* text = platform::xmlAttribute(attributes, name);
    if (!text)
        return 0;
    errno = 0;
    // strtoll stops at the first character it cannot use, so "12.7" reads as 12 and "abc" as 0.
    // Text beyond 64 bits comes back as the limit of long long, which the checks below bring down
    // to int32.
    long long value = std::strtoll(text->c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// A missing attribute and an empty one both give empty text. Callers that must tell them apart, as
// for opacity or compression, ask platform::xmlAttribute themselves.
std::string tmxStringAttribute(const platform::XMLAttributes& attributes, std::string_view name)
{
    const std::string* text = platform::xmlAttribute(attributes, name);
    return text ? *text : std::string();
}

// A resource named by the file must stay in the map's folder: relative, without "..".
bool tmxAcceptableSource(const std::string& source)
{
    // An embedded zero byte would cut the path short wherever it is passed on as a C string.
    if (source.empty() || source.front() == '/' || source.find('\0') != std::string::npos)
        return false;
    // Compared part by part, so "tiles/../a.png" is turned down while "a..b.png" passes.
    for (const auto& part : std::filesystem::path(source))
        if (part == "..")
            return false;
    return true;
}

platform::Error tmxError(CCTMXErrorCode code, const std::string& reason)
{
    return platform::Error(
        CCTMXErrorDomain, code, platform::Value::dictionary({ { "NSLocalizedDescription", reason } }));
}

} // namespace

// Layer records

CCTMXLayerInfo::CCTMXLayerInfo()
    : m_properties(platform::Value::dictionary())
{
}

std::vector<uint32_t> CCTMXLayerInfo::takeTiles()
{
    // Moved out, so the array changes hands without a copy. The clear is needed because a
    // moved-from vector is valid but not guaranteed to be empty.
    std::vector<uint32_t> tiles = std::move(m_tiles);
    m_tiles.clear();
    return tiles;
}

// Tileset records

uint32_t CCTMXTilesetInfo::columns() const
{
    // The margin lies on both sides, and n tiles have n - 1 gaps between them, so one spacing is
    // added back before dividing. An image 103 wide with margin 2, spacing 1 and tiles of 32 gives
    // 103 - 4 + 1 = 100, over 33, hence 3 columns; at 101 wide only 2 fit.
    float across = m_imageSize.width - 2 * float(m_margin) + float(m_spacing);
    float step = m_tileSize.width + float(m_spacing);
    // The negated form also catches NaN, which like a negative number must not reach the cast to
    // unsigned.
    if (!(step > 0) || !(across > 0))
        return 0;
    return uint32_t(across / step);
}

uint32_t CCTMXTilesetInfo::tileCount() const
{
    float down = m_imageSize.height - 2 * float(m_margin) + float(m_spacing);
    float step = m_tileSize.height + float(m_spacing);
    if (!(step > 0) || !(down > 0))
        return 0;
    uint64_t count = uint64_t(columns()) * uint64_t(down / step);
    return uint32_t(std::min<uint64_t>(count, std::numeric_limits<uint32_t>::max()));
}

CGRect CCTMXTilesetInfo::rectForGID(uint32_t gid) const
{
    // With first GID 1 and 3 columns, GID 5 becomes id 4, which is column 1, row 1; for tiles of
    // 32, margin 2 and spacing 1 the rectangle starts at (35, 35). The GID must not be below
    // m_firstGid, or the unsigned subtraction wraps to a huge id.
    uint32_t id = (gid & kCCFlippedMask) - m_firstGid;
    uint32_t across = std::max(columns(), 1u); // no tile fits: every id maps into the first column
    float x = float(m_margin) + (m_tileSize.width + float(m_spacing)) * float(id % across);
    float y = float(m_margin) + (m_tileSize.height + float(m_spacing)) * float(id / across);
    return CGRectMake(x, y, m_tileSize.width, m_tileSize.height);
}

// Map records

Ref<CCTMXMapInfo> CCTMXMapInfo::formatWithTMXFile(const std::string& tmxFile)
{
    Ref<CCTMXMapInfo> info = makeRef<CCTMXMapInfo>();
    // A failure ends here as a log line and an empty Ref. Code that needs the error itself calls
    // initWithTMXFile.
    if (auto parsed = info->initWithTMXFile(tmxFile); !parsed) {
        LLOG_ERROR(LogGroup::TileMaps, "%s: %s", tmxFile.c_str(), parsed.error().localizedDescription().c_str());
        return {};
    }
    return info;
}

// Lets an init call be repeated on the same object. A leftover m_sawMap would refuse the next map
// as a second one, and a leftover m_totalTiles would count old layers against its memory limit.
void CCTMXMapInfo::resetRecords(const std::string& filename)
{
    m_tilesets.clear();
    m_layers.clear();
    m_objectGroups.clear();
    m_filename = filename;
    m_properties = platform::Value::dictionary();
    m_tileProperties = platform::Value::dictionary();
    m_currentString.clear();
    m_currentString.reserve(1024);
    m_storingCharacters = false;
    m_layerAttribs = TMXLayerAttribNone;
    m_parentElement = TMXPropertyNone;
    m_orientation = CCTMXOrientationOrtho;
    m_sawMap = false;
    m_totalTiles = 0;
}

platform::Expected<void> CCTMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    resetRecords(tmxFile);
    return parseXMLFile(tmxFile);
}

platform::Expected<void> CCTMXMapInfo::initWithXML(std::span<const uint8_t> document, const std::string& resourceFolder)
{
    resetRecords(std::string());
    m_resourceFolder = resourceFolder;
    return parseDocument(document);
}

// Does not empty the records, unlike the init methods. Called directly on an object that has
// already read a map, it refuses the next map element as a second one.
platform::Expected<void> CCTMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    std::string path = CCFileUtils::fullPathFromRelativePath(xmlFilename);
    if (path.empty())
        return tmxError(CCTMXFileError, "Error parsing file: " + xmlFilename + ".");
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path, kTMXMaxFileBytes);
    if (!bytes)
        return tmxError(
            CCTMXFileError, "Error parsing file: " + xmlFilename + ". " + bytes.error().localizedDescription());
    m_resourceFolder = std::filesystem::path(path).parent_path().string();
    return parseDocument(*bytes);
}

platform::Expected<void> CCTMXMapInfo::parseDocument(std::span<const uint8_t> document)
{
    platform::XMLParser parser(*this);
    // An external tileset is parsed from inside a callback of the map's own parser, so this method
    // can be active twice. Saving and restoring the pointer lets refuse stop the inner document
    // while it is read and the outer one afterwards.
    platform::XMLParser* outer = m_parser;
    m_parser = &parser;
    platform::Expected<void> parsed = parser.parse(document);
    m_parser = outer;
    if (!parsed) {
        std::string reason = parsed.error().localizedDescription();
        return tmxError(CCTMXMalformedError, reason);
    }
    // The checks below concern a finished map, and the enclosing one is still incomplete while an
    // external tileset is read.
    if (m_externalDepth > 0)
        return {};
    if (!m_sawMap)
        return tmxError(CCTMXMalformedError, "TMX: the file holds no map");
    // A layer the file named but never filled would leave the map without its tiles.
    for (const Ref<CCTMXLayerInfo>& layer : m_layers)
        if (layer->tiles().empty())
            return tmxError(CCTMXMalformedError, "TMX: layer \"" + layer->name() + "\" has no tile data");
    return {};
}

// Only tells the parser to stop; the calling handler must still return by itself. Clearing
// m_storingCharacters keeps didEndElement from decoding the text of a refused data element.
void CCTMXMapInfo::refuse(const std::string& reason)
{
    m_storingCharacters = false;
    if (m_parser)
        m_parser->abortParsing(reason);
}

std::string CCTMXMapInfo::resolveResource(const std::string& source)
{
    return m_resourceFolder.empty() ? source : (std::filesystem::path(m_resourceFolder) / source).string();
}

// Dispatches on the name alone; the handlers check whether the element may stand where it does.
// Names not listed are passed over without an error.
void CCTMXMapInfo::didStartElement(const std::string& name, const platform::XMLAttributes& attributes)
{
    if (name == "map")
        startMap(attributes);
    else if (name == "tileset")
        startTileset(attributes);
    else if (name == "tile")
        startTile(attributes);
    else if (name == "layer")
        startLayer(attributes);
    else if (name == "objectgroup")
        startObjectGroup(attributes);
    else if (name == "image")
        startImage(attributes);
    else if (name == "data")
        startData(attributes);
    else if (name == "object")
        startObject(attributes);
    else if (name == "property")
        startProperty(attributes);
}

void CCTMXMapInfo::startMap(const platform::XMLAttributes& attributes)
{
    if (m_sawMap || m_externalDepth > 0)
        return refuse("TMX: a second map element");
    m_sawMap = true;
    // An orientation that is absent or unknown leaves the orthogonal value set by resetRecords.
    std::string orientation = tmxStringAttribute(attributes, "orientation");
    if (orientation == "orthogonal")
        m_orientation = CCTMXOrientationOrtho;
    else if (orientation == "isometric")
        m_orientation = CCTMXOrientationIso;
    else if (orientation == "hexagonal")
        m_orientation = CCTMXOrientationHex;
    int32_t width = tmxIntAttribute(attributes, "width"), height = tmxIntAttribute(attributes, "height");
    int32_t tileWidth = tmxIntAttribute(attributes, "tilewidth");
    int32_t tileHeight = tmxIntAttribute(attributes, "tileheight");
    // A map side of 0 passes, whereas tile sizes must be positive. The upper limits keep later
    // products exact: 4096 tiles of 4096 pixels make 2^24, which a float holds without rounding.
    if (width < 0 || height < 0 || width > kCCTMXMaxTilesPerSide || height > kCCTMXMaxTilesPerSide)
        return refuse("TMX: map size out of range");
    if (tileWidth <= 0 || tileHeight <= 0 || tileWidth > kCCTMXMaxTilePixels || tileHeight > kCCTMXMaxTilePixels)
        return refuse("TMX: tile size out of range");
    m_mapSize = CGSizeMake(float(width), float(height));
    m_tileSize = CGSizeMake(float(tileWidth), float(tileHeight));
    m_parentElement = TMXPropertyMap;
}

void CCTMXMapInfo::startTileset(const platform::XMLAttributes& attributes)
{
    if (!m_sawMap)
        return refuse("TMX: a tileset outside the map");
    if (const std::string* source = platform::xmlAttribute(attributes, "source"))
        return startExternalTileset(*source);
    int32_t firstGid = tmxIntAttribute(attributes, "firstgid");
    int32_t spacing = tmxIntAttribute(attributes, "spacing"), margin = tmxIntAttribute(attributes, "margin");
    int32_t tileWidth = tmxIntAttribute(attributes, "tilewidth");
    int32_t tileHeight = tmxIntAttribute(attributes, "tileheight");
    if (firstGid < 1 || uint32_t(firstGid) > kCCFlippedMask)
        return refuse("TMX: tileset first GID out of range");
    // First GIDs must strictly rise, which keeps m_tilesets sorted. After a tileset starting at
    // 101, one starting at 101 or 50 is refused.
    if (!m_tilesets.empty() && uint32_t(firstGid) <= m_tilesets.back()->firstGid())
        return refuse("TMX: tilesets out of GID order");
    if (spacing < 0 || margin < 0 || spacing > kCCTMXMaxTilePixels || margin > kCCTMXMaxTilePixels)
        return refuse("TMX: tileset spacing or margin out of range");
    if (tileWidth <= 0 || tileHeight <= 0 || tileWidth > kCCTMXMaxTilePixels || tileHeight > kCCTMXMaxTilePixels)
        return refuse("TMX: tileset tile size out of range");
    Ref<CCTMXTilesetInfo> tileset = makeRef<CCTMXTilesetInfo>();
    tileset->setName(tmxStringAttribute(attributes, "name"));
    tileset->setFirstGid(uint32_t(firstGid));
    tileset->setSpacing(uint32_t(spacing));
    tileset->setMargin(uint32_t(margin));
    tileset->setTileSize(CGSizeMake(float(tileWidth), float(tileHeight)));
    m_tilesets.push_back(tileset);
}

void CCTMXMapInfo::startExternalTileset(const std::string& source)
{
    // One level only: an external tileset naming another could name itself.
    if (m_externalDepth > 0 || !tmxAcceptableSource(source))
        return refuse("TMX: external tileset \"" + source + "\" refused");
    std::string path = resolveResource(source);
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path, kTMXMaxFileBytes);
    if (!bytes)
        return refuse("TMX: external tileset \"" + source + "\": " + bytes.error().localizedDescription());
    // While the depth is above 0, the handlers for map, layer, object group and tile data refuse,
    // and parseDocument skips its whole-map checks. It is lowered before the result is examined,
    // so a failed parse leaves the count balanced too.
    ++m_externalDepth;
    platform::Expected<void> parsed = parseDocument(*bytes);
    --m_externalDepth;
    if (!parsed)
        refuse("TMX: external tileset \"" + source + "\": " + parsed.error().localizedDescription());
}

void CCTMXMapInfo::startTile(const platform::XMLAttributes& attributes)
{
    if (m_tilesets.empty())
        return refuse("TMX: a tile outside a tileset");
    int32_t id = tmxIntAttribute(attributes, "id");
    // The file's id counts from 0 within its tileset: with first GID 101, id 4 is GID 105. A
    // negative id counts as 0 in this sum, since converting it to unsigned would give a huge
    // number, and is refused just below.
    uint64_t gid = uint64_t(m_tilesets.back()->firstGid()) + uint64_t(std::max(id, 0));
    if (id < 0 || gid > kCCFlippedMask)
        return refuse("TMX: tile id out of range");
    m_parentGID = uint32_t(gid);
    // startProperty adds to this dictionary, so it has to exist first. A second tile element with
    // the same GID starts again from an empty one.
    m_tileProperties.set(std::to_string(m_parentGID), platform::Value::dictionary());
    m_parentElement = TMXPropertyTile;
}

void CCTMXMapInfo::startLayer(const platform::XMLAttributes& attributes)
{
    if (!m_sawMap || m_externalDepth > 0)
        return refuse("TMX: a layer outside the map");
    int32_t width = tmxIntAttribute(attributes, "width"), height = tmxIntAttribute(attributes, "height");
    // A layer of 1024 x 1024 just passes this check, with 2^20 tiles, but the memory limit below
    // is tighter and refuses it.
    if (width <= 0 || height <= 0 || width > kCCTMXMaxTilesPerSide || height > kCCTMXMaxTilesPerSide
        || int64_t(width) * height > kCCTMXMaxTilesPerLayer)
        return refuse("TMX: layer size out of range");
    // Summed over the layers so far, before this one's data is decoded. At 212 bytes per tile, a
    // 512 x 512 layer takes 53 MB and passes; a second one makes 106 MB, over the limit of 64.
    m_totalTiles += int64_t(width) * height;
    // The message rounds the needed size up, so a map just over the limit reads as 65 MB against
    // 64.
    if (m_totalTiles * kCCTMXBytesPerTile > kCCTMXMaxMapBytes)
        return refuse(platform::stringWithFormat("TMX: the tiles of all layers would take %lld MB, more than a map may "
                                                 "take (%lld MB)",
            (long long)((m_totalTiles * kCCTMXBytesPerTile + (1 << 20) - 1) >> 20),
            (long long)(kCCTMXMaxMapBytes >> 20)));
    Ref<CCTMXLayerInfo> layer = makeRef<CCTMXLayerInfo>();
    layer->setName(tmxStringAttribute(attributes, "name"));
    layer->setLayerSize(CGSizeMake(float(width), float(height)));
    layer->setVisible(tmxStringAttribute(attributes, "visible") != "0");
    if (const std::string* opacity = platform::xmlAttribute(attributes, "opacity")) {
        // Clamped: a value outside [0, 1] (or not a number) would not fit the byte.
        float value = std::strtof(opacity->c_str(), nullptr);
        value = std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f);
        // Cut, not rounded: 0.5 gives 127. Without the attribute the record keeps 255, while text
        // that strtof cannot read counts as 0.
        layer->setOpacity(uint8_t(255 * value));
    }
    int32_t x = tmxIntAttribute(attributes, "x"), y = tmxIntAttribute(attributes, "y");
    // Widened first, because the lowest int32 has no positive counterpart in 32 bits.
    if (std::abs(int64_t(x)) > kCCTMXMaxTilesPerSide || std::abs(int64_t(y)) > kCCTMXMaxTilesPerSide)
        return refuse("TMX: layer offset out of range");
    layer->setOffset(ccp(float(x), float(y)));
    // The layer joins the list before its tiles are known; if no data element fills it,
    // parseDocument refuses the map.
    m_layers.push_back(layer);
    m_layerHasData = false;
    m_parentElement = TMXPropertyLayer;
}

void CCTMXMapInfo::startObjectGroup(const platform::XMLAttributes& attributes)
{
    if (!m_sawMap || m_externalDepth > 0)
        return refuse("TMX: an object group outside the map");
    Ref<CCTMXObjectGroup> group = CCTMXObjectGroup::objectGroup();
    group->setGroupName(tmxStringAttribute(attributes, "name"));
    int32_t x = tmxIntAttribute(attributes, "x"), y = tmxIntAttribute(attributes, "y");
    if (std::abs(int64_t(x)) > kCCTMXMaxTilesPerSide || std::abs(int64_t(y)) > kCCTMXMaxTilesPerSide)
        return refuse("TMX: object group offset out of range");
    // The file gives the offset in tiles, but startObject adds it to pixel coordinates. An x of 2
    // with map tiles 32 wide becomes 64.
    group->setPositionOffset(ccp(float(x) * m_tileSize.width, float(y) * m_tileSize.height));
    m_objectGroups.push_back(group);
    m_parentElement = TMXPropertyObjectGroup;
}

void CCTMXMapInfo::startImage(const platform::XMLAttributes& attributes)
{
    if (m_tilesets.empty())
        return refuse("TMX: an image outside a tileset");
    std::string source = tmxStringAttribute(attributes, "source");
    if (!tmxAcceptableSource(source))
        return refuse("TMX: tileset image \"" + source + "\" refused");
    // Goes to the tileset opened last. Only the path is taken: the record's image size stays zero,
    // and tileCount gives 0, until setImageSize is called.
    m_tilesets.back()->setSourceImage(resolveResource(source));
}

void CCTMXMapInfo::startData(const platform::XMLAttributes& attributes)
{
    // startProperty leaves m_parentElement alone, so data may follow the layer's own properties.
    // Once the layer has closed, the value no longer matches.
    if (m_layers.empty() || m_parentElement != TMXPropertyLayer || m_externalDepth > 0)
        return refuse("TMX: tile data outside a layer");
    if (m_layerHasData)
        return refuse("TMX: a layer with tile data twice");
    std::string encoding = tmxStringAttribute(attributes, "encoding");
    if (encoding != "base64")
        return refuse("TMX tile map: Only base64 and/or gzip/zlib maps are supported");
    m_layerAttribs |= TMXLayerAttribBase64;
    m_storingCharacters = true;
    m_currentString.clear();
    int32_t compression = 0;
    if (const std::string* method = platform::xmlAttribute(attributes, "compression")) {
        if (*method == "gzip")
            compression = TMXLayerAttribGzip;
        else if (*method == "zlib")
            compression = TMXLayerAttribZlib;
        else
            return refuse("TMX: unsupported compression method");
    }
    // The record keeps every encoding seen; this layer is read by its own.
    m_layerAttribs |= compression;
    // endData chooses by this flag, because m_layerAttribs adds up over the layers and cannot say
    // how a single one was packed.
    m_layerCompressed = compression != 0;
}

void CCTMXMapInfo::startObject(const platform::XMLAttributes& attributes)
{
    if (m_objectGroups.empty())
        return refuse("TMX: an object outside an object group");
    CCTMXObjectGroup& group = *m_objectGroups.back();
    platform::Value object = platform::Value::dictionary();
    object.set("name", tmxStringAttribute(attributes, "name"));
    object.set("type", tmxStringAttribute(attributes, "type"));
    // In 64 bits: the file's numbers are clamped to 32 bits, their sums need more.
    int64_t x = int64_t(tmxIntAttribute(attributes, "x")) + int64_t(group.positionOffset().x);
    int64_t y = int64_t(tmxIntAttribute(attributes, "y")) + int64_t(group.positionOffset().y);
    // The file measures y downwards from the top of the map, while the record holds the distance
    // from the bottom of the map to the object's lower edge. On a map 10 tiles of 32 high, y 64
    // with height 32 gives 320 - 64 - 32 = 224.
    int64_t mapHeight = int64_t(m_mapSize.height * m_tileSize.height);
    int64_t flippedY = mapHeight - y - int64_t(tmxIntAttribute(attributes, "height"));
    object.set("x", platform::Value(static_cast<long long>(x)));
    object.set("y", platform::Value(static_cast<long long>(flippedY)));
    object.set("width", tmxStringAttribute(attributes, "width"));
    object.set("height", tmxStringAttribute(attributes, "height"));
    group.mutableObjects().append(std::move(object));
    m_parentElement = TMXPropertyObject;
}

void CCTMXMapInfo::startProperty(const platform::XMLAttributes& attributes)
{
    std::string name = tmxStringAttribute(attributes, "name");
    platform::Value value(tmxStringAttribute(attributes, "value"));
    // startLayer, startObjectGroup and startObject append their record before setting
    // m_parentElement, so the back() calls below find one. A property without an owner is dropped
    // silently.
    switch (m_parentElement) {
    case TMXPropertyMap:
        m_properties.set(name, std::move(value));
        break;
    case TMXPropertyLayer:
        m_layers.back()->mutableProperties().set(name, std::move(value));
        break;
    case TMXPropertyObjectGroup:
        m_objectGroups.back()->mutableProperties().set(name, std::move(value));
        break;
    case TMXPropertyObject: {
        std::vector<platform::Value>& objects = m_objectGroups.back()->mutableObjects().mutableArrayItems();
        objects.back().set(name, std::move(value));
        break;
    }
    case TMXPropertyTile: {
        std::string key = std::to_string(m_parentGID);
        // Taken out, extended and stored again, so the change reaches m_tileProperties whether or
        // not get hands out a copy.
        platform::Value tile = m_tileProperties.get(key);
        tile.set(name, std::move(value));
        m_tileProperties.set(key, std::move(tile));
        break;
    }
    default:
        break;
    }
}

void CCTMXMapInfo::didEndElement(const std::string& name)
{
    if (name == "data" && m_storingCharacters)
        endData();
    else if (name == "map" || name == "layer" || name == "objectgroup" || name == "object")
        m_parentElement = TMXPropertyNone;
}

void CCTMXMapInfo::endData()
{
    m_storingCharacters = false;
    CCTMXLayerInfo& layer = *m_layers.back();
    // A layer of 10 x 10 must yield exactly 400 bytes. startLayer has kept both sides positive and
    // small, so the casts from float are exact.
    size_t expected = size_t(layer.layerSize().width) * size_t(layer.layerSize().height) * sizeof(uint32_t);
    ccBuffer decoded;
    size_t decodedLength = base64Decode(m_currentString.data(), m_currentString.size(), &decoded);
    if (decodedLength == 0)
        return refuse("TMX: layer \"" + layer.name() + "\": damaged base64 data");
    std::vector<uint8_t> bytes;
    if (m_layerCompressed) {
        // Bounded by what the layer can hold: a stream inflating further is damaged.
        platform::Expected<std::vector<uint8_t>> inflated
            = platform::inflateBounded(std::span<const uint8_t>(decoded.get(), decodedLength), expected, expected);
        if (!inflated)
            return refuse("TMX: layer \"" + layer.name() + "\": " + inflated.error().localizedDescription());
        bytes = std::move(*inflated);
    } else {
        bytes.assign(decoded.get(), decoded.get() + decodedLength);
    }
    // Holds for plain and inflated data alike. With fewer bytes the memcpy below would read past
    // the end; with more, the layer's size and its data disagree.
    if (bytes.size() != expected)
        return refuse("TMX: layer \"" + layer.name() + "\": tile data of " + std::to_string(bytes.size())
            + " bytes for " + std::to_string(expected / sizeof(uint32_t)) + " tiles");
    std::vector<uint32_t> tiles(expected / sizeof(uint32_t));
    std::memcpy(tiles.data(), bytes.data(), expected); // the device's byte order, as written
    layer.setTiles(std::move(tiles));
    m_layerHasData = true;
    m_currentString.clear();
}

// One run of text may arrive in several pieces, hence the append. Text outside a data element is
// ignored.
void CCTMXMapInfo::foundCharacters(std::string_view characters)
{
    if (m_storingCharacters)
        m_currentString.append(characters);
}
