#pragma once

// A view that shows its entries one at a time, each for its number of seconds (a
// negative timing keeps an entry for good), stepped by the game timer; and a scroll view
// that scrolls itself once, slowly, until touched.

#include "base/core/LGameTimerListener.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <vector>

class QVCycleView : public platform::View, public LGameTimerListener {
    QV_DECLARE_CLASS(QVCycleView)
public:
    QVCycleView();
    explicit QVCycleView(const platform::Rect& frame);
    ~QVCycleView() override;

    void addCycleEntry_timing(platform::View& view, int32_t seconds);
    void setTiming_forAddedView(int32_t seconds, const platform::View& view);
    void start();
    void timerFired(float elapsedSeconds) override;

    int32_t currentEntry() const { return m_currentEntry; }
    bool wasStarted() const { return (flags & 1u) != 0; }
    const std::vector<int32_t>& timings() const { return m_timings; }
    uint32_t flags = 0;

private:
    std::vector<int32_t> m_timings;
    int32_t m_currentEntry = 0;
    int32_t m_timeIntoCurrentEntry = 0;
    bool m_listening = false;
};

class QVUIScrollView : public platform::ScrollView {
    QV_DECLARE_CLASS(QVUIScrollView)
public:
    using platform::ScrollView::ScrollView;
    void startAutoScrolling();
    void touchesBegan_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
};
