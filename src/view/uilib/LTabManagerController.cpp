/*
 * Moves panels in and out at the four edges of a manager's view. A drawer's open state is not
 * stored: it is read from one frame coordinate, x for left and right, y for top and bottom,
 * compared with limits computed once when its view loads. Touches and slides change that
 * coordinate, and a drawer reports to the manager when it is touched or dismissed. The manager
 * then decides which drawer is in front, sends the appearance messages and restacks the views. Hit
 * testing runs the other way, from the manager's view through the manager to each drawer.
 */
#include "view/uilib/LTabManagerController.h"

#include "platform/ui/Touch.h"

using namespace platform;

// ---- manager view

QV_DEFINE_CLASS(LTabManagerView, platform::View, builder)
{
}

LTabManagerView::LTabManagerView()
    : LTabManagerView(Rect {})
{
}

LTabManagerView::LTabManagerView(const Rect& frame)
    : View(frame)
{
}

void LTabManagerView::setTabController(LTabManagerController* controller)
{
    // Held weakly because the controller owns this view; a strong reference back would keep both
    // alive for good.
    m_tabController = Weak<LTabManagerController>(controller);
}

bool LTabManagerView::pointInside_withEvent(Point point, Event*)
{
    Ref<LTabManagerController> controller = m_tabController.lock();
    // Once the controller is gone the view claims no point at all.
    return controller && !controller->ignorePoint(point);
}

// ---- drawer view

QV_DEFINE_CLASS(LTabView, LFrame, builder)
{
}

LTabView::LTabView()
    : LTabView(Rect {})
{
}

LTabView::LTabView(const Rect& frame)
    : LFrame(frame)
{
}

bool LTabView::pointInside_withEvent(Point point, Event*)
{
    // The frame is larger than the visible shape, since the grip covers only the middle 24% of its
    // side. On a left drawer 480 high, the strips beside the panel above 182.4 and below 297.6 lie
    // in neither rectangle, so touches there pass through.
    return bounds().containsPoint(point)
        && (m_containerBounds.containsPoint(point) || m_tabBounds.containsPoint(point));
}

// ---- drawer controller

QV_DEFINE_CLASS(LTabViewController, platform::ViewController, builder)
{
}

Color LTabViewController::getDefaultBackgroundColor()
{
    return Color::gray(50.0f / 255);
}

LTabViewController::LTabViewController(
    int32_t offset, float containerHeight, LTabType tabType, LTabManagerController* manager)
    : m_tabType(tabType)
    , m_tabManager(manager)
    , m_tabOffset(offset)
    , m_containerHeight(containerHeight)
{
}

void LTabViewController::loadView()
{
    // Created without a size; viewDidLoad sets the frame, since that depends on the manager's
    // view.
    setView(makeRef<LTabView>().get());
}

