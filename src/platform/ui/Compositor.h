#pragma once

// Draws a window's view tree into the bound GL framebuffer, once per frame: views
// marked for display draw into their backing images (Cairo, at the screen scale),
// changed backings are uploaded as textures, and the tree is drawn in order with
// each view's transform, its alpha, its background colour and its clipping. An upright
// clip is a scissor box; a turned or rounded one also goes into the stencil buffer, so
// nested clips cut to the shape they all share (without stencil bits, one such clip
// at a time is held in the depth buffer). A view with alpha below 1 and subviews is drawn
// whole into an offscreen framebuffer and laid over the frame at its alpha, so its
// subviews do not show through one another. A scene view has its GL scene drawn in its
// frame at its place in the order.
// Main-thread only, with the GL context current.

#include "platform/foundation/Object.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {

struct LayerState;

class Compositor final : public Object {
public:
    // The largest backing a view draws into: a side and a count of pixels (64 MB). A
    // view beyond either shows without its drawing (logged).
    static constexpr uint32_t kMaxBackingSide = 8192;
    static constexpr uint64_t kMaxBackingPixels = 16ull * 1024 * 1024;

    // The framebuffer's size in pixels and the pixels per point.
    Compositor(uint32_t pixelWidth, uint32_t pixelHeight, float scale);
    ~Compositor() override;

    // Lays the tree out, draws and uploads what changed, and composites the window.
    // The framebuffer is not cleared first: the window draws over what is there.
    void renderWindow(Window& window);
    // Deletes every texture (the context is going away).
    void purge();
    // Window points to framebuffer points (top-left origin): identity unless the
    // framebuffer is held turned, as a portrait GL view showing a landscape screen is.
    void setRootTransform(const AffineTransform& transform) { m_rootTransform = transform; }

    // Seconds (real time) the last frame spent in each stage, and its counts.
    struct FrameStatistics {
        double drawing = 0;
        double upload = 0;
        double compositing = 0;
        uint32_t viewsDrawn = 0;
        uint32_t texturesUploaded = 0;
        uint32_t quadsDrawn = 0;
        uint32_t offscreenGroups = 0; // views drawn offscreen for their alpha
        uint32_t stencilClips = 0; // clips laid into the stencil buffer
    };
    const FrameStatistics& lastFrame() const { return m_stats; }
    size_t backingCount() const { return m_backings.size(); }

private:
    struct Backing;
    struct Offscreen;
    struct Clip {
        int32_t x, y, width, height; // GL pixels from the bottom left
    };
    struct ShapeClip {
        AffineTransform toScreen;
        Rect bounds;
        float radius;
        Clip scissor;
    };
    void prepareView(View& view);
    void drawView(View& view, const AffineTransform& toScreen, float opacity, const Clip* clip);
    // How the subviews of a view are clipped while they are drawn.
    struct SubviewClip {
        const Clip* clip = nullptr; // the scissor box they are drawn within (none: the whole frame)
        Clip inner {}; // a clipping view's own box
        bool stencil = false; // its shape is in the stencil buffer
        bool depth = false; // its shape is in the depth buffer
    };
    void drawViewBody(
        View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip);
    void drawViewContent(
        View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip);
    // Fills `result` (its clip may point at its own inner box, so it is not copied).
    void beginSubviewClip(
        View& view, const Rect& bounds, const AffineTransform& toScreen, const Clip* clip, SubviewClip& result);
    void endSubviewClip(const SubviewClip& subviewClip);
    void drawSubviews(View& view, const AffineTransform& toScreen, float opacity, const Clip* childClip);
    Clip pixelBox(const AffineTransform& toScreen, const Rect& bounds, const Clip* clip) const;
    void applyClip(const Clip* clip);
    bool drawGroup(
        View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip);
    void drawQuad(
        const AffineTransform& toScreen, const Rect& rect, const Backing* backing, float opacity, const float color[4]);
    void drawClipShape(const AffineTransform& toScreen, const Rect& bounds, float radius);
    bool pushStencilClip(const AffineTransform& toScreen, const Rect& bounds, float radius, const Clip& scissor);
    void popStencilClip();
    void restoreStencilTest();
    Offscreen* offscreenAt(size_t depth);
    void applyProjection();

    uint32_t m_pixelWidth;
    uint32_t m_pixelHeight;
    float m_scale;
    AffineTransform m_rootTransform;
    std::unordered_map<const View*, std::unique_ptr<Backing>> m_backings;
    uint64_t m_frame = 0;
    FrameStatistics m_stats;
    int32_t m_depthBits = 0;
    bool m_depthClipActive = false; // a turned clip is in the depth buffer
    int32_t m_stencilBits = 0; // of the framebuffer drawn into now
    std::vector<ShapeClip> m_stencilClips; // laid into its stencil buffer, outermost first
    std::vector<std::unique_ptr<Offscreen>> m_offscreens; // one per level of nested groups
    size_t m_groupDepth = 0;
};

} // namespace platform
