#pragma once

// A stand-alone screen for trying engine scenes: a GL view of the screen's size sharing
// the director's GL context, a scene with one sprite, run by the director while the
// screen shows; its textures are let go when it goes away. Nothing in the game opens it.

#include "platform/ui/GLSceneView.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/layers/CCScene.h"
#include "view/widgets/QVViewController.h"

class EAGLViewScene;

class QVTestEngineViewController : public QVViewController {
    QV_DECLARE_CLASS(QVTestEngineViewController)
public:
    QVTestEngineViewController();
    ~QVTestEngineViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void loadScene();
    // Hooks for a scene's own textures.
    virtual void loadTextures() { }
    virtual void unloadTextures() { }

    const platform::Rect& viewFrame() const { return m_viewFrame; }
    EAGLView* glView() const { return m_glView.get(); }
    CCScene* scene() const { return m_scene.get(); }

private:
    platform::Rect m_viewFrame;
    Ref<EAGLView> m_glView;
    Ref<EAGLViewScene> m_glScene;
    Ref<CCScene> m_scene;
};
