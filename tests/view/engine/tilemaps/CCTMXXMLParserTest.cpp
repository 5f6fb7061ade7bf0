/*
 * Checks how CCTMXMapInfo turns TMX text into map, tileset, layer and object group data, and how
 * it refuses damaged text. mapText and layerText build a document around the encoded cells from
 * dataElement. parseText hands such a text over from memory, while other tests write it to a file
 * and call formatWithTMXFile. One parameterised test reads the same cells back from several
 * encodings, and another runs a table of faulty maps, each with words its error must contain.
 * Images named by tilesets are compared as paths and not loaded by the tests.
 */
#include "view/engine/tilemaps/CCTMXXMLParser.h"

#include "support/TileMapTestSupport.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tilemaptest::dataElement;

// Twelve cells, or 48 bytes at four bytes each. The ninth has its highest bit set, so a reader
// that dropped the flip bits would not give the same list back.
const std::vector<uint32_t> kFourByThree = { 1, 2, 0, 3, 0, 4, 4, 0, 0x80000001u, 0, 2, 1 };

// Passing mapAttributes replaces the whole default set, so a caller that wants to change one size
// has to state the others too.
std::string mapText(const std::string& body,
    const std::string& mapAttributes
    = "orientation=\"orthogonal\" width=\"4\" height=\"3\" tilewidth=\"8\" tileheight=\"8\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" " + mapAttributes + ">\n" + body
        + "\n</map>\n";
}

const std::string kTileset = "<tileset firstgid=\"1\" name=\"ground\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\" "
                             "margin=\"2\"><image source=\"ground.png\" width=\"16\" height=\"16\"/></tileset>";

// The data text goes in unchanged, so a caller can pass two data elements, some other XML or
// nothing at all. The attributes replace the default name and size together.
std::string layerText(
    const std::string& data, const std::string& attributes = "name=\"floor\" width=\"4\" height=\"3\"")
{
    return "<layer " + attributes + ">" + data + "</layer>";
}

platform::Expected<void> parseText(CCTMXMapInfo& info, const std::string& text)
{
    return info.initWithXML(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "/maps");
}

} // namespace

class TMXLayerEncoding : public ::testing::TestWithParam<const char*> { };

TEST_P(TMXLayerEncoding, LayerDataReadsBackCellByCell)
{
    // The parameter picks the encoding, names the file and decides which flags are expected.
    const std::string encoding = GetParam();
    std::string path = tilemaptest::writeText(tilemaptest::folder("encodings") / (encoding + ".tmx"),
        mapText(kTileset + layerText(dataElement(kFourByThree, encoding))));
    Ref<CCTMXMapInfo> info = CCTMXMapInfo::formatWithTMXFile(path);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->layers().size(), 1u);
    EXPECT_EQ(info->layers()[0]->tiles(), kFourByThree); // flip bits kept as stored
    // The base64 flag is expected for all three parameters, since compressed data is also stored
    // as base64 text; gzip and zlib add their own flag to it.
    int32_t expectedBits = TMXLayerAttribNone | TMXLayerAttribBase64
        | (encoding == "gzip"        ? TMXLayerAttribGzip
                : encoding == "zlib" ? TMXLayerAttribZlib
                                     : 0);
    EXPECT_EQ(info->layerAttribs(), expectedBits);
    ASSERT_EQ(info->tilesets().size(), 1u);
    EXPECT_EQ(info->tilesets()[0]->sourceImage(), (tilemaptest::folder("encodings") / "ground.png").string());
}

// Here "base64" means cells stored without compression.
INSTANTIATE_TEST_SUITE_P(Engine, TMXLayerEncoding, ::testing::Values("base64", "zlib", "gzip"));

