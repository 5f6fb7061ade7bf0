#pragma once

// A number label that counts towards a new number in a few equal steps (about 0.6 s
// whatever the distance), as score and money counters do.

#include "platform/foundation/Timer.h"
#include "view/uilib/QVFontLabel.h"

#include <cstdint>

class LTickingLabel : public QVFontLabel {
    QV_DECLARE_CLASS(LTickingLabel)
public:
    LTickingLabel();
    explicit LTickingLabel(const platform::Rect& frame);
    LTickingLabel(const platform::Rect& frame, Ref<platform::ZFont> font);
    LTickingLabel(const platform::Rect& frame, const std::string& fontFileName, float pointSize);
    ~LTickingLabel() override;

    int64_t targetNumber() const { return m_target; }
    // Stores the target only.
    void setTargetNumber(int64_t number) { m_target = number; }
    void setTargetNumber_animated(int64_t number, bool animated);
    int64_t displayedNumber() const { return m_displayed; }
    int64_t numberRate() const { return m_rate; }
    void labelTick();
    std::string numberToString() const;

    float totalTime = 0.6f;
    float timerUpdateRate = 0.07f;
    const Ref<platform::Timer>& tickTimer() const { return m_timer; }

private:
    void commonSetup();
    int64_t m_target = 0;
    int64_t m_displayed = 0;
    int64_t m_rate = 0;
    Ref<platform::Timer> m_timer;
};
