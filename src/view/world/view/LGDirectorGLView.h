#pragma once

// The director's GL view as the world's scroll layers see gestures: the scene view of
// the director's view host, where recognisers for the engine scene go. Points come out
// where the engine's own touches land (the EAGLView's points, turned by the director's
// orientation), ready for CCDirector::convertToGL. Without a view host a recogniser's
// window points are taken as they are.

#include "platform/ui/GLSceneView.h"
#include "platform/ui/GestureRecognizer.h"
#include "view/engine/support/CCGeometry.h"

class LGDirectorGLView {
public:
    // The view showing the director's GL view: the host's, or the one named for the GL
    // view before it is hosted; none without either.
    static platform::GLSceneView* sceneView();
    // The recogniser's centroid, and one of its touches.
    static CGPoint locationOf(const platform::GestureRecognizer& recognizer);
    static CGPoint locationOfTouch(const platform::GestureRecognizer& recognizer, size_t index);
    // Points per second. With `turnedWithScreen` the GL view is taken to turn with the
    // screen, so the velocity stays as the player sees it; otherwise it is turned into
    // the device's own axes, as the positions are.
    static CGPoint velocityOf(const platform::PanGestureRecognizer& pan, bool turnedWithScreen);
};
