/*
 * Implements the view tree: geometry, membership, redraw and layout flags, and hit testing. A
 * view's place is kept as bounds, centre, anchor point and transform; the frame is worked out from
 * them by transformToSuperview, which conversion and hit testing use too. A superview holds
 * references to its subviews, ordered back to front, and they point back without owning it. The
 * window pointer is copied down the whole subtree when it changes. Setters that can be animated
 * tell ViewAnimation before storing the new value and call noteChange after.
 */
#include "platform/ui/View.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Layout files name these classes; the game's own view classes add themselves the same way.
QV_DEFINE_CLASS(View, Responder, builder)
{
}
QV_DEFINE_CLASS(PassThroughView, View, builder)
{
}

Rect contentRectForMode(ViewContentMode mode, Size content, const Rect& bounds)
{
    const float bw = bounds.size.width, bh = bounds.size.height;
    const float cw = content.width, ch = content.height;
    // fx and fy are the share of the spare room placed before the content: 0 puts it at the left
    // or top, 1 at the right or bottom. Content larger than the bounds makes the room negative, so
    // it sticks out instead.
    auto placed = [&](float w, float h, float fx, float fy) {
        return Rect::make(bounds.origin.x + (bw - w) * fx, bounds.origin.y + (bh - h) * fy, w, h);
    };
    switch (mode) {
    case ViewContentMode::ScaleToFill:
    case ViewContentMode::Redraw:
        return bounds;
    case ViewContentMode::ScaleAspectFit:
    case ViewContentMode::ScaleAspectFill: {
        // Empty content would divide by zero below.
        if (cw <= 0 || ch <= 0)
            return bounds;
        float sx = bw / cw, sy = bh / ch;
        // For 100 x 50 content in 200 x 200 bounds the ratios are 2 and 4. Fit takes 2 and gives
        // 200 x 100 placed 50 down; fill takes 4 and gives 400 x 200 starting 100 left of the
        // bounds.
        float s = mode == ViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return placed(cw * s, ch * s, 0.5f, 0.5f);
    }
    case ViewContentMode::Center:
        return placed(cw, ch, 0.5f, 0.5f);
    case ViewContentMode::Top:
        return placed(cw, ch, 0.5f, 0);
    case ViewContentMode::Bottom:
        return placed(cw, ch, 0.5f, 1);
    case ViewContentMode::Left:
        return placed(cw, ch, 0, 0.5f);
    case ViewContentMode::Right:
        return placed(cw, ch, 1, 0.5f);
    case ViewContentMode::TopLeft:
        return placed(cw, ch, 0, 0);
    case ViewContentMode::TopRight:
        return placed(cw, ch, 1, 0);
    case ViewContentMode::BottomLeft:
        return placed(cw, ch, 0, 1);
    case ViewContentMode::BottomRight:
        return placed(cw, ch, 1, 1);
    }
    return bounds;
}

View::View()
    : View(Rect {})
{
}

