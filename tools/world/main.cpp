// qv-world: a world at work. Builds a 20 x 20 isometric world (tile 50 x 25) with
// 50 objects: buildings of 2 x 2 cells and walkers that follow paths around them.
// Some walkers leave the world on their own when they arrive, and some of those
// send a new walker in as they go, all inside the simulation pass. The view pans
// over the world as it runs. After every one of the ticks (10 a second, in virtual
// time) it checks the world's invariants:
//   - every object in the collision database has its own collision box there;
//   - every cell of the flag grid holds exactly what the objects standing on it painted;
//   - every object's node is culled exactly when it lies outside the drawing frame,
//     and its actions paused exactly when it lies outside the animations frame.
// Then it prints a summary and writes "qv-world.png" (the whole world) and
// "qv-world-portrait.png" (a building's portrait from the image generator).
//
//   $ qv-world [--output DIR] [--ticks N] [--seed S]
//
// Exit status 1 names the first broken invariant.

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawing2D.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/nodes/LGTextureAtlas.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/render/LGImageGenerator.h"
#include "view/world/scene/LGScene.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kWorldProgram = "qv-world";
constexpr int32_t kColumns = 20, kRows = 20;
constexpr float kTileWidth = 50, kTileHeight = 25;
constexpr uint32_t kBuildingFlag = 1, kWalkerFlag = 2;
constexpr int kBuildings = 15, kWalkers = 35;
// The view: 300 x 150 points of the 1000 x 500 world.
constexpr float kViewWidth = 300, kViewHeight = 150;

// One instance is shared through pointers by all walkers of a run, so the numbers are totals over
// the run.
struct ProbeCounts {
    uint64_t steps = 0;
    uint32_t left = 0;
    uint32_t spawned = 0;
    uint32_t ticks = 0;
};

// Fills an opaque RGBA image with the colour, with a two-pixel border at half its value, and
// uploads it. Returns null when the texture cannot be made.
Ref<CCTexture2D> probeTexture(uint8_t r, uint8_t g, uint8_t b, uint32_t w, uint32_t h)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Adding 2 on the left avoids unsigned wrap-around for sizes under 2. At a width of
            // 100 the right border is x = 98 and 99.
            const bool border = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h;
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[0] = border ? r / 2 : r;
            p[1] = border ? g / 2 : g;
            p[2] = border ? b / 2 : b;
            p[3] = 255;
        }
    }
    auto texture = makeRef<CCTexture2D>();
    if (!texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            pixels.data(), kTexturePixelFormat_RGBA8888, w, h, CGSizeMake(float(w), float(h))))
        return nullptr;
    return texture;
}

Ref<LGSprite> probeSprite(const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape, CGPoint anchor)
{
    auto sprite = makeRef<LGSprite>();
    sprite->initWithTexture_shape_rotated(texture, shape, false);
    sprite->setAnchorPoint(anchor);
    return sprite;
}

// Walks from cell to cell along found paths, one cell every `pace` ticks; a leaver
// leaves the world when it arrives, and may send a newcomer in as it goes.
class Walker : public LGObject {
public:
    // Empty means that nobody follows this walker in. Like `random` and `counts`, it must be set
    // before the first update that needs it, and what it refers to must outlive the walker's
    // updates.
    std::function<Ref<Walker>()> makeNewcomer;
    std::mt19937* random = nullptr;
    ProbeCounts* counts = nullptr;
    int pace = 1;
    bool leaver = false;

    void update(float seconds) override
    {
        // The count rises before the test, so a pace of 3 walks on updates 3, 6 and 9. The pace
        // must not be zero.
        if (++m_tick % pace == 0)
            walk();
        // Culling after the move, so it matches where the walker stands now.
        LGObject::update(seconds);
    }

private:
    // One turn does one thing: leave, pick a path, or move one cell. A turn spent on picking a
    // path therefore does not move the walker.
    void walk()
    {
        LGWorld* w = world();
        // A walker that has left has no world, and a later update must not walk it.
        if (!w)
            return;
        // True both on arrival and before the first path. Only a path that was found and finished
        // lets a leaver go; with an empty one it picks another goal.
        if (m_next >= m_path.size()) {
            if (leaver && !m_path.empty()) {
                // The removal may drop the world's reference, and the lines after it still read
                // `counts`, so this one holds the walker until the function returns.
                Ref<LGObject> self(*this);
                ++counts->left;
                // The count was raised just above and is shared by all walkers, so the second,
                // fourth and sixth to leave bring a newcomer. The numbers in and out differ for
                // that reason.
                Ref<Walker> newcomer = makeNewcomer && counts->left % 2 == 0 ? makeNewcomer() : nullptr;
                w->removeObject(*this);
                if (newcomer) {
                    ++counts->spawned;
                    w->addObject_atGridPoint(newcomer, newcomer->gridLocation());
                }
                return;
            }
            pickPath(*w);
            return;
        }
        setGridLocation(m_path[m_next++]->gridLocation());
        ++counts->steps;
    }

