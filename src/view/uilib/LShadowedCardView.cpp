/*
 * Draws a card with a header tab, borders and a shadow, and hosts another controller's view inside
 * it. Layout comes first: it derives the inner bounds from the superview, places the border bars,
 * accessory and content view, and rebuilds the header path; drawing then paints body, header and
 * title from those bounds. The card controller keeps its own copy of the settings, hands them to
 * the card once its view loads and forwards later changes. It also passes appearance calls on to
 * the hosted controller.
 */
#include "view/uilib/LShadowedCardView.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/TextEngine.h"
#include "platform/ui/Colors.h"

#include <algorithm>
#include <numbers>

using namespace platform;

namespace {

constexpr uint32_t kFlexibleSize = ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight;

} // namespace

// ---- card view

QV_DEFINE_CLASS(LShadowedCardView, platform::View, builder)
{
}

LShadowedCardView::LShadowedCardView()
    : LShadowedCardView(Rect {})
{
}

LShadowedCardView::LShadowedCardView(const Rect& frame)
    : View(frame)
{
    // The drawing depends on the size, so a resize must redraw it rather than stretch the old
    // picture.
    setContentMode(ViewContentMode::Redraw);
    // Clear, non-opaque and unclipped, so that what lies behind shows around the card where only
    // the shadow is painted.
    setClipsToBounds(false);
    setBackgroundColor(Color { 0, 0, 0, 0 });
    setOpaque(false);
    setAutoresizesSubviews(true);
    setAutoresizingMask(kFlexibleSize);

    m_topBorder = makeRef<LShadowBorder>(frame);
    m_topBorder->direction = 1;
    m_bottomBorder = makeRef<LShadowBorder>(frame);
    m_bottomBorder->direction = 0;
    m_leftBorder = makeRef<View>(frame);
    m_rightBorder = makeRef<View>(frame);
    for (View* bar : { m_leftBorder.get(), m_rightBorder.get() }) {
        bar->setOpaque(true);
        bar->setContentMode(ViewContentMode::Redraw);
    }
    m_contentView = makeRef<View>(frame);
    m_contentView->setAutoresizingMask(kFlexibleSize);
    addSubview(*m_topBorder);
    addSubview(*m_bottomBorder);
    addSubview(*m_leftBorder);
    addSubview(*m_rightBorder);
    addSubview(*m_contentView);
}

// The bars take the colour through refreshColors; the header outline reads it while drawing, hence
// the redraw of the card itself.
void LShadowedCardView::setBorderColor(OptionalColor color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = std::move(color);
    refreshColors();
    setNeedsDisplay();
}

// The cached gradient holds both colours, so a change to either one has to discard it before the
// next draw.
void LShadowedCardView::setTopColor(OptionalColor color)
{
    if (color == m_topColor)
        return;
    m_topColor = std::move(color);
    killGradient();
    setNeedsDisplay();
}

void LShadowedCardView::setBottomColor(OptionalColor color)
{
    if (color == m_bottomColor)
        return;
    m_bottomColor = std::move(color);
    killGradient();
    setNeedsDisplay();
}

void LShadowedCardView::setStrokeColor(OptionalColor color)
{
    if (color == m_strokeColor)
        return;
    m_strokeColor = std::move(color);
    setNeedsDisplay();
}

// The width goes into the bar frames, the content frame and the header path, which are all worked
// out in layoutSubviews.
void LShadowedCardView::setBorderWidth(float width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    setNeedsLayout();
}

void LShadowedCardView::setTabHeight(float height)
{
    if (height == m_tabHeight)
        return;
    m_tabHeight = height;
    setNeedsLayout();
}

void LShadowedCardView::setCornerRadius(float radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    setNeedsDisplay();
}

// Null just removes the current accessory. Layout is needed to place the new one at the right end
// of the header.
void LShadowedCardView::setAccessoryView(Ref<View> view)
{
    if (view.get() == m_accessoryView.get())
        return;
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(*m_accessoryView);
    setNeedsLayout();
}

