/*
 * Turns the platform's touch events into the engine's own touches and passes them to the engine
 * view. Each of the four event handlers gives its phase to engineTouches, which keeps one engine
 * touch per platform touch in m_touches from Began until Ended or Cancelled. The handler then
 * forwards the resulting set, provided the view still exists and the set is not empty.
 */
#include "engine/EAGLViewScene.h"

#include "engine/CCTouchSet.h"

EAGLViewScene::EAGLViewScene(EAGLView& view)
    : m_view(view)
{
}

CCTouchSet EAGLViewScene::engineTouches(
    platform::GLSceneView& view, const platform::TouchSet& touches, CCTouchPhase phase)
{
    CCTouchSet set;
    for (const Ref<platform::Touch>& touch : touches) {
        platform::Point p = touch->locationInView(&view);
        CGPoint location = ccp(p.x, p.y);
        auto found = m_touches.find(touch.get());
        if (phase == CCTouchPhase::Began) {
            Ref<CCTouch> made = CCTouch::touchWithLocation_timestamp(location, touch->timestamp());
            // Assignment replaces an entry left under the same address, so a touch that begins is
            // a new engine touch, not a continued one.
            m_touches[touch.get()] = made;
            set.addTouch(made);
            continue;
        }
        if (found == m_touches.end())
            continue; // began before the scene followed it
        Ref<CCTouch> engineTouch = found->second;
        if (phase == CCTouchPhase::Moved)
            engineTouch->moveToLocation_timestamp(location, touch->timestamp());
        else {
            // The last position is applied only if it differs, so a finger lifted where it last
            // was gets just the phase change.
            if (engineTouch->locationInView() != location)
                engineTouch->moveToLocation_timestamp(location, touch->timestamp());
            engineTouch->setPhase_timestamp(phase, touch->timestamp());
            // Erasing ends the tracking. engineTouch holds its own reference, so the touch can
            // still go into the set.
            m_touches.erase(found);
        }
        set.addTouch(engineTouch);
    }
    return set;
}

void EAGLViewScene::sceneTouchesBegan(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*)
{
    CCTouchSet set = engineTouches(view, touches, CCTouchPhase::Began);
    if (Ref<EAGLView> engineView = m_view.lock(); engineView && !set.empty())
        engineView->touchesBegan_withEvent(set, nullptr);
}

void EAGLViewScene::sceneTouchesMoved(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*)
{
    CCTouchSet set = engineTouches(view, touches, CCTouchPhase::Moved);
    if (Ref<EAGLView> engineView = m_view.lock(); engineView && !set.empty())
        engineView->touchesMoved_withEvent(set, nullptr);
}

void EAGLViewScene::sceneTouchesEnded(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*)
{
    // The translation runs before the view is looked up, so ended touches leave m_touches even
    // when the view has gone.
    CCTouchSet set = engineTouches(view, touches, CCTouchPhase::Ended);
    if (Ref<EAGLView> engineView = m_view.lock(); engineView && !set.empty())
        engineView->touchesEnded_withEvent(set, nullptr);
}

void EAGLViewScene::sceneTouchesCancelled(
    platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*)
{
    CCTouchSet set = engineTouches(view, touches, CCTouchPhase::Cancelled);
    if (Ref<EAGLView> engineView = m_view.lock(); engineView && !set.empty())
        engineView->touchesCancelled_withEvent(set, nullptr);
}