TEST(Engine_TMXMapInfo, ReadsMapTilesetsLayersObjectsAndProperties)
{
    // The three layers cover different paths: half sets opacity, visibility and offset, plain
    // leaves them out so that the defaults show, and hidden is switched off. Each also uses a
    // different encoding.
    std::string body = "<properties><property name=\"weather\" value=\"rain\"/></properties>"
        + std::string("<tileset firstgid=\"1\" name=\"ground\" tilewidth=\"32\" tileheight=\"32\" spacing=\"2\" "
                      "margin=\"3\"><image source=\"ground.png\"/><tile id=\"4\"><properties>"
                      "<property name=\"kind\" value=\"water\"/></properties></tile></tileset>")
        + layerText(dataElement(std::vector<uint32_t>(100, 1), "zlib"),
            "name=\"half\" width=\"10\" height=\"10\" opacity=\"0.5\" visible=\"1\" x=\"2\" y=\"3\"")
        + "<layer name=\"plain\" width=\"10\" height=\"10\"><properties><property name=\"cc_vertexz\" "
          "value=\"automatic\"/></properties>"
        + dataElement(std::vector<uint32_t>(100, 0), "base64") + "</layer>"
        + layerText(dataElement(std::vector<uint32_t>(100, 0), "gzip"),
            "name=\"hidden\" width=\"10\" height=\"10\" visible=\"0\"")
        + "<objectgroup name=\"spots\" x=\"1\" y=\"0\"><properties><property name=\"team\" value=\"red\"/></properties>"
          "<object name=\"well\" type=\"water\" x=\"10\" y=\"32\" width=\"20\" height=\"16\"><properties>"
          "<property name=\"depth\" value=\"3\"/></properties></object></objectgroup>";
    Ref<CCTMXMapInfo> info = makeRef<CCTMXMapInfo>();
    ASSERT_TRUE(parseText(*info,
        mapText(body, "orientation=\"isometric\" width=\"10\" height=\"10\" tilewidth=\"32\" tileheight=\"32\"")));

    EXPECT_EQ(info->orientation(), CCTMXOrientationIso);
    EXPECT_EQ(info->mapSize().width, 10);
    EXPECT_EQ(info->tileSize().height, 32);
    EXPECT_EQ(info->properties()["weather"].stringValue(), "rain");
    const CCTMXTilesetInfo& tileset = *info->tilesets().at(0);
    EXPECT_EQ(tileset.name(), "ground");
    EXPECT_EQ(tileset.firstGid(), 1u);
    EXPECT_EQ(tileset.spacing(), 2u);
    EXPECT_EQ(tileset.margin(), 3u);
    EXPECT_EQ(tileset.sourceImage(), "/maps/ground.png");
    // Tile properties are keyed by the GID written as text: tile id 4 plus the first GID 1 gives
    // "5".
    EXPECT_EQ(info->tileProperties()["5"]["kind"].stringValue(), "water");

    ASSERT_EQ(info->layers().size(), 3u);
    const CCTMXLayerInfo& half = *info->layers()[0];
    // 0.5 * 255 is 127.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(half.opacity(), 127);
    EXPECT_TRUE(half.visible());
    EXPECT_EQ(half.offset().x, 2);
    EXPECT_EQ(half.offset().y, 3);
    // A layer without an opacity attribute is fully opaque, and one without a visible attribute is
    // shown.
    EXPECT_EQ(info->layers()[1]->opacity(), 255);
    EXPECT_TRUE(info->layers()[1]->visible());
    EXPECT_EQ(info->layers()[1]->properties()["cc_vertexz"].stringValue(), "automatic");
    EXPECT_FALSE(info->layers()[2]->visible());

    ASSERT_EQ(info->objectGroups().size(), 1u);
    const CCTMXObjectGroup& group = *info->objectGroups()[0];
    // The group's offset is given in tiles and kept in pixels: 1 * 32 = 32.
    EXPECT_EQ(group.positionOffset().x, 32);
    EXPECT_EQ(group.propertyNamed("team").stringValue(), "red");
    const platform::Value* well = group.objectNamed("well");
    ASSERT_TRUE(well);
    // The object's own x of 10 is moved by the group offset: 10 + 32 = 42.
    EXPECT_EQ((*well)["x"].intValue(), 42);
    // The file counts y downward from the top, the result counts upward from the bottom. The map
    // is 10 * 32 = 320 high, so taking off the object's y and its height leaves 272, the height of
    // its lower edge.
    EXPECT_EQ((*well)["y"].intValue(), 320 - 32 - 16);
    EXPECT_EQ((*well)["width"].stringValue(), "20");
    EXPECT_EQ((*well)["type"].stringValue(), "water");
    EXPECT_EQ((*well)["depth"].stringValue(), "3");
    // An unknown name gives null, so callers have to test the result before using it.
    EXPECT_EQ(group.objectNamed("pond"), nullptr);
}

