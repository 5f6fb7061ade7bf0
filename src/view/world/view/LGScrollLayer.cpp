/*
 * Scrolls and zooms a container node inside a fixed view rectangle, driven by pans, pinches,
 * flings and programmed scrolls. A pan drags through handlePanGesture and on release starts
 * decelerateScrolling, a per-frame step; programmed scrolls schedule one of two other steps. These
 * paths and the zoom meet in _setContainerOffset, which clamps the offset, moves the container the
 * opposite way and tells the parallax node, if there is one. Offset zero puts the container at the
 * scaled inset, and a growing offset moves it left and down. Flings and programmed scrolls share
 * the kLGScrollLayerAnimating bit, so the running one is cancelled before another starts.
 */
#include "view/world/view/LGScrollLayer.h"

#include "base/core/UIDeviceHelpers.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Screen.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/view/LGDirectorGLView.h"
#include "view/world/view/LGParallaxNode.h"

#include <algorithm>
#include <cmath>

namespace {

// Speeds are in points per second, accelerations in points per second squared. A fling at the 4000
// limit under 1200 of friction rests after about 3.3 seconds and some 6,700 points, if the range
// allows.
constexpr float kLGScrollMaxFlingSpeed = 4000;
constexpr float kLGScrollSpringAcceleration = 6000;
constexpr float kLGScrollSpringStiffness = 6;
constexpr float kLGScrollFriction = 1200;
// Frame times and velocities carry float rounding: a velocity this close to a frame's
// friction counts as equal to it, so a fling ends on the same frame every run.
constexpr float kLGScrollFrictionTolerance = 0.001f;
constexpr float kLGScrollSmallestRange = 0.1f;
constexpr float kLGScrollArrivalDistance = 0.1f;
// The spring closes a tenth of the overshoot per frame and would never quite arrive:
// closer than this to the range counts as in range, so the fling can end.
constexpr float kLGScrollSettleDistance = 0.1f;

CGPoint lgScrollTouchPointNone()
{
    // Stands for no drag under way. It is compared exactly, so a real touch at this very point
    // would just restart the drag without a step.
    return ccp(-1, -1);
}

int32_t lgScrollDirectorOrientation()
{
    if (auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector()))
        return director->deviceOrientation();
    return kCCDeviceOrientationPortrait;
}

CGPoint lgScrollConvertToGL(CGPoint viewPoint)
{
    CCDirector* director = CCDirector::currentDirector();
    return director ? director->convertToGL(viewPoint) : viewPoint;
}

std::string lgScrollPointText(CGPoint p)
{
    return platform::stringWithFormat("{%g, %g}", double(p.x), double(p.y));
}

std::string lgScrollSizeText(CGSize s)
{
    return platform::stringWithFormat("{%g, %g}", double(s.width), double(s.height));
}

// One axis of a deceleration step's spring back and friction; answers whether the
// axis was in range and came to rest in this step.
struct LGScrollAxisStep {
    bool inRange = false;
    bool stopped = false;
};

// Friction does not act on an axis outside its range. Still moving outward, it is pulled back by
// 6000 * dt; otherwise its velocity is set straight from the overshoot, so at 60 frames per second
// an offset of -50 gets 300 and moves 5 points closer. In range, friction takes 1200 * dt off the
// speed, 20 at that rate, and keeps the sign. A speed of exactly 20 becomes 0 now and counts as
// stopped on the next step.
LGScrollAxisStep lgScrollSpringAndFriction(float offset, float maximum, float& velocity, float dt)
{
    LGScrollAxisStep result;
    if (offset < -kLGScrollSettleDistance) {
        if (velocity < 0)
            velocity += kLGScrollSpringAcceleration * dt;
        else
            velocity = kLGScrollSpringStiffness * std::fabs(offset);
        return result;
    }
    if (offset > maximum + kLGScrollSettleDistance) {
        if (velocity > 0)
            velocity -= kLGScrollSpringAcceleration * dt;
        else
            velocity = -kLGScrollSpringStiffness * (offset - maximum);
        return result;
    }
    result.inRange = true;
    float friction = kLGScrollFriction * dt;
    float speed = std::fabs(velocity);
    if (speed < friction - kLGScrollFrictionTolerance) {
        velocity = 0;
        result.stopped = true;
    } else {
        velocity = std::copysign(std::max(0.0f, speed - friction), velocity);
    }
    return result;
}

