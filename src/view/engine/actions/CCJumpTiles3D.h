/*
 * Holds the settings of the tile jump: the number of jumps, the amplitude and a rate that scales
 * it. A changed amplitude or rate shows at the next update, which reads both.
 */
#pragma once

// Tiles jump up and down; neighbouring tiles move in opposite phase.

#include "view/engine/actions/CCTiledGrid3DAction.h"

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
    // Goes back to 1 at every init, so a copy starts at full amplitude whatever rate is set here.
    float m_amplitudeRate = 1;
};
