#pragma once

// The view the GL scene shows in. The compositor asks its scene to draw first,
// inside the view's frame; views above it are drawn over it. Touches that land on
// it go to the scene (the engine's touch dispatcher). The scene is not owned.

#include "platform/ui/View.h"

namespace platform {

class GLSceneView;

// Filled by the engine; every call has a neutral default.
class GLScene : public Object {
public:
    // Draw the scene into the bound framebuffer; `viewport` is the view's rect in
    // framebuffer pixels (x, y from the bottom left as GL counts), already set as the
    // viewport and the scissor.
    virtual void drawSceneInViewport(GLSceneView&, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        (void)x, (void)y, (void)width, (void)height;
    }
    // Whether that drawing covers every pixel of the viewport with an opaque colour, so
    // that whatever lies under the view there need not be drawn. Only a scene that is
    // certain of it says yes.
    virtual bool fillsViewportOpaquely(const GLSceneView&) const { return false; }
    virtual void sceneTouchesBegan(GLSceneView&, const TouchSet&, Event*) { }
    virtual void sceneTouchesMoved(GLSceneView&, const TouchSet&, Event*) { }
    virtual void sceneTouchesEnded(GLSceneView&, const TouchSet&, Event*) { }
    virtual void sceneTouchesCancelled(GLSceneView&, const TouchSet&, Event*) { }
};

class GLSceneView : public View {
    QV_DECLARE_CLASS(GLSceneView)
public:
    using View::View;

    GLScene* scene() const { return m_scene.lock().get(); }
    void setScene(GLScene* scene) { m_scene = Weak<GLScene>(scene); }

    void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
    void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;

private:
    Weak<GLScene> m_scene;
};

} // namespace platform