// The overshoot of an axis moving further out of its range, or 0.
float lgScrollOvershoot(float offset, float maximum, float velocity)
{
    // The result is signed, negative below the range. An axis already heading back gives 0, so its
    // own overshoot does not brake its return.
    if (offset < 0 && velocity < 0)
        return offset;
    if (offset > maximum && velocity > 0)
        return offset - maximum;
    return 0;
}

} // namespace

// Speeds up over the first half and slows down over the second, the halves meeting in the middle.
// With start 0 and change 100, t = 0.25 gives 12.5, 0.5 gives 50 and 0.75 gives 87.5.
float LGTimingFunctionQuadraticEaseInOut(float t, float start, float change)
{
    if (t <= 0)
        return start;
    if (t >= 1)
        return change;
    float u = 2 * t;
    if (u < 1)
        return start + change / 2 * u * u;
    float v = u - 1;
    return start - change / 2 * (v * (v - 2) - 1);
}

// Creation

LGScrollLayer::LGScrollLayer() = default;

LGScrollLayer::~LGScrollLayer()
{
    // The view owns its recognisers: one left behind would outlive the layer.
    if (m_pinch) {
        if (platform::View* view = m_pinch->view())
            view->removeGestureRecognizer(*m_pinch);
    }
}

Ref<LGScrollLayer> LGScrollLayer::layerWithViewSize_contentViewSize(CGSize viewSize, CGSize contentViewSize)
{
    Ref<LGScrollLayer> layer = makeRef<LGScrollLayer>();
    layer->initWithViewSize_contentViewSize(viewSize, contentViewSize);
    return layer;
}

void LGScrollLayer::initWithViewSize_contentViewSize(CGSize viewSize, CGSize contentViewSize)
{
    m_viewSize = viewSize;
    setContentSize(viewSize);
    m_contentViewSize = contentViewSize;

    m_containerNode = CCNode::node();
    // Anchored at its corner, the container's position is where the content's lower left lands,
    // and scaling grows from there; the offset arithmetic relies on both.
    m_containerNode->setAnchorPoint(ccp(0, 0));
    m_containerNode->setContentSize(contentViewSize);
    CCNode::addChild_z_tag(m_containerNode, kContainerZOrder, kCCNodeTagInvalid);

    CGSize screen = platform::Screen::mainScreen().bounds().size;
    m_contentInset = CGSizeMake(screen.width * 0.3f, screen.height * 0.3f);
    // Equal to the content inset at the start, but the bounce margin is not multiplied by the zoom
    // as the content inset is.
    m_bounceInset = m_contentInset;
    m_contentOffset = CGPointZero;
    m_containerOffset = CGPointZero;
    m_containerNode->setPosition(ccp(m_contentInset.width, m_contentInset.height));
    m_zoomScale = m_containerNode->scaleX();
    m_touchPoint = lgScrollTouchPointNone();
    // panVelocity compares this pointer to choose the axes it reads the velocity in, so the
    // normaliser and that choice must change together.
    m_normalizeVelocity = UIDevice::supportsUIKitOpenGLAutoRotation() ? normalizeVelocityUIKitAutorotation
                                                                      : normalizeVelocityGLAutoRotation;
    // A repeated init keeps the recogniser, so the action is not registered twice.
    if (!m_pinch) {
        m_pinch = makeRef<platform::PinchGestureRecognizer>();
        m_pinch->addTarget_action(*this, &LGScrollLayer::handlePinchGesture);
    }
}

void LGScrollLayer::normalizeVelocityUIKitAutorotation(int32_t, CGPoint& velocity)
{
    // Turns finger velocity, with y pointing down, into offset velocity. A finger moving right
    // lowers the x offset, hence the sign; one moving down raises the y offset: (300, 100) becomes
    // (-300, 100).
    velocity = ccp(-velocity.x, velocity.y);
}

void LGScrollLayer::normalizeVelocityGLAutoRotation(int32_t orientation, CGPoint& velocity)
{
    // The velocity comes in the device's own axes here, so in landscape the components also change
    // places: with landscape left, (0, 500) becomes an x velocity of -500.
    if (orientation == kCCDeviceOrientationLandscapeLeft)
        velocity = ccp(-velocity.y, -velocity.x);
    else if (orientation == kCCDeviceOrientationLandscapeRight)
        velocity = ccp(velocity.y, velocity.x);
}

// Geometry

