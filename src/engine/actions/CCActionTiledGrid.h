#pragma once

// Effects that move the separate tiles of a tiled grid: shaking, shattering,
// shuffling, fading out along a direction, turning off, waving, jumping and
// splitting rows or columns apart. Each writes tiles computed from the undeformed
// ones in its update. Random numbers come from the C library's rand.

#include "engine/CCGeometry.h"
#include "engine/actions/CCActionGrid.h"

#include <vector>

class CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    // A range below 1 shakes nothing.
    static Ref<CCShakyTiles3D> actionWithRange_shakeZ_grid_duration(
        int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    void initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;

private:
    int32_t m_randrange = 0;
    bool m_shakeZ = false;
};

// Shakes the tiles once, on the first update of the object's life.
class CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    static Ref<CCShatteredTiles3D> actionWithRange_shatterZ_grid_duration(
        int32_t range, bool shatterZ, ccGridSize size, ccTime duration);
    void initWithRange_shatterZ_grid_duration(int32_t range, bool shatterZ, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;

private:
    int32_t m_randrange = 0;
    bool m_once = false;
    bool m_shatterZ = false;
};

struct ccShuffleTile {
    CGPoint position;
    CGPoint startPosition;
    ccGridSize delta;
};

// Slides every tile in a straight line to a shuffled place (seed -1: the generator goes on).
class CCShuffleTiles : public CCTiledGrid3DAction {
public:
    static Ref<CCShuffleTiles> actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    void initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    static void shuffle_count(std::vector<int32_t>& array, uint32_t count);
    ccGridSize getDelta(ccGridSize pos) const;
    void placeTile_tile(ccGridSize pos, const ccShuffleTile& tile);
    const std::vector<int32_t>& tilesOrder() const { return m_tilesOrder; }

private:
    int32_t m_seed = 0;
    uint32_t m_tilesCount = 0;
    std::vector<int32_t> m_tilesOrder;
    std::vector<ccShuffleTile> m_tiles;
};

// Tiles shrink and vanish from the bottom left towards the top right.
class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    static Ref<CCFadeOutTRTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutTRTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    void update(ccTime t) override;
    virtual float testFunc_time(ccGridSize pos, ccTime t) const;
    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);
    virtual void transformTile_distance(ccGridSize pos, float distance);
};

// From the top right towards the bottom left.
class CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    static Ref<CCFadeOutBLTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutBLTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    float testFunc_time(ccGridSize pos, ccTime t) const override;
};

// Row by row, upwards; tiles shrink vertically only.
class CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    static Ref<CCFadeOutUpTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutUpTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    float testFunc_time(ccGridSize pos, ccTime t) const override;
    void transformTile_distance(ccGridSize pos, float distance) override;
};

// Row by row, downwards.
class CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    static Ref<CCFadeOutDownTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutDownTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    float testFunc_time(ccGridSize pos, ccTime t) const override;
};

// Turns the tiles off one by one in a shuffled order (seed 0 when made by size).
class CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    static Ref<CCTurnOffTiles> actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    static Ref<CCTurnOffTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCTurnOffTiles>(size, duration);
    }
    void initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    static void shuffle_count(std::vector<int32_t>& array, uint32_t count);
    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);
    const std::vector<int32_t>& tilesOrder() const { return m_tilesOrder; }

private:
    int32_t m_seed = 0;
    uint32_t m_tilesCount = 0;
    std::vector<int32_t> m_tilesOrder;
};

class CCWavesTiles3D : public CCTiledGrid3DAction {
public:
    static Ref<CCWavesTiles3D> actionWithWaves_amplitude_grid_duration(
        int32_t waves, float amplitude, ccGridSize size, ccTime duration);
    void initWithWaves_amplitude_grid_duration(int32_t waves, float amplitude, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    float amplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const override { return m_amplitudeRate; }
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    int32_t m_waves = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};

// Neighbouring tiles jump in opposite phase.
class CCJumpTiles3D : public CCTiledGrid3DAction {
public:
    static Ref<CCJumpTiles3D> actionWithJumps_amplitude_grid_duration(
        int32_t jumps, float amplitude, ccGridSize size, ccTime duration);
    void initWithJumps_amplitude_grid_duration(int32_t jumps, float amplitude, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    float amplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const override { return m_amplitudeRate; }
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    int32_t m_jumps = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};

// Rows slide out sideways, alternately left and right, by the window's width.
class CCSplitRows : public CCTiledGrid3DAction {
public:
    static Ref<CCSplitRows> actionWithRows_duration(int32_t rows, ccTime duration);
    void initWithRows_duration(int32_t rows, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return actionWithRows_duration(m_rows, m_duration); }
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    int32_t m_rows = 0;
    CGSize m_winSize;
};

// Columns slide out vertically, alternately down and up, by the window's height.
class CCSplitCols : public CCTiledGrid3DAction {
public:
    static Ref<CCSplitCols> actionWithCols_duration(int32_t cols, ccTime duration);
    void initWithCols_duration(int32_t cols, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return actionWithCols_duration(m_cols, m_duration); }
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    int32_t m_cols = 0;
    CGSize m_winSize;
};
