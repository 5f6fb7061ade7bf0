/*
 * Computes where tile corners belong at progress t and writes them to the target's grid. A factory
 * calls the matching init method to store the parameters, and copies are made from those
 * parameters, so they carry no running state. Moved tiles start from originalTile rather than from
 * the last written tile, which keeps displacements from piling up between updates. The shuffle and
 * turn-off effects need startWithTarget before update because it builds their tile order; the two
 * split effects read the window size there. The fade-outs share one update and differ in the
 * functions it calls.
 */
#include "engine/actions/CCActionTiledGrid.h"

#include "engine/actions/ccGridEffects.h"
#include "engine/CCDirector.h"

#include <cmath>
#include <cstdlib>


// CCShakyTiles3D

Ref<CCShakyTiles3D> CCShakyTiles3D::actionWithRange_shakeZ_grid_duration(
    int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    Ref<CCShakyTiles3D> action = makeRef<CCShakyTiles3D>();
    action->initWithRange_shakeZ_grid_duration(range, shakeZ, size, duration);
    return action;
}

void CCShakyTiles3D::initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_randrange = range;
    m_shakeZ = shakeZ;
}

Ref<CCAction> CCShakyTiles3D::copyWithZone() const
{
    return actionWithRange_shakeZ_grid_duration(m_randrange, m_shakeZ, m_gridSize, m_duration);
}

void CCShakyTiles3D::update(ccTime)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid || m_randrange < 1) // no range: nothing to shake (and no remainder by zero)
        return;
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        // Fresh offsets are applied to the original corners on each update, so a tile jitters
        // around its place instead of drifting away from it.
        ccQuad3 q = grid->originalTile(pos);
        ccShakeTileCorners(q, m_randrange, m_shakeZ);
        grid->setTile_coords(pos, q);
    });
}

// CCShatteredTiles3D

Ref<CCShatteredTiles3D> CCShatteredTiles3D::actionWithRange_shatterZ_grid_duration(
    int32_t range, bool shatterZ, ccGridSize size, ccTime duration)
{
    Ref<CCShatteredTiles3D> action = makeRef<CCShatteredTiles3D>();
    action->initWithRange_shatterZ_grid_duration(range, shatterZ, size, duration);
    return action;
}

void CCShatteredTiles3D::initWithRange_shatterZ_grid_duration(
    int32_t range, bool shatterZ, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    // Clearing the flag lets an action that has already run shatter again after a new init. A mere
    // restart does not clear it.
    m_once = false;
    m_randrange = range;
    m_shatterZ = shatterZ;
}

Ref<CCAction> CCShatteredTiles3D::copyWithZone() const
{
    return actionWithRange_shatterZ_grid_duration(m_randrange, m_shatterZ, m_gridSize, m_duration);
}

void CCShatteredTiles3D::update(ccTime)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid || m_once)
        return;
    if (m_randrange >= 1) {
        ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
            ccQuad3 q = grid->originalTile(pos);
            ccShakeTileCorners(q, m_randrange, m_shatterZ);
            grid->setTile_coords(pos, q);
        });
    }
    // Set even when the range is below 1. With no grid the early return skips this, so a later
    // update can still shatter the tiles.
    m_once = true;
}

// CCShuffleTiles

Ref<CCShuffleTiles> CCShuffleTiles::actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    Ref<CCShuffleTiles> action = makeRef<CCShuffleTiles>();
    action->initWithSeed_grid_duration(seed, size, duration);
    return action;
}

void CCShuffleTiles::initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_seed = seed;
}

Ref<CCAction> CCShuffleTiles::copyWithZone() const
{
    // Hands on the seed, not the order: the copy builds its own order when it starts.
    return actionWithSeed_grid_duration(m_seed, m_gridSize, m_duration);
}

void CCShuffleTiles::shuffle_count(std::vector<int32_t>& array, uint32_t count)
{
    ccShuffleTileNumbers(array, count);
}

