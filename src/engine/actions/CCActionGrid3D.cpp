/*
 * Deforms the grid mesh of an action's target: update turns the progress t, a random draw or a
 * fixed centre into new vertex positions. The factories create an object and hand their arguments
 * to the matching init method, which sets grid size and duration before the effect's own values;
 * the copy methods go through the same init path with the stored values. Every update fetches the
 * mesh through targetGrid() and does nothing when there is none. Offsets start from the undeformed
 * vertices, so they do not pile up from one call to the next.
 */
#include "engine/actions/CCActionGrid3D.h"

#include "engine/actions/ccGridEffects.h"
#include "platform/foundation/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>


// CCWaves3D

Ref<CCWaves3D> CCWaves3D::actionWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCWaves3D> action = makeRef<CCWaves3D>();
    action->initWithWaves_amplitude_grid_duration(waves, amplitude, size, duration);
    return action;
}

void CCWaves3D::initWithWaves_amplitude_grid_duration(int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    // Full strength until setAmplitudeRate changes it. A copy also starts at 1, whatever rate the
    // original has reached.
    m_amplitudeRate = 1;
}

Ref<CCAction> CCWaves3D::copyWithZone() const
{
    return actionWithWaves_amplitude_grid_duration(m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCWaves3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // The phase makes m_waves full turns while t goes from 0 to 1. With 2 waves, t = 0.25 gives w
    // = pi, half a turn.
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    // The height depends on x + y, so the crests run diagonally across the mesh. The factor 0.01
    // puts crests about 628 units of x + y apart.
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) { v.z += sinf(w + (v.x + v.y) * 0.01f) * a; });
}

// CCFlipX3D

Ref<CCFlipX3D> CCFlipX3D::actionWithDuration(ccTime duration)
{
    Ref<CCFlipX3D> action = makeRef<CCFlipX3D>();
    action->initWithDuration(duration);
    return action;
}

void CCFlipX3D::initWithDuration(ccTime duration)
{
    // The size is fixed because update addresses just the four corners of a single cell.
    CCGridAction::initWithSize_duration(ccg(1, 1), duration);
}

void CCFlipX3D::initWithSize_duration(ccGridSize size, ccTime duration)
{
    if (!(size == ccg(1, 1)))
        throw platform::NamedException("FlipX3D", "Grid size must be (1,1)");
    // The qualified name reaches the base version; a plain call would come back to this method
    // without end.
    CCGridAction::initWithSize_duration(size, duration);
}

Ref<CCAction> CCFlipX3D::copyWithZone() const
{
    Ref<CCFlipX3D> copy = makeRef<CCFlipX3D>();
    copy->initWithSize_duration(m_gridSize, m_duration);
    return copy;
}

void CCFlipX3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float angle = kGridEffectPi * t;
    float mz = sinf(angle);
    // Half the angle drives the width, so mx falls from 1 to 0 over the action, while mz peaks at
    // the midpoint and comes down again.
    float mx = cosf(angle / 2);
    // Two opposite corners tell which way the mesh runs; x becomes the larger of their x values.
    float x0 = grid->originalVertex(ccg(1, 1)).x;
    float x1 = grid->originalVertex(ccg(0, 0)).x;
    bool normal = x0 > x1;
    float x = normal ? x0 : x1;
    // a and b are the corners on the low x side, c and d those on the high side. In a mirrored
    // mesh column 1 is the low side, so the columns swap.
    ccGridSize a = normal ? ccg(0, 0) : ccg(1, 0);
    ccGridSize b = normal ? ccg(0, 1) : ccg(1, 1);
    ccGridSize c = normal ? ccg(1, 0) : ccg(0, 0);
    ccGridSize d = normal ? ccg(1, 1) : ccg(0, 1);
    // At t = 0.5 with x = 100, diffX is 100 - 70.7 = 29.3 and diffZ is 25. The low edge then sits
    // at 29.3 and the high edge at 70.7, with z moved by 25 in opposite directions. At t = 1 diffX
    // equals x and the edges have traded places.
    float diffX = x - x * mx;
    float diffZ = fabsf(floorf(x * mz / 4.0f));
    for (ccGridSize pos : { a, b }) {
        ccVertex3F v = grid->originalVertex(pos);
        // Assigned, not added: the low edge is taken to start at x = 0.
        v.x = diffX;
        v.z += diffZ;
        grid->setVertex_vertex(pos, v);
    }
    for (ccGridSize pos : { c, d }) {
        ccVertex3F v = grid->originalVertex(pos);
        v.x -= diffX;
        v.z -= diffZ;
        grid->setVertex_vertex(pos, v);
    }
}

