#pragma once

// The ground under the world's objects: a layer owning one tile layer, made on
// first use, centred on the layer, its grid sized from the world so that the
// ground reaches well past the world's edges. It is its tile layer's data source
// and passes each question on to its own data source, naming itself as the layer.
// Without a data source, texture, frames and tile size it draws nothing.
//
// A tile size of zero (or a size that is not a number) gives a grid of no cells
// rather than an endless one.

#include "view/engine/layers/CCLayer.h"
#include "view/world/tiles/LGTileLayer.h"

#include <string>

// How many times the world's extent the ground covers.
inline constexpr float kLGBackgroundLayerToWorldScale = 5.0f;

class LGWorld;

class LGBackgroundTileLayer : public CCLayer, public LGTileLayerProtocol, public LGTileLayerDataSource {
public:
    ~LGBackgroundTileLayer() override;

    // Creation: `init` has no tile size, no grid and nothing to draw with.
    bool init();
    bool initWithTileSize_gridDimensions_texture_frames_coordConverter_shaderKey(CGSize tileSize, CGSize gridDimensions,
        const Ref<CCTexture2D>& texture, LGTileFrames frames, const Ref<LGGridCoordinateConverter>& converter,
        const std::string& shaderKey);
    // A grid covering the world's extent times kLGBackgroundLayerToWorldScale (none for no world).
    bool initWithWorld_tileSize(const LGWorld* world, CGSize tileSize);
    bool initWithWorld_tileSize_shaderKey(const LGWorld* world, CGSize tileSize, const std::string& shaderKey);

    // The grid for a world of that size in points, scaled by backgroundLayerToWorldScale.
    void setGridDimensionsWithWorldSize(CGSize worldSize);
    // A new grid for the world (none for no world), and every tile rebuilt.
    void resizeWithWorld(const LGWorld* world);
    void resizeWithWorldBoundsSize(CGSize worldSize);

    // The tile layer (made on the first call with what the layer holds then).
    LGTileLayer& tileLayer();
    void reload();
    void centerTileLayer();
    // Added to a converter's world point of a cell, it gives the tile's place in this layer.
    CGPoint worldOffset();
    void onEnter() override;

    // LGTileLayerProtocol. Texture and frames reach the tile layer only when it is made.
    void setTexture(const Ref<CCTexture2D>& texture) override { m_texture = texture; }
    CCTexture2D* texture() const { return m_texture.get(); }
    void setTileFrames(LGTileFrames frames) override { m_frames = std::move(frames); }
    const LGTileFrames& tileFrames() const { return m_frames; }
    LGTileLayerDataSource* dataSource() const override;
    void setDataSource(LGTileLayerDataSource* dataSource) override;
    CGSize tileSize() const override { return m_tileSize; }
    void setTileSize(CGSize size) override { m_tileSize = size; }
    CGSize gridDimensions() const override { return m_gridDimensions; }
    void setGridDimensions(CGSize dimensions) override { m_gridDimensions = dimensions; }
    LGGridCoordinateConverter& coordConverter() override;
    void setCoordConverter(const Ref<LGGridCoordinateConverter>& converter) override { m_coordConverter = converter; }

    // LGTileLayerDataSource: the questions of the tile layer, passed on.
    std::string tileLayer_nameForTileAtPoint(LGTileLayerProtocol& layer, CGPoint cell) override;
    void tileLayer_configureTile_atPoint(LGTileLayerProtocol& layer, LGSprite& tile, CGPoint cell) override;

    // Stored values
    const LGTileSpriteClass* spriteClass() const { return m_spriteClass; }
    void setSpriteClass(const LGTileSpriteClass* spriteClass) { m_spriteClass = spriteClass; }
    bool drawOpaque() const { return m_drawOpaque; }
    void setDrawOpaque(bool opaque) { m_drawOpaque = opaque; }
    float backgroundLayerToWorldScale() const { return m_backgroundLayerToWorldScale; }
    void setBackgroundLayerToWorldScale(float scale) { m_backgroundLayerToWorldScale = scale; }
    const std::string& shaderKey() const { return m_shaderKey; }
    void setShaderKey(const std::string& key) { m_shaderKey = key; }

private:
    LGTileLayerDataSource* m_dataSource = nullptr;
    Weak<platform::Object> m_dataSourceObject;
    CGSize m_tileSize;
    CGSize m_gridDimensions;
    Ref<CCTexture2D> m_texture;
    LGTileFrames m_frames;
    Ref<LGTileLayer> m_tileLayer;
    Ref<LGGridCoordinateConverter> m_coordConverter;
    const LGTileSpriteClass* m_spriteClass = nullptr;
    bool m_drawOpaque = true;
    float m_backgroundLayerToWorldScale = kLGBackgroundLayerToWorldScale;
    std::string m_shaderKey;
};