void LShadowedCardView::setTitle(const std::string& title)
{
    if (title == m_title)
        return;
    m_title = title;
    setNeedsDisplay();
}

// Without a border colour the side bars get no background, while the top and bottom bars fall back
// to mid grey. Those two take the colour through a plain field, so they must be told to redraw.
void LShadowedCardView::refreshColors()
{
    m_leftBorder->setBackgroundColor(m_borderColor);
    m_rightBorder->setBackgroundColor(m_borderColor);
    const Color bar = m_borderColor.value_or(Color::gray(0.5f));
    m_topBorder->borderColor = bar;
    m_bottomBorder->borderColor = bar;
    m_topBorder->setNeedsDisplay();
    m_bottomBorder->setNeedsDisplay();
}

// Built on first use and kept until a colour changes; an unset colour counts as fully transparent.
Gradient& LShadowedCardView::createGradient()
{
    if (!m_gradient) {
        const Color clear { 0, 0, 0, 0 };
        m_gradient
            = Gradient::gradientWithColors({ m_topColor.value_or(clear), m_bottomColor.value_or(clear) }, { 0, 1 });
    }
    return *m_gradient;
}

// Rests on m_innerBounds, so it is meaningful only after a layout pass.
Rect LShadowedCardView::topperRect() const
{
    return Rect::make(m_innerBounds.origin.x, m_innerBounds.origin.y, m_innerBounds.size.width, m_tabHeight);
}

// Insets the outline by half the border width, so that the stroke's outer edge meets the header's
// edge: with a width of 4 the path runs 2 points inside and the stroke covers 0 to 4. The foot is
// instead lowered by the same half width, which puts its stroke wholly below the header, where
// drawTop_inContext clips it away.
Path& LShadowedCardView::createTopperPath()
{
    if (!m_topperPath) {
        const Rect r = topperRect();
        const float e = m_borderWidth * 0.5f;
        const float radius = m_cornerRadius;
        constexpr float pi = std::numbers::pi_v<float>;
        auto path = makeRef<Path>();
        path->moveToPoint({ r.minX() + e, r.maxY() + e });
        path->addArc({ r.minX() + e + radius, r.minY() + e + radius }, radius, pi, 3 * pi / 2, false);
        path->addArc({ r.maxX() - e - radius, r.minY() + e + radius }, radius, 3 * pi / 2, 0, false);
        path->addLineToPoint({ r.maxX() - e, r.maxY() + e });
        path->addLineToPoint({ r.minX() + e, r.maxY() + e });
        path->closeSubpath();
        m_topperPath = path;
    }
    return *m_topperPath;
}