void LGScrollLayer::setViewSize(CGSize size)
{
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    setContentSize(size);
    m_containerNode->setPosition(contentOrigin());
}

void LGScrollLayer::setContentViewSize_resetPosition(CGSize size, bool resetPosition)
{
    if (size == m_contentViewSize)
        return;
    m_contentViewSize = size;
    m_containerNode->setContentSize(size);
    if (resetPosition)
        m_containerNode->setPosition(contentOrigin());
}

CGSize LGScrollLayer::scaledContentViewSize()
{
    return m_containerNode->boundingBox().size;
}

CGSize LGScrollLayer::scaledContentInset() const
{
    // Follows m_zoomScale, while scaledContentViewSize reads the container's own scale. The two
    // must change together, as they do in setZoomScale_center_animated.
    return CGSizeMake(m_contentInset.width * m_zoomScale, m_contentInset.height * m_zoomScale);
}

CGPoint LGScrollLayer::contentOrigin() const
{
    CGSize inset = scaledContentInset();
    return ccp(inset.width, inset.height);
}

// The offset at which the content's far edge stands one inset inside the view. Content 2000 wide
// in a view of 1000 with inset 300 gives 1600: the container is then at 300 - 1600 = -1300 and its
// right edge at 700. The result is negative when content and insets together are smaller than the
// view.
CGPoint LGScrollLayer::maximumOffset()
{
    CGSize content = scaledContentViewSize();
    CGSize inset = scaledContentInset();
    return ccp(
        content.width - m_viewSize.width + 2 * inset.width, content.height - m_viewSize.height + 2 * inset.height);
}

CGPoint LGScrollLayer::maximumOffsetForMotion()
{
    CGPoint maximum = maximumOffset();
    // Keeps the range from being empty for small content, so a fling always has a span to come to
    // rest in: a maximum of -200 becomes 0.1.
    return ccp(std::max(kLGScrollSmallestRange, maximum.x), std::max(kLGScrollSmallestRange, maximum.y));
}

// Offset

CGPoint LGScrollLayer::_contentOffsetForContainerOffset(CGPoint offset)
{
    // The bounce margin is part of the reachable range. With maximum 1600 and margin 300 an offset
    // may run from -300 to 1900, and the fling's spring later brings it back to between 0 and
    // 1600.
    CGPoint maximum = maximumOffset();
    // The lower bound wins when the range is empty.
    float x = std::max(-m_bounceInset.width, std::min(offset.x, maximum.x + m_bounceInset.width));
    float y = std::max(-m_bounceInset.height, std::min(offset.y, maximum.y + m_bounceInset.height));
    return ccp(x, y);
}

void LGScrollLayer::_setContainerOffset(CGPoint offset)
{
    if (offset == m_containerOffset)
        return;
    CGPoint clamped = _contentOffsetForContainerOffset(offset);
    // Both fields receive the clamped value and have to stay equal: decelerateScrolling tests the
    // range on one and adds its step to the other.
    m_contentOffset = clamped;
    m_containerOffset = clamped;
    CGPoint position = ccpSub(contentOrigin(), clamped);
    m_containerNode->setPosition(position);
    if (m_parallaxNode)
        m_parallaxNode->scrollLayerDidMoveTo(position);
}

void LGScrollLayer::setContentOffset_animated(CGPoint offset, bool animated)
{
    // A programmed scroll still running would pull the content back towards its old target. The
    // scroll steps themselves use the internal setter, because through here they would unschedule
    // themselves on their first frame.
    stopScrolling();
    setContentOffsetInternal_animated(offset, animated);
}

void LGScrollLayer::setContentOffsetInternal_animated(CGPoint offset, bool animated)
{
    if (offset == m_contentOffset)
        return;
    if (animated)
        animateToContentOffset(offset);
    else
        _setContainerOffset(offset);
}

void LGScrollLayer::centerContentAtPoint_animated(CGPoint point, bool animated)
{
    CGSize inset = scaledContentInset();
    // The point is in unscaled content units. For 1000 at zoom 2, inset 300 and view width 1000
    // the offset is 2000 + 600 - 500 = 2100; the container then sits at 600 - 2100 = -1500, and
    // the point shows at 500, the middle.
    CGPoint offset = ccp(point.x * m_zoomScale + inset.width - m_viewSize.width / 2,
        point.y * m_zoomScale + inset.height - m_viewSize.height / 2);
    setContentOffset_animated(offset, animated);
}

