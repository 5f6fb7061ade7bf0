/*
 * Passes the four touch callbacks on to the scene together with this view, without calling View's
 * own versions; once the scene is gone, touches that land here are dropped.
 */
#include "platform/ui/GLSceneView.h"

namespace platform {

QV_DEFINE_CLASS(GLSceneView, View, builder)
{
}

void GLSceneView::touchesBegan_withEvent(const TouchSet& touches, Event* event)
{
    // The strong reference keeps the scene alive until its handler returns, even if that handler
    // releases it.
    if (Ref<GLScene> scene = m_scene.lock())
        scene->sceneTouchesBegan(*this, touches, event);
}

void GLSceneView::touchesMoved_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<GLScene> scene = m_scene.lock())
        scene->sceneTouchesMoved(*this, touches, event);
}

void GLSceneView::touchesEnded_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<GLScene> scene = m_scene.lock())
        scene->sceneTouchesEnded(*this, touches, event);
}

void GLSceneView::touchesCancelled_withEvent(const TouchSet& touches, Event* event)
{
    if (Ref<GLScene> scene = m_scene.lock())
        scene->sceneTouchesCancelled(*this, touches, event);
}

} // namespace platform