// Turns the shuffled number of a tile into a move in whole tiles. Numbers run up a column first,
// so n / m_gridSize.y is the target column and n % m_gridSize.y the target row. In a 4 by 3 grid,
// tile (1, 2) has index 1 * 3 + 2 = 5; if entry 5 holds 7, the target is (2, 1) and the delta (1,
// -1). m_tilesOrder must be filled first.
ccGridSize CCShuffleTiles::getDelta(ccGridSize pos) const
{
    int32_t n = m_tilesOrder[size_t(pos.x) * size_t(m_gridSize.y) + size_t(pos.y)];
    return ccg(n / m_gridSize.y - pos.x, n % m_gridSize.y - pos.y);
}

// Takes tile.position as an offset from pos in tiles, not as a place in the grid. The casts drop
// the fraction towards zero, so the tile moves by whole units: 0.5 tiles at a step of 25 gives 12,
// and -0.5 gives -12.
void CCShuffleTiles::placeTile_tile(ccGridSize pos, const ccShuffleTile& tile)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(pos);
    CGPoint step = grid->step();
    ccMoveTileCorners(q, float(int32_t(tile.position.x * step.x)), float(int32_t(tile.position.y * step.y)));
    grid->setTile_coords(pos, q);
}

void CCShuffleTiles::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    m_tilesCount = uint32_t(m_gridSize.x) * uint32_t(m_gridSize.y);
    // The order must exist before the loop below, since getDelta reads it for the tile it is
    // given.
    m_tilesOrder = ccShuffledTileOrder(m_seed, m_tilesCount);
    m_tiles.clear();
    m_tiles.reserve(m_tilesCount);
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        CGPoint place = ccp(float(pos.x), float(pos.y));
        // Both points begin as the tile's own grid place; update replaces position with an offset
        // before placeTile_tile reads it.
        m_tiles.push_back({ place, place, getDelta(pos) });
    });
}

void CCShuffleTiles::update(ccTime t)
{
    size_t k = 0;
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        // Relies on the tiles being visited in the same order as in startWithTarget; otherwise a
        // tile would get the delta of another.
        ccShuffleTile& tile = m_tiles[k++];
        tile.position = ccp(t * float(tile.delta.x), t * float(tile.delta.y));
        placeTile_tile(pos, tile);
    });
}

// Fade-out family

float CCFadeOutTRTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    // The result is the share of its size a tile keeps, with 1 or more meaning whole. On an 8 by 8
    // grid at t = 0.5, n is 8: tile (2, 2) gets (4 / 8)^6, about 0.016, while tile (4, 4) gets 1.
    // At t = 0 nothing has faded, and the early return avoids dividing by zero.
    float n = float(m_gridSize.x) * t + float(m_gridSize.y) * t;
    if (n == 0)
        return 1;
    return powf(float(pos.x + pos.y) / n, 6);
}

// Inverts the ratio of the base class and lets n fall with t, so large x + y fades first. On an 8
// by 8 grid at t = 0.5, tile (7, 7) gets (8 / 14)^6, about 0.035, and tile (4, 4) gets 1. Tile (0,
// 0) takes the early return because its sum is the divisor.
float CCFadeOutBLTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    if (pos.x + pos.y == 0)
        return 1;
    float n = float(m_gridSize.x) * (1 - t) + float(m_gridSize.y) * (1 - t);
    return powf(n / float(pos.x + pos.y), 6);
}

// Depends on the row alone. With 10 rows at t = 0.5, n is 5: row 4 gets 0.8^6, about 0.26, and row
// 5 is still whole.
float CCFadeOutUpTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    float n = float(m_gridSize.y) * t;
    if (n == 0)
        return 1;
    return powf(float(pos.y) / n, 6);
}

// With 10 rows at t = 0.5, row 8 gets (5 / 8)^6, about 0.06, and row 5 gets 1. Row 0 returns early
// because the row is the divisor.
float CCFadeOutDownTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    if (pos.y == 0)
        return 1;
    return powf(float(m_gridSize.y) * (1 - t) / float(pos.y), 6);
}

void CCFadeOutTRTiles::turnOnTile(ccGridSize pos)
{
    setTile_coords(pos, originalTile(pos));
}

// A zeroed quad puts the four corners on one point, which leaves no area to draw.
void CCFadeOutTRTiles::turnOffTile(ccGridSize pos)
{
    setTile_coords(pos, ccQuad3 {});
}

