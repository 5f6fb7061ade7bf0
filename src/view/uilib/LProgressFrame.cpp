/*
 * Draws several small framed controls: a progress bar with tick marks, a frame carrying a pill, a
 * countdown timer and a shaded gradient background. The bar either scales a separate fill view,
 * which can be animated, or paints its progress itself, depending on its type. An animated change
 * runs as a chain of legs, each ending at the next whole level or at the target, and the end of
 * one leg starts the next. The timer subtracts measured time on each tick but redraws and reports
 * only when the shown second changes or time runs out.
 */
#include "view/uilib/LProgressFrame.h"

#include "base/core/LProfiler.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "view/uilib/CoreGraphicsSupport.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

constexpr const char* kProgressAnimationKey = "LProgressFrameAnim";
constexpr float kEmptyFill = 1e-9f;

// Drops the completed levels: 2.25 gives 0.25, and a whole number gives 0.
float fraction(float value)
{
    return value - std::trunc(value);
}

// Refers to the bar weakly, so a leg that ends after the bar is gone does nothing.
class ProgressLegDelegate final : public AnimationDelegate {
public:
    explicit ProgressLegDelegate(LProgressFrame& bar)
        : m_bar(&bar)
    {
    }
    void animationDidStop_finished(Animation& animation, bool finished) override
    {
        if (Ref<LProgressFrame> bar = m_bar.lock())
            bar->animationDidStop_finished(animation, finished);
    }

private:
    Weak<LProgressFrame> m_bar;
};

} // namespace

// ---- tick layer

QV_DEFINE_CLASS(LProgressTopFrame, LFrame, builder)
{
    (void)builder;
}

std::vector<float> LProgressTopFrame::tickPositions() const
{
    std::vector<float> at;
    if (tickSubdivision < 1)
        return at;
    // Spacing is cut to whole points, so leftover width ends up after the last tick: 105 points in
    // 10 parts gives ticks at 10, 20 and so on to 90. The check above also keeps a zero
    // subdivision out of this division.
    float spacing = std::trunc(bounds().size.width / float(tickSubdivision));
    for (int32_t i = 1; i < tickSubdivision; ++i)
        at.push_back(float(i) * spacing);
    return at;
}

void LProgressTopFrame::drawWithContext(GraphicsContext& context)
{
    float h = std::trunc(bounds().size.height);
    std::vector<float> ticks = tickPositions();
    if (!ticks.empty()) {
        context.saveGState();
        context.beginPath();
        for (float x : ticks) {
            context.moveToPoint({ x, h });
            // With a height of 20 and a tickHeight of 0.5, the line runs from y = 20 to y = 10.
            context.addLineToPoint({ x, h - h * tickHeight });
        }
        context.setLineWidth(1);
        context.setStrokeColor(tickColor.value_or(grayColor()));
        context.strokePath();
        context.restoreGState();
    }
    LFrame::drawWithContext(context);
}

// ---- progress bar

QV_DEFINE_CLASS(LProgressFrame, LFrame, builder)
{
    (void)builder;
}

LProgressFrame::LProgressFrame()
{
    initCommon();
}

LProgressFrame::LProgressFrame(const Rect& frame)
    : LFrame(frame)
{
    initCommon();
}

LProgressFrame::~LProgressFrame()
{
    if (m_fillFrame)
        m_fillFrame->removeFromSuperview();
    if (m_topFrame) {
        m_topFrame->tickColor.reset();
        m_topFrame->removeFromSuperview();
    }
}

void LProgressFrame::initCommon()
{
    progressFillRate = 1.8f;
    m_topFrame = makeRef<LProgressTopFrame>();
    m_topFrame->tickSubdivision = 10;
    m_topFrame->tickHeight = 0.5f;
    m_topFrame->tickColor = grayColor();
    m_animating = false;
}

void LProgressFrame::setupAsType(int32_t type)
{
    // The type is fixed by the first call that adds views; later calls find subviews and change
    // nothing.
    if (!subviews().empty())
        return;
    m_type = type;
    if (type == 1) {
        m_fillFrame = makeRef<LFrame>(Rect {});
        addSubview(*m_fillFrame);
    }
    // Added after the fill so that the ticks lie above it.
    addSubview(*m_topFrame);
}