void LShadowedCardView::layoutSubviews()
{
    View::layoutSubviews();
    const View* outer = superview();
    // The superview's bounds in this view's coordinates. For a 300 by 200 superview and a card
    // reaching 10 points beyond it on each side, this is (10, 10, 300, 200). Without a superview
    // it is empty.
    m_innerBounds = outer ? convertRect_fromView(outer->bounds(), outer) : Rect {};
    const Rect i = m_innerBounds;
    const float th = m_tabHeight, bw = m_borderWidth;
    // The cached path was made for the former bounds, tab height and border width.
    killTopperPath();
    createTopperPath();

    // The top and bottom bars are 10 points taller than the border, and that excess reaches over
    // the content view.
    m_topBorder->setFrame(Rect::make(i.origin.x, i.origin.y + th, i.size.width, bw + 10));
    m_topBorder->borderWidth = bw;
    bringSubviewToFront(*m_topBorder);
    m_bottomBorder->setFrame(Rect::make(i.origin.x, i.origin.y + i.size.height - bw - 10, i.size.width, bw + 10));
    m_bottomBorder->borderWidth = bw;
    bringSubviewToFront(*m_bottomBorder);
    m_leftBorder->setFrame(Rect::make(i.origin.x, i.origin.y + th, bw, i.size.height - th));
    bringSubviewToFront(*m_leftBorder);
    m_rightBorder->setFrame(Rect::make(i.origin.x + i.size.width - bw, i.origin.y + th, bw, i.size.height - th));
    bringSubviewToFront(*m_rightBorder);
    // At most 60 points wide and as tall as the header below its border, centred in that height.
    // With a tab of 44, a border of 4 and an 80 by 30 accessory, the frame is 60 by 30, 9 points
    // below the top and 69 left of the right edge.
    if (m_accessoryView) {
        const Rect a = m_accessoryView->bounds();
        const float w = std::min(60.0f, a.size.width);
        const float h = std::min(th - bw, a.size.height);
        m_accessoryView->setFrame(
            Rect::make(i.origin.x + i.size.width - w - bw - 5, i.origin.y + bw + (th - bw - h) * 0.5f, w, h));
    }
    // Fills what header and borders leave: inner bounds of 300 by 200 with a tab of 44 and a
    // border of 4 give 292 by 148.
    m_contentView->setFrame(
        Rect::make(i.origin.x + bw, i.origin.y + th + bw, i.size.width - 2 * bw, i.size.height - th - 2 * bw));
    // Behind the bars, or it would hide the 10 points by which they overlap it.
    sendSubviewToBack(*m_contentView);
}

void LShadowedCardView::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    const Rect i = m_innerBounds;
    // Body and header cast one shadow together.
    context->setShadowWithColor({ 0, -3 }, 10, Color { 0, 0, 0, 1 });
    // Without the layer the body, header and title would each cast a shadow on whatever was
    // painted before them.
    context->beginTransparencyLayer();
    context->setFillColor(grayColor());
    context->fillRect(Rect::make(i.origin.x, i.origin.y + m_tabHeight, i.size.width, i.size.height - m_tabHeight));
    const Rect topper = topperRect();
    // drawTop_inContext leaves its clip to the header set, so the state is restored before the
    // title is drawn.
    context->saveGState();
    drawTop_inContext(topper, *context);
    context->restoreGState();
    context->saveGState();
    drawText_inTopper_inContext(m_title, topper, *context);
    context->restoreGState();
    context->endTransparencyLayer();
}

void LShadowedCardView::drawTop_inContext(const Rect& r, GraphicsContext& context)
{
    Gradient& gradient = createGradient();
    Path& path = createTopperPath();
    context.clipToRect(r);
    // The clip to the path must end before the border is stroked, or the outer half of the stroke
    // would be cut off.
    context.saveGState();
    context.beginPath();
    context.addPath(path);
    context.clip();
    // The gradient runs from the header's foot to its top: location 0, m_topColor, lies at maxY
    // and m_bottomColor at the other end.
    context.drawLinearGradient(gradient, { 0, r.maxY() }, { 0, r.minY() + m_borderWidth * 0.5f }, 0);
    context.restoreGState();
    if (m_borderColor && m_borderWidth > 0) {
        // Clipping used up the current path, so it is added again for the stroke.
        context.beginPath();
        context.addPath(path);
        context.setStrokeColor(*m_borderColor);
        context.setLineWidth(m_borderWidth);
        context.strokePath();
    }
}

// Finds the left-aligned, vertically centred box for the title. A header 300 wide with a border of
// 4 leaves 284 points, and an accessory 50 wide cuts that to 224.
Rect LShadowedCardView::titleRectInTopper(const std::string& text, const Rect& r) const
{
    const float bw = m_borderWidth;
    Rect box = Rect::make(r.origin.x + bw + 4, r.origin.y + bw, r.size.width - 2 * (bw + 4), r.size.height - bw);
    if (m_accessoryView)
        box.size.width -= m_accessoryView->bounds().size.width + 10;
    auto font = Font::fontWithName_size(kTitleFontName, kTitleFontSize);
    // Nothing to measure: an empty rect at the middle height of the header.
    if (!font || text.empty())
        return Rect::make(box.origin.x, midY(box), 0, 0);
    // The accessory can leave less than no room, so the width is held at 0 or more.
    Size size
        = TextEngine::sizeOfText(text, *font, { std::max(box.size.width, 0.0f), 0 }, LineBreakMode::TailTruncation);
    size.width = std::min(size.width, std::max(box.size.width, 0.0f));
    return Rect::make(box.origin.x, box.origin.y + (box.size.height - size.height) * 0.5f, size.width, size.height);
}