View::View(const Rect& frame)
{
    // The frame itself is not stored: (10, 20; 100, 40) becomes bounds (0, 0; 100, 40) and centre
    // (60, 40).
    m_bounds = Rect { {}, frame.size };
    m_center = { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    m_dirtyRect = m_bounds;
}

View::~View()
{
    if (m_layer)
        m_layer->detachFromView();
    // Subviews that are also held elsewhere outlive this view, so their links to it and to the
    // window are cleared. No will or did callbacks are sent here.
    for (const Ref<View>& child : m_subviews) {
        child->m_superview = nullptr;
        child->setWindowRecursively(nullptr);
    }
}

// Geometry

AffineTransform View::transformToSuperview() const
{
    // The anchor point is moved to zero, transformed there and then put at the centre, so the
    // transform never shifts the anchor. The bounds origin is subtracted as well: an origin of (0,
    // 30) shows the subviews 30 higher.
    float ax = m_bounds.origin.x + m_anchorPoint.x * m_bounds.size.width;
    float ay = m_bounds.origin.y + m_anchorPoint.y * m_bounds.size.height;
    return AffineTransform::translation(-ax, -ay)
        .concat(m_transform)
        .concat(AffineTransform::translation(m_center.x, m_center.y));
}

Rect View::frame() const
{
    return transformToSuperview().apply(m_bounds);
}

void View::setFrame(const Rect& frame)
{
    // Under a transform the frame is the box of the turned bounds; setting it keeps
    // the transform and fits the untransformed size and the centre to the new box.
    Rect box = frame;
    // A negative size is turned round to cover the same area: x 50 with width -20 becomes x 30
    // with width 20.
    if (box.size.width < 0) {
        box.origin.x += box.size.width;
        box.size.width = -box.size.width;
    }
    if (box.size.height < 0) {
        box.origin.y += box.size.height;
        box.size.height = -box.size.height;
    }
    // Only the size comes from the frame; the bounds origin, and with it any scrolled position, is
    // kept.
    Rect bounds = m_bounds;
    bounds.size = box.size;
    ViewAnimation::viewWillChange(*this, "position");
    m_center = { box.origin.x + m_anchorPoint.x * box.size.width, box.origin.y + m_anchorPoint.y * box.size.height };
    noteChange();
    // Comes last because it may resize the subviews, whose code should find the new centre already
    // set.
    setBounds(bounds);
}

void View::setBounds(const Rect& bounds)
{
    QV_ASSERT_MAIN_THREAD();
    ViewAnimation::viewWillChange(*this, "bounds");
    Size oldSize = m_bounds.size;
    m_bounds = bounds;
    noteChange();
    // Moving only the origin ends here, so scrolling does not ask for layout or resize subviews.
    if (oldSize == bounds.size)
        return;
    if (m_contentMode == ViewContentMode::Redraw)
        setNeedsDisplay();
    setNeedsLayout();
    // The old size is passed along because m_bounds already holds the new one.
    resizeSubviewsWithOldSize(oldSize);
}

void View::setClipsToBounds(bool clips)
{
    if (m_clipsToBounds == clips)
        return;
    m_clipsToBounds = clips;
    setNeedsDisplay();
}

void View::setSubtreeContentsScale(float factor)
{
    // The test is written so that NaN ends up as 0 along with negative values. A stored NaN would
    // never equal itself and would count as a change on every call.
    factor = factor > 0 ? factor : 0;
    if (m_subtreeContentsScale == factor)
        return;
    m_subtreeContentsScale = factor;
    noteChange(); // the compositor draws the subtree again at the new scale
}

void View::setContentMode(ViewContentMode mode)
{
    if (m_contentMode == mode)
        return;
    m_contentMode = mode;
    setNeedsDisplay();
}

void View::setCenter(Point center)
{
    ViewAnimation::viewWillChange(*this, "position");
    m_center = center;
    noteChange();
}

void View::setTransform(const AffineTransform& transform)
{
    ViewAnimation::viewWillChange(*this, "transform");
    m_transform = transform;
    noteChange();
}

void View::setAnchorPoint(Point anchor)
{
    m_anchorPoint = anchor;
    noteChange();
}

// Conversion

AffineTransform View::transformToRoot(const View** root) const
{
    // Climbs to the topmost view and reports it through root. That view's own transformToSuperview
    // is not included, so the result is in the root's bounds coordinates.
    AffineTransform toRoot;
    const View* view = this;
    while (view->m_superview) {
        toRoot = toRoot.concat(view->transformToSuperview());
        view = view->m_superview;
    }
    *root = view;
    return toRoot;
}

Point View::convertPoint_toView(Point point, const View* view) const
{
    const View* root = nullptr;
    // No view means the coordinates of this tree's root.
    if (!view)
        return transformToRoot(&root).apply(point);
    const View* fromRoot = nullptr;
    const View* toRoot = nullptr;
    AffineTransform forward = transformToRoot(&fromRoot);
    AffineTransform backward = view->transformToRoot(&toRoot);
    // Two separate trees have no common ancestor, so each root's own placement is added and the
    // two paths meet in the space around the roots. Within one tree that step would cancel out and
    // is left out.
    if (fromRoot != toRoot) {
        forward = forward.concat(fromRoot->transformToSuperview());
        backward = backward.concat(toRoot->transformToSuperview());
    }
    return backward.inverted().apply(forward.apply(point));
}

Point View::convertPoint_fromView(Point point, const View* view) const
{
    if (view)
        return view->convertPoint_toView(point, this);
    const View* root = nullptr;
    return transformToRoot(&root).inverted().apply(point);
}

Rect View::convertRect_toView(const Rect& rect, const View* view) const
{
    // A turned rectangle is no longer upright, so all four corners are converted and the box
    // around them is returned. A 10 x 10 square turned by 45 degrees gives a box about 14.1 wide.
    Point corners[4] = { rect.origin, { rect.origin.x + rect.size.width, rect.origin.y },
        { rect.origin.x, rect.origin.y + rect.size.height },
        { rect.origin.x + rect.size.width, rect.origin.y + rect.size.height } };
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (Point corner : corners) {
        Point p = convertPoint_toView(corner, view);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

Rect View::convertRect_fromView(const Rect& rect, const View* view) const
{
    if (view)
        return view->convertRect_toView(rect, this);
    const View* root = nullptr;
    return transformToRoot(&root).inverted().apply(rect);
}

// Tree

Window* View::window() const
{
    return m_window;
}

void View::setWindowRecursively(Window* window)
{
    m_window = window;
    for (const Ref<View>& child : m_subviews)
        child->setWindowRecursively(window);
}

void View::moveToWindow(Window* window)
{
    // Moving between superviews in the same window sends no window callbacks.
    if (m_window == window)
        return;
    // Collects the subtree, parents before children, and holds references so the views outlive
    // whatever the callbacks do. The loop goes by index because push_back may reallocate the list
    // it is walking.
    std::vector<Ref<View>> tree { Ref<View>(*this) };
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i]->willMoveToWindow(window);
        for (const Ref<View>& child : tree[i]->m_subviews)
            tree.push_back(child);
    }
    // Every view gets the new pointer before the first didMoveToWindow, so a callback sees the
    // whole subtree in the same window.
    setWindowRecursively(window);
    for (const Ref<View>& view : tree)
        view->didMoveToWindow();
}

void View::detachFromSuperview()
{
    View* parent = m_superview;
    auto it = std::find_if(
        parent->m_subviews.begin(), parent->m_subviews.end(), [this](const Ref<View>& v) { return v.get() == this; });
    QV_ASSERT(it != parent->m_subviews.end(), "a view is missing from its superview's subviews");
    // Told before the erase, while the next sibling can still be found; null means this view was
    // the frontmost.
    Layer::noteSubviewRemoved(*parent, *this, it + 1 != parent->m_subviews.end() ? (it + 1)->get() : nullptr);
    parent->m_subviews.erase(it);
    // m_window is left alone. A reorder within one superview then sees no window change, and
    // removeFromSuperview clears it through moveToWindow.
    m_superview = nullptr;
    parent->noteChange();
}

void View::insertSubview_atIndex(View& view, size_t index)
{
    QV_ASSERT_MAIN_THREAD();
    // A cycle would make the walks up through m_superview endless.
    QV_ASSERT(&view != this && !isDescendantOfView(view), "a view cannot contain itself");
    // The old superview may hold the only other reference, which detaching drops.
    Ref<View> protect { view };
    if (view.m_superview == this) {
        // A move within this view: the index counts the subviews without it.
        view.detachFromSuperview();
    } else if (view.m_superview) {
        view.m_superview->willRemoveSubview(view);
        view.detachFromSuperview();
    }
    view.willMoveToSuperview(this);
    // Clamped after the detaching, so an index that is too large simply appends.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), protect);
    // Linked in before the callbacks below run, so they find the view in its new place. Window
    // callbacks come first, then didAddSubview, then didMoveToSuperview.
    view.m_superview = this;
    noteChange();
    Layer::noteSubviewAdded(*this, view);
    view.moveToWindow(m_window);
    view.setNeedsLayout();
    didAddSubview(view);
    view.didMoveToSuperview();
}

void View::addSubview(View& view)
{
    // A view that is already a subview is taken out before the index is used: adding one of three
    // again gives index 2, the front.
    size_t end = m_subviews.size();
    if (view.m_superview == this)
        --end;
    insertSubview_atIndex(view, end);
}

void View::insertSubview_aboveSubview(View& view, View& sibling)
{
    QV_ASSERT(sibling.m_superview == this, "the sibling is not a subview of this view");
    if (&view == &sibling)
        return;
    if (view.m_superview == this)
        view.detachFromSuperview();
    // The sibling is looked up with the view already out of the list. Moving A above B in A, B, C
    // finds B at 0 and inserts at 1, giving B, A, C.
    auto it
        = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const Ref<View>& v) { return v.get() == &sibling; });
    size_t index = static_cast<size_t>(it - m_subviews.begin()) + 1;
    insertSubview_atIndex(view, index);
}

