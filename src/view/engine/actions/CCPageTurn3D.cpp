/*
 * Curls the mesh around a cone. Progress alone sets the apex (0, ay) and the angle theta; each
 * vertex is then mapped by its distance R from that apex.
 */
#include "view/engine/actions/CCPageTurn3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <algorithm>
#include <cmath>

void CCPageTurn3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // The apex rests at -100 for the first quarter, then falls quadratically: t = 0.75 gives ay =
    // -225.
    float tt = std::max(0.0f, t - 0.25f);
    float deltaAy = tt * tt * 500;
    float ay = -100 - deltaAy;
    // Falls from pi/2, a flat page, to 0, quickly at first: t = 0.25 already gives pi/4.
    float theta = kGridEffectPi / 2 - (kGridEffectPi / 2) * sqrtf(t);
    float sinT = sinf(theta);
    float cosT = cosf(theta);
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& p) {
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
        float beta = alpha / sinT;
        float cosB = cosf(beta);
        // Past half a turn x is pinned to 0, so it does not go negative.
        p.x = double(beta) <= M_PI ? r * sinf(beta) : 0;
        p.y = R + ay - r * (1 - cosB) * sinT;
        p.z = std::max(0.5f, (r * (1 - cosB) * cosT) / 7);
    });
}
