/*
 * Shows a small isometric town in a view controller and reports what the user does to it as lines
 * of text. The constructor builds the world with its ground, buildings and walkers; once the view
 * has loaded, a pan and a tap recognizer are attached and the view is centred. Pans go on to the
 * scroll layer, taps are turned into world points to find a building to highlight, and the wheel
 * zooms about the middle of the view. States, pans, taps and zooms all report through the one
 * callback given at construction.
 */
#include "WorldviewScreen.h"

#include "platform/foundation/Format.h"
#include "platform/ui/GestureRecognizer.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/scene/LGScene.h"
#include "view/world/tiles/LGTileLayerDataSource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTileWidth = 50, kTileHeight = 25;
constexpr int32_t kColumns = 20, kRows = 20;
constexpr uint32_t kBuildingFlag = 1;
// The preset of drawing layer 250.
constexpr uint32_t kWorldviewWalkerDrawingTag = 11;

// Paints `fill` inside a two-pixel border of `edge`, alpha included, with the first row of pixels
// first.
Ref<CCTexture2D> worldviewTexture(uint32_t w, uint32_t h, ccColor4B fill, ccColor4B edge)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const bool border = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h;
            const ccColor4B& c = border ? edge : fill;
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto texture = makeRef<CCTexture2D>();
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels.data(), kTexturePixelFormat_RGBA8888, w, h, CGSizeMake(float(w), float(h)));
    return texture;
}

Ref<LGSprite> worldviewSprite(const Ref<CCTexture2D>& texture)
{
    const CGSize size = texture->contentSize();
    auto sprite = makeRef<LGSprite>();
    sprite->initWithTexture_shape_rotated(
        texture, LGShape::rectangleWithBounds(CGRectMake(0, 0, size.width, size.height)), false);
    // The anchor is in the middle and a quarter of the height along: (35, 15) for a 70 x 60
    // building, (7, 6) for a 14 x 24 walker.
    sprite->setAnchorPoint(CGPointMake(0.5f, 0.25f));
    return sprite;
}

// Walks to and fro along its row, a cell every half second of simulation.
class WorldviewWalker : public LGObject {
public:
    void update(float seconds) override
    {
        LGObject::update(seconds);
        m_elapsed += seconds;
        if (m_elapsed < 0.5f)
            return;
        // Time beyond the half second is dropped, not carried over: with updates of 0.2 s the
        // walker moves every 0.6 s. An update moves it one cell at most.
        m_elapsed = 0;
        CGPoint cell = gridLocation();
        // The turn is tested before the step, so the walker stays on the grid. At column 19 going
        // right, 20 is out, the step becomes -1 and it moves to 18.
        if (cell.x + m_step < 0 || cell.x + m_step >= kColumns)
            m_step = -m_step;
        cell.x += m_step;
        setGridLocation(cell);
    }

private:
    float m_elapsed = 0;
    float m_step = 1;
};

// The states only say when they come and go.
class WorldviewState : public LGUIState {
public:
    WorldviewState(std::string name, WorldviewScreen& screen)
        : m_name(std::move(name))
    {
        initWithVC(&screen);
    }
    void onEnterState() override { say("enter"); }
    void onExitState() override { say("exit"); }

private:
    void say(const char* what)
    {
        // The cast holds because the constructor accepts only a WorldviewScreen. Without a
        // controller the state stays silent.
        if (auto* screen = static_cast<WorldviewScreen*>(viewController()))
            screen->report()(platform::stringWithFormat("state %s %s", m_name.c_str(), what));
    }
    std::string m_name;
};

} // namespace

// Grass in a checkerboard of two shades.
class WorldviewGround : public platform::Object, public LGTileLayerDataSource {
public:
    std::string tileLayer_nameForTileAtPoint(LGTileLayerProtocol&, CGPoint cell) override
    {
        // Cell (2, 4) is dark and (3, 4) light. An odd sum below zero gives -1, which also counts
        // as light, so the pattern goes on past the edges. Both names must be among the frames set
        // on the ground layer.
        return (int32_t(cell.x) + int32_t(cell.y)) % 2 ? "grass-light" : "grass-dark";
    }
    void tileLayer_configureTile_atPoint(LGTileLayerProtocol&, LGSprite&, CGPoint) override { }
};

