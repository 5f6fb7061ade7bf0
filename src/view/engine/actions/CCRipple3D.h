/*
 * Holds a ripple's centre, radius, wave count and strength for a grid action that applies them on
 * each update. The height in use is amplitude times rate, so a caller can fade the ripple through
 * the virtual rate accessors and leave the amplitude as it was set.
 */
#pragma once

// Rings spreading from a point, within a radius.

#include "view/engine/actions/CCGrid3DAction.h"
#include "view/engine/support/CCGeometry.h"

class CCRipple3D : public CCGrid3DAction {
public:
    static Ref<CCRipple3D> actionWithPosition_radius_waves_amplitude_grid_duration(
        CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize size, ccTime duration);
    void initWithPosition_radius_waves_amplitude_grid_duration(
        CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    float amplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const override { return m_amplitudeRate; }
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    CGPoint m_position;
    // Derived from m_position in setPosition; update measures its distances from this one.
    CGPoint m_positionInPixels;
    float m_radius = 0;
    int32_t m_waves = 0;
    float m_amplitude = 0;
    // Set back to 1 by init, so a copy doesn't take over a changed rate.
    float m_amplitudeRate = 1;
};
