/*
 * Scrolls a container layer inside a fixed view window by moving the container's position. Touches
 * and pan gestures both end up in dragTo, which moves the container within the drag bounds and
 * keeps the last step in m_scrollDistance. Once the finger lifts, a scheduled step plays that
 * distance out as a fling, then relocateContainer snaps and animates the container to rest.
 * m_isDragging ties these together: the scheduled steps stop themselves when they find it set. The
 * delegate is told as the container moves.
 */
#include "view/world/view/LGCCScrollView.h"

#include "platform/gl/GL.h"
#include "view/engine/actions/CCCallFunc.h"
#include "view/engine/actions/CCEaseIn.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCTouchSet.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccCArray.h"
#include "view/world/view/LGDirectorGLView.h"

#include <algorithm>
#include <cmath>

namespace {

// Share of the view size that content may be dragged past its resting bounds while bouncing: 96
// for a view 320 wide.
constexpr float kLGCCScrollViewBounceShare = 0.3f;
// Applied once per scheduled step, whatever time has passed, so a fling's length in seconds
// follows the frame rate.
constexpr float kLGCCScrollViewFlingDecay = 0.95f;
constexpr ccTime kLGCCScrollViewAnimationDuration = 0.35f;
// A CCEaseIn rate below 1 starts fast and slows down: at a quarter of the time, 0.25 to the power
// 0.5 puts the move halfway.
constexpr float kLGCCScrollViewEaseRate = 0.5f;

// Marks that no drag start is recorded; moves are then ignored, or, for a pan, the next position
// becomes the start.
CGPoint lgScrollViewTouchPointNone()
{
    return ccp(-1, -1);
}

CGPoint lgScrollViewToGL(CGPoint viewPoint)
{
    CCDirector* director = CCDirector::currentDirector();
    return director ? director->convertToGL(viewPoint) : viewPoint;
}

// Per axis between the bounds; the lower bound wins when they cross.
CGPoint lgScrollViewClamp(CGPoint p, CGPoint lower, CGPoint upper)
{
    return ccp(std::max(std::min(p.x, upper.x), lower.x), std::max(std::min(p.y, upper.y), lower.y));
}

} // namespace

LGCCScrollView::LGCCScrollView() = default;

LGCCScrollView::~LGCCScrollView() = default;

Ref<LGCCScrollView> LGCCScrollView::scrollViewWithViewSize(CGSize size)
{
    Ref<LGCCScrollView> view = makeRef<LGCCScrollView>();
    view->initWithViewSize(size);
    return view;
}

void LGCCScrollView::initWithViewSize(CGSize size)
{
    // The container must be assigned before addChild_z_tag, which compares the child with it, and
    // before computeInsets, which reads its size.
    m_container = CCLayer::node();
    m_container->setAnchorPoint(ccp(0, 0));
    m_container->setPosition(ccp(0, 0));
    m_viewSize = size;
    addChild_z_tag(m_container, 0, kCCNodeTagInvalid);
    computeInsets();
    setIsTouchEnabled(true);
}

// Geometry

void LGCCScrollView::setViewSize(CGSize size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    computeInsets();
}

CGSize LGCCScrollView::contentSize() const
{
    // Callers see the scrolled content's size, not the window's; the layer's own size serves only
    // until the container exists.
    return m_container ? m_container->contentSize() : CCNode::contentSize();
}

void LGCCScrollView::setContentSize(CGSize size)
{
    if (!m_container) {
        CCLayer::setContentSize(size);
        return;
    }
    m_container->setContentSize(size);
    // Only the bounds are refreshed: the container stays where it is, even if that now lies
    // outside them, until something moves it.
    computeInsets();
}

CGPoint LGCCScrollView::maxContainerOffset() const
{
    return ccp(m_contentInset.width, m_contentInset.height);
}

// The position at which the content's far edge meets the view's far edge: a view of 320 and
// content of 1000 at scale 1 without inset give -680. Content smaller than the view gives a
// minimum above the maximum (200 wide gives 120 against 0), and the clamp then settles on the
// minimum.
CGPoint LGCCScrollView::minContainerOffset() const
{
    CGSize content = m_container->contentSize();
    return ccp(m_viewSize.width - content.width * scaleX() - m_contentInset.width,
        m_viewSize.height - content.height * scaleY() - m_contentInset.height);
}