// CCFlipY3D

Ref<CCFlipY3D> CCFlipY3D::actionWithDuration(ccTime duration)
{
    Ref<CCFlipY3D> action = makeRef<CCFlipY3D>();
    // The inherited init sets the 1 x 1 grid that update relies on.
    action->initWithDuration(duration);
    return action;
}

Ref<CCAction> CCFlipY3D::copyWithZone() const
{
    Ref<CCFlipY3D> copy = makeRef<CCFlipY3D>();
    copy->initWithSize_duration(m_gridSize, m_duration);
    return copy;
}

void CCFlipY3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float angle = kGridEffectPi * t;
    float mz = sinf(angle);
    float my = cosf(angle / 2);
    float y0 = grid->originalVertex(ccg(1, 1)).y;
    float y1 = grid->originalVertex(ccg(0, 0)).y;
    bool normal = y0 > y1;
    float y = normal ? y0 : y1;
    // The row with the lower y is set to diffY and the other has it subtracted. The lower one is
    // row 0 unless the mesh is upside down.
    int32_t setRow = normal ? 0 : 1;
    int32_t subtractRow = 1 - setRow;
    // With y = 200 at t = 0.5, diffY is 200 - 141.4 = 58.6 and diffZ is 50, so the rows sit at
    // 58.6 and 141.4 as they pass each other.
    float diffY = y - y * my;
    float diffZ = fabsf(floorf(y * mz / 4.0f));
    for (int32_t column = 0; column <= 1; ++column) {
        ccVertex3F v = grid->originalVertex(ccg(column, setRow));
        v.y = diffY;
        v.z += diffZ;
        grid->setVertex_vertex(ccg(column, setRow), v);
        ccVertex3F w = grid->originalVertex(ccg(column, subtractRow));
        w.y -= diffY;
        w.z -= diffZ;
        grid->setVertex_vertex(ccg(column, subtractRow), w);
    }
}

// CCLens3D

Ref<CCLens3D> CCLens3D::actionWithPosition_radius_grid_duration(
    CGPoint position, float radius, ccGridSize size, ccTime duration)
{
    Ref<CCLens3D> action = makeRef<CCLens3D>();
    action->initWithPosition_radius_grid_duration(position, radius, size, duration);
    return action;
}

void CCLens3D::initWithPosition_radius_grid_duration(CGPoint position, float radius, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    // A position other than this one differs from it, so setPosition goes past its equality test
    // and computes the pixel centre.
    m_position = ccp(-1, -1);
    setPosition(position);
    m_radius = radius;
    m_lensEffect = 0.7f;
    m_dirty = true;
}

Ref<CCAction> CCLens3D::copyWithZone() const
{
    return actionWithPosition_radius_grid_duration(m_position, m_radius, m_gridSize, m_duration);
}

void CCLens3D::setPosition(CGPoint position)
{
    // An unchanged position leaves m_dirty alone, so setting the same value every frame causes no
    // new pass over the mesh.
    if (position.x == m_position.x && position.y == m_position.y)
        return;
    m_position = position;
    m_positionInPixels = ccGridEffectPixels(position);
    m_dirty = true;
}

void CCLens3D::update(ccTime)
{
    CCGrid3D* grid = targetGrid();
    if (!grid || !m_dirty)
        return;
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        // Vertices are in pixels, hence the converted centre and not m_position.
        CGPoint vect = ccpSub(m_positionInPixels, ccp(v.x, v.y));
        float r = ccpLength(vect);
        // Vertices on or beyond the rim keep their place. A radius of 0 also ends here, before the
        // division by it.
        if (r >= m_radius)
            return;
        float pre = (m_radius - r) / m_radius;
        // Keeps logf away from 0, where it would give minus infinity.
        if (pre == 0)
            pre = 0.001f;
        // The logf and expf pair raises pre to the power m_lensEffect. With radius 100, r = 50 and
        // an effect of 0.7, pre is 0.5, newR about 61.6 and the rise in z about 43.1.
        float l = logf(pre) * m_lensEffect;
        float newR = expf(l) * m_radius;
        // A vertex exactly at the centre has no direction to normalise and gets no lift.
        if (ccpLength(vect) > 0)
            v.z += ccpLength(ccpMult(ccpNormalize(vect), newR)) * m_lensEffect;
    });
    // Later updates return early until setPosition or init sets the flag again.
    m_dirty = false;
}