void View::insertSubview_belowSubview(View& view, View& sibling)
{
    QV_ASSERT(sibling.m_superview == this, "the sibling is not a subview of this view");
    if (&view == &sibling)
        return;
    if (view.m_superview == this)
        view.detachFromSuperview();
    auto it
        = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const Ref<View>& v) { return v.get() == &sibling; });
    insertSubview_atIndex(view, static_cast<size_t>(it - m_subviews.begin()));
}

void View::removeFromSuperview()
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_superview)
        return;
    // Keeps the view alive through the callbacks after its superview lets go of it.
    Ref<View> protect { *this };
    // Both will callbacks run while the view is still attached; the did callbacks run once
    // superview and window are cleared.
    m_superview->willRemoveSubview(*this);
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    moveToWindow(nullptr);
    didMoveToSuperview();
}

void View::bringSubviewToFront(View& view)
{
    if (view.m_superview != this)
        return;
    Ref<View> protect { view };
    view.detachFromSuperview();
    // The last subview is the front one. Superview and window stay the same, so no will or did
    // callbacks are sent.
    m_subviews.push_back(protect);
    view.m_superview = this;
    noteChange();
}

void View::sendSubviewToBack(View& view)
{
    if (view.m_superview != this)
        return;
    Ref<View> protect { view };
    view.detachFromSuperview();
    m_subviews.insert(m_subviews.begin(), protect);
    view.m_superview = this;
    noteChange();
}