// Pulls the corners towards the tile's centre by half a step times 1 - distance. With a step of 20
// and a distance of 0.25 both sides move in by 7.5, leaving a width of 5, a quarter of the step.
void CCFadeOutTRTiles::transformTile_distance(ccGridSize pos, float distance)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(pos);
    CGPoint step = grid->step();
    float s = 1 - distance;
    float dx = step.x / 2 * s, dy = step.y / 2 * s;
    q.bl.x += dx;
    q.bl.y += dy;
    q.br.x -= dx;
    q.br.y += dy;
    q.tl.x += dx;
    q.tl.y -= dy;
    q.tr.x -= dx;
    q.tr.y -= dy;
    grid->setTile_coords(pos, q);
}

// Leaves x alone, so the tiles of a row stay joined side by side while the row thins out.
void CCFadeOutUpTiles::transformTile_distance(ccGridSize pos, float distance)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(pos);
    float dy = grid->step().y / 2 * (1 - distance);
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    grid->setTile_coords(pos, q);
}

// The virtual testFunc_time picks the direction and the virtual transformTile_distance the way of
// shrinking, so subclasses need no update of their own. Whole tiles are written back too, which
// restores them if t moves backwards.
void CCFadeOutTRTiles::update(ccTime t)
{
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        float distance = testFunc_time(pos, t);
        if (distance == 0)
            turnOffTile(pos);
        else if (distance < 1)
            transformTile_distance(pos, distance);
        else
            turnOnTile(pos);
    });
}

// CCTurnOffTiles

Ref<CCTurnOffTiles> CCTurnOffTiles::actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    Ref<CCTurnOffTiles> action = makeRef<CCTurnOffTiles>();
    action->initWithSeed_grid_duration(seed, size, duration);
    return action;
}

void CCTurnOffTiles::initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_seed = seed;
}

Ref<CCAction> CCTurnOffTiles::copyWithZone() const
{
    return actionWithSeed_grid_duration(m_seed, m_gridSize, m_duration);
}

void CCTurnOffTiles::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    m_tilesCount = uint32_t(m_gridSize.x) * uint32_t(m_gridSize.y);
    // Fixes the order for the whole run; update only moves the border between hidden and shown
    // entries.
    m_tilesOrder = ccShuffledTileOrder(m_seed, m_tilesCount);
}

void CCTurnOffTiles::shuffle_count(std::vector<int32_t>& array, uint32_t count)
{
    ccShuffleTileNumbers(array, count);
}

void CCTurnOffTiles::turnOnTile(ccGridSize pos)
{
    setTile_coords(pos, originalTile(pos));
}

void CCTurnOffTiles::turnOffTile(ccGridSize pos)
{
    setTile_coords(pos, ccQuad3 {});
}

// Hides the first t * m_tilesCount entries of the order and restores the others, so the picture
// depends on t alone and not on earlier updates. With 12 tiles at t = 0.5, entries 0 to 5 are off.
// In a grid 3 tiles high, number 7 is tile (2, 1).
void CCTurnOffTiles::update(ccTime t)
{
    auto off = uint32_t(t * float(m_tilesCount));
    for (uint32_t k = 0; k < m_tilesCount; ++k) {
        int32_t n = m_tilesOrder[k];
        ccGridSize pos = ccg(n / m_gridSize.y, n % m_gridSize.y);
        if (k < off)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

// CCWavesTiles3D

Ref<CCWavesTiles3D> CCWavesTiles3D::actionWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCWavesTiles3D> action = makeRef<CCWavesTiles3D>();
    action->initWithWaves_amplitude_grid_duration(waves, amplitude, size, duration);
    return action;
}

void CCWavesTiles3D::initWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    // The rate goes back to 1 on init, so a copy takes over the current amplitude but not a rate
    // set through setAmplitudeRate.
    m_amplitudeRate = 1;
}

Ref<CCAction> CCWavesTiles3D::copyWithZone() const
{
    return actionWithWaves_amplitude_grid_duration(m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCWavesTiles3D::update(ccTime t)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        ccQuad3 q = grid->originalTile(pos);
        // The original corner position shifts the phase, so the wave travels across the grid:
        // tiles whose x + y differ by 100 are one radian apart. The four corners get one height,
        // which keeps the tile flat.
        float z = sinf(w + (q.bl.x + q.bl.y) * 0.01f) * m_amplitude * m_amplitudeRate;
        q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
        grid->setTile_coords(pos, q);
    });
}

