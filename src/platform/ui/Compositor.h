#pragma once

// Draws a window's view tree into the bound GL framebuffer, once per frame: views
// marked for display draw into their backing images (Cairo, at the screen scale),
// the changed part of each is uploaded into a shared atlas page, and the tree is
// drawn in order with each view's transform, its alpha, its background colour and
// its clipping. Quads are transformed here and queued: consecutive quads of one page
// under one clip are one draw call (the driver's cost is per call and per texture
// switch, not per quad), and views outside their clip are not drawn. An upright
// clip is a scissor box. A turned or rounded one over subviews that stand still is drawn
// with them into one backing (Cairo smooths its corners); over subviews that move, it is
// drawn with them into an offscreen target the size of its box on screen (kept from frame
// to frame) and laid back through a mask of its shape with smooth edges, so its edge pixels
// blend as the still one's do, nested clips within it too. Only where the driver cannot draw
// into a texture does such a clip go into the stencil buffer instead, cut pixel by pixel
// (without stencil bits, one such clip at a time is held in the depth buffer). A view with
// alpha below 1 and subviews is drawn
// whole into an offscreen framebuffer and laid over the frame at its alpha, so its
// subviews do not show through one another. A scene view has its GL scene drawn in its
// frame at its place in the order.
// Main-thread only, with the GL context current.

#include "platform/foundation/Object.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

class GraphicsContext;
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
    // Another framebuffer size at the same scale: the views' pictures are kept.
    void setFramebufferSize(uint32_t pixelWidth, uint32_t pixelHeight)
    {
        m_pixelWidth = pixelWidth;
        m_pixelHeight = pixelHeight;
    }
    // What the window would show, summed up: the same value means the same picture, so a
    // frame need not be drawn again. None while anything in it animates or waits for its
    // layout (the picture changes with time). Changes made past the views (a layer's
    // own settings) are not seen: a caller still draws now and then.
    static std::optional<uint64_t> windowSignature(Window& window);
    // The same summary of what the last frame drawn here showed, when it showed no GL
    // scene (every scene view wholly under an opaque view): the scenes' own changes
    // cannot show then, only the views'. None when a scene showed.
    std::optional<uint64_t> shownFrameSignature(Window& window) const;
    // A part of the framebuffer: GL pixels from the bottom left.
    struct DrawnPart {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    // A view whose picture moves with its animations, and the GL pixels (from the bottom
    // left) that it and the subviews it does not clip cover as shown now.
    struct MovingView {
        const View* view = nullptr;
        DrawnPart box;
    };
    // The summary of the views as this compositor would draw them, a scene view counting
    // as a view (its scene's own changes are not in it): the same value means the views
    // around and over the scenes show the same picture, but for the views in `moving`. A
    // view whose layer runs animations, and one of `alsoPlaced` (those that moved in the
    // frame compared with), is not summed up with what its animations move: it is placed
    // in `moving` instead, the views under it going with it. None when no summary can be
    // made: a layout pending, views on their way out of a transition.
    std::optional<uint64_t> viewsSignature(
        Window& window, const std::vector<const View*>& alsoPlaced, std::vector<MovingView>& moving) const;
    // Window points to framebuffer points (top-left origin): identity unless the
    // framebuffer is held turned, as a portrait GL view showing a landscape screen is.
    void setRootTransform(const AffineTransform& transform) { m_rootTransform = transform; }
    // The part of the framebuffer the next frames draw (GL pixels from the bottom left),
    // over the picture already there: whatever goes into the framebuffer is cut to it, the
    // GL scene's drawing too (a scene view's viewport stays its whole frame). None: the whole
    // framebuffer.
    // Parts set one after another, each drawn before the next, are parts of one frame: the
    // views do not change between them, and what covers what is found for the first only.
    void setDrawnPart(const std::optional<DrawnPart>& part)
    {
        if (!part || !m_damage)
            m_coveredFoundForParts = false;
        m_damage.reset();
        if (part)
            m_damage = Clip { part->x, part->y, part->width, part->height };
    }
    // Views wholly under an opaque view drawn after them are not drawn, nor a view's
    // background under its own opaque backing, and opaque quads are drawn without blending
    // (the picture is the same). Off: every view and background is drawn, every quad
    // blended, to compare.
    void setSkipsCoveredViews(bool skips)
    {
        m_skipsCoveredViews = skips;
        m_coveredFoundForParts = false;
    }
    // Turned and rounded clips over moving subviews drawn offscreen and laid back through a
    // smooth mask. Off: cut through the stencil buffer, as on a driver without texture
    // targets (to compare, and to try that path).
    void setMasksShapedClips(bool masks) { m_masksShapedClips = masks; }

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
        uint32_t maskedClips = 0; // turned or rounded clips drawn offscreen and laid back through a smooth mask
        uint32_t drawCalls = 0; // GL draws of quads (consecutive quads of one atlas page are one)
        uint32_t pixelsUploaded = 0;
        uint32_t viewsCulled = 0; // drawn nothing of: outside the frame or their clip
        uint32_t viewsFlattened = 0; // rounded clips drawn with their subviews into one backing
        uint32_t alphaInTexels = 0; // drawn views see-through by the alpha already in their texels
        uint32_t viewsCovered = 0; // drawn nothing of: wholly under an opaque view or GL scene drawn later
        uint32_t backgroundsCovered = 0; // backgrounds not drawn: under their view's own opaque backing
        uint32_t unblendedDraws = 0; // draws of opaque quads only, without blending
        uint32_t untexturedDraws = 0; // draws of large solid quads only, without a texture
    };
    const FrameStatistics& lastFrame() const { return m_stats; }
    size_t backingCount() const { return m_backings.size(); }
    // Atlas pages holding the backings' pixels (a backing too large for a shared page has one of its own).
    size_t atlasPageCount() const;
    // Offscreen targets kept for shaped clips (one per level of nesting) and their masks.
    size_t clipTargetCount() const;
    size_t clipMaskCount() const { return m_clipMasks.size(); }