    // Draws a goal anywhere in the grid and replaces the old path with the one found. When none is
    // found the path stays empty, and the next turn draws again.
    void pickPath(LGWorld& w)
    {
        // Both ends are included, hence the minus one: columns run from 0 to 19.
        std::uniform_int_distribution<int32_t> column(0, kColumns - 1), row(0, kRows - 1);
        LGPathParams params;
        params.maxCost = 400;
        // Only buildings are kept out of the path and the goal. Walkers do not block one another
        // and may share a cell.
        params.cellExcFlags = int32_t(kBuildingFlag);
        params.goalExcFlags = int32_t(kBuildingFlag);
        const CGPoint goal = CGPointMake(float(column(*random)), float(row(*random)));
        m_path = w.findPathFromPoint_toPoint_params(gridLocation(), goal, params);
        // The first node is skipped as the place the walk starts from. A path of one node counts
        // as finished at once, so a leaver may go without a step.
        m_next = m_path.empty() ? 0 : 1;
    }

    std::vector<Ref<LGPathNode>> m_path;
    size_t m_next = 0;
    uint64_t m_tick = 0;
};

// The first broken invariant, or empty.
std::string checkWorldInvariants(LGWorld& world, uint32_t& culledCount)
{
    // The cast holds because makeProbeWorld gives the world an LGImplicitGrid; another kind of
    // database there would need a change here.
    auto* database = static_cast<LGImplicitGrid*>(world.collisionDB());
    uint32_t inWorld = 0;
    // The flag grid as it should be, built afresh from the objects alone and compared cell by cell
    // at the end. Rows follow one another, so cell (3, 2) is at 2 * 20 + 3 = 43.
    std::vector<uint32_t> expected(size_t(kColumns) * kRows, 0);
    culledCount = 0;
    for (const Ref<LGObject>& object : world.objects()) {
        // An object that is listed but no longer belongs to this world is left out of the count
        // and of the checks below.
        if (object->world() != &world)
            continue;
        ++inWorld;
        if (!(database->aabbForObject(*object) == LGWorld::collisionBoxForObject(*object)))
            return platform::stringWithFormat(
                "database box of %@ differs from its collision box", object->description());
        if (object->collisionFlags() != 0) {
            // What was painted must be on record with the same flags and the same cells as now. A
            // difference means the object moved or changed without being painted again.
            if (!(object->internalFlags() & kLGObjectFlagsPainted)
                || object->paintedCollisionFlags() != object->collisionFlags()
                || !(object->paintedCollisionFlagsBounds() == object->gridBounds()))
                return platform::stringWithFormat("painted flags of %@ are not its own", object->description());
            const CGRect cells = object->gridBounds();
            // The end is exclusive: a 2 x 2 building at (18, 18) fills cells 18 and 19 both ways.
            // Only the far edges are cut to the grid, so the origin must not be negative.
            for (int32_t y = int32_t(cells.origin.y); y < int32_t(cells.origin.y + cells.size.height) && y < kRows; ++y)
                for (int32_t x = int32_t(cells.origin.x);
                     x < int32_t(cells.origin.x + cells.size.width) && x < kColumns; ++x)
                    expected[size_t(y) * kColumns + size_t(x)] |= object->collisionFlags();
        }
        // While the dirty flag is set the node's culling is still to be brought up to date, so
        // comparing it now would report a false break.
        if (object->cullingEnabled() && !(object->visibilityFlags() & kLGObjectCullingDirty)) {
            const CGRect bounds = object->worldBounds();
            const bool shown = CGRectIntersectsRect(bounds, world.visibleDrawingFrame());
            // Culled and shown are opposites, so equal values are the error: a culled node inside
            // the frame, or a drawn one outside it.
            if (LGNodeIsCulled(*object->node()) == shown)
                return platform::stringWithFormat(
                    "culling of %@ does not match the drawing frame", object->description());
            // The same test by opposites, but against the animations frame, so a node can be
            // culled and still run its actions, or the reverse.
            if (object->nodeAnimationsPaused() == CGRectIntersectsRect(bounds, world.visibleAnimationsFrame()))
                return platform::stringWithFormat(
                    "actions of %@ do not match the animations frame", object->description());
            culledCount += shown ? 0 : 1;
        }
    }
    // The loop above looks up only objects that are in the world. Comparing the counts also
    // catches a box left behind by one that has gone.
    if (database->count() != inWorld)
        return platform::stringWithFormat("database holds %u objects, the world %u", database->count(), inWorld);
    // Goes through the whole grid, bare cells too, so that flags left behind by a walker that
    // moved on or left are found as well.
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kColumns; ++x)
            if (LG2DFlagGridGetFlags(world.flagGrid(), x, y) != expected[size_t(y) * kColumns + size_t(x)])
                return platform::stringWithFormat("cell (%d, %d) holds %u, its objects painted %u", x, y,
                    LG2DFlagGridGetFlags(world.flagGrid(), x, y), expected[size_t(y) * kColumns + size_t(x)]);
    return {};
}

