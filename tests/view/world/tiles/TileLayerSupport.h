#pragma once

// For the tile layer tests: a data source that answers names from a table and
// records every question, a texture of three colour strips with a frame on each,
// and a check that a tile layer's atlas, index array, names and child sprites
// agree.

#include "../render/WorldDrawingSupport.h"
#include "view/world/nodes/LGTextureAtlas.h"
#include "view/world/tiles/LGTileLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tiletest {

class TileSource : public platform::Object, public LGTileLayerDataSource {
public:
    struct Configured {
        const LGTileLayerProtocol* layer;
        CGPoint cell;
        CGPoint anchor;
        float vertexZ;
        CGPoint position;
    };

    std::map<std::pair<int, int>, std::string> names;
    std::vector<CGPoint> asked;
    std::vector<const LGTileLayerProtocol*> askedLayers;
    std::vector<Configured> configured;
    // Tints the tile of one cell.
    std::optional<std::pair<int, int>> tintCell;
    ccColor3B tint { 0, 0, 255 };

    std::string tileLayer_nameForTileAtPoint(LGTileLayerProtocol& layer, CGPoint cell) override
    {
        asked.push_back(cell);
        askedLayers.push_back(&layer);
        auto found = names.find({ int(cell.x), int(cell.y) });
        return found == names.end() ? std::string() : found->second;
    }
    void tileLayer_configureTile_atPoint(LGTileLayerProtocol& layer, LGSprite& tile, CGPoint cell) override
    {
        configured.push_back({ &layer, cell, tile.anchorPoint(), tile.vertexZ(), tile.position() });
        if (tintCell && *tintCell == std::pair<int, int>(int(cell.x), int(cell.y)))
            tile.setColor(tint);
    }
};

// 64 x 8 pixels: red, green and white strips of 16 columns (the rest black), each a frame.
inline Ref<CCTexture2D> stripTexture()
{
    const ccColor4B strips[4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 255, 255, 255, 255 }, { 0, 0, 0, 255 } };
    std::vector<uint8_t> data(64 * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const ccColor4B& c = strips[x / 16];
            uint8_t* p = &data[(y * 64 + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto texture = makeRef<CCTexture2D>();
    EXPECT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        data.data(), kTexturePixelFormat_RGBA8888, 64, 8, CGSizeMake(64, 8)));
    return texture;
}

inline LGTileFrames stripFrames(const Ref<CCTexture2D>& texture)
{
    return {
        { "red", CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(0, 0, 16, 8)) },
        { "green", CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(16, 0, 16, 8)) },
        { "white", CCSpriteFrame::frameWithTexture_rect(texture, CGRectMake(32, 0, 16, 8)) },
    };
}

// Slot i holds the polygon of the i-th smallest named tile, centred on its cell's
// place; every child tile sprite sits in its tile's slot, in descendant order.
inline void expectAtlasConsistent(LGTileLayer& layer)
{
    const std::vector<uint32_t>& slots = layer.atlasIndexArray();
    std::vector<uint32_t> named;
    for (const auto& entry : layer.tiles())
        named.push_back(entry.first);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(slots, named) << "index array = named tiles, ascending";

    LGTextureAtlas* atlas = layer.textureAtlas();
    ASSERT_EQ(atlas->totalPolygons(), slots.size());
    const uint32_t columns = uint32_t(layer.gridDimensions().width);
    for (uint32_t i = 0; i < slots.size(); ++i) {
        const CGPoint cell = ccp(float(slots[i] % columns), float(slots[i] / columns));
        const CGPoint place = layer.positionAt(cell);
        const uint32_t first = atlas->firstVertexOfPolygon(i), count = atlas->vertexCountOfPolygon(i);
        ASSERT_GT(count, 0u);
        float x = 0, y = 0;
        for (uint32_t v = first; v < first + count; ++v) {
            x += atlas->vertices()[v].vertices.x;
            y += atlas->vertices()[v].vertices.y;
        }
        EXPECT_NEAR(x / float(count), place.x, 1e-3) << "slot " << i;
        EXPECT_NEAR(y / float(count), place.y, 1e-3) << "slot " << i;
    }

    CCArray* kids = layer.children();
    const uint32_t childCount = kids ? kids->count() : 0;
    ASSERT_EQ(layer.descendants()->count(), childCount);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < childCount; ++i) {
        auto* sprite = static_cast<LGSprite*>(layer.descendants()->objectAtIndex(i));
        auto at = std::find(slots.begin(), slots.end(), uint32_t(sprite->tag()));
        ASSERT_NE(at, slots.end()) << "child of a tile without a name";
        EXPECT_EQ(sprite->atlasIndex(), uint32_t(at - slots.begin())) << "child tagged " << sprite->tag();
        if (i > 0) {
            EXPECT_GT(sprite->atlasIndex(), previous);
        }
        previous = sprite->atlasIndex();
    }
}

} // namespace tiletest