void LShadowedCardView::drawText_inTopper_inContext(const std::string& text, const Rect& r, GraphicsContext& context)
{
    if (text.empty())
        return;
    auto font = Font::fontWithName_size(kTitleFontName, kTitleFontSize);
    if (!font)
        return;
    const Rect box = titleRectInTopper(text, r);
    // Outline first, then the white fill in the same box. The fill covers the inner half of the
    // 4-point stroke, leaving 2 points around the glyphs; the other way round the outline would
    // eat into them.
    context.setTextDrawingMode(TextDrawingMode::Stroke);
    context.setLineWidth(4);
    context.setStrokeColor(m_strokeColor.value_or(Color { 0, 0, 0, 1 }));
    context.drawText(text, *font, box, TextAlignment::Left, LineBreakMode::TailTruncation);
    context.setTextDrawingMode(TextDrawingMode::Fill);
    context.setFillColor(Color { 1, 1, 1, 1 });
    context.drawText(text, *font, box, TextAlignment::Left, LineBreakMode::TailTruncation);
}

// ---- card controller

QV_DEFINE_CLASS(LShadowedCardController, LViewController, builder)
{
}

LShadowedCardController::LShadowedCardController() = default;

// Only stores the controller; its view joins the card in viewDidLoad.
LShadowedCardController::LShadowedCardController(LViewController& controller)
    : m_controller(controller)
{
}

void LShadowedCardController::loadView()
{
    LViewController::loadView();
    view()->setAutoresizingMask(kFlexibleSize);
    view()->setAutoresizesSubviews(true);
}

void LShadowedCardController::viewDidLoad()
{
    LViewController::viewDidLoad();
    const Rect b = view()->bounds();
    // Reaches 10 points beyond the view on each side to leave room for the shadow; the card's
    // layout brings the inner bounds back to the view's own.
    m_cardView = makeRef<LShadowedCardView>(
        Rect::make(b.origin.x - 10, b.origin.y - 10, b.size.width + 20, b.size.height + 20));
    // Settings made before loading were only stored, so they are all handed over here.
    m_cardView->setBorderColor(m_borderColor);
    m_cardView->setTopColor(m_topColor);
    m_cardView->setBottomColor(m_bottomColor);
    m_cardView->setBorderWidth(m_borderWidth);
    m_cardView->setTabHeight(m_tabHeight);
    m_cardView->setCornerRadius(m_cornerRadius);
    m_cardView->setStrokeColor(m_strokeColor);
    m_cardView->setTitle(m_cardTitle);
    m_cardView->setAccessoryView(m_accessoryView);
    view()->addSubview(*m_cardView);
    if (m_controller)
        swapContentView_withView(nullptr, *m_controller->view());
}

// With no card the setters only store again, until viewDidLoad builds a new one.
void LShadowedCardController::resetIBOutlets()
{
    m_cardView = nullptr;
}

// Needs a loaded card. The replacement goes in before the old view leaves, and passing the same
// view twice does not remove it.
void LShadowedCardController::swapContentView_withView(View* old, View& replacement)
{
    // Held because moving the view here takes it out of any former superview, which may own the
    // last reference.
    Ref<View> keep { replacement };
    View& content = m_cardView->contentView();
    replacement.setFrame(content.bounds());
    content.addSubview(replacement);
    if (old && old != &replacement)
        old->removeFromSuperview();
}