// CCRipple3D

Ref<CCRipple3D> CCRipple3D::actionWithPosition_radius_waves_amplitude_grid_duration(
    CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCRipple3D> action = makeRef<CCRipple3D>();
    action->initWithPosition_radius_waves_amplitude_grid_duration(position, radius, waves, amplitude, size, duration);
    return action;
}

void CCRipple3D::initWithPosition_radius_waves_amplitude_grid_duration(
    CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    setPosition(position);
    m_radius = radius;
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCRipple3D::copyWithZone() const
{
    return actionWithPosition_radius_waves_amplitude_grid_duration(
        m_position, m_radius, m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCRipple3D::setPosition(CGPoint position)
{
    // No dirty flag is needed here, as update recomputes the ripple on each call and picks up a
    // moved centre by itself.
    m_position = position;
    m_positionInPixels = ccGridEffectPixels(position);
}

void CCRipple3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        float d = ccpLength(ccpSub(m_positionInPixels, ccp(v.x, v.y)));
        if (d >= m_radius)
            return;
        float r = m_radius - d;
        // The wave fades with the square of the closeness to the centre. With radius 100 and d =
        // 50 the rate is 0.25; towards the rim it goes to 0, so the ripple meets the still part of
        // the mesh without a step.
        float rate = powf(r / m_radius, 2);
        v.z += sinf(w + r * 0.1f) * a * rate;
    });
}

// CCShaky3D

Ref<CCShaky3D> CCShaky3D::actionWithRange_shakeZ_grid_duration(
    int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    Ref<CCShaky3D> action = makeRef<CCShaky3D>();
    action->initWithRange_shakeZ_grid_duration(range, shakeZ, size, duration);
    return action;
}

void CCShaky3D::initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_randrange = range;
    m_shakeZ = shakeZ;
}

Ref<CCAction> CCShaky3D::copyWithZone() const
{
    return actionWithRange_shakeZ_grid_duration(m_randrange, m_shakeZ, m_gridSize, m_duration);
}

void CCShaky3D::update(ccTime)
{
    CCGrid3D* grid = targetGrid();
    if (!grid || m_randrange < 1) // no range: nothing to shake (and no remainder by zero)
        return;
    // Yields whole numbers from -range to range - 1: a range of 3 takes rand() % 6, which is 0 to
    // 5, down to -3 to 2.
    auto offset = [this] { return float(std::rand() % (m_randrange * 2) - m_randrange); };
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        // Each axis makes its own draw, so a vertex does not just jitter along a diagonal.
        v.x += offset();
        v.y += offset();
        if (m_shakeZ)
            v.z += offset();
    });
}

// CCLiquid

Ref<CCLiquid> CCLiquid::actionWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCLiquid> action = makeRef<CCLiquid>();
    action->initWithWaves_amplitude_grid_duration(waves, amplitude, size, duration);
    return action;
}

void CCLiquid::initWithWaves_amplitude_grid_duration(int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCLiquid::copyWithZone() const
{
    return actionWithWaves_amplitude_grid_duration(m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCLiquid::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    // Starting at 1 and stopping before the size leaves the border vertices alone, so the outline
    // stays put while the inside moves. A 4 x 4 grid moves 9 vertices; a size of 1 on either axis
    // moves none.
    for (int32_t i = 1; i < m_gridSize.x; ++i) {
        for (int32_t j = 1; j < m_gridSize.y; ++j) {
            ccVertex3F v = grid->originalVertex(ccg(i, j));
            // x is shifted by a wave along x and y by a wave along y, so the mesh stretches and
            // squeezes along its axes.
            float dx = sinf(w + v.x * 0.01f) * a;
            float dy = sinf(w + v.y * 0.01f) * a;
            v.x += dx;
            v.y += dy;
            grid->setVertex_vertex(ccg(i, j), v);
        }
    }
}

// CCWaves

Ref<CCWaves> CCWaves::actionWithWaves_amplitude_horizontal_vertical_grid_duration(
    int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize size, ccTime duration)
{
    Ref<CCWaves> action = makeRef<CCWaves>();
    action->initWithWaves_amplitude_horizontal_vertical_grid_duration(
        waves, amplitude, horizontal, vertical, size, duration);
    return action;
}

void CCWaves::initWithWaves_amplitude_horizontal_vertical_grid_duration(
    int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
    m_horizontal = horizontal;
    m_vertical = vertical;
}

Ref<CCAction> CCWaves::copyWithZone() const
{
    return actionWithWaves_amplitude_horizontal_vertical_grid_duration(
        m_waves, m_amplitude, m_horizontal, m_vertical, m_gridSize, m_duration);
}

void CCWaves::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        if (m_vertical)
            v.x += sinf(w + v.y * 0.01f) * a;
        // With both flags on, this reads the x already shifted above, so swapping the two steps
        // would change the shape.
        if (m_horizontal)
            v.y += sinf(w + v.x * 0.01f) * a;
    });
}