WorldviewScreen::WorldviewScreen(Report report)
    : m_report(std::move(report))
    , m_ground(makeRef<WorldviewGround>())
{
    const CGSize tile = CGSizeMake(kTileWidth, kTileHeight);
    const CGSize dimensions = CGSizeMake(kColumns, kRows);
    // 11 x 11 cells of 100 x 50 points cover the world with some to spare. The limit of 200
    // objects leaves room over the 45 placed below.
    auto database = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
        CGSizeMake(kColumns / 2 + 1, kRows / 2 + 1), CGSizeMake(100, 50), 200);
    Ref<LGWorld> world = LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(
        dimensions, tile, 200, database, LGIsoCoordinateConverter::converterWithTileSize_dimensions(tile, dimensions));
    setWorld(world);

    // The ground: tiles of the world's size, reaching a little past its edges.
    LGBackgroundTileLayer& ground = *world->scene()->worldBackgroundLayer();
    Ref<CCTexture2D> grassTexture = [] {
        std::vector<uint8_t> pixels(100 * 25 * 4);
        for (uint32_t y = 0; y < 25; ++y) {
            for (uint32_t x = 0; x < 100; ++x) {
                uint8_t* p = &pixels[(size_t(y) * 100 + x) * 4];
                // One texture holds both shades side by side, dark in the left 50 pixels and light
                // in the right. The tile frames below must cut it at the same place.
                p[0] = x < 50 ? 60 : 90;
                p[1] = x < 50 ? 130 : 170;
                p[2] = x < 50 ? 50 : 70;
                p[3] = 255;
            }
        }
        auto texture = makeRef<CCTexture2D>();
        texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            pixels.data(), kTexturePixelFormat_RGBA8888, 100, 25, CGSizeMake(100, 25));
        return texture;
    }();
    ground.setTileSize(tile);
    ground.setTexture(grassTexture);
    ground.setTileFrames({
        { "grass-dark", CCSpriteFrame::frameWithTexture_rect(grassTexture, CGRectMake(0, 0, 50, 25)) },
        { "grass-light", CCSpriteFrame::frameWithTexture_rect(grassTexture, CGRectMake(50, 0, 50, 25)) },
    });
    ground.setBackgroundLayerToWorldScale(1.5f);
    ground.setGridDimensionsWithWorldSize(world->bounds().size);
    // The layer is given a plain pointer, and the screen's `m_ground` keeps the source alive.
    ground.setDataSource(m_ground.get());

    // Buildings of 2 x 2 cells on every fourth cell of every fourth row; walkers between.
    const ccColor4B colours[] = { { 200, 80, 60, 255 }, { 220, 180, 70, 255 }, { 90, 110, 200, 255 } };
    // Starts are 1, 5, 9, 13 and 17 both ways, which gives 25 buildings. The test on the far edge
    // keeps both cells of a block inside the grid.
    for (int32_t y = 1; y + 2 <= kRows; y += 4) {
        for (int32_t x = 1; x + 2 <= kColumns; x += 4) {
            // Moving four cells shifts the colour by one: (1, 1) takes entry 2, (5, 1) entry 0 and
            // (9, 1) entry 1, so neighbours differ.
            const ccColor4B& fill = colours[(x + y) % 3];
            auto building = makeRef<LGObject>();
            building->initWithNode_gridBounds_collisionFlags(
                worldviewSprite(worldviewTexture(70, 60, fill, ccc4(fill.r / 2, fill.g / 2, fill.b / 2, 255))),
                CGRectMake(float(x), float(y), 2, 2), kBuildingFlag);
            building->setCollisionEnabled(true);
            building->setHighlightColor(ccc4(255, 255, 0, 255));
            world->addObject_atGridPoint(building, CGPointMake(float(x), float(y)));
            ++m_buildings;
        }
    }
    // One texture serves all the walkers, while each building above has its own.
    Ref<CCTexture2D> walkerTexture = worldviewTexture(14, 24, ccc4(240, 240, 240, 255), ccc4(40, 40, 40, 255));
    // Rows 3, 7, 11, 15 and 19 hold no building cells, so walkers can cross the grid without a
    // path search. The first column shifts by one from row to row, with four walkers in each, 20
    // in all.
    for (int32_t y = 3; y < kRows; y += 4) {
        for (int32_t x = (y / 4) % 5; x < kColumns; x += 5) {
            auto walker = makeRef<WorldviewWalker>();
            Ref<LGSprite> figure = worldviewSprite(walkerTexture);
            // Walkers are drawn in the top drawing layer, after the highlights.
            figure->setDrawingTag(kWorldviewWalkerDrawingTag);
            // With no collision flags a walker paints nothing on the grid, and the tap's search
            // for the building flag passes it over.
            walker->initWithNode_gridBounds_collisionFlags(figure, CGRectMake(float(x), float(y), 1, 1), 0);
            world->addObject_atGridPoint(walker, CGPointMake(float(x), float(y)));
            ++m_walkers;
        }
    }
}