// CCJumpTiles3D

Ref<CCJumpTiles3D> CCJumpTiles3D::actionWithJumps_amplitude_grid_duration(
    int32_t jumps, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCJumpTiles3D> action = makeRef<CCJumpTiles3D>();
    action->initWithJumps_amplitude_grid_duration(jumps, amplitude, size, duration);
    return action;
}

void CCJumpTiles3D::initWithJumps_amplitude_grid_duration(
    int32_t jumps, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_jumps = jumps;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCJumpTiles3D::copyWithZone() const
{
    return actionWithJumps_amplitude_grid_duration(m_jumps, m_amplitude, m_gridSize, m_duration);
}

void CCJumpTiles3D::update(ccTime t)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float strength = m_amplitude * m_amplitudeRate;
    float s1 = sinf(kGridEffectPi * t * float(m_jumps) * 2) * strength;
    // The added 1 shifts the sine by half a turn, making s2 the opposite of s1. With one jump at t
    // = 0.25, s1 is +strength and s2 is -strength.
    float s2 = sinf(kGridEffectPi * (t * float(m_jumps) * 2 + 1)) * strength;
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        ccQuad3 q = grid->originalTile(pos);
        // The parity of x + y forms a checkerboard, so tiles that share an edge get opposite
        // offsets.
        float dz = (pos.x + pos.y) % 2 == 0 ? s1 : s2;
        q.bl.z += dz;
        q.br.z += dz;
        q.tl.z += dz;
        q.tr.z += dz;
        grid->setTile_coords(pos, q);
    });
}

// CCSplitRows and CCSplitCols

Ref<CCSplitRows> CCSplitRows::actionWithRows_duration(int32_t rows, ccTime duration)
{
    Ref<CCSplitRows> action = makeRef<CCSplitRows>();
    action->initWithRows_duration(rows, duration);
    return action;
}

void CCSplitRows::initWithRows_duration(int32_t rows, ccTime duration)
{
    m_rows = rows;
    // A single column with one tile per row, which is why update only steps through y.
    initWithSize_duration(ccg(1, rows), duration);
}

void CCSplitRows::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    CCDirector* director = CCDirector::currentDirector();
    // Without a director the size is zero and the rows stay where they are.
    m_winSize = director ? director->winSizeInPixels() : CGSizeZero;
}

void CCSplitRows::update(ccTime t)
{
    for (int32_t j = 0; j < m_gridSize.y; ++j) {
        ccQuad3 q = originalTile(ccg(0, j));
        // Even rows go left, odd rows right. With a width of 480 at t = 0.25, row 0 moves by -120
        // and row 1 by +120.
        float direction = j % 2 == 0 ? -1.0f : 1.0f;
        ccMoveTileCorners(q, direction * m_winSize.width * t, 0);
        setTile_coords(ccg(0, j), q);
    }
}

Ref<CCSplitCols> CCSplitCols::actionWithCols_duration(int32_t cols, ccTime duration)
{
    Ref<CCSplitCols> action = makeRef<CCSplitCols>();
    action->initWithCols_duration(cols, duration);
    return action;
}

void CCSplitCols::initWithCols_duration(int32_t cols, ccTime duration)
{
    m_cols = cols;
    // A single row with one tile per column, so update only steps through x.
    initWithSize_duration(ccg(cols, 1), duration);
}

void CCSplitCols::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    CCDirector* director = CCDirector::currentDirector();
    m_winSize = director ? director->winSizeInPixels() : CGSizeZero;
}

void CCSplitCols::update(ccTime t)
{
    for (int32_t i = 0; i < m_gridSize.x; ++i) {
        ccQuad3 q = originalTile(ccg(i, 0));
        float direction = i % 2 == 0 ? -1.0f : 1.0f;
        // The offset grows to one full window height at t = 1, downwards for even columns and
        // upwards for odd ones.
        ccMoveTileCorners(q, 0, direction * m_winSize.height * t);
        setTile_coords(ccg(i, 0), q);
    }
}
