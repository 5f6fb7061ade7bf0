#pragma once

// A rectangle of the screen in a tree of views. Geometry follows the layer model:
// a view has bounds (its own coordinate space), a centre in its superview's
// coordinates, an anchor point (the unit point of the bounds that sits on the
// centre) and an affine transform about that point; its frame is the upright box
// holding the transformed bounds. Coordinates grow right and down.
//
// Subviews are drawn and hit-tested in order, the last on top. A view that draws
// overrides drawRect and marks itself with setNeedsDisplay; nothing redraws
// unless marked. Main-thread only.

#include "platform/foundation/Class.h"
#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Responder.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class Layer;
class Window;

enum class ViewContentMode : int32_t {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Which edges and sizes follow a superview's change of size.
enum ViewAutoresizing : uint32_t {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1 << 0,
    ViewAutoresizingFlexibleWidth = 1 << 1,
    ViewAutoresizingFlexibleRightMargin = 1 << 2,
    ViewAutoresizingFlexibleTopMargin = 1 << 3,
    ViewAutoresizingFlexibleHeight = 1 << 4,
    ViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

// Where content of `contentSize` goes inside `bounds` under a content mode.
Rect contentRectForMode(ViewContentMode mode, Size contentSize, const Rect& bounds);

class View : public Responder {
    QV_DECLARE_CLASS(View)
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;
    static Ref<View> viewWithFrame(const Rect& frame) { return makeRef<View>(frame); }

    // Geometry
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point center() const { return m_center; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return m_transform; }
    void setTransform(const AffineTransform& transform);
    // The unit point of the bounds that sits on the centre; (0.5, 0.5) by default.
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point anchor);
    // Maps this view's coordinates to its superview's.
    AffineTransform transformToSuperview() const;

    // Conversion between views of one window (or of two windows, through the screen).
    // None means this view's window (the root of its tree when it has no window).
    Point convertPoint_toView(Point point, const View* view) const;
    Point convertPoint_fromView(Point point, const View* view) const;
    Rect convertRect_toView(const Rect& rect, const View* view) const;
    Rect convertRect_fromView(const Rect& rect, const View* view) const;

    // Tree
    View* superview() const { return m_superview; }
    const std::vector<Ref<View>>& subviews() const { return m_subviews; }
    Window* window() const;
    // Moves `view` here from wherever it was, on top.
    void addSubview(View& view);
    void insertSubview_atIndex(View& view, size_t index);
    void insertSubview_aboveSubview(View& view, View& sibling);
    void insertSubview_belowSubview(View& view, View& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(View& view);
    void sendSubviewToBack(View& view);
    void exchangeSubviewAtIndex_withSubviewAtIndex(size_t first, size_t second);
    bool isDescendantOfView(const View& view) const;
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    // This view or the first descendant (depth first, in order) with the tag.
    View* viewWithTag(int64_t tag) const;

    // Tree hooks for subclasses
    virtual void didAddSubview(View&) { }
    virtual void willRemoveSubview(View&) { }
    virtual void willMoveToSuperview(View*) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window*) { }
    virtual void didMoveToWindow() { }

    // Look
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    float alpha() const { return m_alpha; }
    void setAlpha(float alpha);
    bool isHidden() const { return m_hidden; }
    // Overridable: subclasses that show or hide parts of themselves with the view
    // override it and call this one.
    virtual void setHidden(bool hidden);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    // Both can change what the view's drawing covers (see drawingBounds): it draws again.
    void setClipsToBounds(bool clips);
    // Views of this subtree draw their backings at this many times the screen's scale (0:
    // as the superview's do), so a subtree shown enlarged by a transform stays sharp.
    float subtreeContentsScale() const { return m_subtreeContentsScale; }
    void setSubtreeContentsScale(float factor);
    float cornerRadius() const { return m_cornerRadius; }
    // A rounded view draws its background (and, clipping, its drawing) in its backing.
    void setCornerRadius(float radius);
    ViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ViewContentMode mode);