void LProgressFrame::setProgress(float p)
{
    Rect a = effectiveBounds();
    if (m_type == 1 && m_fillFrame) {
        LFrame& fill = *m_fillFrame;
        // The scale has to be undone before the frame is set, because a layer's frame is measured
        // through its transform.
        fill.layer().setTransform(AffineTransform {});
        fill.setFrame(a);
        fill.layer().setAnchorPoint({ 0, 0.5f });
        // Moving the anchor point shifts the layer, so the frame is set again. With the anchor on
        // the left edge, scaling then stretches the fill rightwards from there.
        fill.setFrame(a);
        LFrameGradientInfo& gradient = fill.gradient();
        gradient.startColor = progressTopColor;
        gradient.endColor = progressBottomColor;
        gradient.gradientFillStart = progressGradientStart;
        gradient.gradientFillEnd = progressGradientEnd;
        fill.setFrameBackgroundColor(progressColor);
        // The fill shows only the part above the last whole level, so 2.25 appears as a quarter.
        // The tiny minimum avoids a scale of zero, which has no inverse.
        fill.layer().setTransform(AffineTransform::scale(std::max(fraction(p), kEmptyFill), 1));
    }
    m_topFrame->setFrame(a);
    m_topFrame->setBackgroundColor(clearColor());
    m_progress = p;
}

void LProgressFrame::setNeedsDisplay()
{
    View::setNeedsDisplay();
    // The ticks are in a view of their own, which does not redraw just because this one does.
    m_topFrame->View::setNeedsDisplay();
}

void LProgressFrame::animateToProgress_withUserInfo(float target, Object* userInfo)
{
    // Animation only goes upwards. m_progress moves to a leg's end as soon as the leg starts, so
    // during a leg the target must lie beyond that end to be accepted.
    if (!progressColor || target <= m_progress)
        return;
    m_animating = true;
    m_userInfo = Weak<Object>(userInfo);
    m_desired = target;
    startLeg();
}

// Runs one leg of the animation. Going from 0.5 to 2.25 takes three: up to scale 1 with m_progress
// 1, from empty to scale 1 with m_progress 2, then to scale 0.25 with m_progress 2.25. The first
// two set m_levelHit.
void LProgressFrame::startLeg()
{
    if (!m_fillFrame)
        return;
    Layer& fill = m_fillFrame->layer();
    float end = std::min(1.0f, m_desired - std::trunc(m_progress));
    AffineTransform current = fill.transform();
    float currentScale = fill.valueForKeyPath("transform.scale.x").floatValue();
    if (std::trunc(m_desired) > std::trunc(m_progress)) {
        m_progress = std::trunc(m_progress) + 1;
        m_levelHit = true;
    } else {
        m_progress = m_desired;
        m_levelHit = false;
    }
    auto leg = BasicAnimation::animationWithKeyPath("transform");
    leg->setFromValue(current);
    leg->setToValue(AffineTransform::scale(end, 1));
    // progressFillRate is the time in seconds for the full width: at 1.8, a leg from scale 0.5 to
    // 1 lasts 0.9 seconds. A start beyond the end gives a duration of zero, not a negative one.
    leg->setDuration(std::max(0.0, double(progressFillRate) * double(end - currentScale)));
    leg->setDelegate(makeRef<ProgressLegDelegate>(*this));
    leg->setFillMode(FillMode::Forwards);
    // The finished leg stays attached and holds its last frame until the stop handler removes it.
    // That avoids a jump back to the old scale, and the handler's identity check needs the leg to
    // be still there.
    leg->setRemovedOnCompletion(false);
    fill.addAnimation_forKey(*leg, kProgressAnimationKey);
}

