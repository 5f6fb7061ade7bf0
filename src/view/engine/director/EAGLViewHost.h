#pragma once

// The GL view shown inside a window of views. The director's frame then becomes one
// compositing pass: the views under the scene view, the running scene inside the scene
// view's frame, and the views over it, drawn into the GL view's framebuffer before it
// is presented (headless or in a desktop window alike). The scene view is expected to
// fill the GL view; the director's picture is fitted into its frame.
//
// The GL view's framebuffer is held as the device holds it (portrait); the window is
// laid out as the player sees the screen, so it is turned by the director's orientation
// on the way in, as the engine's touches are turned on the way out.
//
// A scene view smaller than its window (a list of scenes inside a screen) has a GL view
// of its own size, which sets the director's projection; the window's frame then goes
// into a window-sized GL view, the frame view, with the scene drawn at its place there.

#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "view/engine/director/EAGLViewScene.h"

#include <cstdint>
#include <optional>
#include <vector>

class CCDirectorIOS;

class EAGLViewHost final : public platform::Object {
public:
    // `sceneView` belongs to `window`'s tree; it gets the GL view as its scene.
    EAGLViewHost(platform::Window& window, platform::GLSceneView& sceneView, EAGLView& glView);
    static Ref<EAGLViewHost> hostWithWindow_sceneView_glView(
        platform::Window& window, platform::GLSceneView& sceneView, EAGLView& glView)
    {
        return makeRef<EAGLViewHost>(window, sceneView, glView);
    }
    // The frame goes into `frameView` (window-sized) rather than into the director's GL view.
    static Ref<EAGLViewHost> hostWithWindow_sceneView_glView_frameView(
        platform::Window& window, platform::GLSceneView& sceneView, EAGLView& glView, EAGLView& frameView)
    {
        Ref<EAGLViewHost> host = makeRef<EAGLViewHost>(window, sceneView, glView);
        host->m_frameView = Ref<EAGLView>(&frameView);
        return host;
    }

    platform::Window& window() const { return *m_window; }
    platform::GLSceneView& sceneView() const { return *m_sceneView; }
    EAGLViewScene& scene() const { return *m_scene; }
    // Where the director's frames go: the frame view when there is one, else its GL view.
    EAGLView* frameView(const CCDirectorIOS& director) const;
    // None until the first frame.
    const platform::Compositor* compositor() const { return m_compositor.get(); }
    platform::Compositor* compositor() { return m_compositor.get(); }

    // Composites the window into the GL view's bound framebuffer; the director draws
    // its scene when the scene view's turn comes.
    void composeFrame(CCDirectorIOS& director);
    // Whether a frame shown in the window now would show the very picture the last one
    // shown did, lately: no GL scene showed in it (each scene view wholly under an opaque
    // view) and no view has changed since. Such a frame need not be drawn nor swapped. Now
    // and then one is drawn all the same, for what the views' summary does not see.
    bool showsTheLastFrameShown(double now) const;
    // Called after each frame composed: `shown` when it went to the window's screen,
    // `whole` when it was drawn whole (not only where it changed).
    void noteFrameComposed(bool shown, bool whole, double now);
    // Where the views around and over the scene show other than they did in the last frame
    // shown in the window, lately (not longer ago than a frame is kept unchanged), in the
    // window framebuffer's GL pixels: nothing when they show the same (the frame needs
    // drawing only where the scene changed); where views moved by their animations lay then
    // and lie now, when only those moved; none (all of it) when anything else changed.
    std::optional<std::vector<platform::Compositor::DrawnPart>> viewsChangedParts(double now) const;
    // The part of the window's framebuffer the next frame draws (none: all of it).
    void setDrawnPart(const std::optional<platform::Compositor::DrawnPart>& part);
    // Drops the textures (the context is going away).
    void purge();

private:
    Ref<platform::Window> m_window;
    Ref<platform::GLSceneView> m_sceneView;
    Ref<EAGLViewScene> m_scene;
    Ref<EAGLView> m_frameView;
    Ref<platform::Compositor> m_compositor;
    // The summary of the last frame shown in the window, and when it was drawn.
    std::optional<uint64_t> m_shownSignature;
    std::optional<uint64_t> m_shownViewsSignature; // the views' summary, the scenes as views
    std::vector<platform::Compositor::MovingView> m_shownMoving; // left out of it: where they showed
    double m_shownWholeAt = 0; // when a frame shown was last drawn whole
    double m_shownAt = 0;
    uint32_t m_pixelWidth = 0;
    uint32_t m_pixelHeight = 0;
    float m_scale = 0;
};