// Caches the wider bounds used while bouncing, -776 to 96 for the 320 and 1000 example. The
// resting bounds are worked out afresh on every call, so this has to run again whenever a size,
// the scale or the inset they depend on changes.
void LGCCScrollView::computeInsets()
{
    CGPoint most = maxContainerOffset();
    CGPoint least = minContainerOffset();
    m_maxInset = ccp(most.x + m_viewSize.width * kLGCCScrollViewBounceShare,
        most.y + m_viewSize.height * kLGCCScrollViewBounceShare);
    m_minInset = ccp(least.x - m_viewSize.width * kLGCCScrollViewBounceShare,
        least.y - m_viewSize.height * kLGCCScrollViewBounceShare);
}

CGPoint LGCCScrollView::contentOffset() const
{
    CGPoint p = m_container->position();
    // Offsets are container positions less the inset, the inverse of the sum in
    // setContentOffset_animated.
    return ccp(p.x - m_contentInset.width, p.y - m_contentInset.height);
}

CGPoint LGCCScrollView::containerPosition() const
{
    return m_container->position();
}

void LGCCScrollView::setContentOffset_animated(CGPoint offset, bool animated)
{
    CGPoint target = ccp(offset.x + m_contentInset.width, offset.y + m_contentInset.height);
    if (!animated) {
        m_container->setPosition(target);
        tellDidScroll();
        return;
    }
    Ref<CCActionInterval> move = CCMoveTo::actionWithDuration_position(kLGCCScrollViewAnimationDuration, target);
    m_container->runAction(CCSequence::actions(CCEaseIn::actionWithAction_rate(move, kLGCCScrollViewEaseRate),
        CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(LGCCScrollView::stoppedAnimatedScroll))));
    // The action moves the container without passing through setContainerPosition, so this step
    // reports the scroll each frame until the sequence's final callback unschedules it.
    schedule(CC_SELECTOR(LGCCScrollView::performedAnimatedScroll));
}

void LGCCScrollView::setContainerPosition(CGPoint position)
{
    m_container->setPosition(position);
    tellDidScroll();
}

void LGCCScrollView::setContainerPosition_animated(CGPoint position, bool animated)
{
    // The inset taken off here is added back by the callee, so the container lands exactly on the
    // given position.
    setContentOffset_animated(ccp(position.x - m_contentInset.width, position.y - m_contentInset.height), animated);
}

// Snaps x to the nearest whole step from the inset; y passes through. With inset 0 and step 100, x
// = -130 gives q = 1.3 and f = 0.3, so -100; x = -170 gives f = 0.7, turned into -0.3, so -200.
CGPoint LGCCScrollView::nearestStepPointWithPoint(CGPoint point) const
{
    if (m_scrollStep.width == 0 && m_scrollStep.height == 0)
        return point;
    double q = (double(m_contentInset.width) - point.x) / m_scrollStep.width;
    // The fraction of a step past the last whole step, taken the same way on both
    // sides of the inset so a position short of it snaps to the nearest step too.
    double f = q - std::floor(q);
    if (f >= 0.5)
        f -= 1;
    return ccp(float(point.x + m_scrollStep.width * f), point.y);
}

void LGCCScrollView::relocateContainer(bool animated)
{
    CGPoint p = nearestStepPointWithPoint(m_container->position());
    // Clamping comes after snapping because a step may lie past the end: with step 100 and a
    // minimum of -680, -670 snaps to -700 and is brought back to -680. These are the resting
    // bounds, so content left in the bounce margin returns.
    p = lgScrollViewClamp(p, minContainerOffset(), maxContainerOffset());
    setContainerPosition_animated(p, animated);
}

CGRect LGCCScrollView::viewRect()
{
    CGPoint origin = convertToWorldSpace(CGPointZero);
    return CGRectMake(origin.x, origin.y, m_viewSize.width, m_viewSize.height);
}

