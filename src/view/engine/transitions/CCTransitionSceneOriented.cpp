/*
 * Plays a flip in two halves: the outgoing scene turns away first, then the incoming one turns
 * into view. The orientation stored by the initialiser picks the turning direction, and the
 * zooming form also shrinks one scene and grows the other. runFlip reads both scenes and the
 * duration, so initialisation has to come first.
 */
#include "view/engine/transitions/CCTransitionSceneOriented.h"

#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCHide.h"
#include "view/engine/actions/CCOrbitCamera.h"
#include "view/engine/actions/CCScaleTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCShow.h"
#include "view/engine/actions/CCSpawn.h"

namespace {

struct FlipAngles {
    float inAngleZ, deltaZ, inAngleX, outAngleX;
};

// `overOrientation` is the orientation that turns from 270 degrees by +90.
FlipAngles transitionFlipAngles(int32_t orientation, int32_t overOrientation, float inAngleX, float outAngleX)
{
    // On a match the incoming camera goes from 270 to 360 degrees, otherwise from 90 to 0, so
    // either way it ends face-on. The outgoing scene starts at 0 and uses the same delta.
    if (orientation == overOrientation)
        return { 270, 90, inAngleX, outAngleX };
    return { 90, -90, inAngleX, outAngleX };
}

Ref<CCFiniteTimeAction> transitionOrbit(ccTime duration, float angleZ, float deltaZ, float angleX)
{
    // Radius 1 with no change and a fixed x angle leave the z angle as the one thing that moves.
    return CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
        duration, 1, 0, angleZ, deltaZ, angleX, 0);
}

} // namespace

void CCTransitionSceneOriented::initWithDuration_scene_orientation(
    ccTime duration, const Ref<CCScene>& scene, int32_t orientation)
{
    m_orientation = orientation;
    initWithDuration_scene(duration, scene);
}

void CCTransitionSceneOriented::runFlip(int32_t overOrientation, float inAngleX, float outAngleX, bool zoom)
{
    FlipAngles a = transitionFlipAngles(m_orientation, overOrientation, inAngleX, outAngleX);
    CCScene& in = *m_inScene;
    CCScene& out = *m_outScene;
    Ref<CCFiniteTimeAction> finish = finishAction();
    ccTime half = m_duration / 2;
    // Hidden until its own sequence reaches the show action at half time.
    in.setVisible(false);
    if (zoom) {
        in.setScale(0.5f);
        // The wait plus the turn make up the full duration, so the finish action, which just this
        // sequence carries, runs at the end.
        in.runAction(CCSequence::actions(CCDelayTime::actionWithDuration(half),
            CCSpawn::actions(transitionOrbit(half, a.inAngleZ, a.deltaZ, a.inAngleX),
                CCScaleTo::actionWithDuration_scale(half, 1), CCShow::action()),
            finish));
        // The closing delay pads this sequence to the full duration too: with 1 second, 0.5
        // turning and 0.5 hidden.
        out.runAction(CCSequence::actions(CCSpawn::actions(transitionOrbit(half, 0, a.deltaZ, a.outAngleX),
                                              CCScaleTo::actionWithDuration_scale(half, 0.5f)),
            CCHide::action(), CCDelayTime::actionWithDuration(half)));
        return;
    }
    in.runAction(CCSequence::actions(CCDelayTime::actionWithDuration(half), CCShow::action(),
        transitionOrbit(half, a.inAngleZ, a.deltaZ, a.inAngleX), finish));
    out.runAction(CCSequence::actions(
        transitionOrbit(half, 0, a.deltaZ, a.outAngleX), CCHide::action(), CCDelayTime::actionWithDuration(half)));
}