// Sets up 2D drawing for a frame of this size and clears it. The clear values are GL state that
// glClear reads, so they have to be set before it.
void setUpProbeFrame(uint32_t width, uint32_t height)
{
    platform::setUpTexturedDrawing2D(float(width), float(height), 2048);
    glClearColor(0.15f, 0.3f, 0.15f, 1);
    glClearDepthf(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The values here are the defaults, kept when a flag is not given. 1000 ticks at 10 a second make
// 100 seconds of virtual time.
struct ProbeOptions {
    std::string output = ".";
    uint32_t tickCount = 1000;
    uint32_t seed = 1;
};

Ref<LGWorld> makeProbeWorld()
{
    const CGSize dimensions = CGSizeMake(kColumns, kRows), tile = CGSizeMake(kTileWidth, kTileHeight);
    // A collision cell is two tiles wide and high. 20 / 2 + 1 gives 11 cells a side, which cover
    // 1100 x 550 points, a little more than the 1000 x 500 world.
    auto database = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
        CGSizeMake(kColumns / 2 + 1, kRows / 2 + 1), CGSizeMake(100, 50), 1000);
    return LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(
        dimensions, tile, 1000, database, LGIsoCoordinateConverter::converterWithTileSize_dimensions(tile, dimensions));
}

// Two building colours, then two walker colours.
struct ProbeTextures {
    Ref<CCTexture2D> textures[4];

    // Makes the four textures and returns false if one failed. The order matters: buildings index
    // the first two, walkers start at 2. The sizes match the shapes the sprites are given later.
    bool make()
    {
        textures[0] = probeTexture(200, 120, 60, 100, 80);
        textures[1] = probeTexture(70, 110, 220, 100, 80);
        textures[2] = probeTexture(240, 220, 80, 16, 24);
        textures[3] = probeTexture(230, 70, 160, 16, 24);
        for (const Ref<CCTexture2D>& texture : textures) {
            if (!texture)
                return false;
        }
        return true;
    }
};

// Buildings: 2 x 2 cells on free ground, a diamond with a roof-high box over it.
// Returns the first one placed, whose portrait the probe draws.
Ref<LGObject> placeBuildings(LGWorld& world, const ProbeTextures& textures, std::mt19937& random)
{
    // The last start is 18, so that a block of two cells still ends inside the 20.
    std::uniform_int_distribution<int32_t> column(0, kColumns - 2), row(0, kRows - 2);
    Ref<LGObject> first;
    // The limit on tries ends the search on a crowded grid, so fewer buildings than asked for may
    // stand.
    for (int placed = 0, tries = 0; placed < kBuildings && tries < 1000; ++tries) {
        const CGRect cells = CGRectMake(float(column(random)), float(row(random)), 2, 2);
        // No flag is required, and neither a building nor a walker may stand on any of the four
        // cells. A refused spot costs a try but does not count as placed.
        if (!world.testFlagsAtGridBounds_incFlags_excFlags(cells, 0, kBuildingFlag | kWalkerFlag))
            continue;
        auto building = makeRef<LGObject>();
        building->initWithNode_gridBounds_collisionFlags(
            probeSprite(textures.textures[placed % 2], LGShape::isoTileWithBounds(CGRectMake(0, 0, 100, 80)),
                CGPointMake(0.5f, 0.2f)),
            cells, kBuildingFlag);
        building->setCollisionEnabled(true);
        world.addObject_atGridPoint(building, cells.origin);
        // Stays null if no spot was found, which main tests before it draws the portrait.
        if (!first)
            first = building;
        ++placed;
    }
    return first;
}

// Makes walkers on free cells, one in three a leaver; the leavers make their
// newcomers here too, so it lives as long as the run.
class WalkerMaker {
public:
    // Keeps references only, so the world, textures, generator and counts must outlive the maker.
    WalkerMaker(LGWorld& world, const ProbeTextures& textures, std::mt19937& random, ProbeCounts& counts)
        : m_world(world)
        , m_textures(textures)
        , m_random(random)
        , m_counts(counts)
    {
    }

    // Builds a walker with its cell, looks and habits set but does not add it to the world; the
    // caller does that.
    Ref<Walker> make()
    {
        CGPoint cell;
        // At most 15 buildings of 4 cells take 60 of the 400 cells, so a try seldom fails. Other
        // walkers are no obstacle. If no try succeeds, the last cell drawn is used.
        for (int tries = 0; tries < 1000; ++tries) {
            cell = CGPointMake(float(m_anyColumn(m_random)), float(m_anyRow(m_random)));
            if (m_world.testFlagsAtGridPoint_incFlags_excFlags(cell, 0, kBuildingFlag))
                break;
        }
        // One draw sets three things. Kind 0 moves on each update and leaves, kind 1 moves on
        // every second update, kind 2 on every third. Kinds 0 and 2 share a colour, as 2 + kind %
        // 2 is 2 for both.
        const int kind = int(m_random() % 3);
        auto walker = makeRef<Walker>();
        walker->initWithNode_gridBounds_collisionFlags(
            probeSprite(m_textures.textures[2 + kind % 2], LGShape::rectangleWithBounds(CGRectMake(0, 0, 16, 24)),
                CGPointMake(0.5f, 0.25f)),
            CGRectMake(cell.x, cell.y, 1, 1), kWalkerFlag);
        walker->setCollisionEnabled(true);
        walker->random = &m_random;
        walker->counts = &m_counts;
        walker->pace = 1 + kind;
        walker->leaver = kind == 0;
        // Holds a plain pointer to this maker, which must stay in place while walkers are updated.
        // Newcomers come from the same function, so they can be leavers that bring in others.
        walker->makeNewcomer = [this] { return make(); };
        return walker;
    }

    // Fills the world before the run; these walkers are not counted as spawned.
    void placeWalkers(int count)
    {
        for (int i = 0; i < count; ++i) {
            Ref<Walker> walker = make();
            m_world.addObject_atGridPoint(walker, walker->gridLocation());
        }
    }

private:
    LGWorld& m_world;
    const ProbeTextures& m_textures;
    std::mt19937& m_random;
    ProbeCounts& m_counts;
    std::uniform_int_distribution<int32_t> m_anyColumn { 0, kColumns - 1 }, m_anyRow { 0, kRows - 1 };
};

struct RunResult {
    uint32_t ticks = 0;
    uint32_t checks = 0;
    // A sum over the ticks: an object that stays culled for ten ticks adds ten.
    uint32_t culledTotal = 0;
    double elapsed = 0;
    std::string broken; // the first broken invariant, or empty
};

// Runs one tick at a time, the view moving across the world every 50 ticks, until
// the ticks are done or an invariant breaks.
RunResult runTicks(LGWorld& world, LGScene& scene, uint32_t tickCount)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    RunResult result;
    uint32_t culled = 0;
    const double started = loop.now();
    while (result.ticks < tickCount && result.broken.empty()) {
        // Moves the view at ticks 0, 50, 100 and so on. The remainders are the world less the
        // view, 1000 - 300 and 500 - 150, so the view stays inside the world. At tick 350 the step
        // is 7, and 100 + 630 = 730 wraps to x = -30.
        if (result.ticks % 50 == 0) {
            const float step = float(result.ticks / 50);
            scene.renderLayer()->setPosition(
                CGPointMake(-std::fmod(100 + 90 * step, 700), -std::fmod(50 + 40 * step, 350)));
            scene.updateVisibleArea();
        }
        // The time of the last tick is copied first, so the loop can run until it changes. Before
        // the first tick it may be empty, and any time differs from that.
        const std::optional<double> last = world.lastSimulationTick();
        loop.runUntil([&] { return world.lastSimulationTick() != last; });
        ++result.ticks;
        // Checked between ticks, when no simulation pass is under way. A broken invariant ends the
        // loop with `ticks` naming the tick that showed it.
        result.broken = checkWorldInvariants(world, culled);
        ++result.checks;
        result.culledTotal += culled;
    }
    result.elapsed = loop.now() - started;
    return result;
}

