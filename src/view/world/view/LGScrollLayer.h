#pragma once

// The pan-and-zoom viewport of the world. One container node holds the whole
// scrollable content; the layer moves it as the content offset changes, scales it
// for zoom, lets it overshoot its range by a bounce margin and springs it back,
// carries a pan on as a decelerating fling, scrolls smoothly to a target or towards
// an edge, and keeps an optional parallax backdrop in step.
//
// All motion runs on the engine's scheduler, so it follows the frame clock (virtual
// time in tests) and repeats exactly.

#include "platform/ui/GestureRecognizer.h"
#include "view/engine/nodes/CCNode.h"

#include <functional>
#include <memory>

class LGParallaxNode;

// (t, start, change) -> value; t runs from 0 to 1.
using LGTimingFunction = float (*)(float t, float start, float change);
float LGTimingFunctionQuadraticEaseInOut(float t, float start, float change);

// The layer's state bits.
enum : uint32_t {
    kLGScrollLayerTracking = 1u << 0,
    kLGScrollLayerDragging = 1u << 1,
    kLGScrollLayerAnimating = 1u << 2,
    kLGScrollLayerZooming = 1u << 3,
    kLGScrollLayerScrollEnabled = 1u << 4,
    kLGScrollLayerZoomEnabled = 1u << 5,
    kLGScrollLayerIsEnabled = 1u << 6,
};

// Edges for startScrollingTowardsEdge_onScroll.
enum : uint32_t {
    kLGScrollEdgeTop = 1u << 0, // y towards its largest offset
    kLGScrollEdgeBottom = 1u << 1, // y towards 0
    kLGScrollEdgeLeft = 1u << 2, // x towards 0
    kLGScrollEdgeRight = 1u << 3, // x towards its largest offset
};

class LGScrollLayer : public CCNode {
public:
    // (step x, step y) of each frame of an animated scroll by distance.
    using ScrollBlock = std::function<void(float, float)>;
    // Rewrites a fling velocity for the director's device orientation.
    using VelocityNormalizer = void (*)(int32_t orientation, CGPoint& velocity);

    static constexpr int32_t kContainerZOrder = 100;

    LGScrollLayer();
    ~LGScrollLayer() override;
    static Ref<LGScrollLayer> layerWithViewSize_contentViewSize(CGSize viewSize, CGSize contentViewSize);
    void initWithViewSize_contentViewSize(CGSize viewSize, CGSize contentViewSize);
    void initWithViewSize(CGSize viewSize) { initWithViewSize_contentViewSize(viewSize, viewSize); }

    static void normalizeVelocityUIKitAutorotation(int32_t orientation, CGPoint& velocity);
    static void normalizeVelocityGLAutoRotation(int32_t orientation, CGPoint& velocity);

    // Geometry
    CCNode* containerNode() const { return m_containerNode.get(); }
    CGSize viewSize() const { return m_viewSize; }
    void setViewSize(CGSize size);
    CGSize contentViewSize() const { return m_contentViewSize; }
    void setContentViewSize(CGSize size) { setContentViewSize_resetPosition(size, true); }
    void setContentViewSize_resetPosition(CGSize size, bool resetPosition);
    CGSize scaledContentViewSize();
    CGSize scaledContentInset() const;
    CGPoint contentOrigin() const;
    CGSize contentInset() const { return m_contentInset; }
    void setContentInset(CGSize inset) { m_contentInset = inset; }
    CGSize bounceInset() const { return m_bounceInset; }
    void setBounceInset(CGSize inset) { m_bounceInset = inset; }

    // Offset
    CGPoint contentOffset() const { return m_contentOffset; }
    CGPoint containerOffset() const { return m_containerOffset; }
    void setContentOffset(CGPoint offset) { setContentOffset_animated(offset, false); }
    void setContentOffset_animated(CGPoint offset, bool animated);
    void setContentOffsetInternal_animated(CGPoint offset, bool animated);
    // A point of the unscaled content.
    void centerContentAtPoint(CGPoint point) { centerContentAtPoint_animated(point, false); }
    void centerContentAtPoint_animated(CGPoint point, bool animated);
    void _setContainerOffset(CGPoint offset);
    CGPoint _contentOffsetForContainerOffset(CGPoint offset);

