/*
 * Feeds the engine from a view-system scene view: the touch handlers turn platform touches into
 * engine touches and pass them to the EAGLView, and the drawing calls go to the director. The
 * EAGLView is held weakly, so every use locks it first and copes with its being gone. Drawing,
 * opacity and turning of points also need the current director to show that very view. The touch
 * handlers share one map from platform touch to engine touch, which gives a finger the same
 * CCTouch from began to ended or cancelled.
 */
#include "view/engine/director/EAGLViewScene.h"

#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/CCTouchSet.h"

namespace {

// The director that shows this GL view, if any.
CCDirectorIOS* eaglSceneDirector(const EAGLView* view)
{
    // The current director may be of another type or show another GL view; both count as no
    // director here.
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    return view && director && director->openGLView() == view ? director : nullptr;
}

} // namespace

EAGLViewScene::EAGLViewScene(EAGLView& view)
    : m_view(view)
{
}

void EAGLViewScene::drawSceneInViewport(platform::GLSceneView&, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Ref<EAGLView> engineView = m_view.lock();
    if (CCDirectorIOS* director = eaglSceneDirector(engineView.get()))
        director->drawSceneInViewport(x, y, width, height);
}

// With no director nothing is drawn, so the answer is false and what lies behind still counts as
// visible.
bool EAGLViewScene::fillsViewportOpaquely(const platform::GLSceneView&) const
{
    Ref<EAGLView> engineView = m_view.lock();
    CCDirectorIOS* director = eaglSceneDirector(engineView.get());
    return director && director->sceneFillsViewportOpaquely();
}

// The two landscape cases swap the axes, so the view's height bounds the engine's x in one and its
// width bounds the engine's y in the other. Without a director the point passes through unturned.
CGPoint EAGLViewScene::engineLocation(const platform::GLSceneView& view, platform::Point p) const
{
    Ref<EAGLView> engineView = m_view.lock();
    CCDirectorIOS* director = eaglSceneDirector(engineView.get());
    if (!director)
        return ccp(p.x, p.y);
    platform::Size size = view.bounds().size;
    switch (director->deviceOrientation()) {
    // In a 480 x 320 view the point (100, 50) becomes (320 - 50, 100) = (270, 100); landscape
    // right gives (50, 480 - 100) = (50, 380).
    case kCCDeviceOrientationLandscapeLeft:
        return ccp(size.height - p.y, p.x);
    case kCCDeviceOrientationLandscapeRight:
        return ccp(p.y, size.width - p.x);
    case kCCDeviceOrientationPortraitUpsideDown:
        return ccp(size.width - p.x, size.height - p.y);
    default:
        return ccp(p.x, p.y);
    }
}

// Each case must undo the same case of engineLocation, so the two change together. In a 480 x 320
// view, landscape left takes (270, 100) back to (100, 320 - 270) = (100, 50).
platform::Point EAGLViewScene::sceneLocation(const platform::GLSceneView& view, CGPoint q) const
{
    Ref<EAGLView> engineView = m_view.lock();
    CCDirectorIOS* director = eaglSceneDirector(engineView.get());
    if (!director)
        return platform::Point { q.x, q.y };
    platform::Size size = view.bounds().size;
    switch (director->deviceOrientation()) {
    case kCCDeviceOrientationLandscapeLeft:
        return platform::Point { q.y, size.height - q.x };
    case kCCDeviceOrientationLandscapeRight:
        return platform::Point { size.width - q.y, q.x };
    case kCCDeviceOrientationPortraitUpsideDown:
        return platform::Point { size.width - q.x, size.height - q.y };
    default:
        return platform::Point { q.x, q.y };
    }
}

CCTouchSet EAGLViewScene::engineTouches(
    platform::GLSceneView& view, const platform::TouchSet& touches, CCTouchPhase phase)
{
    CCTouchSet set;
    for (const Ref<platform::Touch>& touch : touches) {
        CGPoint location = engineLocation(view, touch->locationInView(&view));
        auto found = m_touches.find(touch.get());
        // A began touch gets a new CCTouch, which replaces an entry still held for the same
        // platform touch.
        if (phase == CCTouchPhase::Began) {
            Ref<CCTouch> made = CCTouch::touchWithLocation_timestamp(location, touch->timestamp());
            m_touches[touch.get()] = made;
            set.addTouch(made);
            continue;
        }
        if (found == m_touches.end())
            continue; // began before the scene followed it
        // This reference of its own keeps the touch alive when the map entry is erased below, so
        // that it can still go into the set.
        Ref<CCTouch> engineTouch = found->second;
        if (phase == CCTouchPhase::Moved)
            engineTouch->moveToLocation_timestamp(location, touch->timestamp());
        else {
            // A finger lifted where it last was gets no extra move, only the change of phase.
            if (engineTouch->locationInView() != location)
                engineTouch->moveToLocation_timestamp(location, touch->timestamp());
            // Set after the final move, so the touch reaches the engine as ended or cancelled.
            engineTouch->setPhase_timestamp(phase, touch->timestamp());
            m_touches.erase(found);
        }
        set.addTouch(engineTouch);
    }
    return set;
}

void EAGLViewScene::sceneTouchesBegan(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*)
{
    CCTouchSet set = engineTouches(view, touches, CCTouchPhase::Began);
    // The map is brought up to date before this test, so fingers are tracked and forgotten even
    // when the GL view is gone. A set with no followed finger is not sent.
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
