#pragma once

// A general scrolling layer for engine scenes: a container layer the player drags
// with touches or a pan, on one axis or both, with bounce margins, a fling that
// dies away, snapping to a scroll step, animated offsets and a delegate told of
// the scrolling.

#include "platform/ui/GestureRecognizer.h"
#include "view/engine/layers/CCLayer.h"

class LGCCScrollView;

class CCScrollViewDelegate : public platform::Object {
public:
    virtual void scrollViewDidScroll(LGCCScrollView&) { }
    virtual void scrollViewDidEndDecelerating(LGCCScrollView&) { }
};

class LGCCScrollView : public CCLayer {
public:
    enum : int32_t { kDirectionHorizontal = 0, kDirectionVertical = 1, kDirectionBoth = 2 };

    LGCCScrollView();
    ~LGCCScrollView() override;
    static Ref<LGCCScrollView> scrollViewWithViewSize(CGSize size);
    void initWithViewSize(CGSize size);

    // Geometry
    CGSize viewSize() const { return m_viewSize; }
    void setViewSize(CGSize size);
    // The container's content size.
    CGSize contentSize() const;
    void setContentSize(CGSize size) override;
    // The container's position less the inset.
    CGPoint contentOffset() const;
    void setContentOffset(CGPoint offset) { setContentOffset_animated(offset, false); }
    void setContentOffset_animated(CGPoint offset, bool animated);
    CGPoint containerPosition() const;
    void setContainerPosition(CGPoint position);
    void setContainerPosition_animated(CGPoint position, bool animated);
    CGPoint maxContainerOffset() const;
    CGPoint minContainerOffset() const;
    CGPoint maxInset() const { return m_maxInset; }
    CGPoint minInset() const { return m_minInset; }
    CGPoint nearestStepPointWithPoint(CGPoint point) const;
    void relocateContainer(bool animated);

    // Input
    void ccTouchesBegan_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void ccTouchesMoved_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void ccTouchesEnded_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void ccTouchesCancelled_withEvent(const CCTouchSet& touches, platform::Object* event) override;
    void handlePanGesture(platform::GestureRecognizer& pan);
    // A position in the GL view.
    void moveToTouchPoint(CGPoint location);

    // Per-frame steps
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll();

    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void visit() override;
    // Around the children's drawing; nothing by default (no clipping is done).
    virtual void beforeDraw() { }
    virtual void afterDraw() { }

    // Accessors
    int32_t direction() const { return m_direction; }
    void setDirection(int32_t direction) { m_direction = direction; }
    bool clipToBounds() const { return m_clipToBounds; }
    void setClipToBounds(bool clip) { m_clipToBounds = clip; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool isDragging() const { return m_isDragging; }
    Ref<CCScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(CCScrollViewDelegate* delegate) { m_delegate = delegate; }
    CGPoint touchPoint_() const { return m_touchPoint; }
    void setTouchPoint_(CGPoint point) { m_touchPoint = point; }
    bool touchMoved_() const { return m_touchMoved; }
    void setTouchMoved_(bool moved) { m_touchMoved = moved; }
    CCLayer* container_() const { return m_container.get(); }
    void setContainer_(const Ref<CCLayer>& container) { m_container = container; }
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    CGSize contentInset() const { return m_contentInset; }
    void setContentInset(CGSize inset) { m_contentInset = inset; }
    CGSize scrollStep() const { return m_scrollStep; }
    void setScrollStep(CGSize step) { m_scrollStep = step; }
    uint32_t touchCount() const { return m_touchCount; }
    void setTouchCount(uint32_t count) { m_touchCount = count; }
    CGPoint scrollDistance() const { return m_scrollDistance; }

private:
    void computeInsets();
    // The view's rectangle in world space.
    CGRect viewRect();
    // Between the bounce bounds when the view bounces, else the content bounds.
    CGPoint clampToDragBounds(CGPoint position) const;
    // Moves by one drag step towards a point in node space.
    void dragTo(CGPoint nodePoint, CGPoint worldPoint);
    void tellDidScroll();
    void tellDidEndDecelerating();

    Ref<CCLayer> m_container;
    CGSize m_viewSize;
    CGSize m_contentInset;
    CGSize m_scrollStep;
    int32_t m_direction = kDirectionBoth;
    bool m_bounces = true;
    bool m_clipToBounds = true;
    bool m_isEnabled = true;
    bool m_isDragging = false;
    bool m_touchMoved = false;
    uint32_t m_touchCount = 1;
    CGPoint m_touchPoint { -1, -1 };
    CGPoint m_scrollDistance;
    CGPoint m_maxInset;
    CGPoint m_minInset;
    Weak<CCScrollViewDelegate> m_delegate;
};
