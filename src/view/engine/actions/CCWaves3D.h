/*
 * Holds the settings of a depth wave on a mesh. The wave count is set by init, while amplitude and
 * rate may change during a run and count from the next update.
 */
#pragma once

// Waves across the mesh: every vertex rises and falls with a sine of its place.

#include "view/engine/actions/CCGrid3DAction.h"

class CCWaves3D : public CCGrid3DAction {
public:
    static Ref<CCWaves3D> actionWithWaves_amplitude_grid_duration(
        int32_t waves, float amplitude, ccGridSize size, ccTime duration);
    void initWithWaves_amplitude_grid_duration(int32_t waves, float amplitude, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    float amplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const override { return m_amplitudeRate; }
    // Scales the amplitude without overwriting it, so 0 flattens the waves and 1 brings them back
    // in full.
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    int32_t m_waves = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};