void LTabViewController::viewDidLoad()
{
    LTabManagerController* manager = tabManager();
    // Positions are derived from the manager's size at this moment. A later resize of its view
    // does not update them.
    const Rect m = manager ? manager->view()->frame() : Rect {};
    const float c = m_containerHeight;
    m_tabTouchOffset = 10;
    LTabView& tab = *tabView();
    struct Vertex {
        float x, y;
        bool rounded;
    };
    // Vertices are fractions of the drawer's size, from 0 to 1, not points. Only the two outer
    // corners of the grip are rounded.
    auto outline = [&](std::initializer_list<Vertex> vertices) {
        tab.clearPoints();
        for (const Vertex& v : vertices)
            tab.addPoint_isRounded({ v.x, v.y }, v.rounded);
    };
    switch (m_tabType) {
    case kLTabTypeLeft:
    case kLTabTypeRight: {
        const bool left = m_tabType == kLTabTypeLeft;
        // With a container height of 200 in a manager 320 wide, a left drawer is 225 wide and sits
        // at -200 closed, -190 peeking and 0 open. A right one sits at 295, 285 and 95. Closed, 25
        // points remain visible in both cases.
        m_minPosition = left ? -c : m.size.width - 25;
        m_peekPosition = left ? -c + 10 : m.size.width - 35;
        m_maxPosition = left ? 0 : m.size.width - 25 - c;
        tab.setFrame(Rect::make(left ? -c : m.size.width - 25, 0, c + 25, m.size.height));
        const Rect v = tab.bounds();
        const Rect f = tab.frame();
        // The border between panel and grip as a fraction of the width. For a width of 225 it is
        // 205/225 on the left and 20/225 on the right. The panel is thus 5 points wider than the
        // container height, which is the lip that shows when closed.
        const float g = left ? (f.size.width - 20) / f.size.width : 20 / f.size.width;
        const float gripY = v.origin.y + 0.38f * v.size.height;
        const float gripHeight = 0.62f * v.size.height - 0.38f * v.size.height;
        if (left) {
            outline({ { 0, 0, false }, { g, 0, false }, { g, 0.38f, false }, { 1, 0.38f, true }, { 1, 0.62f, true },
                { g, 0.62f, false }, { g, 1, false }, { 0, 1, false } });
            tab.setContainerBounds(Rect::make(v.origin.x, v.origin.y, v.size.width * g, v.size.height));
            tab.setTabBounds(
                Rect::make(v.origin.x + v.size.width * g, gripY, v.size.width - v.size.width * g, gripHeight));
        } else {
            outline({ { g, 1, false }, { g, 0.62f, false }, { 0, 0.62f, true }, { 0, 0.38f, true }, { g, 0.38f, false },
                { g, 0, false }, { 1, 0, false }, { 1, 1, false } });
            tab.setContainerBounds(
                Rect::make(v.origin.x + v.size.width * g, v.origin.y, v.size.width - v.size.width * g, v.size.height));
            tab.setTabBounds(Rect::make(v.origin.x, gripY, v.size.width * g, gripHeight));
        }
        break;
    }
    case kLTabTypeTop:
    case kLTabTypeBottom: {
        const bool top = m_tabType == kLTabTypeTop;
        // The same layout turned by 90 degrees. With a container height of 100 in a manager 480
        // high, a top drawer sits at -100, -90 and 0, a bottom one at 455, 445 and 355.
        m_minPosition = top ? -c : m.size.height - 25;
        m_peekPosition = top ? -c + 10 : m.size.height - 35;
        m_maxPosition = top ? 0 : m.size.height - 25 - c;
        tab.setFrame(Rect::make(0, top ? -c : m.size.height - 25, m.size.width, c + 25));
        const Rect v = tab.bounds();
        const Rect f = tab.frame();
        const float g = top ? (f.size.height - 20) / f.size.height : 20 / f.size.height;
        const float gripX = v.origin.x + 0.38f * v.size.width;
        const float gripWidth = 0.62f * v.size.width - 0.38f * v.size.width;
        if (top) {
            outline({ { 0, 0, false }, { 1, 0, false }, { 1, g, false }, { 0.62f, g, false }, { 0.62f, 1, true },
                { 0.38f, 1, true }, { 0.38f, g, false }, { 0, g, false } });
            tab.setContainerBounds(Rect::make(v.origin.x, v.origin.y, v.size.width, v.size.height * g));
            tab.setTabBounds(
                Rect::make(gripX, v.origin.y + v.size.height * g, gripWidth, v.size.height - v.size.height * g));
        } else {
            outline({ { 0, g, false }, { 0.38f, g, false }, { 0.38f, 0, true }, { 0.62f, 0, true }, { 0.62f, g, false },
                { 1, g, false }, { 1, 1, false }, { 0, 1, false } });
            tab.setContainerBounds(Rect::make(
                v.origin.x, v.origin.y + v.size.height * g, v.size.width, v.size.height - v.size.height * g));
            tab.setTabBounds(Rect::make(gripX, v.origin.y, gripWidth, v.size.height * g));
        }
        break;
    }
    default:
        break;
    }
    tab.setCornerRadius(7);
    ViewController::viewDidLoad();
}