    // Animated scrolling
    void animateToContentOffset(CGPoint offset);
    void startScrollingToOffset_onScroll(CGPoint offset, ScrollBlock block);
    void startScrollingTowardsEdge_onScroll(uint32_t edges, ScrollBlock block);
    void stopScrolling();
    void animatedScrollByDistance(float dt);
    void animatedScrollByTimingFunction(float dt);
    int32_t animatedScrollMode() const { return m_animatedScrollMode; }
    void setAnimatedScrollMode(int32_t mode) { m_animatedScrollMode = mode; }
    float animatedScrollTotalTime() const { return m_animatedScrollTotalTime; }
    void setAnimatedScrollTotalTime(float seconds) { m_animatedScrollTotalTime = seconds; }
    LGTimingFunction animatedScrollTimingFunction() const { return m_animatedScrollTimingFunction; }
    void setAnimatedScrollTimingFunction(LGTimingFunction function) { m_animatedScrollTimingFunction = function; }

    // Gestures and fling. The layer's own pinch goes on the director's GL view while the
    // layer is in a running scene; pans come from the owner's recogniser.
    void handlePanGesture(platform::GestureRecognizer& pan);
    // A pan position in the GL view and its velocity.
    void scrollToPoint_velocity(CGPoint location, CGPoint velocity);
    void decelerateScrollingWithVelocity(CGPoint velocity);
    void decelerateScrolling(float dt);
    void cancelScrollingAnimation();
    void handlePinchGesture(platform::GestureRecognizer& pinch);
    platform::PinchGestureRecognizer* pinch() const { return m_pinch.get(); }
    // The owner's pan that last reached handlePanGesture, while it exists.
    Ref<platform::GestureRecognizer> pan() const { return m_pan.lock(); }
    CGPoint velocity() const { return m_velocity; }
    CGPoint touchPoint() const { return m_touchPoint; }
    CGPoint displacement() const { return m_displacement; }

    // Zoom
    float zoomScale() const { return m_zoomScale; }
    float minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(float scale) { m_minimumZoomScale = scale; }
    float maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(float scale) { m_maximumZoomScale = scale; }
    bool canZoomOffcenter() const { return m_canZoomOffcenter; }
    void setCanZoomOffcenter(bool offcenter) { m_canZoomOffcenter = offcenter; }
    float nextZoomScaleForScale(float scale) const;
    // The centre is a point in world space that stays put.
    void setZoomScale_center(float scale, CGPoint center) { setZoomScale_center_animated(scale, center, false); }
    void setZoomScale_center_animated(float scale, CGPoint center, bool animated);

    // Parallax
    void activateParallaxMode_useParallaxScaling(const Ref<CCNode>& node, bool scaling);
    void addParallaxSprite_z_parallaxRatio_positionOffset(
        const Ref<CCNode>& node, int32_t z, CGPoint ratio, CGPoint offset);
    LGParallaxNode* parallaxNode() const { return m_parallaxNode.get(); }

    // Every child but the container goes into the container.
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void onEnter() override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    void onExit() override;
    std::string description() const override;

    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    // The state bits (kLGScrollLayerDragging, kLGScrollLayerAnimating, ...).
    uint32_t scrollFlags() const { return m_scrollFlags; }

private:
    // A pan's velocity in the director's GL view, as the velocity normaliser expects it.
    CGPoint panVelocity(const platform::GestureRecognizer& recognizer) const;
    // The largest offset per axis (may be negative for content smaller than the view).
    CGPoint maximumOffset();
    // The same, at least 0.1 (so content smaller than the view is in range at 0).
    CGPoint maximumOffsetForMotion();

    Ref<CCNode> m_containerNode;
    Ref<LGParallaxNode> m_parallaxNode;
    Ref<platform::PinchGestureRecognizer> m_pinch;
    Weak<platform::GestureRecognizer> m_pan;
    CGSize m_viewSize;
    CGSize m_contentViewSize;
    CGPoint m_contentOffset;
    CGPoint m_containerOffset;
    CGSize m_contentInset;
    CGSize m_bounceInset;
    float m_zoomScale = 1;
    float m_minimumZoomScale = 0.5f;
    float m_maximumZoomScale = 1.5f;
    bool m_canZoomOffcenter = false;
    bool m_isEnabled = true;
    CGPoint m_velocity;
    CGPoint m_touchPoint { -1, -1 };
    CGPoint m_displacement;
    int32_t m_animatedScrollMode = 0;
    LGTimingFunction m_animatedScrollTimingFunction = LGTimingFunctionQuadraticEaseInOut;
    float m_animatedScrollTotalTime = 0.6f;
    float m_animatedScrollElapsedTime = 0;
    CGPoint m_scrollingStartOffset;
    CGPoint m_scrollingEndOffset;
    CGPoint m_scrollDistance;
    std::shared_ptr<const ScrollBlock> m_onScrollBlock; // shared, so a frame's call copies no closure
    VelocityNormalizer m_normalizeVelocity = normalizeVelocityUIKitAutorotation;
    uint32_t m_scrollFlags = 0;
};