// CCTwirl

Ref<CCTwirl> CCTwirl::actionWithPosition_twirls_amplitude_grid_duration(
    CGPoint position, int32_t twirls, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCTwirl> action = makeRef<CCTwirl>();
    action->initWithPosition_twirls_amplitude_grid_duration(position, twirls, amplitude, size, duration);
    return action;
}

void CCTwirl::initWithPosition_twirls_amplitude_grid_duration(
    CGPoint position, int32_t twirls, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    setPosition(position);
    m_twirls = twirls;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCTwirl::copyWithZone() const
{
    return actionWithPosition_twirls_amplitude_grid_duration(m_position, m_twirls, m_amplitude, m_gridSize, m_duration);
}

void CCTwirl::setPosition(CGPoint position)
{
    m_position = position;
    m_positionInPixels = ccGridEffectPixels(position);
}

void CCTwirl::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    CGPoint c = m_positionInPixels;
    float strength = 0.1f * m_amplitude * m_amplitudeRate;
    // Equals minus the sine of the phase, so the twist starts at 0 and swings both ways. With 1
    // twirl it is -1 at t = 0.25, 1 at t = 0.75 and back to about 0 at t = 1.
    float turn = cosf(kGridEffectPi / 2 + t * kGridEffectPi * float(m_twirls) * 2);
    ccForEachMeshVertex(*grid, [&](int32_t i, int32_t j, ccVertex3F& v) {
        // Distance in grid cells from the middle of the grid, not from the centre c. It sets how
        // far a vertex turns, while c is the point it turns around.
        float r = ccpLength(ccp(float(i) - float(m_gridSize.x) * 0.5f, float(j) - float(m_gridSize.y) * 0.5f));
        // With amplitude and rate 1, a vertex 5 cells out at turn = -1 gets an angle of -0.5
        // radians.
        float a = r * turn * strength;
        float dx = sinf(a) * (v.y - c.y) + cosf(a) * (v.x - c.x);
        float dy = cosf(a) * (v.y - c.y) - sinf(a) * (v.x - c.x);
        // dx and dy are both finished before v is written, because each needs the old x and y.
        v.x = c.x + dx;
        v.y = c.y + dy;
    });
}

// CCPageTurn3D

void CCPageTurn3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // The cone's apex rests at y = -100 for the first quarter, then speeds downwards: t = 0.75
    // gives tt = 0.5, deltaAy = 125 and ay = -225.
    float tt = std::max(0.0f, t - 0.25f);
    float deltaAy = tt * tt * 500;
    float ay = -100 - deltaAy;
    // The cone's half angle closes from 90 degrees at t = 0 to 0 at t = 1. The square root makes
    // it close fastest at the start.
    float theta = kGridEffectPi / 2 - (kGridEffectPi / 2) * sqrtf(t);
    float sinT = sinf(theta);
    float cosT = cosf(theta);
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& p) {
        // Distance from the apex (0, ay) to the flat vertex; it must be taken before p is
        // overwritten.
        float R = sqrtf(p.x * p.x + (p.y - ay) * (p.y - ay));
        // The fully turned page (no cone left) is the limit of the curl: a line at x = 0.
        if (sinT == 0) {
            p.x = 0;
            p.y = R + ay;
            p.z = 0.5f;
            return;
        }
        float r = R * sinT;
        float alpha = asinf(p.x / R);
        // Rolling keeps lengths: the arc r * beta equals R * alpha, the arc the vertex had on the
        // flat page.
        float beta = alpha / sinT;
        float cosB = cosf(beta);
        // Past half a turn around the cone the vertex is pinned to x = 0.
        p.x = double(beta) <= M_PI ? r * sinf(beta) : 0;
        // At t = 0 sinT is 1 and beta equals alpha, so x and y come out as they went in and the
        // page starts flat.
        p.y = R + ay - r * (1 - cosB) * sinT;
        // The lift is scaled down to a seventh and never drops below 0.5.
        p.z = std::max(0.5f, (r * (1 - cosB) * cosT) / 7);
    });
}