TEST(Engine_TMXMapInfo, ExternalTilesetIsReadFromTheMapsFolder)
{
    std::filesystem::path dir = tilemaptest::folder("external");
    // The map itself holds just the first GID and the source; the name, tile size and image come
    // from this second file.
    tilemaptest::writeText(dir / "trees.tsx",
        "<?xml version=\"1.0\"?><tileset name=\"trees\" firstgid=\"5\" tilewidth=\"16\" tileheight=\"16\">"
        "<image source=\"trees.png\"/></tileset>");
    // The cells hold GIDs 1 to 4 although the tileset starts at 5. The map is still expected to
    // load, so parsing does not depend on each GID having a tileset.
    std::string path = tilemaptest::writeText(dir / "map.tmx",
        mapText("<tileset firstgid=\"5\" source=\"trees.tsx\"/>" + layerText(dataElement(kFourByThree, "base64"))));
    Ref<CCTMXMapInfo> info = CCTMXMapInfo::formatWithTMXFile(path);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->tilesets().size(), 1u);
    EXPECT_EQ(info->tilesets()[0]->name(), "trees");
    // The map and the tileset file both say 5, so this holds whichever of the two values is kept.
    EXPECT_EQ(info->tilesets()[0]->firstGid(), 5u);
    EXPECT_EQ(info->tilesets()[0]->sourceImage(), (dir / "trees.png").string());
}

TEST(Engine_TMXTilesetInfo, RectForGIDCountsMarginAndSpacingAndIgnoresFlips)
{
    CCTMXTilesetInfo tileset;
    tileset.setFirstGid(1);
    tileset.setTileSize(CGSizeMake(30, 30));
    tileset.setMargin(2);
    tileset.setSpacing(2);
    // The grid is worked out from this size, so it has to be set before rectForGID and tileCount
    // are asked.
    tileset.setImageSize(CGSizeMake(100, 100));
    CGRect rect = tileset.rectForGID(5); // id 4: three columns, so row 1, column 1
    // One step is a tile plus the spacing, 30 + 2 = 32, and the margin of 2 comes first, so column
    // 1 starts at 2 + 32 = 34. Row 1 gives the same y.
    EXPECT_EQ(rect.origin.x, 34);
    EXPECT_EQ(rect.origin.y, 34);
    EXPECT_EQ(rect.size.width, 30);
    // The flip flags share one integer with the GID. Left in, they would make a huge tile id and a
    // rectangle far outside the image.
    CGRect flipped = tileset.rectForGID(5 | kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag);
    EXPECT_EQ(flipped.origin.x, rect.origin.x);
    EXPECT_EQ(flipped.origin.y, rect.origin.y);
    // Three tiles fit along each side: 2 + 3 * 30 + 2 * 2 = 96 of 100 pixels, with no room for a
    // fourth.
    EXPECT_EQ(tileset.tileCount(), 9u);
}

// Damaged map files: each is refused with an error naming what is wrong; none crashes,
// none allocates by what it claims rather than by what it holds.
struct DamagedMapCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    std::string text;
    // A fragment to look for in the error's description, so the wording around it is free to
    // change.
    const char* reason;
};

class TMXDamagedMap : public ::testing::TestWithParam<DamagedMapCase> { };

TEST_P(TMXDamagedMap, IsRefusedWithAnError)
{
    Ref<CCTMXMapInfo> info = makeRef<CCTMXMapInfo>();
    platform::Expected<void> parsed = parseText(*info, GetParam().text);
    // The result is kept because the error is read from it below, which makes sense just when
    // parsing failed; hence the assertion that stops the test on success.
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().domain, CCTMXErrorDomain);
    EXPECT_NE(parsed.error().localizedDescription().find(GetParam().reason), std::string::npos)
        << parsed.error().localizedDescription();
}

