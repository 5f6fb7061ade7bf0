/*
 * Wraps an LGTileLayer as a centred child that covers the world's size, scaled, with whole tiles.
 * The init methods only record settings; tileLayer() builds the child from them on first use, so
 * settings must be in place before anything calls it, including centring, reloading and resizing.
 * This object is the child's data source and passes each request on to its own weakly tracked
 * source, presenting itself as the layer that asks.
 */
#include "view/world/tiles/LGBackgroundTileLayer.h"

#include "platform/foundation/Assert.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/objects/LGWorld.h"

#include <cmath>

namespace {

// Cells of tileExtent that cover extent x scale; none when that is no whole, finite count.
float backgroundGridCount(float extent, float scale, float tileExtent)
{
    // An extent of 1000 at scale 0.5 with 128-wide tiles is 3.9, rounded up to 4. A zero tile
    // extent gives infinity or NaN, and both become 0 here.
    const float cells = std::ceil(extent * scale / tileExtent);
    return cells > 0 && std::isfinite(cells) ? cells : 0.0f;
}

} // namespace

LGBackgroundTileLayer::~LGBackgroundTileLayer()
{
    // The child may outlive this object if something else holds a Ref to it, so it must not keep
    // pointing here.
    if (m_tileLayer)
        m_tileLayer->setDataSource(nullptr);
}

// Creation

bool LGBackgroundTileLayer::init()
{
    return initWithTileSize_gridDimensions_texture_frames_coordConverter_shaderKey(
        CGSizeZero, CGSizeZero, nullptr, {}, nullptr, std::string());
}

bool LGBackgroundTileLayer::initWithTileSize_gridDimensions_texture_frames_coordConverter_shaderKey(CGSize tileSize,
    CGSize gridDimensions, const Ref<CCTexture2D>& texture, LGTileFrames frames,
    const Ref<LGGridCoordinateConverter>& converter, const std::string& shaderKey)
{
    m_tileSize = tileSize;
    m_gridDimensions = gridDimensions;
    m_texture = texture;
    m_frames = std::move(frames);
    m_coordConverter = converter;
    m_shaderKey = shaderKey;
    m_drawOpaque = true;
    m_backgroundLayerToWorldScale = kLGBackgroundLayerToWorldScale;
    return true;
}

bool LGBackgroundTileLayer::initWithWorld_tileSize(const LGWorld* world, CGSize tileSize)
{
    return initWithWorld_tileSize_shaderKey(world, tileSize, std::string());
}

bool LGBackgroundTileLayer::initWithWorld_tileSize_shaderKey(
    const LGWorld* world, CGSize tileSize, const std::string& shaderKey)
{
    CGSize grid = CGSizeZero;
    if (world) {
        const CGSize cells = world->dimensions(), tile = world->tileSize();
        // Uses the constant since m_backgroundLayerToWorldScale is not assigned until the init
        // call below.
        grid = CGSizeMake(backgroundGridCount(cells.width * tile.width, kLGBackgroundLayerToWorldScale, tileSize.width),
            backgroundGridCount(cells.height * tile.height, kLGBackgroundLayerToWorldScale, tileSize.height));
    }
    return initWithTileSize_gridDimensions_texture_frames_coordConverter_shaderKey(
        tileSize, grid, nullptr, {}, nullptr, shaderKey);
}

void LGBackgroundTileLayer::setGridDimensionsWithWorldSize(CGSize worldSize)
{
    m_gridDimensions = CGSizeMake(backgroundGridCount(worldSize.width, m_backgroundLayerToWorldScale, m_tileSize.width),
        backgroundGridCount(worldSize.height, m_backgroundLayerToWorldScale, m_tileSize.height));
}

void LGBackgroundTileLayer::resizeWithWorld(const LGWorld* world)
{
    resizeWithWorldBoundsSize(world ? world->bounds().size : CGSizeZero);
}

