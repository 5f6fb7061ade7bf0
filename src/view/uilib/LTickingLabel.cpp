/*
 * Counts the shown number towards a target with a chain of one-shot timers.
 * setTargetNumber_animated fixes the step size and makes the first step at once; labelTick then
 * reschedules itself until the shown number equals the target. The step is worked out only there,
 * from totalTime and timerUpdateRate, so set both before starting a count.
 */
#include "view/uilib/LTickingLabel.h"

#include "platform/foundation/RunLoop.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

using namespace platform;

QV_DEFINE_CLASS(LTickingLabel, QVFontLabel, builder)
{
    (void)builder;
}

LTickingLabel::LTickingLabel()
{
    commonSetup();
}

LTickingLabel::LTickingLabel(const Rect& frame)
    : QVFontLabel(frame)
{
    commonSetup();
}

LTickingLabel::LTickingLabel(const Rect& frame, Ref<ZFont> font)
    : QVFontLabel(frame, std::move(font))
{
    commonSetup();
}

LTickingLabel::LTickingLabel(const Rect& frame, const std::string& fontFileName, float pointSize)
    : QVFontLabel(frame, fontFileName, pointSize)
{
    commonSetup();
}

LTickingLabel::~LTickingLabel()
{
    // A pending tick calls back into this label, so it is cancelled before the label goes.
    if (m_timer)
        m_timer->invalidate();
}

void LTickingLabel::commonSetup()
{
    totalTime = 0.6f;
    timerUpdateRate = 0.07f;
    setText(numberToString());
}

std::string LTickingLabel::numberToString() const
{
    // The longest int64_t takes 20 characters with its sign, so 32 bytes leave room for the
    // terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, m_displayed);
    return text;
}

void LTickingLabel::setTargetNumber_animated(int64_t number, bool animated)
{
    m_target = number;
    if (!animated) {
        m_displayed = number;
    } else {
        double step = double(float(number - m_displayed) / totalTime * timerUpdateRate);
        // Rounding away from zero gives a non-zero step for any distance. From 0 to 100: 100 / 0.6
        // * 0.07 = 11.67, so the rate is 12; from 0 to 3 it is 0.35, so 1.
        double rounded = step >= 0 ? std::ceil(step) + 0.1 : std::floor(step) - 0.1;
        m_rate = int64_t(rounded);
        if (m_timer)
            m_timer->invalidate();
        // The old chain must end here, or two chains would advance the number together.
        m_timer = nullptr;
        labelTick();
    }
    setText(numberToString());
}

void LTickingLabel::labelTick()
{
    m_displayed += m_rate;
    // The last step may overshoot: at rate 12 the count goes from 96 to 108 and is pulled back to
    // 100. The sign of the rate tells which side is too far.
    if ((m_displayed < m_target && m_rate < 0) || (m_displayed > m_target && m_rate > 0))
        m_displayed = m_target;
    setText(numberToString());
    if (m_displayed != m_target)
        m_timer = RunLoop::current().scheduleOnce(double(timerUpdateRate), *this, &LTickingLabel::labelTick);
    else
        m_timer = nullptr;
}