CGPoint LGCCScrollView::clampToDragBounds(CGPoint position) const
{
    if (m_bounces)
        return lgScrollViewClamp(position, m_minInset, m_maxInset);
    return lgScrollViewClamp(position, minContainerOffset(), maxContainerOffset());
}

// Input

void LGCCScrollView::ccTouchesBegan_withEvent(const CCTouchSet& touches, platform::Object*)
{
    if (!visible() || !m_isEnabled)
        return;
    CGRect frame = viewRect();
    for (const Ref<CCTouch>& touch : touches) {
        // A single touch outside the view rejects the whole set and clears the start point, so
        // later moves and the end do nothing.
        if (!CGRectContainsPoint(frame, lgScrollViewToGL(touch->locationInView()))) {
            m_touchPoint = lgScrollViewTouchPointNone();
            m_isDragging = false;
            return;
        }
    }
    // Points are kept in this node's space, which does not shift as the container scrolls, so the
    // difference of two points is the finger's own step.
    if (touches.count() == m_touchCount)
        m_touchPoint = convertToNodeSpace(lgScrollViewToGL(touches.anyTouch()->locationInView()));
    else
        m_touchPoint = lgScrollViewTouchPointNone();
    m_touchMoved = false;
    // Set even when the number of touches is wrong: it also halts a running fling at its next
    // step.
    m_isDragging = true;
    m_scrollDistance = CGPointZero;
}

void LGCCScrollView::ccTouchesMoved_withEvent(const CCTouchSet& touches, platform::Object*)
{
    m_touchMoved = true;
    if (touches.count() != m_touchCount || m_touchPoint == lgScrollViewTouchPointNone() || !m_isDragging)
        return;
    CGPoint world = lgScrollViewToGL(touches.anyTouch()->locationInView());
    dragTo(convertToNodeSpace(world), world);
}

void LGCCScrollView::ccTouchesEnded_withEvent(const CCTouchSet& touches, platform::Object*)
{
    m_isDragging = false;
    // A touch that never moved starts no fling.
    if (touches.count() == m_touchCount && m_touchPoint != lgScrollViewTouchPointNone() && m_touchMoved)
        schedule(CC_SELECTOR(LGCCScrollView::deaccelerateScrolling));
}

void LGCCScrollView::ccTouchesCancelled_withEvent(const CCTouchSet& touches, platform::Object* event)
{
    ccTouchesEnded_withEvent(touches, event);
}

void LGCCScrollView::handlePanGesture(platform::GestureRecognizer& pan)
{
    // A cancelled pan ends as cancelled touches do, settling back inside the bounds.
    if (pan.state() == platform::GestureRecognizerState::Ended
        || pan.state() == platform::GestureRecognizerState::Cancelled) {
        m_isDragging = false;
        // The next pan starts from its own first position, not from where this one ended.
        m_touchPoint = lgScrollViewTouchPointNone();
        schedule(CC_SELECTOR(LGCCScrollView::deaccelerateScrolling));
        return;
    }
    moveToTouchPoint(LGDirectorGLView::locationOf(pan));
}

void LGCCScrollView::moveToTouchPoint(CGPoint location)
{
    CGPoint world = lgScrollViewToGL(location);
    CGPoint point = convertToNodeSpace(world);
    // The first position of a pan only records the start, since there is no earlier point to
    // measure a step from.
    if (m_touchPoint == lgScrollViewTouchPointNone()) {
        m_touchPoint = point;
        m_isDragging = true;
        m_scrollDistance = CGPointZero;
        return;
    }
    dragTo(point, world);
}

void LGCCScrollView::dragTo(CGPoint point, CGPoint world)
{
    CGPoint old = m_touchPoint;
    // Updated before the bounds check, so a finger that leaves the view and comes back does not
    // make the content jump by the distance travelled outside.
    m_touchPoint = point;
    if (!CGRectContainsPoint(viewRect(), world))
        return;
    CGPoint step = ccpSub(point, old);
    if (m_direction == kDirectionVertical)
        step.x = 0;
    else if (m_direction == kDirectionHorizontal)
        step.y = 0;
    CGPoint moved = ccpAdd(m_container->position(), step);
    CGPoint clamped = clampToDragBounds(moved);
    // Keeps only the part of the step that was really made: at 90 with a step of 10 and a bound of
    // 96, 4 is cut off and 6 remains for the fling.
    m_scrollDistance = ccpSub(step, ccpSub(moved, clamped));
    setContainerPosition(clamped);
}

