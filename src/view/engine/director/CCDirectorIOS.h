#pragma once

// The director on the device: the frame itself, projections, the device
// orientation, the content scale factor and the touch dispatcher hook-up.

#include "view/engine/director/CCDirector.h"

#include "platform/foundation/Error.h"
#include "platform/gl/GLImage.h"

#include <cstdint>
#include <optional>
#include <vector>

class EAGLContext;
class EAGLViewHost;

namespace platform {
class GLSceneView;
}

class CCDirectorIOS : public CCDirector {
public:
    CCDirectorIOS();
    ~CCDirectorIOS() override;

    // The frame
    void drawScene() override;

    // GL set-up
    void setOpenGLView(const Ref<EAGLView>& view) override;
    void setProjection(int32_t projection) override;
    void reshapeProjection(CGSize size) override;
    void applyOrientation();

    // Orientation and coordinates
    int32_t deviceOrientation() const { return m_deviceOrientation; }
    void setDeviceOrientation(int32_t orientation);
    CGSize winSize() const override;
    CGSize winSizeInPixels() const override;
    CGSize displaySizeInPixels() const override { return m_winSizeInPixels; }
    CGPoint convertToGL(CGPoint uiPoint) const override;
    CGPoint convertToUI(CGPoint glPoint) const override;

    // Content scale
    float contentScaleFactor() const;
    void setContentScaleFactor(float factor);
    void updateContentScaleFactor();
    bool enableRetinaDisplay(bool enabled);

    // The last presented frame as the player sees it (turned for the orientation). A
    // frame whose drawing was put off is drawn first; in a window, the frame as it stands
    // is drawn into the GL view's framebuffer to be read.
    platform::Expected<platform::GLImage> readFrame();

    // Headless, nobody sees a frame until it is read: with this on, a frame into a
    // headless GL view only runs the scheduler and the scene's per-frame update, and is
    // drawn when read (`readFrame`, `drawPendingFrame`). A window's frames are always drawn.
    bool drawsOnlyFramesRead() const { return m_drawsOnlyFramesRead; }
    void setDrawsOnlyFramesRead(bool on);
    // Whether the last frame's drawing was put off.
    bool hasPendingFrame() const { return m_framePending; }
    // Draws the last frame now if its drawing was put off (the scene as it stands).
    void drawPendingFrame();
    // In a window: draws the frame again as it stands into the window's framebuffer,
    // without showing it, so that what the window shows can be read back; false (nothing
    // drawn) when the frames do not go into a window.
    bool redrawIntoWindow();
    // Whether the frame being drawn goes straight into a window's framebuffer (held as
    // the player sees the screen), and that framebuffer's size in pixels.
    bool drawsIntoWindow() const { return m_drawsIntoWindow; }
    CGSize windowFramebufferSize() const { return m_windowFramebufferSize; }
    float framebufferTurn() const override;
    void applyFramebufferTurn() override;

    // The window of views the GL view is shown in: with one, every frame composites the
    // window, the scene drawn at its scene view's place, before it is presented.
    EAGLViewHost* viewHost() const { return m_viewHost.get(); }
    void setViewHost(const Ref<EAGLViewHost>& host);
    // The view that shows the GL view and takes its touches: the host's, or before the
    // GL view is hosted (its view not in a window yet, while a scene may already enter)
    // the one named for the current GL view. None once the director takes another GL view.
    platform::GLSceneView* sceneView() const;
    void setSceneView(platform::GLSceneView* view);
    // A director whose frames carry a window of views keeps the frame rate while paused:
    // the views animate on (a popup fades in, a spinner turns) though the scene stands still.
    double pausedAnimationInterval() const override;
    // The running scene (and the overlay) drawn into this part of the framebuffer
    // (GL pixels from the bottom left), in the director's own projection and state.
    void drawSceneInViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // Whether that drawing covers the whole viewport with opaque colours: the running
    // scene (no other waiting to take its place) says it fills the window, and the
    // projection lays the window onto the viewport as it stands.
    bool sceneFillsViewportOpaquely() const;

    // In a window that keeps its picture across a swap, a frame is drawn only where it
    // changed (the scene's comparing nodes place their changes; any other change of the
    // scene or of the views draws it whole), over the picture kept, and not at all when
    // nothing changed. Off: every frame is drawn whole (as headless).
    bool redrawsOnlyChanges() const { return m_redrawsOnlyChanges; }
    void setRedrawsOnlyChanges(bool on);
    // The last frame shown in the window: drawn whole, only in parts, or not at all (the
    // picture kept); and the parts drawn (GL pixels from the bottom left), apart from one
    // another, and the box around them.
    enum class ShownFrame { Whole, Part, Kept };
    ShownFrame lastShownFrame() const { return m_lastShownFrame; }
    struct FramePart {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    const std::vector<FramePart>& lastFrameParts() const { return m_lastFrameParts; }
    FramePart lastFramePart() const;

    void end() override;

protected:
    // Seconds between the frames of a paused director: it still draws, rarely.
    static constexpr double kPausedFrameDelay = 0.25;

    // The scene's part of a frame, between the buffer clear and the present.
    virtual void visitScene();
    // Around the scene's part: a director with a GL state table of its own keeps the
    // matrix stack through it.
    virtual void pushSceneMatrix();
    virtual void popSceneMatrix();
    // Runs once a frame after all drawing, just before the present; for a frame put off
    // until it is read, at the frame's own time and not again when it is drawn.
    virtual void didDrawScene() { }

    int32_t m_deviceOrientation = kCCDeviceOrientationPortrait;
    Ref<EAGLViewHost> m_viewHost;

private:
    Weak<platform::GLSceneView> m_sceneView;
    const EAGLView* m_sceneViewGLView = nullptr; // the GL view it was named for
    EAGLView* frameTarget() const;
    // Where a frame goes: shown as the target's context shows frames (a window's: drawn
    // into the window's framebuffer and swapped; else into the target's framebuffer and
    // presented there), into the window's framebuffer without the swap, or into the
    // target's own framebuffer whatever the context.
    enum class FrameOutput { Shown, WindowUnshown, GLView };
    // Binds the framebuffer, clears, draws and presents; with `runsAfterDraw` the
    // after-draw work runs before the present (a frame put off has run it already).
    void drawFrameInto(EAGLView& target, bool runsAfterDraw, FrameOutput output);

    bool m_drawsOnlyFramesRead = false;
    bool m_framePending = false;
    bool m_drawsIntoWindow = false;
    CGSize m_windowFramebufferSize;
    float m_turnedProjection[16] = {}; // the projection as last turned for the window
    // The parts of the next frame shown in the window to draw: none (the picture kept),
    // a few parts, or (no list) the whole frame.
    std::optional<std::vector<FramePart>> changedParts(EAGLContext& context, EAGLViewHost* host, double now);
    bool m_redrawsOnlyChanges = true;
    bool m_notesScenePlacement = false; // a frame shown is drawn: the scene is told where it lies
    bool m_windowPictureKept = false; // the window holds the last frame shown, as compared
    uint64_t m_shownChanges = 0; // the scene's change count when it was drawn
    uint64_t m_shownExposures = 0;
    double m_shownWholeAt = 0;
    ShownFrame m_lastShownFrame = ShownFrame::Whole;
    std::vector<FramePart> m_lastFrameParts;
    // Degrees the frame going into the window is turned by (0 when it goes elsewhere).
    float windowTurn() const;
};
