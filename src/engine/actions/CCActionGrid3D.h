/*
 * Declares the actions that wave, shake, twist, curl or flip a node's mesh while they run. An
 * action comes from its static factory, or from its init method when made by hand, and init has to
 * run before update because the default fields describe no effect. The wave, liquid, ripple and
 * twirl effects multiply an amplitude by a rate, so the rate can be driven through the base class
 * while the action runs. The lens, ripple and twirl hold their centre both as given and in pixels,
 * and setPosition writes the pair.
 */
#pragma once

// Effects that deform a continuous grid mesh. Each recomputes every vertex from
// the undeformed mesh in its update; positions are in points, the mesh in pixels.

#include "engine/CCGeometry.h"
#include "engine/actions/CCActionGrid.h"

// Moves vertices in z only, as a diagonal wave over the whole mesh.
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
    // Scales the wave without touching m_amplitude, so a caller can fade the effect out and back
    // in to the same strength.
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    // Full wave cycles over the whole duration. With 0 the phase stands still and the mesh keeps a
    // frozen wave.
    int32_t m_waves = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};

// Turns the node over about its vertical axis (a 1 x 1 grid only).
class CCFlipX3D : public CCGrid3DAction {
public:
    static Ref<CCFlipX3D> actionWithDuration(ccTime duration);
    void initWithDuration(ccTime duration);
    // Any size but 1 x 1 is refused ("FlipX3D").
    void initWithSize_duration(ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
};

// Turns the node over about its horizontal axis.
class CCFlipY3D : public CCFlipX3D {
public:
    // Shares the size rule and both init methods with CCFlipX3D, and replaces only the movement of
    // the corners.
    static Ref<CCFlipY3D> actionWithDuration(ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
};

// Raises the vertices inside a circle into a bulge. The shape does not depend on progress, which
// is why one pass over the mesh can serve many updates.
class CCLens3D : public CCGrid3DAction {
public:
    static Ref<CCLens3D> actionWithPosition_radius_grid_duration(
        CGPoint position, float radius, ccGridSize size, ccTime duration);
    void initWithPosition_radius_grid_duration(CGPoint position, float radius, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    // Recomputed only after the position changed.
    void update(ccTime t) override;
    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    CGPoint positionInPixels() const { return m_positionInPixels; }
    float lensEffect() const { return m_lensEffect; }
    void setLensEffect(float effect) { m_lensEffect = effect; }

private:
    CGPoint m_position;
    // Derived from m_position by setPosition. Write the two together, since update reads only this
    // one.
    CGPoint m_positionInPixels;
    // Compared directly with distances between mesh vertices, so it is in pixels and is not
    // converted as the position is.
    float m_radius = 0;
    float m_lensEffect = 0.7f;
    // Set by init and by a real change of position, cleared once update has written the mesh.
    bool m_dirty = false;
};

// Sends waves through a circle around the centre, strongest in the middle; vertices outside the
// radius do not move.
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
    CGPoint m_positionInPixels;
    // In pixels, like the mesh distances it is compared with.
    float m_radius = 0;
    int32_t m_waves = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};

// Throws every vertex to a new random place near its original one on each update, regardless of
// progress.
class CCShaky3D : public CCGrid3DAction {
public:
    // A range below 1 shakes nothing.
    static Ref<CCShaky3D> actionWithRange_shakeZ_grid_duration(
        int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    void initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;

private:
    // Largest offset per axis in the negative direction; the positive side ends one short of it.
    int32_t m_randrange = 0;
    // When false, z keeps its original value and the shake stays in the plane of the mesh.
    bool m_shakeZ = false;
};

// Sways the inner vertices in x and y and leaves z and the border alone.
class CCLiquid : public CCGrid3DAction {
public:
    static Ref<CCLiquid> actionWithWaves_amplitude_grid_duration(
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

// Bends the mesh within its plane; with both flags false the vertices stay where they were.
class CCWaves : public CCGrid3DAction {
public:
    static Ref<CCWaves> actionWithWaves_amplitude_horizontal_vertical_grid_duration(
        int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize size, ccTime duration);
    void initWithWaves_amplitude_horizontal_vertical_grid_duration(
        int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize size, ccTime duration);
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
    // Shifts x by a wave that runs along y, so upright lines bend.
    bool m_vertical = false;
    // Shifts y by a wave that runs along x, so level lines bend.
    bool m_horizontal = false;
};

// Rotates each vertex around the centre by an angle that grows with its distance from the middle
// of the grid.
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
    void setAmplitudeRate(float rate) override { m_amplitudeRate = rate; }

private:
    CGPoint m_position;
    CGPoint m_positionInPixels;
    // Number of complete swings, there and back, over the duration.
    int32_t m_twirls = 0;
    float m_amplitude = 0;
    float m_amplitudeRate = 1;
};

// The page curls around a cone whose apex slides down.
class CCPageTurn3D : public CCGrid3DAction {
public:
    static Ref<CCPageTurn3D> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCPageTurn3D>(size, duration);
    }
    // The curl has no settings of its own, so size and duration are enough for a full copy.
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    void update(ccTime t) override;
};
