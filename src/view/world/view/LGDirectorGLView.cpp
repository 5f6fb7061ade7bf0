/*
 * Finds the director's view host and turns a recogniser's points and velocities into the
 * coordinates the engine's touches use. The public methods read the recogniser in sceneView() and
 * pass the result through lgDirectorEngineLocation, which leaves it unturned when there is no
 * host. No state is kept, so a change of director or host shows at the next call.
 */
#include "view/world/view/LGDirectorGLView.h"

#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLViewHost.h"

namespace {

EAGLViewHost* lgDirectorViewHost()
{
    // The cast gives null both for no director and for one that is not a CCDirectorIOS, so callers
    // test one pointer.
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    return director ? director->viewHost() : nullptr;
}

CGPoint lgDirectorEngineLocation(platform::Point p)
{
    if (EAGLViewHost* host = lgDirectorViewHost())
        return host->scene().engineLocation(host->sceneView(), p);
    return ccp(p.x, p.y);
}

} // namespace

platform::GLSceneView* LGDirectorGLView::sceneView()
{
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    return director ? director->sceneView() : nullptr;
}

CGPoint LGDirectorGLView::locationOf(const platform::GestureRecognizer& recognizer)
{
    return lgDirectorEngineLocation(recognizer.locationInView(sceneView()));
}

CGPoint LGDirectorGLView::locationOfTouch(const platform::GestureRecognizer& recognizer, size_t index)
{
    return lgDirectorEngineLocation(recognizer.locationOfTouch_inView(index, sceneView()));
}

CGPoint LGDirectorGLView::velocityOf(const platform::PanGestureRecognizer& pan, bool turnedWithScreen)
{
    platform::Point v = pan.velocityInView(sceneView());
    if (turnedWithScreen)
        return ccp(v.x, v.y);
    // The orientation's turn is affine: a vector turns as the difference of two points.
    return ccpSub(lgDirectorEngineLocation(v), lgDirectorEngineLocation(platform::Point {}));
}