// The whole world in one frame, written to `png` with the draw calls it took; the error, or empty.
std::string writeWorldFrame(platform::GLContext& context, LGWorld& world, LGScene& scene, uint32_t frameWidth,
    uint32_t frameHeight, const std::string& png, uint64_t& drawCalls)
{
    // Undoes the panning and widens the view to the whole world, so objects culled during the run
    // are drawn too.
    scene.renderLayer()->setPosition(CGPointZero);
    scene.setViewFrame(CGRectMake(0, 0, float(frameWidth), float(frameHeight)));
    scene.updateVisibleArea();
    // No time passes, but the objects get to follow the wider view before they are drawn. A walker
    // counts updates, not seconds, so being updated here can still move it.
    world.update(0);
    setUpProbeFrame(frameWidth, frameHeight);
    // The counter is a running total, so the cost of this frame is the difference around the
    // visit.
    const uint64_t drawCallsBefore = LGTextureAtlas::drawCallCount();
    scene.visit();
    drawCalls = LGTextureAtlas::drawCallCount() - drawCallsBefore;
    if (auto written = context.writePNG(png); !written)
        return png + ": " + written.error().description();
    return {};
}

// A building's portrait, 160 x 160, its node put back where it stands; the error, or empty.
std::string writePortrait(LGObject& subject, LGScene& scene, const std::string& png)
{
    const CGPoint before = subject.node()->position();
    Ref<platform::Image> portrait;
    LGImageGeneratorParams params = LGImageGeneratorParamsMake(160, 160);
    params.clearColor = ccColor4F { 0.9f, 0.9f, 0.8f, 1 };
    // The block writes to a local that the next statement reads, so it must have run by the time
    // this call returns. If it has not, the null portrait is reported as an error.
    LGImageGenerator::sharedGenerator()->generateImageForNodeHierarchy_withParams_completionBlock(
        *subject.node(), params, [&](Ref<platform::Image> image) { portrait = image; });
    // The generator borrows a node that is in use. An image must have come, and the node must be
    // back under the same batch node at the same position.
    if (!portrait || subject.node()->parent() != scene.renderLayer()->objectBatchNode()
        || !(subject.node()->position() == before))
        return "the portrait did not leave its building as it was";
    auto data = portrait->pngData();
    if (!data)
        return data.error().description();
    if (auto written = platform::writeFileAtomically(png, *data); !written)
        return png + ": " + written.error().description();
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    ProbeOptions options;
    CLI::App app("Runs a 20 x 20 world of buildings and walkers in virtual time, checking its invariants after "
                 "every tick; writes a PNG of the world and a portrait.",
        kWorldProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--output", options.output, "Folder for the PNGs")->type_name("DIR");
    // A count outside the range ends the program in the parser, before a GL context is made.
    app.add_option("--ticks", options.tickCount, "Simulation ticks to run (10 a second)")
        ->check(CLI::Range(1u, 100000u));
    // One generator is seeded with this, so it also settles where the buildings stand and which
    // kinds of walkers there are.
    app.add_option("--seed", options.seed, "Seed of the walkers' goals");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    // 20 x 50 by 20 x 25 gives a frame of 1000 x 500, one pixel for each point of the world.
    const uint32_t frameWidth = uint32_t(kColumns * kTileWidth), frameHeight = uint32_t(kRows * kTileHeight);
    auto created = platform::GLContext::createHeadless(frameWidth, frameHeight);
    if (!created)
        return platform::CommandLine::fail(kWorldProgram, "no GL context: " + created.error().description());
    // Declared before the world and the textures, so this reference is released after theirs.
    Ref<platform::GLContext> context = *created;
    g_ccContentScaleFactor = 1;

    platform::ManualClock clock;
    // In place before the world is made, so that the simulation is timed by the manual clock. The
    // clock is declared first because the override refers to it.
    platform::Clock::ScopedOverride virtualTime(clock);
    // Buildings, walkers and goals all draw from this one generator in turn, so an added or
    // dropped draw changes everything that follows for the same seed.
    std::mt19937 random(options.seed);

    Ref<LGWorld> world = makeProbeWorld();
    // However the run ends, the simulation stops before the world goes.
    struct StopWorldAtExit {
        LGWorld& world;
        // Runs on each return below, before `world` lets go of its reference. The simulation is
        // stopped first, so that no pass is due while the objects are taken out.
        ~StopWorldAtExit()
        {
            world.stopSimulation();
            world.removeAllWorldObjects();
        }
    } stopWorldAtExit { *world };
    LGScene& scene = *world->scene();
    scene.setViewFrame(CGRectMake(0, 0, kViewWidth, kViewHeight));

    ProbeTextures textures;
    if (!textures.make())
        return platform::CommandLine::fail(kWorldProgram, "cannot make the world's textures");
    // Buildings come first: the walkers' cells are tested against the flags that buildings paint.
    Ref<LGObject> portraitSubject = placeBuildings(*world, textures, random);
    // The counts and the maker are declared after the guard and so are gone when it runs. Walkers
    // point at both and must not be updated from then on.
    ProbeCounts counts;
    WalkerMaker walkers(*world, textures, random, counts);
    walkers.placeWalkers(kWalkers);
    const size_t startCount = world->countOfObjectsInGrid();

    const RunResult run = runTicks(*world, scene, options.tickCount);

    std::error_code folderError;
    // With an error code this reports failure instead of throwing, and a folder that exists
    // already is no error.
    std::filesystem::create_directories(options.output, folderError);
    if (folderError)
        return platform::CommandLine::fail(kWorldProgram, options.output + ": " + folderError.message());
    const std::string worldPNG = (std::filesystem::path(options.output) / "qv-world.png").string();
    uint64_t drawCalls = 0;
    if (std::string error = writeWorldFrame(*context, *world, scene, frameWidth, frameHeight, worldPNG, drawCalls);
        !error.empty())
        return platform::CommandLine::fail(kWorldProgram, error);
    const std::string portraitPNG = (std::filesystem::path(options.output) / "qv-world-portrait.png").string();
    if (portraitSubject) {
        if (std::string error = writePortrait(*portraitSubject, scene, portraitPNG); !error.empty())
            return platform::CommandLine::fail(kWorldProgram, error);
    }

    std::printf("qv-world: %ux%u isometric world, tile %gx%g, %zu objects at the start (%d buildings, %d walkers)\n",
        kColumns, kRows, double(kTileWidth), double(kTileHeight), startCount, kBuildings, kWalkers);
    std::printf("qv-world: %u ticks in %.1f s of virtual time, %llu walker steps, %u left the world, %u came in, "
                "%u objects at the end\n",
        run.ticks, run.elapsed, static_cast<unsigned long long>(counts.steps), counts.left, counts.spawned,
        world->countOfObjectsInGrid());
    // The average is taken over the checks made, with zero standing in if there were none.
    std::printf("qv-world: invariants checked after %u ticks: %s; culled objects seen %u (average %.1f a tick)\n",
        run.checks, run.broken.empty() ? "all held" : "BROKEN", run.culledTotal,
        run.checks ? double(run.culledTotal) / run.checks : 0.0);
    std::printf("qv-world: world frame: %u nodes in %u batches, %llu draw calls; %s\n",
        scene.renderLayer()->objectBatchNode()->nodeCount(), scene.renderLayer()->objectBatchNode()->batchCount(),
        static_cast<unsigned long long>(drawCalls), worldPNG.c_str());
    if (portraitSubject)
        std::printf("qv-world: portrait 160x160: %s\n", portraitPNG.c_str());

    // Let go while the GL context is still held, since a shared generator would otherwise outlast
    // this function's locals.
    LGImageGenerator::resetSharedGenerator();
    // Reported last, so a run that broke an invariant still leaves its pictures and summary for
    // finding the cause.
    if (!run.broken.empty())
        return platform::CommandLine::fail(
            kWorldProgram, "after tick " + std::to_string(run.ticks) + ": " + run.broken);
    return 0;
}