void View::exchangeSubviewAtIndex_withSubviewAtIndex(size_t first, size_t second)
{
    QV_ASSERT(first < m_subviews.size() && second < m_subviews.size(), "subview index out of range");
    std::swap(m_subviews[first], m_subviews[second]);
    noteChange();
}

bool View::isDescendantOfView(const View& view) const
{
    // Starts at the view itself, so a view counts as its own descendant; insertSubview_atIndex
    // relies on that to refuse adding a view to itself.
    for (const View* v = this; v; v = v->m_superview) {
        if (v == &view)
            return true;
    }
    return false;
}

View* View::viewWithTag(int64_t tag) const
{
    // Searches depth first, starting with this view, so with duplicate tags the first one met
    // wins.
    if (m_tag == tag)
        return const_cast<View*>(this);
    for (const Ref<View>& child : m_subviews) {
        if (View* found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// Look

void View::setBackgroundColor(std::optional<Color> color)
{
    ViewAnimation::viewWillChange(*this, "backgroundColor");
    m_backgroundColor = color;
    noteChange();
    // Rounded corners need the view drawn again; otherwise the noted change is enough.
    if (m_cornerRadius > 0)
        setNeedsDisplay();
}

void View::setCornerRadius(float radius)
{
    // Negative, infinite and NaN radii all become 0.
    float r = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    if (r == m_cornerRadius)
        return;
    m_cornerRadius = r;
    setNeedsDisplay();
}

void View::setAlpha(float alpha)
{
    ViewAnimation::viewWillChange(*this, "opacity");
    m_alpha = std::clamp(alpha, 0.0f, 1.0f);
    noteChange();
}

void View::setHidden(bool hidden)
{
    m_hidden = hidden;
    noteChange();
}

// Drawing

void View::drawRect(const Rect&)
{
    // Runs only when a subclass does not override drawRect or calls up to it, and so records that
    // nothing was drawn.
    m_drewNothing = true;
}

void View::setNeedsDisplay()
{
    setNeedsDisplayInRect(m_bounds);
}

void View::setNeedsDisplayInRect(const Rect& rect)
{
    // The first request after a clear replaces the old area; later ones grow it to the box around
    // both. (0, 0; 10, 10) and then (20, 0; 10, 10) give (0, 0; 30, 10), gap included.
    if (!m_needsDisplay) {
        m_dirtyRect = rect;
    } else {
        float x0 = std::min(m_dirtyRect.minX(), rect.minX()), y0 = std::min(m_dirtyRect.minY(), rect.minY());
        float x1 = std::max(m_dirtyRect.maxX(), rect.maxX()), y1 = std::max(m_dirtyRect.maxY(), rect.maxY());
        m_dirtyRect = Rect::make(x0, y0, x1 - x0, y1 - y0);
    }
    m_needsDisplay = true;
    // The last drawing's result no longer holds once a new one is due.
    m_drewNothing = false;
    noteChange();
}

void View::clearNeedsDisplay()
{
    m_needsDisplay = false;
    m_dirtyRect = {};
}

// Layout

void View::setNeedsLayout()
{
    // Marks this view only. layoutIfNeeded visits the whole subtree anyway, so superviews need no
    // mark.
    m_needsLayout = true;
}

void View::layoutIfNeeded()
{
    Ref<View> protect { *this };
    if (m_needsLayout) {
        // Cleared first, so a setNeedsLayout made during layoutSubviews survives for the next
        // pass.
        m_needsLayout = false;
        layoutSubviews();
    }
    // Walks a copy because layout may add or remove subviews; one that has left by its turn is
    // skipped.
    std::vector<Ref<View>> pass = m_subviews;
    for (const Ref<View>& child : pass) {
        if (child->m_superview == this)
            child->layoutIfNeeded();
    }
}

void View::resizeSubviewsWithOldSize(Size oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    std::vector<Ref<View>> pass = m_subviews;
    for (const Ref<View>& child : pass)
        child->autoresizeWithOldSuperviewSize(oldSize, m_bounds.size);
}

namespace {

// Shares `delta` among the flexible parts of one axis in proportion to their sizes
// (equally when all of them are zero).
void distributeAutoresize(
    float& lead, float& size, float& trail, bool flexLead, bool flexSize, bool flexTrail, float delta)
{
    float total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0)
        return;
    auto share = [&](bool flexible, float part) {
        if (!flexible)
            return 0.0f;
        // With lead 20, size 60, trail 20 and delta 40, a flexible size and trail total 80 and
        // gain 30 and 10, making 20 + 90 + 30 = 140. A negative total, possible when a view sticks
        // out of its superview, also falls back to equal shares.
        return total > 0 ? delta * part / total : delta / float(count);
    };
    float dLead = share(flexLead, lead), dSize = share(flexSize, size), dTrail = share(flexTrail, trail);
    lead += dLead;
    size += dSize;
    trail += dTrail;
}

} // namespace

void View::autoresizeWithOldSuperviewSize(Size oldSize, Size newSize)
{
    if (m_autoresizingMask == ViewAutoresizingNone)
        return;
    Rect f = frame();
    // The right and bottom margins are what the old superview size leaves over, negative when the
    // view reaches past the edge.
    float left = f.origin.x, width = f.size.width, right = oldSize.width - left - width;
    float top = f.origin.y, height = f.size.height, bottom = oldSize.height - top - height;
    uint32_t m = m_autoresizingMask;
    distributeAutoresize(left, width, right, m & ViewAutoresizingFlexibleLeftMargin, m & ViewAutoresizingFlexibleWidth,
        m & ViewAutoresizingFlexibleRightMargin, newSize.width - oldSize.width);
    distributeAutoresize(top, height, bottom, m & ViewAutoresizingFlexibleTopMargin, m & ViewAutoresizingFlexibleHeight,
        m & ViewAutoresizingFlexibleBottomMargin, newSize.height - oldSize.height);
    // The new right and bottom margins need no storing, as they follow from the rest. A changed
    // size carries on into this view's own subviews through setBounds.
    setFrame(Rect::make(left, top, width, height));
}

Size View::sizeThatFits(Size) const
{
    // The default keeps the current size; a subclass with content of its own overrides this to
    // give sizeToFit something to work with.
    return m_bounds.size;
}

void View::sizeToFit()
{
    Size fitted = sizeThatFits(m_bounds.size);
    Rect f = frame();
    setFrame(Rect { f.origin, fitted });
}

// Events

View* View::hitTest_withEvent(Point point, Event* event)
{
    // Returning null here shuts out the whole subtree, not just this view.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01f)
        return nullptr;
    if (ViewAnimation::isViewBlockedFromTouches(*this))
        return nullptr;
    // Parts of a subview outside these bounds get no touches, even where they can be seen.
    if (!pointInside_withEvent(point, event))
        return nullptr;
    std::vector<Ref<View>> pass = m_subviews;
    // Goes from the last subview to the first, so the frontmost one under the point wins. A
    // subview that answers null lets the search go on to those behind it.
    for (auto it = pass.rbegin(); it != pass.rend(); ++it) {
        View& child = **it;
        // The point arrives in this view's coordinates, and the inverse transform takes it into
        // the subview's own.
        Point local = child.transformToSuperview().inverted().apply(point);
        if (View* hit = child.hitTest_withEvent(local, event))
            return hit;
    }
    return this;
}

bool View::pointInside_withEvent(Point point, Event*)
{
    return m_bounds.containsPoint(point);
}

Responder* View::nextResponder() const
{
    // A controller stands between its view and the superview in the responder chain.
    if (Responder* controller = viewDelegate())
        return controller;
    return m_superview;
}

Layer& View::layer()
{
    // Made on first use, so views that are never asked for a layer have none.
    if (!m_layer)
        m_layer = makeRef<Layer>(*this);
    return *m_layer;
}

std::string View::description() const
{
    Rect f = frame();
    return stringWithFormat("<View frame = (%g %g; %g %g); tag = %lld>", double(f.origin.x), double(f.origin.y),
        double(f.size.width), double(f.size.height), static_cast<long long>(m_tag));
}

View* PassThroughView::hitTest_withEvent(Point point, Event* event)
{
    // Subviews can still be hit; only a hit on the view itself becomes null, which lets the
    // superview try what lies behind.
    View* hit = View::hitTest_withEvent(point, event);
    return hit == this ? nullptr : hit;
}

} // namespace platform