    // Drawing: drawRect paints the bounds into the current graphics context.
    virtual void drawRect(const Rect& rect);
    // The box drawRect paints, in bounds coordinates: the bounds, or more where the content
    // of a view that does not clip overhangs them (an image larger than its view).
    virtual Rect drawingBounds() const { return bounds(); }
    // Virtual: a view that draws through a companion view (a bar and its overlay) redraws
    // both, also when asked through a base reference.
    virtual void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);
    bool needsDisplay() const { return m_needsDisplay; }
    // The part marked since the last drawing (bounds coordinates).
    const Rect& dirtyRect() const { return m_dirtyRect; }
    // For the compositor: the drawing is done.
    void clearNeedsDisplay();
    // Bumped by every change that alters what the compositor shows.
    uint64_t changeCount() const { return m_changeCount; }

    // Layout
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view, then its subviews, where marked.
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    uint32_t autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(uint32_t mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // Events
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    // Overridable as setHidden is.
    virtual void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    // The deepest view under `point` (this view's coordinates) that takes touches.
    virtual View* hitTest_withEvent(Point point, Event* event);
    virtual bool pointInside_withEvent(Point point, Event* event);
    // Gesture recognisers, owned; they see the touches on this view and its subviews
    // before the views do. A recogniser moves here from any other view.
    void addGestureRecognizer(GestureRecognizer& recognizer);
    void removeGestureRecognizer(GestureRecognizer& recognizer);
    const std::vector<Ref<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }

    // Responder: the owning controller, else the superview.
    Responder* nextResponder() const override;
    // A view controller whose view this is (not owned).
    Responder* viewDelegate() const { return m_viewDelegate.lock().get(); }
    void setViewDelegate(Responder* delegate) { m_viewDelegate = Weak<Responder>(delegate); }

    std::string description() const override;

    // Layer and animations: the layer holds this view's animations and its
    // presentation values (made on first use, owned by the view).
    Layer& layer();
    Layer* existingLayer() const { return m_layer.get(); }
    // Called on every view a layout file made, after the whole tree and its outlets are set.
    virtual void awakeFromNib() { }

protected:
    // Whether the last drawRect call was this base one (the view draws nothing itself).
    bool drewNothing() const { return m_drewNothing; }
    // Sets the window of this view and its subtree (the window's own constructor).
    void setWindowRecursively(Window* window);
    friend class Compositor;

private:
    void noteChange() { ++m_changeCount; }
    void detachFromSuperview();
    void moveToWindow(Window* window);
    void resizeSubviewsWithOldSize(Size oldSize);
    void autoresizeWithOldSuperviewSize(Size oldSize, Size newSize);
    AffineTransform transformToRoot(const View** root) const;

    Rect m_bounds;
    Point m_center;
    Point m_anchorPoint { 0.5f, 0.5f };
    AffineTransform m_transform;

    View* m_superview = nullptr; // the superview owns this view
    std::vector<Ref<View>> m_subviews;
    Window* m_window = nullptr; // the window owns the tree
    Weak<Responder> m_viewDelegate;
    int64_t m_tag = 0;

    std::optional<Color> m_backgroundColor;
    float m_alpha = 1;
    bool m_hidden = false;
    bool m_opaque = true;
    bool m_clipsToBounds = false;
    float m_cornerRadius = 0;
    float m_subtreeContentsScale = 0;
    ViewContentMode m_contentMode = ViewContentMode::ScaleToFill;

    bool m_needsDisplay = true;
    Rect m_dirtyRect;
    bool m_drewNothing = false;
    uint64_t m_changeCount = 0;
    bool m_needsLayout = true;
    uint32_t m_autoresizingMask = ViewAutoresizingNone;
    bool m_autoresizesSubviews = true;

    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_exclusiveTouch = false;
    std::vector<Ref<GestureRecognizer>> m_gestureRecognizers;

    Ref<Layer> m_layer;
};

// A view that lets touches fall through to the views below it; its subviews still take them.
class PassThroughView : public View {
    QV_DECLARE_CLASS(PassThroughView)
public:
    using View::View;
    View* hitTest_withEvent(Point point, Event* event) override;
};

} // namespace platform