void LGBackgroundTileLayer::resizeWithWorldBoundsSize(CGSize worldSize)
{
    // Must come first: the converter, the content size and a tile layer created further down all
    // read the new grid dimensions.
    setGridDimensionsWithWorldSize(worldSize);
    if (m_coordConverter)
        m_coordConverter->resizeWithDimensions(m_gridDimensions);
    if (m_tileLayer) {
        m_tileLayer->setContentSize(
            CGSizeMake(m_gridDimensions.width * m_tileSize.width, m_gridDimensions.height * m_tileSize.height));
    }
    // Follows the content size change because the position is worked out from it. If no tile layer
    // exists yet, this call creates one already at the new size.
    centerTileLayer();
    tileLayer().resizeWithDimensions(m_gridDimensions);
}

// The tile layer

LGTileLayer& LGBackgroundTileLayer::tileLayer()
{
    if (!m_tileLayer) {
        Ref<LGTileLayer> layer
            = LGTileLayer::layerWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(
                m_tileSize, m_gridDimensions, m_texture, m_frames, m_coordConverter, m_spriteClass, m_drawOpaque);
        QV_ASSERT(layer, "tile layer creation failed");
        layer->setContentSize(
            CGSizeMake(m_tileSize.width * m_gridDimensions.width, m_tileSize.height * m_gridDimensions.height));
        // With a zero anchor, position means the layer's lower-left corner, which is what
        // centerTileLayer computes.
        layer->setAnchorPoint(CGPointZero);
        layer->setDataSource(this);
        addChild(layer);
        m_tileLayer = layer;
    }
    return *m_tileLayer;
}

void LGBackgroundTileLayer::reload()
{
    tileLayer().reloadTiles();
}

void LGBackgroundTileLayer::centerTileLayer()
{
    LGTileLayer& layer = tileLayer();
    const CGSize own = contentSize();
    const CGSize tiles = layer.contentSize();
    // Tiles larger than this layer give a negative position: 1024 against 1280 is -128, so they
    // stick out equally on both sides.
    layer.setPosition(ccp((own.width - tiles.width) * 0.5f, (own.height - tiles.height) * 0.5f));
}

CGPoint LGBackgroundTileLayer::worldOffset()
{
    return tileLayer().position();
}

void LGBackgroundTileLayer::onEnter()
{
    // Tiles are placed and loaded before CCLayer::onEnter passes the event on to the children.
    centerTileLayer();
    reload();
    CCLayer::onEnter();
}

// Data source (held weakly: it may go before the layer)

LGTileLayerDataSource* LGBackgroundTileLayer::dataSource() const
{
    // The raw pointer may dangle once its object is gone, so it is handed out only while the weak
    // reference is live.
    return m_dataSourceObject.expired() ? nullptr : m_dataSource;
}

void LGBackgroundTileLayer::setDataSource(LGTileLayerDataSource* dataSource)
{
    m_dataSource = dataSource;
    // A source must also be a platform::Object, as its lifetime is tracked through that base; for
    // any other type the cast gives null.
    m_dataSourceObject = Weak<platform::Object>(dynamic_cast<platform::Object*>(dataSource));
}

LGGridCoordinateConverter& LGBackgroundTileLayer::coordConverter()
{
    // Built on first request with the current dimensions, which is why a resize only has to update
    // a converter that already exists.
    if (!m_coordConverter)
        m_coordConverter = LGIsoCoordinateConverter::converterWithTileSize_dimensions(m_tileSize, m_gridDimensions);
    return *m_coordConverter;
}

std::string LGBackgroundTileLayer::tileLayer_nameForTileAtPoint(LGTileLayerProtocol&, CGPoint cell)
{
    LGTileLayerDataSource* source = dataSource();
    if (!source)
        return {};
    // Holds a strong reference for the length of the call, so the source cannot be destroyed
    // inside its own callback.
    Ref<platform::Object> alive = m_dataSourceObject.lock();
    return source->tileLayer_nameForTileAtPoint(*this, cell);
}

void LGBackgroundTileLayer::tileLayer_configureTile_atPoint(LGTileLayerProtocol&, LGSprite& tile, CGPoint cell)
{
    LGTileLayerDataSource* source = dataSource();
    if (!source)
        return;
    // Kept alive during the callback, as for the name request; without a source the tile is left
    // as it came.
    Ref<platform::Object> alive = m_dataSourceObject.lock();
    source->tileLayer_configureTile_atPoint(*this, tile, cell);
}
