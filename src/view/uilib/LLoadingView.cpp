/*
 * Covers a view with a transparent overlay of the same size, holding a centred label with a
 * spinner below it. The factory attaches the overlay, lays out both children by hand, then starts
 * a fade on the covered view's layer; removal starts the same fade on the former parent. A dark
 * background is painted only once an opacity above 0 has been set.
 */
#include "view/uilib/LLoadingView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

#include <cmath>

using namespace platform;

QV_DEFINE_CLASS(LLoadingView, platform::View, builder)
{
}

LLoadingView::LLoadingView()
    : LLoadingView(Rect {})
{
}

LLoadingView::LLoadingView(const Rect& frame)
    : View(frame)
{
}

void LLoadingView::addFade(View& view)
{
    auto fade = Transition::animation();
    fade->setType(TransitionType::Fade);
    view.layer().addAnimation_forKey(*fade, kFadeKey);
}

LLoadingView& LLoadingView::loadingViewInView(View& covered)
{
    const float w = covered.bounds().size.width, h = covered.bounds().size.height;
    auto loading = makeRef<LLoadingView>(covered.bounds());
    loading->setOpaque(false);
    loading->setBackgroundColor(Color { 0, 0, 0, 0 });
    loading->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    covered.addSubview(*loading);

    constexpr uint32_t kKeepCentre = ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin
        | ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleBottomMargin;
    auto label = makeRef<QVFontLabel>(Rect::make(0, 0, kLabelWidth, kLabelHeight));
    label->setText({});
    label->setTextColor(Color { 1, 1, 1, 1 });
    label->setBackgroundColor(Color { 0, 0, 0, 0 });
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(Label::boldSystemFontOfSize(kLabelFontSize));
    label->setAutoresizingMask(kKeepCentre);
    loading->addSubview(*label);

    auto indicator = makeRef<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge);
    indicator->startAnimating();
    indicator->setAutoresizingMask(kKeepCentre);
    loading->addSubview(*indicator);

    const Rect spinner = indicator->frame();
    // Label and spinner are centred as one block. With h = 480 and a spinner 37 high, the block is
    // 87 high, so the label starts at floor(196.5) = 196 and the spinner at 246.
    const float labelY = std::floor((h - (kLabelHeight + spinner.size.height)) / 2);
    label->setFrame(Rect::make(std::floor((w - kLabelWidth) / 2), labelY, kLabelWidth, kLabelHeight));
    indicator->setFrame(
        Rect::make((w - spinner.size.width) / 2, labelY + kLabelHeight, spinner.size.width, spinner.size.height));
    loading->m_label = label;
    loading->m_indicator = indicator;

    addFade(covered);
    return *loading;
}

void LLoadingView::removeView()
{
    // The parent may hold the last reference, so the view keeps itself alive here. The parent is
    // read before the removal because the fade goes on its layer afterwards.
    Ref<LLoadingView> protect { *this };
    Ref<View> former { superview() };
    removeFromSuperview();
    if (former)
        addFade(*former);
}

void LLoadingView::setBackgroundOpacity(float opacity)
{
    m_backgroundOpacity = opacity;
    setNeedsDisplay();
}

void LLoadingView::drawRect(const Rect& rect)
{
    GraphicsContext* context = currentGraphicsContext();
    // At opacity 0 or below nothing is painted, so the covered view shows through undimmed.
    if (!context || m_backgroundOpacity <= 0)
        return;
    context->setFillColor(Color { 0, 0, 0, m_backgroundOpacity });
    context->fillRect(rect);
}
