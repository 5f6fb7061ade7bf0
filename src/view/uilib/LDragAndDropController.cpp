/*
 * Turns a series of touch events into a drag, a drop or a tap. touchesBegan finds the touched view
 * and starts the hold timer; if the touch has not moved when it fires, touchHeldCallback asks the
 * delegate for a copy and puts it beside the target's view. Moves then shift that copy, and the
 * end of the touch reports the drop or the tap. An end and a cancel both stop the timer, remove
 * the copy and turn scrolling back on; skipping one of these would leave its effect behind for the
 * next touch.
 */
#include "view/uilib/LDragAndDropController.h"

#include "platform/foundation/RunLoop.h"

using namespace platform;

// ---- scroll view

QV_DEFINE_CLASS(LDragAndDropScrollView, platform::ScrollView, builder)
{
    builder.property(
        "bScrollEnabled", &LDragAndDropScrollView::bScrollEnabled, &LDragAndDropScrollView::setBScrollEnabled);
}

LDragAndDropScrollView::LDragAndDropScrollView()
    : LDragAndDropScrollView(Rect {})
{
}

LDragAndDropScrollView::LDragAndDropScrollView(const Rect& frame)
    : ScrollView(frame)
{
    setClipsToBounds(false);
}

bool LDragAndDropScrollView::touchesShouldCancelInContentView(View&)
{
    return m_scrollEnabled;
}

// ---- target

QV_DEFINE_CLASS(LDragAndDropTarget, platform::Object, builder)
{
}

// ---- controller

QV_DEFINE_CLASS(LDragAndDropController, LViewController, builder)
{
}

LDragAndDropController::LDragAndDropController() = default;

LDragAndDropController::~LDragAndDropController()
{
    // A hold may still be pending, and its callback must not run on a destroyed controller.
    stopHoldTimer();
}

void LDragAndDropController::loadView()
{
    setView(makeRef<View>().get());
}

void LDragAndDropController::resetProperties()
{
    LViewController::resetProperties();
    m_delegate = nullptr;
    m_holdTime = 0;
    m_dragViewScale = 0;
}

// The first view in list order wins where frames overlap. A miss, or a target without a view,
// gives null.
View* LDragAndDropController::getViewInTarget_atTouch(LDragAndDropTarget& target, Touch& touch)
{
    View* targetView = target.theView();
    if (!targetView)
        return nullptr;
    const Point p = touch.locationInView(targetView);
    for (const Ref<View>& view : target.draggableViews())
        if (view->frame().containsPoint(p))
            return view.get();
    return nullptr;
}

// The copy lives beside the target's view, not inside it, so it does not scroll with the target's
// content. Null when the target is gone or its view has no superview.
View* LDragAndDropController::dragSpace() const
{
    Ref<LDragAndDropTarget> target = m_touchTarget.lock();
    return target && target->theView() ? target->theView()->superview() : nullptr;
}

void LDragAndDropController::stopHoldTimer()
{
    if (m_viewDragTimer) {
        m_viewDragTimer->invalidate();
        m_viewDragTimer = nullptr;
    }
}

void LDragAndDropController::setScrollingOfTargets(bool enabled)
{
    // Only plain drag-and-drop scroll views; a subclass manages its own scrolling.
    for (auto& target : m_targets)
        if (View* view = target->theView(); view && view->objectClass() == LDragAndDropScrollView::staticClass())
            static_cast<LDragAndDropScrollView*>(view)->setBScrollEnabled(enabled);
}

void LDragAndDropController::touchesBegan_withEvent(const TouchSet& touches, Event*)
{
    if (touches.empty())
        return;
    Touch& touch = *touches.front();
    m_touchesDidMove = false;
    m_viewToDrag = nullptr;
    for (auto& target : m_targets) {
        if (View* hit = getViewInTarget_atTouch(*target, touch)) {
            m_viewToDrag = Weak<View>(hit);
            // Measured in the superview because the copy will be placed there; see dragSpace.
            m_touchDownPoint = touch.locationInView(target->theView()->superview());
            m_touchTarget = Weak<LDragAndDropTarget>(target.get());
            break;
        }
    }
    if (m_viewToDrag.lock()) {
        stopHoldTimer();
        m_viewDragTimer = RunLoop::main().scheduleOnce(m_holdTime, *this, &LDragAndDropController::touchHeldCallback);
    }
}