namespace {

std::vector<uint8_t> tmxRepeat(size_t count, uint8_t byte)
{
    return std::vector<uint8_t>(count, byte);
}

// Correct data for a 4 x 3 layer, used by cases that damage something else, so that the data is
// not the reason for the refusal.
const std::string kGoodData = dataElement(kFourByThree, "base64");
// A zlib stream of 1 MB of zeros: far more than the 48 bytes a 4 x 3 layer holds.
const std::string kBombData = "<data encoding=\"base64\" compression=\"zlib\">"
    + tilemaptest::base64(tilemaptest::deflateBytes(tmxRepeat(1 << 20, 0), 15)) + "</data>";

// Filled during static initialisation from kTileset, kGoodData and kBombData, which have to stay
// above it: globals of one source file are initialised in the order of their definitions. Several
// size cases carry no data or too little and still expect a message about size, so the parser must
// judge a layer's declared size before it complains about its data.
const DamagedMapCase kDamagedMaps[] = {
    { "NotXML", "this is no map", "" },
    { "Truncated", mapText(kTileset + layerText(kGoodData)).substr(0, 200), "" },
    { "NoMap", "<?xml version=\"1.0\"?><tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"/>", "outside the map" },
    { "NegativeMapSize", mapText(kTileset, "width=\"-4\" height=\"3\" tilewidth=\"8\" tileheight=\"8\""), "map size" },
    { "HugeMapSize", mapText(kTileset, "width=\"99999999999\" height=\"3\" tilewidth=\"8\" tileheight=\"8\""),
        "map size" },
    { "ZeroTileSize", mapText(kTileset, "width=\"4\" height=\"3\" tilewidth=\"0\" tileheight=\"8\""), "tile size" },
    { "HugeLayer", mapText(kTileset + layerText(kGoodData, "name=\"a\" width=\"4096\" height=\"4096\"")),
        "layer size" },
    { "TooManyTilesInAllLayers",
        [] {
            // Five layers of 1024 x 1024: each allowed, together past the map's bound.
            std::string layers;
            // Together 5 * 1,048,576 = 5,242,880 cells. The layers hold no data, so the refusal
            // has to come from the declared sizes alone.
            for (int i = 0; i < 5; ++i)
                layers += layerText("", "name=\"big\" width=\"1024\" height=\"1024\"");
            return mapText(kTileset + layers);
        }(),
        "all layers" },
    // One layer within the count per layer whose tiles would take 212 MB once shown.
    { "MillionTileLayer", mapText(kTileset + layerText("", "name=\"big\" width=\"1024\" height=\"1024\"")),
        "more than a map may take (64 MB)" },
    // Two layers of 160,000 tiles in a few hundred bytes of compressed data: each fits, not both.
    { "LayersAddUpPastTheMemoryBound",
        [] {
            // The case above expects 212 MB for 1024 x 1024 cells, about 212 bytes per cell. At
            // that rate 160,000 cells take some 32 MB, so one layer fits into 64 MB, while two
            // come to about 65 MB.
            std::string layer = layerText(
                dataElement(std::vector<uint32_t>(400 * 400, 1), "zlib"), "name=\"wide\" width=\"400\" height=\"400\"");
            return mapText(kTileset + layer + layer);
        }(),
        "would take 65 MB" },
    { "ZeroLayer", mapText(kTileset + layerText(kGoodData, "name=\"a\" width=\"0\" height=\"3\"")), "layer size" },
    { "DataOutsideLayer", mapText(kTileset + kGoodData), "outside a layer" },
    { "DataTwice", mapText(kTileset + layerText(kGoodData + kGoodData)), "twice" },
    { "LayerWithoutData", mapText(kTileset + layerText("")), "no tile data" },
    { "UnencodedData", mapText(kTileset + layerText("<data><tile gid=\"1\"/></data>")), "Only base64" },
    { "CsvData", mapText(kTileset + layerText("<data encoding=\"csv\">1,2,3</data>")), "Only base64" },
    { "UnknownCompression", mapText(kTileset + layerText("<data encoding=\"base64\" compression=\"lzma\">AAAA</data>")),
        "unsupported compression" },
    { "DamagedBase64", mapText(kTileset + layerText("<data encoding=\"base64\">A</data>")), "damaged base64" },
    { "ShortPlainData", mapText(kTileset + layerText(dataElement({ 1, 2, 3 }, "base64"))), "tile data of 12 bytes" },
    { "LongPlainData", mapText(kTileset + layerText(dataElement(std::vector<uint32_t>(13, 1), "base64"))),
        "tile data of 52 bytes" },
    { "ShortZlibData", mapText(kTileset + layerText(dataElement({ 1, 2, 3 }, "zlib"))), "tile data of 12 bytes" },
    { "ZlibBomb", mapText(kTileset + layerText(kBombData)), "floor" },
    { "DamagedGzip",
        mapText(
            kTileset + layerText("<data encoding=\"base64\" compression=\"gzip\">H4sIAAAAAAAAA2NkYGBgBAAAAA==</data>")),
        "floor" },
    { "TileOutsideTileset", mapText("<tile id=\"1\"/>" + kTileset + layerText(kGoodData)), "outside a tileset" },
    { "ImageOutsideTileset", mapText("<image source=\"a.png\"/>" + kTileset + layerText(kGoodData)),
        "outside a tileset" },
    { "NegativeTileId",
        mapText("<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><tile id=\"-3\"/></tileset>"
            + layerText(kGoodData)),
        "tile id" },
    { "ObjectOutsideGroup", mapText(kTileset + layerText(kGoodData) + "<object x=\"1\" y=\"1\"/>"),
        "outside an object group" },
    { "FirstGidZero", mapText("<tileset firstgid=\"0\" tilewidth=\"8\" tileheight=\"8\"/>" + layerText(kGoodData)),
        "first GID" },
    { "TilesetsOutOfOrder",
        mapText(kTileset + "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"/>" + layerText(kGoodData)),
        "GID order" },
    { "NegativeSpacing",
        mapText("<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\" spacing=\"-9\"/>" + layerText(kGoodData)),
        "spacing" },
    { "TilesetTileSizeZero", mapText("<tileset firstgid=\"1\" tilewidth=\"8\"/>" + layerText(kGoodData)),
        "tileset tile size" },
    { "ImageClimbsOut",
        mapText("<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><image source=\"../../etc/x.png\"/>"
                "</tileset>"
            + layerText(kGoodData)),
        "refused" },
    { "ImageAbsolute",
        mapText("<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"><image source=\"/etc/x.png\"/></tileset>"
            + layerText(kGoodData)),
        "refused" },
    { "ExternalTilesetClimbsOut", mapText("<tileset firstgid=\"1\" source=\"../secret.tsx\"/>" + layerText(kGoodData)),
        "refused" },
    { "ExternalTilesetMissing", mapText("<tileset firstgid=\"1\" source=\"missing.tsx\"/>" + layerText(kGoodData)),
        "missing.tsx" },
    { "SecondMap", mapText(kTileset + layerText(kGoodData) + "<map width=\"1\" height=\"1\"/>"), "second map" },
    { "EntityDeclaration",
        "<?xml version=\"1.0\"?><!DOCTYPE map [<!ENTITY a \"aaaa\">]><map width=\"1\" height=\"1\" tilewidth=\"8\" "
        "tileheight=\"8\">&a;</map>",
        "" },
};

} // namespace

// Names each test after its table entry, so that a failure shows the kind of damage and not just
// an index.
INSTANTIATE_TEST_SUITE_P(Engine, TMXDamagedMap, ::testing::ValuesIn(kDamagedMaps),
    [](const ::testing::TestParamInfo<DamagedMapCase>& info) { return std::string(info.param.name); });

TEST(Engine_TMXMapInfo, MissingFileIsRefused)
{
    // Nothing writes absent.tmx. The failure comes back as an empty result and not as an
    // exception.
    EXPECT_FALSE(CCTMXMapInfo::formatWithTMXFile((tilemaptest::folder("none") / "absent.tmx").string()));
}

TEST(Engine_TMXMapInfo, AMapTooLargeForMemoryIsLoggedWithItsFile)
{
    // The same pair of layers as in LayersAddUpPastTheMemoryBound, this time loaded from a file,
    // because the log line has to name that file.
    std::string layer = layerText(
        dataElement(std::vector<uint32_t>(400 * 400, 1), "zlib"), "name=\"wide\" width=\"400\" height=\"400\"");
    std::string path
        = tilemaptest::writeText(tilemaptest::folder("memory") / "wide.tmx", mapText(kTileset + layer + layer));
    // Has to exist before the load, since the message is written while the map is being read.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(CCTMXMapInfo::formatWithTMXFile(path));
    bool logged = false;
    // Path and reason must stand in the same line; a log that spreads them over two lines does not
    // pass.
    for (const std::string& line : trace.lines())
        logged |= line.find(path) != std::string::npos && line.find("more than a map may take") != std::string::npos;
    EXPECT_TRUE(logged) << trace.text();
}