WorldviewScreen::~WorldviewScreen() = default;

LGScene& WorldviewScreen::worldScene() const
{
    return *world()->scene();
}

void WorldviewScreen::viewDidLoad()
{
    LGViewController::viewDidLoad();
    m_pan = makeRef<platform::PanGestureRecognizer>();
    // A second finger is thus not part of the pan.
    m_pan->setMaximumNumberOfTouches(1);
    // Two fingers reach the scroll layer's pinch.
    sceneView()->setMultipleTouchEnabled(true);
    m_pan->addTarget_action(*this, &WorldviewScreen::handlePan);
    m_tap = makeRef<platform::TapGestureRecognizer>();
    m_tap->addTarget_action(*this, &WorldviewScreen::handleTap);
    sceneView()->addGestureRecognizer(*m_pan);
    sceneView()->addGestureRecognizer(*m_tap);
    // Start the view on the middle of the world.
    worldScene().scrollToCenterAtGridPoint(CGPointMake(kColumns / 2, kRows / 2));
}

// An empty name clears the current state. Any other name makes a new state object, even if it is
// the name of the current one.
void WorldviewScreen::switchToState(const std::string& name)
{
    setCurrentState(name.empty() ? Ref<LGUIState>() : Ref<LGUIState>(makeRef<WorldviewState>(name, *this)));
}

void WorldviewScreen::handlePan(platform::GestureRecognizer& pan)
{
    // With scrolling off the gesture is dropped here, and nothing is reported either.
    if (!enableScrolling())
        return;
    LGScrollLayer& scroll = *worldScene().scrollLayer();
    // Handled before the report, so the offset and velocity printed are those the layer has after
    // the last event of the pan.
    scroll.handlePanGesture(pan);
    if (pan.state() == platform::GestureRecognizerState::Ended) {
        m_report(platform::stringWithFormat("pan ended: offset %.0f %.0f, velocity %.0f %.0f",
            double(scroll.contentOffset().x), double(scroll.contentOffset().y), double(scroll.velocity().x),
            double(scroll.velocity().y)));
    }
}

// Goes from a point in the view to a point in the world, then asks for an object there that
// carries the building flag.
void WorldviewScreen::handleTap(platform::GestureRecognizer& tap)
{
    if (tap.state() != platform::GestureRecognizerState::Ended)
        return;
    LGWorld& w = *world();
    const platform::Point inView = tap.locationInView(sceneView());
    const CGPoint point = w.worldPointForPoint_inView(inView, sceneView());
    Ref<LGObject> found = w.objectAtWorldPoint_incFlags_excFlags(point, kBuildingFlag, 0);
    // A miss returns before the highlights are removed, so the building tapped earlier stays
    // highlighted.
    if (!found) {
        m_report(platform::stringWithFormat("tap at world %.0f %.0f: no building", double(point.x), double(point.y)));
        return;
    }
    // Removed first, so only the building tapped last is highlighted.
    worldScene().removeHighlights();
    worldScene().highlightObject(*found);
    const CGPoint cell = found->gridLocation();
    m_report(platform::stringWithFormat("tap at world %.0f %.0f: building at cell %.0f %.0f highlighted",
        double(point.x), double(point.y), double(cell.x), double(cell.y)));
}

// Each notch multiplies the zoom by 1.1, so two notches give 1.21 times, and the same number back
// restores the scale unless a limit was reached. Negative notches zoom out.
void WorldviewScreen::zoomByWheel(float notches)
{
    LGScrollLayer& scroll = *worldScene().scrollLayer();
    const float scale = std::clamp(
        scroll.zoomScale() * std::pow(1.1f, notches), scroll.minimumZoomScale(), scroll.maximumZoomScale());
    const CGRect frame = worldScene().viewFrame();
    // The fixed point is the middle of the view, wherever the mouse is. The report reads the scale
    // back from the layer and so shows what took effect.
    scroll.setZoomScale_center(scale, CGPointMake(frame.size.width / 2, frame.size.height / 2));
    m_report(platform::stringWithFormat("wheel: zoom %.2f", double(scroll.zoomScale())));
}