void LDragAndDropController::touchHeldCallback()
{
    Ref<View> view = m_viewToDrag.lock();
    Ref<LDragAndDropTarget> target = m_touchTarget.lock();
    // A move before the hold time rules out a drag for this touch, since the flag is cleared only
    // by the next touchesBegan.
    if (!m_touchesDidMove && view && target && target->theView() && m_delegate) {
        m_tempDraggingView = m_delegate->getViewCopy_fromTarget(*view, *target->theView());
        if (m_tempDraggingView) {
            setScrollingOfTargets(false);
            scaleAndTranslateView_scale(m_touchDownPoint, true);
            m_tempDraggingView->setNeedsDisplay();
            if (View* space = dragSpace())
                space->addSubview(*m_tempDraggingView);
        }
    }
    stopHoldTimer();
}

// Centres the copy on the point. At a scale of 1.5 a 100 by 60 copy becomes 150 by 90, and for the
// point (200, 100) its origin is (125, 55). Only the lift passes true: scaling again at a move
// would start from the enlarged frame and give 225 by 135.
void LDragAndDropController::scaleAndTranslateView_scale(Point point, bool scale)
{
    if (!m_tempDraggingView)
        return;
    Size size = m_tempDraggingView->frame().size;
    if (scale) {
        m_tempDraggingView->setAlpha(0.7f);
        size = { size.width * m_dragViewScale, size.height * m_dragViewScale };
    }
    m_tempDraggingView->setFrame(
        Rect::make(point.x - size.width / 2, point.y - size.height / 2, size.width, size.height));
}

void LDragAndDropController::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    if (touches.empty())
        return;
    m_touchesDidMove = true;
    if (!m_tempDraggingView)
        return;
    Touch& touch = *touches.front();
    scaleAndTranslateView_scale(touch.locationInView(dragSpace()), false);
    if (m_delegate)
        if (Ref<View> view = m_viewToDrag.lock())
            m_delegate->viewIsDragging_withTouch(*view, touch);
}

void LDragAndDropController::touchesEnded_withEvent(const TouchSet& touches, Event*)
{
    if (touches.empty())
        return;
    // A delegate call may drop the last outside reference to the controller, and the cleanup below
    // still needs it.
    Ref<LDragAndDropController> protect { *this };
    Touch& touch = *touches.front();
    Ref<View> view = m_viewToDrag.lock();
    if (m_touchesDidMove && m_tempDraggingView) {
        // Walks a copy of the list, so a delegate that adds a target during the drop does not
        // upset the loop.
        for (auto targets = m_targets; auto& target : targets) {
            if (View* hit = getViewInTarget_atTouch(*target, touch)) {
                if (m_delegate && view)
                    m_delegate->viewDropped_onView(*view, *hit);
                break;
            }
            if (m_delegate && m_delegate->respondsToViewDroppedWithTouch()) {
                if (view)
                    m_delegate->viewDropped_withTouch(*view, touch);
                break;
            }
        }
    } else if (!m_touchesDidMove && m_delegate) {
        // A copy that was lifted but never moved ends here too, and counts as a tap.
        Ref<LDragAndDropTarget> target = m_touchTarget.lock();
        if (view && target && target->theView())
            m_delegate->viewClicked_inTarget_withTapCount(*view, *target->theView(), touch.tapCount());
        else
            m_delegate->userClickedAtTouch(touch);
    }
    stopHoldTimer();
    cleanupDraggingCell();
    setScrollingOfTargets(true);
}

// Reports neither a drop nor a tap, though the delegate still hears of the release if a copy was
// lifted.
void LDragAndDropController::touchesCancelled_withEvent(const TouchSet&, Event*)
{
    stopHoldTimer();
    cleanupDraggingCell();
    setScrollingOfTargets(true);
}

void LDragAndDropController::cleanupDraggingCell()
{
    if (m_tempDraggingView) {
        // The local reference keeps the copy alive until it has left its superview. The delegate
        // is told first, while the copy is still in place.
        Ref<View> copy = std::move(m_tempDraggingView);
        if (m_delegate)
            m_delegate->draggingViewReleased(*copy);
        copy->removeFromSuperview();
    }
    m_viewToDrag = nullptr;
}
