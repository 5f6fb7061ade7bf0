#pragma once

// The engine's GL view as the scene of a view-system scene view: touches that land
// on the scene view reach the EAGLView (and through its touch delegate the director's
// touch dispatcher) as CCTouch objects, one per finger, kept from began to ended or
// cancelled, located in the scene view's points (origin top left, as the engine's UI
// coordinates are). While the director shows the EAGLView, the scene view stands for
// the screen as the player sees it: its points are turned into the EAGLView's by the
// director's orientation, and drawing the scene view draws the director's scene.

#include "platform/ui/GLSceneView.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/director/EAGLView.h"

#include <map>

class EAGLViewScene : public platform::GLScene {
public:
    explicit EAGLViewScene(EAGLView& view);
    static Ref<EAGLViewScene> sceneWithView(EAGLView& view) { return makeRef<EAGLViewScene>(view); }

    void drawSceneInViewport(platform::GLSceneView& view, int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool fillsViewportOpaquely(const platform::GLSceneView& view) const override;
    void sceneTouchesBegan(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*) override;
    void sceneTouchesMoved(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*) override;
    void sceneTouchesEnded(platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*) override;
    void sceneTouchesCancelled(
        platform::GLSceneView& view, const platform::TouchSet& touches, platform::Event*) override;

    // Fingers the engine is following now.
    size_t activeTouchCount() const { return m_touches.size(); }
    // A point of the scene view in the EAGLView's points, where a touch there lands for
    // the engine (what CCDirector::convertToGL takes).
    CGPoint engineLocation(const platform::GLSceneView& view, platform::Point point) const;
    // The inverse: where a point of the EAGLView lies on the scene view.
    platform::Point sceneLocation(const platform::GLSceneView& view, CGPoint engine) const;

private:
    CCTouchSet engineTouches(platform::GLSceneView& view, const platform::TouchSet& touches, CCTouchPhase phase);

    Weak<EAGLView> m_view;
    std::map<const platform::Touch*, Ref<CCTouch>> m_touches;
};