private:
    struct Backing;
    struct Offscreen;
    struct AtlasPage;
    struct Clip {
        int32_t x, y, width, height; // GL pixels from the bottom left
        bool operator==(const Clip&) const = default;
    };
    // A backing's pixels in an atlas page: the content's rectangle, with a ring of one
    // pixel around it so that filtering never reaches a neighbour (transparent, or the
    // edge pixels repeated: see the backing).
    struct AtlasSlot {
        int32_t page = -1;
        uint32_t x = 0, y = 0, width = 0, height = 0;
    };
    // Backing pixels from (x0, y0) to (x1, y1), the ends not included; empty when x1 <= x0.
    struct PixelBox {
        uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // One corner of a queued quad: position in frame points, texture coordinates and a
    // premultiplied colour.
    struct BatchVertex {
        float x, y, u, v, r, g, b, a;
    };
    struct ShapeClip {
        AffineTransform toScreen;
        Rect bounds;
        float radius;
        Clip scissor;
    };
    void prepareView(View& view);
    // Finds the views whose content an opaque GL scene view drawn after them covers whole.
    struct CoverCandidate {
        const View* view;
        Clip box;
    };
    void findCoveredViews(View& view, const AffineTransform& parentToScreen, float opacity, const Clip* clip,
        bool shapedClip, std::vector<CoverCandidate>& drawnBefore);
    // The box a view's content reaches (its bounds, and its backing with what overhangs), and
    // its drawn backing and where that goes.
    Rect contentReach(View& view, const LayerState& shown, Backing*& drawn, Rect& content);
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
    // `box` cut to the part of the frame drawn, when drawing into the frame.
    Clip damagedBox(const Clip& box) const;
    bool drawGroup(
        View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip);
    // What drawing into an offscreen target (a group's, a masked clip's) puts aside of the
    // framebuffer drawn into before, to take up again after.
    struct OuterTarget {
        uint32_t framebuffer = 0;
        float clearColor[4] = {};
        std::vector<ShapeClip> stencilClips;
        int32_t stencilBits = 0, depthBits = 0;
        bool depthClipActive = false;
        int32_t originX = 0, originY = 0;
    };
    OuterTarget enterOffscreen(
        const Offscreen& target, int32_t originX, int32_t originY, const Clip& box, bool clearDepthAndStencil);
    void leaveOffscreen(OuterTarget& outer);
    // A turned or rounded clipping view and its subviews through a smooth mask of its
    // shape; false when it cannot be (it is then cut through the stencil).
    bool drawMaskedClip(
        View& view, const LayerState& shown, const AffineTransform& toScreen, float opacity, const Clip* clip);
    struct ClipMask;
    ClipMask* clipMaskFor(const View& view, const Size& size, float radius, float densityX, float densityY);
    Offscreen* clipTargetAt(size_t depth, uint32_t width, uint32_t height);
    // The scissor on at `box` (cut to the part of the frame drawn, when drawing into the
    // frame), and the viewport, of the framebuffer drawn into now, whose pixel (0, 0) is
    // the frame's pixel (m_originX, m_originY).
    void setScissorBox(const Clip& box);
    void applyViewport();
    // `ring`: texels of the backing's transparent ring taken in around it (turned quads).
    void drawQuad(const AffineTransform& toScreen, const Rect& rect, const Backing* backing, float opacity,
        const float color[4], uint32_t ring = 0);
    // `filtered`: the quad does not map texels onto pixels one for one (turned, scaled
    // or between pixels), so its batch samples with linear filtering.
    // `opaque`: the quad replaces every pixel it covers (opaque texels or colour, one to one).
    void queueQuad(const AffineTransform& toScreen, const Rect& rect, int32_t page, const float uv[4],
        const float rgba[4], bool filtered, bool opaque = false);
    void flushBatch();
    bool mapsOneToOne(const AffineTransform& toScreen, const Rect& rect, const Backing& backing) const;
    // Atlas
    bool placeInAtlas(Backing& backing, uint32_t width, uint32_t height);
    void freeSlot(AtlasSlot& slot);
    // Deletes a page's texture (its slots are all free).
    void releasePage(size_t index);
    // The live slots of the shared pages fill less than half of them.
    bool atlasMostlyEmpty() const;
    void uploadBacking(
        Backing& backing, const GraphicsContext& drawn, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    void uploadBacking(Backing& backing, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
        const std::function<void(uint8_t* out, size_t stride)>& fill);
    std::vector<uint8_t> readSlot(const AtlasSlot& slot, uint32_t ring);
    void rebakeBacking(Backing& backing, bool edgeRing, float bakedOpacity);
    // False when it cannot be drawn as it was (its view went or changed size).
    bool redrawBacking(Backing& backing, bool edgeRing, float bakedOpacity);
    int32_t newAtlasPage(uint32_t width, uint32_t height, bool dedicated);
    int32_t whitePage();
    bool queueSmoothSolidQuad(const AffineTransform& toScreen, const Rect& rect, int32_t page, const float rgba[4]);
    void compactAtlas();
    void prepareBacking(View& view, Backing& backing);
    Ref<GraphicsContext> drawBackingPart(View& view, Backing& backing, const Rect& area, PixelBox part);
    void drawClipShape(const AffineTransform& toScreen, const Rect& bounds, float radius);
    bool pushStencilClip(const AffineTransform& toScreen, const Rect& bounds, float radius, const Clip& scissor);
    void popStencilClip();
    void restoreStencilTest();
    Offscreen* offscreenAt(size_t depth);
    void applyProjection();
    // The framebuffer's size, the scale and the root transform, summed up.
    uint64_t compositorStateSignature() const;

    uint32_t m_pixelWidth;
    uint32_t m_pixelHeight;
    float m_scale;
    float m_backingScale = 1; // the scale backings of the subtree being prepared draw at
    AffineTransform m_rootTransform;
    std::unordered_map<const View*, std::unique_ptr<Backing>> m_backings;
    bool m_skipsCoveredViews = true;
    bool m_masksShapedClips = true;
    bool m_canMask = false; // this frame: the driver draws into textures and has two texture units
    std::unordered_set<const View*> m_covered; // this frame: their content is not drawn
    std::unordered_set<const View*> m_sceneOverBackground; // scene views whose scene covers their background
    bool m_sceneShown = true; // this frame drew a GL scene
    uint64_t m_frame = 0;
    FrameStatistics m_stats;
    int32_t m_depthBits = 0;
    bool m_depthClipActive = false; // a turned clip is in the depth buffer
    int32_t m_stencilBits = 0; // of the framebuffer drawn into now
    std::vector<ShapeClip> m_stencilClips; // laid into its stencil buffer, outermost first
    std::vector<std::unique_ptr<Offscreen>> m_offscreens; // one per level of nested groups
    size_t m_groupDepth = 0;
    std::vector<std::unique_ptr<Offscreen>> m_clipTargets; // one per level of nested masked clips
    size_t m_clipDepth = 0;
    std::unordered_map<const View*, std::unique_ptr<ClipMask>> m_clipMasks;
    int32_t m_originX = 0; // the frame's pixel at (0, 0) of the framebuffer drawn into now
    int32_t m_originY = 0;
    std::vector<std::unique_ptr<AtlasPage>> m_pages;
    bool m_atlasFull = false; // a backing found no room this frame: pack again before drawing
    uint64_t m_memoryWarningsSeen = 0; // Application::memoryWarningCount() when last looked at
    std::vector<BatchVertex> m_batch; // quads queued for one draw
    int32_t m_batchPage = -1;
    bool m_batchFiltered = false; // drawn with linear filtering (else each pixel takes one texel)
    bool m_batchWhite = true; // every corner's colour is white: the texels are drawn as they are
    bool m_batchOpaque = true; // every quad queued is opaque: drawn without blending
    Clip m_scissor {}; // the scissor the GL state has, when known
    bool m_scissorOn = false;
    bool m_scissorKnown = false;
    std::optional<Clip> m_damage; // the part of the frame drawn (none: all of it)
    bool m_coveredFoundForParts = false; // m_covered holds the frame drawn in parts now
};

} // namespace platform
