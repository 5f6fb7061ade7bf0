#pragma once

// A screen that shows an engine scene. Its view holds the GL scene view, whose GL
// view shares the director's GL resources; while the screen is visible it lends that
// GL view to the director and runs its own scene in it (pushed over a running scene
// when asked, else replacing it), and takes the scene off when it disappears. A GL view
// smaller than the window (a scene inside a screen) keeps the director's projection to
// its own size, while the window's frames still go into the window-sized GL view the
// director showed before, the scene drawn at its place there.

#include "platform/ui/GLSceneView.h"
#include "platform/ui/ViewController.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/layers/CCScene.h"

class CCDirectorIOS;

class LGEngineViewController : public platform::ViewController {
public:
    explicit LGEngineViewController(std::string nibName = {});
    ~LGEngineViewController() override;

    void loadView() override;
    // Makes an empty scene of the view's size when there is none.
    virtual void loadScene();
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // For subclasses: the textures the screen needs while it is shown.
    virtual void loadTextures() { }
    virtual void unloadTextures() { }

    CCScene* scene() const { return m_scene.get(); }
    void setScene(const Ref<CCScene>& scene) { m_scene = scene; }
    EAGLView* glView() const { return m_glView.get(); }
    void setGlView(const Ref<EAGLView>& view) { m_glView = view; }
    // The view the GL scene shows in (none before the view is loaded).
    platform::GLSceneView* sceneView() const { return m_sceneView.get(); }
    CGRect viewFrame() const { return m_viewFrame; }
    void setViewFrame(const CGRect& frame) { m_viewFrame = frame; }
    bool keepUnusedTexturesInCache() const { return m_keepUnusedTexturesInCache; }
    void setKeepUnusedTexturesInCache(bool keep) { m_keepUnusedTexturesInCache = keep; }
    bool pushMyScene() const { return m_pushMyScene; }
    void setPushMyScene(bool push) { m_pushMyScene = push; }

private:
    void hostInWindow(CCDirectorIOS& director);

    Ref<CCScene> m_scene;
    Ref<EAGLView> m_glView;
    Ref<platform::GLSceneView> m_sceneView;
    // The window-sized GL view the window's frames go into while this smaller one shows.
    Ref<EAGLView> m_windowGlView;
    CGRect m_viewFrame;
    bool m_keepUnusedTexturesInCache = true;
    bool m_pushMyScene = false;
};
