#pragma once

// Draws a window's view tree into the bound GL framebuffer, once per frame: views
// marked for display draw into their backing images (Cairo, at the screen scale),
// changed backings are uploaded as textures, and the tree is drawn in order with
// each view's transform, its alpha multiplied down the tree, its background colour
// and its clipping (a scissor box; a turned clip also through the depth buffer). A scene
// view has its GL scene drawn in its frame at its place in the order.
// Main-thread only, with the GL context current.

#include "platform/foundation/Object.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace platform {

class Compositor final : public Object {
public:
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
    };
    const FrameStatistics& lastFrame() const { return m_stats; }
    size_t backingCount() const { return m_backings.size(); }

private:
    struct Backing;
    struct Clip {
        int32_t x, y, width, height; // GL pixels from the bottom left
    };
    void prepareView(View& view);
    void drawView(View& view, const AffineTransform& toScreen, float opacity, const Clip* clip);
    void drawQuad(
        const AffineTransform& toScreen, const Rect& rect, const Backing* backing, float opacity, const float color[4]);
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
};

} // namespace platform
