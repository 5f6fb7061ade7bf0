/*
 * Holds the settings of a mesh twirl, which update reads afresh on each call, so amplitude, rate
 * and position can change during a run.
 */
#pragma once

// Twirls the mesh around a point, more the farther a vertex is from the grid's centre.

#include "view/engine/actions/CCGrid3DAction.h"
#include "view/engine/support/CCGeometry.h"

class CCTwirl : public CCGrid3DAction {
public:
    static Ref<CCTwirl> actionWithPosition_twirls_amplitude_grid_duration(
        CGPoint position, int32_t twirls, float amplitude, ccGridSize size, ccTime duration);
    void initWithPosition_twirls_amplitude_grid_duration(
        CGPoint position, int32_t twirls, float amplitude, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    float amplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const override { return m_amplitudeRate; }
    // Multiplies the amplitude: 0 leaves the mesh undeformed and 1 gives the full twirl. A copy
    // starts at 1 again, whatever the rate here.
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    CGPoint m_position;
    // Written together with m_position in setPosition; update reads this one.
    CGPoint m_positionInPixels;
    // Number of full swings, there and back, over the duration.
    int32_t m_twirls = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};