void LProgressFrame::animationDidStop_finished(Animation& animation, bool finished)
{
    if (!m_fillFrame)
        return;
    Layer& fill = m_fillFrame->layer();
    // A leg replaced by a newer call is no longer the fill's animation: the newer leg carries on.
    if (fill.animationForKey(kProgressAnimationKey) != &animation)
        return;
    if (!finished) {
        m_progress = m_desired;
        return;
    }
    fill.removeAnimationForKey(kProgressAnimationKey);
    Ref<LProgressFrameDelegate> listener = delegate.lock();
    Ref<Object> info = m_userInfo.lock();
    if (m_levelHit && listener)
        listener->progressBarDidFill_withUserInfo(*this, info.get());
    // After a completed level this empties the fill, so the next leg starts from the left edge. A
    // target that is itself a whole number therefore ends with an empty bar.
    fill.setTransform(AffineTransform::scale(std::max(fraction(m_progress), kEmptyFill), 1));
    if (m_desired == m_progress) {
        if (listener)
            listener->progressBarAnimationFinished_withUserInfo(*this, info.get());
        m_animating = false;
        return;
    }
    startLeg();
}

void LProgressFrame::drawWithContext(GraphicsContext& context)
{
    if (m_type == 1) {
        LFrame::drawWithContext(context);
        return;
    }
    context.saveGState();
    Ref<Path> path = drawAndUpdateWithPath();
    drawBorder_withPath(context, *path);
    drawBackgroundColor_withPath(context, *path);
    context.beginPath();
    context.addPath(*path);
    context.clip();
    drawGradient_withPath(context, *path);
    if (progressTopColor && progressBottomColor) {
        Rect a = effectiveBounds();
        // Narrows the clip already set to the frame's path, so the fill keeps the frame's outline.
        // At progress 0.25, a 200-point bar is painted 50 points wide.
        context.clipToRect(Rect::make(a.origin.x, a.origin.y, a.size.width * m_progress, a.size.height));
        auto gradient = createGradientWithTwoColors(progressTopColor, progressBottomColor);
        if (gradient)
            context.drawLinearGradient(*gradient, { 0, a.minY() }, { 0, a.maxY() }, 0);
    }
    context.restoreGState();
}

// ---- pill

QV_DEFINE_CLASS(LPillFrame, LFrame, builder)
{
    (void)builder;
}

LPillFrame::LPillFrame()
{
    makePill();
}

LPillFrame::LPillFrame(const Rect& frame)
    : LFrame(frame)
{
    makePill();
}

LPillFrame::~LPillFrame()
{
    if (m_pill)
        m_pill->removeFromSuperview();
}

void LPillFrame::makePill()
{
    m_pill = makeRef<LFrame>(Rect::make(0, 0, 33, 16));
    m_pill->borderWidth = 1;
    m_pill->borderColor = whiteColor();
    m_pill->setCornerRadius(500);
    m_pill->setFrameBackgroundColor(blackColor());
    m_pill->textColor = whiteColor();
    m_pill->textStyle = 8;
    // Lets touches on the pill go to the frame beneath it.
    m_pill->setUserInteractionEnabled(false);
    addSubview(*m_pill);
}

void LPillFrame::alignPillLowerRight()
{
    Size size = frame().size;
    m_pill->setCenter({ size.height - borderInset, size.width - borderInset });
}

// ---- timer

QV_DEFINE_CLASS(LTimerFrame, LFrame, builder)
{
    (void)builder;
}

LTimerFrame::LTimerFrame() = default;

LTimerFrame::LTimerFrame(const Rect& frame)
    : LFrame(frame)
{
}

LTimerFrame::~LTimerFrame()
{
    stopTimer();
}

void LTimerFrame::setTimeLeft(double seconds)
{
    m_timeLeft = seconds;
    View::setNeedsDisplay();
}

int32_t LTimerFrame::secondsLeft() const
{
    // Counts a started second as a whole one: 4.2 seconds left is shown as 5.
    return int32_t(std::trunc(m_timeLeft)) + 1;
}

std::string LTimerFrame::timeText() const
{
    int32_t seconds = secondsLeft();
    // Minutes and seconds have at least two digits each; with 75.5 seconds left the text is 01:16.
    return stringWithFormat("%.2d:%.2d", seconds / 60, seconds % 60);
}