// Wraps the swap in unanimated appearance calls: both "will" calls before the views change, both
// "did" calls after.
void LShadowedCardController::swapVisibleController_withController(LViewController* old, LViewController& replacement)
{
    if (old)
        old->viewWillDisappear(false);
    replacement.viewWillAppear(false);
    // viewIfLoaded avoids loading the old controller's view merely to remove it.
    swapContentView_withView(old ? old->viewIfLoaded() : nullptr, *replacement.view());
    replacement.viewDidAppear(false);
    if (old)
        old->viewDidDisappear(false);
}

// Before the card exists this only stores the controller, and viewDidLoad adds its view later. The
// same controller again changes nothing.
void LShadowedCardController::setCurrentController(LViewController& controller)
{
    if (&controller == m_controller.get())
        return;
    // Both are held through the swap, whose appearance callbacks may release other references.
    Ref<LViewController> old = m_controller;
    Ref<LViewController> replacement { controller };
    if (m_cardView)
        swapVisibleController_withController(old.get(), *replacement);
    m_controller = replacement;
    if (m_cardView)
        m_cardView->setTitle(replacement->title());
}

// This and the three methods below pass the call to the hosted controller after the base class has
// handled it.
void LShadowedCardController::viewWillAppear(bool animated)
{
    LViewController::viewWillAppear(animated);
    if (m_controller)
        m_controller->viewWillAppear(animated);
}

void LShadowedCardController::viewDidAppear(bool animated)
{
    LViewController::viewDidAppear(animated);
    if (m_controller)
        m_controller->viewDidAppear(animated);
}

void LShadowedCardController::viewWillDisappear(bool animated)
{
    LViewController::viewWillDisappear(animated);
    if (m_controller)
        m_controller->viewWillDisappear(animated);
}

void LShadowedCardController::viewDidDisappear(bool animated)
{
    LViewController::viewDidDisappear(animated);
    if (m_controller)
        m_controller->viewDidDisappear(animated);
}

// Like the setters below, keeps a copy for a card built later and forwards the value only if one
// exists now. An equal value stops early.
void LShadowedCardController::setBorderColor(OptionalColor color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    if (m_cardView)
        m_cardView->setBorderColor(std::move(color));
}

void LShadowedCardController::setTopColor(OptionalColor color)
{
    if (color == m_topColor)
        return;
    m_topColor = color;
    if (m_cardView)
        m_cardView->setTopColor(std::move(color));
}

void LShadowedCardController::setBottomColor(OptionalColor color)
{
    if (color == m_bottomColor)
        return;
    m_bottomColor = color;
    if (m_cardView)
        m_cardView->setBottomColor(std::move(color));
}

void LShadowedCardController::setStrokeColor(OptionalColor color)
{
    if (color == m_strokeColor)
        return;
    m_strokeColor = color;
    if (m_cardView)
        m_cardView->setStrokeColor(std::move(color));
}

void LShadowedCardController::setBorderWidth(float width)
{
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    if (m_cardView)
        m_cardView->setBorderWidth(width);
}

void LShadowedCardController::setTabHeight(float height)
{
    if (height == m_tabHeight)
        return;
    m_tabHeight = height;
    if (m_cardView)
        m_cardView->setTabHeight(height);
}

void LShadowedCardController::setCornerRadius(float radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    if (m_cardView)
        m_cardView->setCornerRadius(radius);
}

// The controller keeps its own reference, so the accessory outlives a discarded card and can go to
// the next one.
void LShadowedCardController::setAccessoryView(Ref<View> view)
{
    if (view.get() == m_accessoryView.get())
        return;
    m_accessoryView = view;
    if (m_cardView)
        m_cardView->setAccessoryView(std::move(view));
}

void LShadowedCardController::setCardTitle(const std::string& title)
{
    if (title == m_cardTitle)
        return;
    m_cardTitle = title;
    if (m_cardView)
        m_cardView->setTitle(title);
}