// Animated scrolling

void LGScrollLayer::animateToContentOffset(CGPoint offset)
{
    if (m_scrollFlags & kLGScrollLayerAnimating)
        stopScrolling();
    startScrollingToOffset_onScroll(offset, nullptr);
    m_scrollFlags |= kLGScrollLayerAnimating;
}

void LGScrollLayer::startScrollingToOffset_onScroll(CGPoint offset, ScrollBlock block)
{
    // Start and distance serve the timing-function step. The by-distance step needs just the end,
    // as it measures what remains on every frame.
    m_scrollingStartOffset = m_contentOffset;
    // Aimed at the reachable offset: a target beyond the bounce range would never be
    // reached, and the scroll would run (and hold the animating bit) for ever.
    m_scrollingEndOffset = _contentOffsetForContainerOffset(offset);
    m_scrollDistance = ccpSub(m_scrollingEndOffset, m_scrollingStartOffset);
    if (m_animatedScrollMode == 0) {
        m_onScrollBlock = block ? std::make_shared<const ScrollBlock>(std::move(block)) : nullptr;
        schedule(CC_SELECTOR(LGScrollLayer::animatedScrollByDistance));
    } else if (m_animatedScrollMode == 1) {
        m_animatedScrollElapsedTime = 0;
        schedule(CC_SELECTOR(LGScrollLayer::animatedScrollByTimingFunction));
    } else {
        schedule(CC_SELECTOR(LGScrollLayer::animatedScrollByDistance));
    }
}

void LGScrollLayer::animatedScrollByDistance(float dt)
{
    Ref<LGScrollLayer> protect { *this }; // the block may drop the layer
    CGPoint remaining = ccpSub(m_scrollingEndOffset, m_contentOffset);
    // Each frame closes a dt-sized share of what remains, so the scroll starts fast and fades out.
    // At 60 frames per second 100 points shrink to 98.3 after one frame and to 0.1 after nearly
    // seven seconds.
    CGPoint step = ccpMult(remaining, dt);
    setContentOffsetInternal_animated(ccpAdd(m_contentOffset, step), false);
    // Held for the call: the block may stop the scroll, which drops it.
    if (std::shared_ptr<const ScrollBlock> block = m_onScrollBlock)
        (*block)(step.x, step.y);
    // Tests the distance measured before this step, on both axes; one axis arriving early waits
    // for the other.
    if (std::fabs(remaining.x) < kLGScrollArrivalDistance && std::fabs(remaining.y) < kLGScrollArrivalDistance)
        stopScrolling();
}

void LGScrollLayer::animatedScrollByTimingFunction(float dt)
{
    m_animatedScrollElapsedTime += dt;
    float t = m_animatedScrollTotalTime > 0 ? m_animatedScrollElapsedTime / m_animatedScrollTotalTime : 1;
    t = std::clamp(t, 0.0f, 1.0f);
    // The easing works on absolute distances from 0, and the direction is put back below. A total
    // time of zero or less makes t 1, so the content jumps to its end and the scroll stops in one
    // step.
    float fx = m_animatedScrollTimingFunction(t, 0, std::fabs(m_scrollDistance.x));
    float fy = m_animatedScrollTimingFunction(t, 0, std::fabs(m_scrollDistance.y));
    CGPoint offset = ccp(m_scrollDistance.x < 0 ? m_scrollingStartOffset.x - fx : m_scrollingStartOffset.x + fx,
        m_scrollDistance.y < 0 ? m_scrollingStartOffset.y - fy : m_scrollingStartOffset.y + fy);
    setContentOffsetInternal_animated(offset, false);
    if (m_animatedScrollTotalTime - m_animatedScrollElapsedTime < 0.001f)
        stopScrolling();
}

void LGScrollLayer::stopScrolling()
{
    if (m_animatedScrollMode == 1) {
        m_animatedScrollElapsedTime = 0;
    } else if (m_animatedScrollMode == 0) {
        m_onScrollBlock = nullptr;
    }
    // Both steps go: the mode may have changed since the scroll started.
    unschedule(CC_SELECTOR(LGScrollLayer::animatedScrollByTimingFunction));
    unschedule(CC_SELECTOR(LGScrollLayer::animatedScrollByDistance));
    // The fling's step stays scheduled here; cancelScrollingAnimation is the one that removes it.
    m_scrollFlags &= ~kLGScrollLayerAnimating;
}

