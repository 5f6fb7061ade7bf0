/*
 * Keeps a spinner's step number moving and paints it as a ring of fading spokes. The animating
 * flag, the window and the view's own hidden state feed one decision in updateTurning, which holds
 * or drops a repeating main-loop timer. Whatever changes one of those three has to run
 * updateTurning afterwards. Each tick goes through turn, which advances the step and asks for a
 * redraw, and drawRect derives the brightness of each spoke from that step.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {
constexpr int kSpinnerSpokes = 12;
}

QV_DEFINE_CLASS(ActivityIndicatorView, View, builder)
{
    builder.property(
        "activityIndicatorViewStyle", &ActivityIndicatorView::styleValue, &ActivityIndicatorView::setStyleValue);
    builder.property(
        "hidesWhenStopped", &ActivityIndicatorView::hidesWhenStopped, &ActivityIndicatorView::setHidesWhenStopped);
}

ActivityIndicatorView::ActivityIndicatorView()
    : ActivityIndicatorView(Rect::make(0, 0, 20, 20))
{
}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame)
    : View(frame)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Matches the stopped state, since m_hidesWhenStopped starts true. This runs the class's own
    // override, which finds no animation and makes no timer.
    setHidden(true);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : ActivityIndicatorView()
{
    setActivityIndicatorViewStyle(style);
    // sizeThatFits reads m_style, so the style has to be set before this.
    sizeToFit();
}

ActivityIndicatorView::~ActivityIndicatorView()
{
    // The timer calls back into this view, so it must stop before the view is gone.
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style)
{
    m_style = style;
    setNeedsDisplay();
}

void ActivityIndicatorView::setStyleValue(int32_t style)
{
    // Out-of-range numbers go to the nearest style: -1 becomes WhiteLarge and 7 becomes Gray.
    setActivityIndicatorViewStyle(ActivityIndicatorViewStyle(std::clamp(style, 0, 2)));
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // Only a stopped spinner changes at once, and passing false makes it visible. A running one
    // meets the new setting in stopAnimating.
    if (!isAnimating())
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating()
{
    // Set before setHidden, whose updateTurning call reads this flag to decide on the timer.
    m_animating = true;
    setHidden(false);
    updateTurning();
}

void ActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    // Drops the timer even when the spinner stays visible. m_step is kept, so the next start goes
    // on from the same spoke.
    updateTurning();
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::setHidden(bool hidden)
{
    View::setHidden(hidden);
    updateTurning();
}

void ActivityIndicatorView::didMoveToWindow()
{
    View::didMoveToWindow();
    updateTurning();
}

bool ActivityIndicatorView::showsInWindow() const
{
    if (!window())
        return false;
    for (const View* view = this; view; view = view->superview())
        if (view->isHidden())
            return false;
    return true;
}

void ActivityIndicatorView::updateTurning()
{
    // A spinner left animating on a screen that went away (or under a hidden one) would
    // otherwise wake the game twelve times a second and mark itself for drawing.
    const bool turning = m_animating && window() && !isHidden();
    // Repeated calls are harmless: an existing timer is kept, so two never run together. A hidden
    // superview is not part of this test; turn checks for one at each tick.
    if (turning && !m_timer) {
        m_timer = RunLoop::main().scheduleRepeating(1.0 / kSpinnerSpokes, *this, &ActivityIndicatorView::turn);
    } else if (!turning && m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }
}

void ActivityIndicatorView::turn()
{
    // Hidden with a view it lies in: it waits, unchanged, until it shows again.
    if (!showsInWindow())
        return;
    // Twelve ticks a second over twelve steps make one full turn a second, with 11 wrapping to 0.
    m_step = (m_step + 1) % kSpinnerSpokes;
    setNeedsDisplay();
}

Size ActivityIndicatorView::sizeThatFits(Size) const
{
    return m_style == ActivityIndicatorViewStyle::WhiteLarge ? Size { 37, 37 } : Size { 20, 20 };
}

void ActivityIndicatorView::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    Rect b = bounds();
    // In the 20 by 20 size the radius is 10, so lines are 2 wide and spokes run from 5 to 9 out
    // from the centre.
    float radius = std::min(b.size.width, b.size.height) / 2;
    float grey = m_style == ActivityIndicatorViewStyle::Gray ? 0.4f : 1.0f;
    context->saveGState();
    context->translateCTM(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
    context->setLineWidth(std::max(radius / 5, 1.0f));
    context->setLineCap(LineCap::Round);
    for (int i = 0; i < kSpinnerSpokes; ++i) {
        // The spoke of the current step is brightest; the ones behind it fade.
        int age = (m_step - i + kSpinnerSpokes) % kSpinnerSpokes;
        // Adding the spoke count keeps the age from going negative: at step 2, spoke 5 has age 9
        // and alpha of about 0.36. Alpha runs from 1 at age 0 to about 0.22 at age 11, so no spoke
        // vanishes.
        context->setStrokeColor({ grey, grey, grey, 1.0f - float(age) / kSpinnerSpokes * 0.85f });
        float angle = float(i) * 2 * std::numbers::pi_v<float> / kSpinnerSpokes;
        float c = std::cos(angle), s = std::sin(angle);
        context->moveToPoint({ c * radius * 0.5f, s * radius * 0.5f });
        context->addLineToPoint({ c * radius * 0.9f, s * radius * 0.9f });
        context->strokePath();
    }
    context->restoreGState();
}

} // namespace platform
