#pragma once

// What every tile layer answers (the world tile layer and the background layer
// that wraps one), and what a tile layer asks of the object that fills it.

#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/grid/LGGridCoordinateConverter.h"

#include <string>
#include <unordered_map>

class LGSprite;
class LGTileLayerDataSource;

// A layer's own frames by name, looked at before the global frame lookup.
using LGTileFrames = std::unordered_map<std::string, Ref<CCSpriteFrame>>;

class LGTileLayerProtocol {
public:
    virtual ~LGTileLayerProtocol() = default;

    virtual void setTexture(const Ref<CCTexture2D>& texture) = 0;
    virtual void setTileFrames(LGTileFrames frames) = 0;
    // Not kept: none once the data source is gone.
    virtual LGTileLayerDataSource* dataSource() const = 0;
    virtual void setDataSource(LGTileLayerDataSource* dataSource) = 0;
    virtual CGSize tileSize() const = 0;
    virtual void setTileSize(CGSize size) = 0;
    // Columns x rows (whole numbers).
    virtual CGSize gridDimensions() const = 0;
    virtual void setGridDimensions(CGSize dimensions) = 0;
    // An isometric converter of the tile size and grid is made when none was set.
    virtual LGGridCoordinateConverter& coordConverter() = 0;
    virtual void setCoordConverter(const Ref<LGGridCoordinateConverter>& converter) = 0;
};

// Implemented by platform objects (the layers keep only a weak hold on them).
class LGTileLayerDataSource {
public:
    virtual ~LGTileLayerDataSource() = default;
    // The frame name of the tile in a cell (column, row); empty for no tile.
    virtual std::string tileLayer_nameForTileAtPoint(LGTileLayerProtocol& layer, CGPoint cell) = 0;
    // Called for every tile sprite built, already framed, placed, at vertex z 0 and
    // anchored at its centre, before its polygon is written.
    virtual void tileLayer_configureTile_atPoint(LGTileLayerProtocol& layer, LGSprite& tile, CGPoint cell) = 0;
};