void LGScrollLayer::startScrollingTowardsEdge_onScroll(uint32_t edges, ScrollBlock block)
{
    if (edges == 0)
        stopScrolling();
    if (m_scrollFlags & kLGScrollLayerAnimating)
        return;
    CGPoint maximum = maximumOffsetForMotion();
    CGPoint target = m_contentOffset;
    // Of two opposite edges given together, left and top win; an axis with no edge keeps its
    // present offset. The top is the maximum because a growing offset moves the content down.
    if (edges & kLGScrollEdgeLeft)
        target.x = 0;
    else if (edges & kLGScrollEdgeRight)
        target.x = maximum.x;
    if (edges & kLGScrollEdgeTop)
        target.y = maximum.y;
    else if (edges & kLGScrollEdgeBottom)
        target.y = 0;
    if (target != m_contentOffset)
        startScrollingToOffset_onScroll(target, std::move(block));
    m_scrollFlags |= kLGScrollLayerAnimating;
}

// Gestures and fling

CGPoint LGScrollLayer::panVelocity(const platform::GestureRecognizer& recognizer) const
{
    auto* pan = dynamic_cast<const platform::PanGestureRecognizer*>(&recognizer);
    if (!pan)
        return CGPointZero;
    // Under UIKit rotation the GL view turns with the screen; the normaliser expects that.
    return LGDirectorGLView::velocityOf(*pan, m_normalizeVelocity != normalizeVelocityGLAutoRotation);
}

void LGScrollLayer::handlePanGesture(platform::GestureRecognizer& pan)
{
    m_pan = pan;
    if (!visible() || !m_isEnabled)
        return;
    switch (pan.state()) {
    case platform::GestureRecognizerState::Began:
        m_scrollFlags |= kLGScrollLayerDragging;
        cancelScrollingAnimation();
        break;
    case platform::GestureRecognizerState::Changed:
        // Repeated on each change, since a fling started between two pan events would otherwise
        // move the content against the finger.
        cancelScrollingAnimation();
        scrollToPoint_velocity(LGDirectorGLView::locationOf(pan), panVelocity(pan));
        break;
    case platform::GestureRecognizerState::Ended:
    // A pan taken over (by a pinch, say) ends too, without a fling: its last point kept
    // would make the next pan's first step jump, and an overshoot must still spring back.
    case platform::GestureRecognizerState::Cancelled:
        m_touchPoint = lgScrollTouchPointNone();
        m_scrollFlags &= ~kLGScrollLayerDragging;
        // Must come before the next call, which returns at once while the animating bit is set.
        cancelScrollingAnimation();
        decelerateScrollingWithVelocity(
            pan.state() == platform::GestureRecognizerState::Ended ? panVelocity(pan) : CGPointZero);
        break;
    default:
        break;
    }
}

void LGScrollLayer::scrollToPoint_velocity(CGPoint location, CGPoint)
{
    // Measured in the layer's space, which scrolling leaves in place. In the container's space the
    // point would shift with every step the drag makes.
    CGPoint point = convertToNodeSpace(lgScrollConvertToGL(location));
    if (m_touchPoint == lgScrollTouchPointNone()) {
        m_touchPoint = point;
        return;
    }
    // Previous point less the new one, so the content follows the finger: from 100 to 110 the step
    // is -10, an offset of 50 becomes 40 and the container moves 10 to the right.
    CGPoint step = ccpSub(m_touchPoint, point);
    setContentOffset(ccpAdd(m_contentOffset, step));
    m_displacement = step;
    m_touchPoint = point;
}

void LGScrollLayer::decelerateScrollingWithVelocity(CGPoint velocity)
{
    if (m_scrollFlags & kLGScrollLayerAnimating)
        return;
    m_velocity = velocity;
    m_normalizeVelocity(lgScrollDirectorOrientation(), m_velocity);
    schedule(CC_SELECTOR(LGScrollLayer::decelerateScrolling));
    m_scrollFlags |= kLGScrollLayerAnimating;
}

void LGScrollLayer::cancelScrollingAnimation()
{
    // Unscheduled whatever the bit says: an offset set during a fling clears the bit
    // while the fling runs on, and a pan must still be able to stop it.
    unschedule(CC_SELECTOR(LGScrollLayer::decelerateScrolling));
    m_scrollFlags &= ~kLGScrollLayerAnimating;
}