// Needs a positive time left, so setTimeLeft comes first. Stopping any running timer keeps two
// from counting down at once.
void LTimerFrame::startTimer()
{
    if (m_timeLeft <= 0)
        return;
    stopTimer();
    // Called only to refresh the stamp; its result is dropped. Otherwise the first tick would also
    // subtract the time that passed before the start.
    getTimeDeltaAndUpdate(&m_lastStamp);
    m_timer = RunLoop::current().scheduleRepeating(1.0 / 30, *this, &LTimerFrame::handleTimer);
}

void LTimerFrame::stopTimer()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

void LTimerFrame::handleTimer()
{
    int32_t shown = secondsLeft();
    m_timeLeft -= double(float(getTimeDeltaAndUpdate(&m_lastStamp)));
    bool over = m_timeLeft <= 0;
    // Stopped before the callback, so a listener that sets a new time and restarts from there
    // keeps its new timer.
    if (over)
        stopTimer();
    // The end needs its own test: going from 0.02 to -0.01 leaves secondsLeft at 1, so the shown
    // value does not change.
    if (shown != secondsLeft() || over) {
        if (Ref<LTimerFrameDelegate> listener = delegate.lock())
            listener->tickCallback_withTimeLeft(*this, m_timeLeft);
        View::setNeedsDisplay();
    }
}

void LTimerFrame::drawWithContext(GraphicsContext& context)
{
    LFrame::drawWithContext(context);
    if (m_timeLeft <= 0)
        return;
    Rect r = bounds();
    // Based on the shown seconds, so the shade shrinks in steps: 4.2 seconds left of 10 gives 0.5.
    double f = totalTime > 0 ? double(secondsLeft()) / totalTime : 0;
    context.saveGState();
    context.setFillColor({ 0, 0, 0, 100.0f / 255 });
    context.setLineWidth(0);
    if (revealType == 2) {
        Rect a = effectiveBounds();
        float w = frame().size.width;
        float screenWidth = Screen::mainScreen().applicationFrame().size.width;
        float x = a.origin.x, full = a.size.width;
        // A frame wider than the screen is shaded over the screen's width only. With a frame at x
        // = -40 that is 400 wide on a 320-point screen, the shade starts at 40 and at half time is
        // 160 wide.
        if (screenWidth < w) {
            x = -frame().origin.x;
            full = screenWidth;
        }
        context.fillRect(Rect::make(x, a.origin.y, float(f) * full, a.size.height));
    } else if (revealType == 1) {
        constexpr double pi = std::numbers::pi;
        Point centre { r.size.width / 2, r.size.height / 2 };
        context.beginPath();
        context.moveToPoint(centre);
        // Starts at -pi/2 and sweeps by the remaining fraction. At a full turn the end angle would
        // coincide with the start; the extra 0.001 keeps them apart.
        context.addArc(
            centre, r.size.width / 2 + borderWidth, float(-pi / 2), float(-pi / 2 - 2 * pi * f - 0.001), true);
        context.closePath();
        context.fillPath();
    }
    context.restoreGState();
    if (hideTimeLabel)
        return;
    Ref<Font> font = Font::fontWithName_size("Helvetica", 12);
    if (!font)
        return;
    std::string label = timeText();
    float tw = std::trunc(TextEngine::sizeOfText(label, *font).width);
    Size size = frame().size;
    float x = size.width * 0.5f - std::trunc(tw / 2);
    float y = size.height * 0.5f - 6;
    // Leaves 3 points around the 12-point-high text on every side. In a 100-point-wide frame, a
    // text 31 wide starts at x = 35 and its box at 32 with a width of 37, before the shifts.
    Rect box = Rect::make(x - 3 + float(timerHorizontalShift), y - 3 + float(timerVerticalShift), tw + 6, 18);
    context.saveGState();
    auto path = Path::path();
    addRoundedRectWithCornersToPath(*path, box, 3);
    context.beginPath();
    context.addPath(*path);
    context.setFillColor(blackColor());
    context.fillPath();
    context.setFillColor(whiteColor());
    context.drawText(label, *font, Rect::make(x + float(timerHorizontalShift), y + float(timerVerticalShift), tw, 12),
        TextAlignment::Left, LineBreakMode::Clip);
    context.restoreGState();
}