// Per-frame steps

void LGCCScrollView::deaccelerateScrolling(float)
{
    if (m_isDragging) {
        unschedule(CC_SELECTOR(LGCCScrollView::deaccelerateScrolling));
        return;
    }
    CGPoint moved = ccpAdd(m_container->position(), m_scrollDistance);
    CGPoint clamped = clampToDragBounds(moved);
    // The part cut off at a bound is removed before the decay. A distance of 20 falls to 1 or less
    // after 59 steps if no bound is met first.
    m_scrollDistance = ccpMult(ccpSub(m_scrollDistance, ccpSub(moved, clamped)), kLGCCScrollViewFlingDecay);
    setContainerPosition(clamped);

    // Must be the same pair clampToDragBounds uses. The exact comparisons below work because the
    // clamp returns the bound itself.
    CGPoint lower = m_bounces ? m_minInset : minContainerOffset();
    CGPoint upper = m_bounces ? m_maxInset : maxContainerOffset();
    bool onBound = clamped.x == lower.x || clamped.x == upper.x || clamped.y == lower.y || clamped.y == upper.y;
    if ((std::fabs(m_scrollDistance.x) <= 1 && std::fabs(m_scrollDistance.y) <= 1) || onBound) {
        unschedule(CC_SELECTOR(LGCCScrollView::deaccelerateScrolling));
        relocateContainer(true);
        tellDidEndDecelerating();
    }
}

void LGCCScrollView::performedAnimatedScroll(float)
{
    // A new drag reports its own scrolling through setContainerPosition.
    if (m_isDragging) {
        unschedule(CC_SELECTOR(LGCCScrollView::performedAnimatedScroll));
        return;
    }
    tellDidScroll();
    tellDidEndDecelerating();
}

void LGCCScrollView::stoppedAnimatedScroll()
{
    unschedule(CC_SELECTOR(LGCCScrollView::performedAnimatedScroll));
}

void LGCCScrollView::tellDidScroll()
{
    // The locked reference keeps the delegate alive during the call; with no delegate, nothing
    // happens.
    if (Ref<CCScrollViewDelegate> delegate = m_delegate.lock())
        delegate->scrollViewDidScroll(*this);
}

void LGCCScrollView::tellDidEndDecelerating()
{
    if (Ref<CCScrollViewDelegate> delegate = m_delegate.lock())
        delegate->scrollViewDidEndDecelerating(*this);
}

// Node

void LGCCScrollView::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    child->setIsRelativeAnchorPoint(true);
    child->setAnchorPoint(ccp(0, 0));
    // Only the container becomes a direct child. Everything else goes into it, and so scrolls with
    // it and takes its anchor at the lower left corner.
    if (child == m_container)
        CCLayer::addChild_z_tag(child, z, tag);
    else
        m_container->addChild_z_tag(child, z, tag);
}

void LGCCScrollView::visit()
{
    if (!visible())
        return;
    Ref<CCGridBase> drawingGrid = beginVisit();
    transform();
    // Runs after the transform and is matched by afterDraw once all children are visited, so it
    // brackets the scrolled content as well as this node's own drawing.
    beforeDraw();
    CCArray* list = children();
    // Shared by both loops: children with negative z are drawn before this node, and the second
    // loop carries on from the first child at zero or above, which includes the container.
    uint32_t i = 0;
    if (list) {
        sortAllChildren();
        for (; i < list->count(); ++i) {
            auto* child = static_cast<CCNode*>(list->objectAtIndex(i));
            if (child->zOrder() >= 0)
                break;
            child->visit();
        }
    }
    draw();
    if (list) {
        for (; i < list->count(); ++i)
            static_cast<CCNode*>(list->objectAtIndex(i))->visit();
    }
    afterDraw();
    endVisit(drawingGrid);
}