// One frame of a fling: limit the speed, brake an overshoot, apply spring or friction, then move.
// The move comes last so that it uses the velocity this frame settled on.
void LGScrollLayer::decelerateScrolling(float dt)
{
    m_velocity.x = std::clamp(m_velocity.x, -kLGScrollMaxFlingSpeed, kLGScrollMaxFlingSpeed);
    m_velocity.y = std::clamp(m_velocity.y, -kLGScrollMaxFlingSpeed, kLGScrollMaxFlingSpeed);
    CGPoint maximum = maximumOffsetForMotion();
    CGPoint offset = m_contentOffset;

    // Braking beyond the range: the further out, the harder.
    if (float over = lgScrollOvershoot(offset.x, maximum.x, m_velocity.x); over != 0) {
        // At 150 points out with a margin of 300 the velocity is halved, and at the full margin it
        // becomes 0. Both axes are scaled, so the direction of the fling is kept. A margin of 0
        // also gives 0, the overshoot being non-zero here.
        double r = std::min(1.0, std::fabs(double(over)) / double(m_bounceInset.width));
        m_velocity = ccpMult(m_velocity, float(1 - r));
    }
    if (float over = lgScrollOvershoot(offset.y, maximum.y, m_velocity.y); over != 0) {
        double r = std::min(1.0, std::fabs(double(over)) / double(m_bounceInset.height));
        m_velocity = ccpMult(m_velocity, float(1 - r));
    }

    LGScrollAxisStep x = lgScrollSpringAndFriction(offset.x, maximum.x, m_velocity.x, dt);
    LGScrollAxisStep y = lgScrollSpringAndFriction(offset.y, maximum.y, m_velocity.y, dt);
    // One axis at rest is not enough: the step stays scheduled while the other still moves or
    // springs back.
    if (x.inRange && x.stopped && y.inRange && y.stopped) {
        m_velocity = CGPointZero;
        unschedule(CC_SELECTOR(LGScrollLayer::decelerateScrolling));
    }
    _setContainerOffset(ccpAdd(m_containerOffset, ccpMult(m_velocity, dt)));
}

void LGScrollLayer::handlePinchGesture(platform::GestureRecognizer& recognizer)
{
    auto* pinch = dynamic_cast<platform::PinchGestureRecognizer*>(&recognizer);
    if (!pinch || !visible() || !m_isEnabled)
        return;
    CGPoint center = ccp(m_viewSize.width / 2, m_viewSize.height / 2);
    switch (pinch->state()) {
    case platform::GestureRecognizerState::Began:
    case platform::GestureRecognizerState::Ended:
        // Applies the scale the container already has, which rounds it to the zoom's steps before
        // the recogniser is given it below.
        setZoomScale_center(m_containerNode->scaleX(), center);
        break;
    case platform::GestureRecognizerState::Changed:
        // With one finger lifted or a third added there is no pair to take a centre from; the zoom
        // then stays as it is.
        if (pinch->numberOfTouches() != 2)
            return;
        if (m_canZoomOffcenter)
            center = ccpMidpoint(lgScrollConvertToGL(LGDirectorGLView::locationOfTouch(*pinch, 0)),
                lgScrollConvertToGL(LGDirectorGLView::locationOfTouch(*pinch, 1)));
        setZoomScale_center(pinch->scale(), center);
        break;
    default:
        return;
    }
    // Hands the recogniser the zoom actually reached, so its next scale is an absolute zoom, not a
    // factor from 1, and does not run on past the limits.
    pinch->setScale(m_zoomScale);
}

// Zoom

float LGScrollLayer::nextZoomScaleForScale(float scale) const
{
    // Rounds to even hundredths, moving an odd one onward in the direction of the zoom. From 1.20,
    // a scale of 1.23 becomes 1.24 and 1.17 becomes 1.16.
    long n = std::lround(scale * 100);
    if (n % 2 != 0)
        n += m_zoomScale < scale ? 1 : -1;
    return float(n) / 100;
}