// ---- gradient well

QV_DEFINE_CLASS(LGradientWell, platform::View, builder)
{
    (void)builder;
}

LGradientWell::LGradientWell()
    : LGradientWell(Rect {})
{
}

LGradientWell::LGradientWell(const Rect& frame)
    : View(frame)
    , m_top(Color::gray(40.0f / 255))
    , m_middle(Color::gray(100.0f / 255))
    , m_bottom(Color::gray(40.0f / 255))
{
    // Redraws when the bounds change; otherwise the old picture would be stretched to the new
    // size.
    setContentMode(ViewContentMode::Redraw);
}

const std::vector<std::string>& LGradientWell::allProperties()
{
    static const std::vector<std::string> names { "topColor", "bottomColor", "middleColor" };
    return names;
}

const std::vector<std::string>& LGradientWell::propertiesThatRequireRedisplay()
{
    return allProperties();
}

const std::vector<std::string>& LGradientWell::propertiesThatInvalideMainGradient()
{
    return allProperties();
}

void LGradientWell::setTopColor(const Color& color)
{
    m_top = color;
    propertyChanged("topColor");
}

void LGradientWell::setMiddleColor(const Color& color)
{
    m_middle = color;
    propertyChanged("middleColor");
}

void LGradientWell::setBottomColor(const Color& color)
{
    m_bottom = color;
    propertyChanged("bottomColor");
}

// Looks the name up in two lists to decide on a redraw and on discarding the gradient. A setter's
// string must match the list entry exactly, or its change has no visible effect.
void LGradientWell::propertyChanged(const std::string& name)
{
    const auto& redisplay = propertiesThatRequireRedisplay();
    if (std::find(redisplay.begin(), redisplay.end(), name) != redisplay.end())
        setNeedsDisplay();
    const auto& invalidate = propertiesThatInvalideMainGradient();
    if (std::find(invalidate.begin(), invalidate.end(), name) != invalidate.end())
        invalidateMainGradient();
}

// Built on first use and then reused, so new colours show only after the cached gradient has been
// invalidated.
Ref<Gradient> LGradientWell::createMainGradient()
{
    if (!m_mainGradient) {
        std::vector<float> locations { 0, 0.7f, 1 };
        m_mainGradient = createGradientWithColors({ m_top, m_middle, m_bottom }, &locations);
    }
    return m_mainGradient;
}

Ref<Gradient> LGradientWell::createShadowGradient()
{
    if (!m_shadowGradient)
        m_shadowGradient = Gradient::gradientWithColors({ { 0, 0, 0, 1 }, { 0, 0, 0, 0 } }, { 0, 1 });
    return m_shadowGradient;
}

void LGradientWell::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    Rect v = bounds();
    float w = v.size.width;
    context->saveGState();
    context->setFillColor(whiteColor());
    context->fillRect(v);
    // Runs from maxY to minY: m_top is at maxY and m_bottom at minY. In a height of 100, m_middle
    // sits at y = 30.
    if (Ref<Gradient> main = createMainGradient())
        context->drawLinearGradient(*main, { 0, v.maxY() }, { 0, v.minY() }, 0);
    Ref<Gradient> shadow = createShadowGradient();
    // The shadow starts a quarter of the width outside the edge, so it is already partly faded
    // where it becomes visible. At a width of 80 it runs from -20 to 10, which leaves an opacity
    // of one third at x = 0. The next call mirrors it on the right.
    context->drawLinearGradient(*shadow, { v.minX() - w / 4, 0 }, { v.minX() + w / 8, 0 }, 0);
    context->drawLinearGradient(*shadow, { v.maxX() + w / 4, 0 }, { v.maxX() - w / 8, 0 }, 0);
    context->restoreGState();
}