float LTabViewController::leadingCoordinate()
{
    const Rect f = view()->frame();
    return isHorizontal() ? f.origin.x : f.origin.y;
}

void LTabViewController::setLeadingCoordinate(float value)
{
    Rect f = view()->frame();
    (isHorizontal() ? f.origin.x : f.origin.y) = value;
    view()->setFrame(f);
}

void LTabViewController::slideTo(float value, bool animated, const std::function<void()>& configure)
{
    // An instant move skips configure, so a target given for the end of the slide hears nothing.
    if (!animated) {
        setLeadingCoordinate(value);
        return;
    }
    ViewAnimation::beginAnimations_context({}, nullptr);
    ViewAnimation::setAnimationDuration(kSlideDuration);
    // The delegate and stop selector apply to the animation block being built, so this has to run
    // between begin and commit.
    if (configure)
        configure();
    setLeadingCoordinate(value);
    ViewAnimation::commitAnimations();
}

// True only at the fully open position or beyond it; a left drawer at -1 is not out yet. An
// unknown edge gives false here and in tabIsHidden.
bool LTabViewController::tabIsOut()
{
    if (m_tabType < kLTabTypeLeft || m_tabType > kLTabTypeBottom)
        return false;
    const float x = leadingCoordinate();
    return opensTowardsGreater() ? x >= m_maxPosition : x <= m_maxPosition;
}

// For the four known edges this is the exact opposite of tabIsOut, so a peeking or half-open
// drawer counts as hidden too.
bool LTabViewController::tabIsHidden()
{
    if (m_tabType < kLTabTypeLeft || m_tabType > kLTabTypeBottom)
        return false;
    const float x = leadingCoordinate();
    return opensTowardsGreater() ? x < m_maxPosition : x > m_maxPosition;
}

void LTabViewController::show()
{
    // Only moves the drawer. On a touch, touchesBegan has already had the manager make it the
    // front one and send the appearance messages.
    slideTo(m_maxPosition, true);
}

void LTabViewController::dismissConfiguring(bool animated, const std::function<void()>& configure)
{
    // The callbacks below may drop the last outside reference to this drawer; this one keeps it
    // alive until the method ends.
    Ref<LTabViewController> protect { *this };
    // The move comes before the manager is told, because notifyTabDismissal finds the next front
    // drawer by frame position and could otherwise pick this one again.
    slideTo(m_minPosition, animated, configure);
    viewWillDisappear(true);
    viewDidDisappear(true);
    if (LTabManagerController* manager = tabManager())
        manager->notifyTabDismissal();
}

// Goes further than dismiss: the grip leaves the screen as well. A left drawer 225 wide moves to
// -225 instead of -200. Neither the manager nor the appearance methods are called.
void LTabViewController::hide(bool animated)
{
    View& v = *view();
    const Rect f = v.frame();
    const Rect outer = v.superview() ? v.superview()->frame() : Rect {};
    switch (m_tabType) {
    case kLTabTypeLeft:
        slideTo(-f.size.width, animated);
        break;
    case kLTabTypeRight:
        slideTo(outer.size.width, animated);
        break;
    case kLTabTypeTop:
        slideTo(-f.size.height, animated);
        break;
    case kLTabTypeBottom:
        slideTo(outer.size.height, animated);
        break;
    default:
        break;
    }
}

void LTabViewController::touchesBegan_withEvent(const TouchSet&, Event*)
{
    // A tap without any move must reach touchesEnded with speed 0, which makes it toggle the
    // drawer.
    m_velocity = 0;
    if (tabIsHidden())
        setLeadingCoordinate(m_peekPosition);
    if (LTabManagerController* manager = tabManager())
        manager->notifyTabBroughtToFront(*this);
}