void LGScrollLayer::setZoomScale_center_animated(float scale, CGPoint center, bool animated)
{
    if (animated)
        return;
    // A pinch whose fingers started on one spot reports no usable scale.
    if (!std::isfinite(scale))
        return;
    // A fling may still be scheduled. Without speed it ends, or springs back if out of range,
    // instead of carrying its old motion across the zoom.
    m_velocity = CGPointZero;
    // Remembers the content point under the centre so it can be put back there after scaling. With
    // the container at 0, scale 1 and centre 500, a zoom to 1.2 sends that point to 600, so the
    // container has to go to 500 - 600 = -100.
    CGPoint p = m_containerNode->convertToNodeSpace(center);
    // Limits set the wrong way round give the minimum rather than undefined behaviour.
    m_zoomScale = std::max(m_minimumZoomScale, std::min(nextZoomScaleForScale(scale), m_maximumZoomScale));
    m_containerNode->setScale(m_zoomScale);
    CGPoint w = m_containerNode->convertToWorldSpace(p);
    CGPoint g = ccpAdd(ccpSub(center, w), m_containerNode->position());
    // Told before the move below: the container already has its new scale, and the parallax node
    // must shift its centre for it before it places children at the final, possibly clamped,
    // position.
    if (m_parallaxNode)
        m_parallaxNode->scrollLayerDidZoomTo(g);
    _setContainerOffset(ccpSub(contentOrigin(), g));
}

// Parallax

void LGScrollLayer::activateParallaxMode_useParallaxScaling(const Ref<CCNode>& node, bool scaling)
{
    if (m_parallaxNode)
        return;
    m_parallaxNode = makeRef<LGParallaxNode>();
    m_parallaxNode->initWithReferenceNode_allowParallaxScaling(*m_containerNode, scaling);
    // Holds the node across its removal, since the parent may have had the last reference.
    Ref<CCNode> held = node;
    held->removeFromParentAndCleanup(false);
    // At ratio 1 the displacement adds nothing and parallax scaling leaves the scale alone, so the
    // main content goes on moving and zooming with the container.
    m_parallaxNode->addParallaxSprite_z_parallaxRatio_positionOffset(held, 0, ccp(1, 1), CGPointZero);
    addChild(m_parallaxNode);
}

void LGScrollLayer::addParallaxSprite_z_parallaxRatio_positionOffset(
    const Ref<CCNode>& node, int32_t z, CGPoint ratio, CGPoint offset)
{
    QV_ASSERT(m_parallaxNode,
        "LGScrollLayer: added a parallax node without enabling the mode (use activateParallaxMode first)");
    m_parallaxNode->addParallaxSprite_z_parallaxRatio_positionOffset(node, z, ratio, offset);
}

// Node

void LGScrollLayer::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    // The container alone goes directly under the layer; routed like other children it would be
    // added to itself.
    if (child == m_containerNode) {
        CCNode::addChild_z_tag(child, z, tag);
        return;
    }
    // Makes the anchor count in the child's position, even for nodes such as layers that ignore it
    // by default.
    child->setIsRelativeAnchorPoint(true);
    m_containerNode->addChild_z_tag(child, z, tag);
}

void LGScrollLayer::onEnter()
{
    // Taken off first so it is on one view once, wherever it was.
    if (platform::View* attached = m_pinch ? m_pinch->view() : nullptr)
        attached->removeGestureRecognizer(*m_pinch);
    // Looked up on each entry, because the director may show a different view by then. Without one
    // the layer still enters, but gets no pinches.
    if (platform::GLSceneView* glView = LGDirectorGLView::sceneView(); glView && m_pinch)
        glView->addGestureRecognizer(*m_pinch);
    CCNode::onEnter();
}

void LGScrollLayer::onExit()
{
    // Off the GL view with the layer, so no pinch reaches a layer that is not on screen.
    if (platform::View* attached = m_pinch ? m_pinch->view() : nullptr)
        attached->removeGestureRecognizer(*m_pinch);
    CCNode::onExit();
}

std::string LGScrollLayer::description() const
{
    std::string lines = platform::stringWithFormat("viewSize: %@\ncontentViewSize: %@\ncontentOffset: %@",
        lgScrollSizeText(m_viewSize), lgScrollSizeText(m_contentViewSize), lgScrollPointText(m_contentOffset));
    std::string children;
    // Lists the layer's direct children; nodes that addChild_z_tag passed to the container are not
    // among them.
    if (CCArray* list = this->children()) {
        for (uint32_t i = 0; i < list->count(); ++i) {
            if (i > 0)
                children += "\n";
            children += list->objectAtIndex(i)->description();
        }
    }
    return platform::stringWithFormat(
        "<%@ %p>\n%@\nchildren:\n%@", ccClassName(*this), static_cast<const void*>(this), lines, children);
}