void LTabViewController::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    if (touches.empty())
        return;
    // Measured in the superview, because the drawer moves under the finger and its own coordinates
    // would shift with it.
    const View* outer = view()->superview();
    const Point p = touches.front()->previousLocationInView(outer);
    const Point q = touches.front()->locationInView(outer);
    const float from = isHorizontal() ? p.x : p.y;
    const float to = isHorizontal() ? q.x : q.y;
    // Only the latest move event counts, so a fast drag that slows down before the release is
    // treated as slow.
    m_velocity = to - from;
    const float c = to - m_tabTouchOffset;
    // The drawer follows the finger between peek and open. With positions -200 and 0, a finger at
    // 110 gives c = 100 and a position of -100; from c = 200 on it stops at 0. At c = 10 or less
    // the move is ignored, so a drag can't set a position short of the peek.
    if (opensTowardsGreater()) {
        if (c >= m_maxPosition + m_containerHeight)
            setLeadingCoordinate(m_maxPosition);
        else if (c > 10)
            setLeadingCoordinate(m_minPosition + c);
    } else if (m_tabType == kLTabTypeRight || m_tabType == kLTabTypeBottom) {
        // Here c is itself the position. With 295 closed and 95 open, a finger at 205 puts the
        // drawer at 195, c up to 95 stops it at 95, and from 285 on the move is ignored.
        if (c <= m_maxPosition)
            setLeadingCoordinate(m_maxPosition);
        else if (c < m_minPosition - 10)
            setLeadingCoordinate(c);
    }
}

void LTabViewController::touchesEnded_withEvent(const TouchSet&, Event*)
{
    const bool open = tabIsOut();
    // After the flip a positive speed means opening at all four edges: a right drawer dragged by
    // -20 gets +20.
    if (m_tabType == kLTabTypeRight || m_tabType == kLTabTypeBottom)
        m_velocity = -m_velocity;
    // A tap on a closed drawer arrives here peeking, which is not out, so it opens; a tap on an
    // open one closes it.
    if (m_velocity == 0) {
        if (open)
            dismiss(true);
        else
            show();
    } else if (m_velocity >= kOpenSpeed) {
        show();
    } else if (!open) {
        // Reached below a speed of 14, including any move back towards the edge. Released halfway
        // at speed 5 the drawer closes, while one that is still fully open stays where it is.
        dismiss(true);
    }
}

// ---- manager

QV_DEFINE_CLASS(LTabManagerController, platform::ViewController, builder)
{
}

LTabManagerController::LTabManagerController(const Rect& frame)
    : m_initialFrame(frame)
{
}

LTabManagerController::~LTabManagerController()
{
    // Releases the drawers while the other members still exist; m_front is declared after m_tabs
    // and would otherwise be destroyed before them.
    m_tabs.clear();
}

void LTabManagerController::loadView()
{
    auto managerView = makeRef<LTabManagerView>(m_initialFrame);
    // Without this link the view would reject every point and no drawer could be touched.
    managerView->setTabController(this);
    setView(managerView.get());
}

LTabViewController& LTabManagerController::addTabWithOffset_containerHeight_tabType(
    int32_t offset, float containerHeight, LTabType type)
{
    auto tab = makeRef<LTabViewController>(offset, containerHeight, type, this);
    // Asking for the drawer's view runs its viewDidLoad, which reads this manager's frame, so the
    // drawer is placed in its closed position here. The returned reference holds as long as m_tabs
    // keeps the drawer; growth of the vector does not move it.
    view()->addSubview(*tab->view());
    m_tabs.push_back(tab);
    return *tab;
}

void LTabManagerController::hideTabs(bool animated)
{
    for (auto tabs = m_tabs; auto& tab : tabs)
        tab->hide(animated);
}

void LTabManagerController::showTabs(bool animated)
{
    // Since unhide is a dismissal, every drawer comes back closed, even one that was open before
    // hideTabs. The loop runs over a copy because each dismissal calls back into the manager and
    // the drawers, which may change m_tabs.
    for (auto tabs = m_tabs; auto& tab : tabs)
        tab->unhide(animated);
}

bool LTabManagerController::ignorePoint(Point point)
{
    for (auto& tab : m_tabs) {
        View& tabView = *tab->view();
        // The point arrives in the manager view's coordinates and is converted for each drawer,
        // whose panel and grip then decide.
        if (tabView.pointInside_withEvent(tabView.convertPoint_fromView(point, view()), nullptr))
            return false;
    }
    return true;
}

void LTabManagerController::notifyTabBroughtToFront(LTabViewController& tab)
{
    Ref<LTabViewController> front = m_front.lock();
    // Touching the front drawer again sends no second round of messages. On a change the old one
    // hears that it disappears before the new one hears that it appears.
    if (front.get() != &tab) {
        if (front) {
            front->viewWillDisappear(false);
            front->viewDidDisappear(false);
        }
        m_front = Weak<LTabViewController>(&tab);
        tab.viewWillAppear(false);
        tab.viewDidAppear(false);
    }
    // Needed even without a change of front, as the loop below may have raised others earlier.
    // That loop goes in the order of adding, so of several drawers not fully open the last added
    // ends up on top.
    view()->bringSubviewToFront(*tab.view());
    // Grips of closed drawers stay above an open one.
    for (auto& other : m_tabs)
        if (other->tabIsHidden())
            view()->bringSubviewToFront(*other->view());
}

void LTabManagerController::notifyTabDismissal()
{
    // Cleared first, so no drawer counts as front when none is open any more.
    m_front = nullptr;
    // Searches backwards: of several open drawers the one added last becomes the front, whichever
    // was opened last.
    for (auto it = m_tabs.rbegin(); it != m_tabs.rend(); ++it) {
        if ((*it)->tabIsOut()) {
            // The copy keeps the drawer alive during its callbacks, and the break leaves the loop
            // before the iterator is used again, so they may change m_tabs.
            Ref<LTabViewController> front = *it;
            m_front = Weak<LTabViewController>(front.get());
            front->viewWillAppear(false);
            front->viewDidAppear(false);
            break;
        }
    }
}

void LTabManagerController::viewWillAppear(bool animated)
{
    // Only the front drawer hears about the manager's own appearance. The locked reference keeps
    // it alive for the call.
    if (Ref<LTabViewController> front = m_front.lock())
        front->viewWillAppear(animated);
}

void LTabManagerController::viewDidAppear(bool animated)
{
    if (Ref<LTabViewController> front = m_front.lock())
        front->viewDidAppear(animated);
}

void LTabManagerController::viewWillDisappear(bool animated)
{
    if (Ref<LTabViewController> front = m_front.lock())
        front->viewWillDisappear(animated);
}

void LTabManagerController::viewDidDisappear(bool animated)
{
    if (Ref<LTabViewController> front = m_front.lock())
        front->viewDidDisappear(animated);
}

void LTabManagerController::touchesBegan_withEvent(const TouchSet&, Event*)
{
    m_horizontalVelocity = 0;
    m_verticalVelocity = 0;
}

void LTabManagerController::touchesMoved_withEvent(const TouchSet& touches, Event*)
{
    if (touches.empty())
        return;
    const View* outer = view()->superview();
    const Point p = touches.front()->previousLocationInView(outer);
    const Point q = touches.front()->locationInView(outer);
    // Both axes are kept from the latest move event and judged separately: a diagonal move of -20,
    // -20 closes left and top drawers alike.
    m_horizontalVelocity = q.x - p.x;
    m_verticalVelocity = q.y - p.y;
}

void LTabManagerController::touchesEnded_withEvent(const TouchSet&, Event*)
{
    for (auto tabs = m_tabs; auto& tab : tabs) {
        const LTabType type = tab->tabType();
        // The sign must point at the drawer's own edge: -14 or less closes left drawers, 14 or
        // more right ones. Whether a drawer is open is not checked.
        if ((type == kLTabTypeLeft && m_horizontalVelocity <= -kSwipeSpeed)
            || (type == kLTabTypeRight && m_horizontalVelocity >= kSwipeSpeed)
            || (type == kLTabTypeTop && m_verticalVelocity <= -kSwipeSpeed)
            || (type == kLTabTypeBottom && m_verticalVelocity >= kSwipeSpeed))
            tab->dismiss(true);
    }
}
