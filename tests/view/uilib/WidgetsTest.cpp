/*
 * Drives the widgets on virtual time and compares exact texts, callback lists and geometry. The
 * fixture's manual clock lets a fill or count that takes seconds be played at once, with the same
 * times on each run. Recorder delegates turn callbacks into vectors, so order is checked along
 * with content. Drawing is checked apart from the redraw flags, because drawView calls drawRect
 * directly whether or not a redraw was asked.
 */
#include "UilibTestSupport.h"

#include "platform/ui/Colors.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/LTickingLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class Widgets : public uilibtest::VirtualTime { };

Ref<LProgressFrame> typeOneBar()
{
    auto bar = makeRef<LProgressFrame>(Rect::make(0, 0, 100, 20));
    bar->setupAsType(1);
    // Needed for animation: a bar without this colour stays idle, as the plain bar below shows.
    bar->progressColor = Color { 0, 0.6f, 0, 1 };
    return bar;
}

// Writes a callback down with the progress and the seconds since `started`, both to two decimals,
// so an animation compares as a list of strings free of float noise.
class ProgressRecorder final : public LProgressFrameDelegate {
public:
    std::vector<std::string> calls;
    double started = 0;
    const Clock* clock = nullptr;
    void progressBarDidFill_withUserInfo(LProgressFrame& bar, Object*) override
    {
        calls.push_back(stringAt("fill", bar));
    }
    void progressBarAnimationFinished_withUserInfo(LProgressFrame& bar, Object*) override
    {
        calls.push_back(stringAt("finished", bar));
    }

private:
    std::string stringAt(const char* what, LProgressFrame& bar) const
    {
        char line[64];
        std::snprintf(line, sizeof line, "%s %.2f at %.2f", what, double(bar.progress()), clock->now() - started);
        return line;
    }
};

class TimerRecorder final : public LTimerFrameDelegate {
public:
    std::vector<int32_t> shownSeconds;
    void tickCallback_withTimeLeft(LTimerFrame& frame, double) override
    {
        shownSeconds.push_back(frame.timeLeft() > 0 ? frame.secondsLeft() : 0);
    }
};

} // namespace

// The fill is the progress less its whole levels, kept as the x scale: 2.25 fills 0.25, and
// exactly 1.0 starts the next level empty.
TEST_F(Widgets, ProgressLevelsShowTheFractionOfTheCurrentLevel)
{
    struct Case {
        float progress;
        float fill;
    };
    for (Case c : { Case { 0.25f, 0.25f }, Case { 1.0f, 0 }, Case { 0.999f, 0.999f }, Case { 2.25f, 0.25f } }) {
        auto bar = typeOneBar();
        bar->setProgress(c.progress);
        EXPECT_NEAR(bar->fillFrame()->layer().transform().a, c.fill, 1e-6) << c.progress;
        EXPECT_EQ(bar->topFrame()->frame(), bar->effectiveBounds());
    }
}

// A full level takes 1.8 seconds and a part of one its share. From 0.5 the first leg takes 0.5 ×
// 1.8 = 0.9, the next level ends at 2.7, and the last 0.3 adds 0.54 for 3.24. Passing a whole
// level reports a fill, reaching the target a finish.
TEST_F(Widgets, ProgressAnimatesLevelByLevelAndTellsTheDelegate)
{
    auto bar = typeOneBar();
    auto recorder = makeRef<ProgressRecorder>();
    recorder->clock = &clock;
    recorder->started = clock.now();
    bar->delegate = recorder;
    bar->setProgress(0.5f);
    bar->animateToProgress_withUserInfo(2.3f, nullptr);
    EXPECT_TRUE(bar->isAnimating());
    runTo(4);
    EXPECT_EQ(recorder->calls,
        (std::vector<std::string> { "fill 1.00 at 0.90", "fill 2.00 at 2.70", "finished 2.30 at 3.24" }));
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_NEAR(bar->progress(), 2.3f, 1e-6);
    EXPECT_NEAR(bar->fillFrame()->layer().transform().a, 0.3f, 1e-5);

    // Backwards, or without a fill colour: nothing.
    bar->animateToProgress_withUserInfo(1.0f, nullptr);
    EXPECT_FALSE(bar->isAnimating());
    auto plain = makeRef<LProgressFrame>(Rect::make(0, 0, 100, 20));
    plain->setupAsType(1);
    plain->animateToProgress_withUserInfo(0.5f, nullptr);
    EXPECT_FALSE(plain->isAnimating());
}

// A second call while a leg runs takes over from it: every level on the way is still filled
// and told, once.
TEST_F(Widgets, ASecondAnimationWhileALegRunsKeepsItsLevelFills)
{
    auto bar = typeOneBar();
    auto recorder = makeRef<ProgressRecorder>();
    recorder->clock = &clock;
    recorder->started = clock.now();
    bar->delegate = recorder;
    bar->setProgress(0.2f);
    bar->animateToProgress_withUserInfo(0.8f, nullptr);
    runTo(0.3);
    // The first leg needs 0.6 × 1.8 = 1.08 seconds, so at 0.3 it is still running. The abandoned
    // target 0.8 must not report a finish, hence three calls in all.
    bar->animateToProgress_withUserInfo(2.5f, nullptr);
    runTo(8);
    ASSERT_EQ(recorder->calls.size(), 3u) << ::testing::PrintToString(recorder->calls);
    EXPECT_EQ(recorder->calls[0].substr(0, 9), "fill 1.00");
    EXPECT_EQ(recorder->calls[1].substr(0, 9), "fill 2.00");
    EXPECT_EQ(recorder->calls[2].substr(0, 13), "finished 2.50");
    EXPECT_FALSE(bar->isAnimating());
}

// A tenth of 95 is 9.5, but the ticks stand 9 apart, on whole points, and the ninth, at 81, is the
// last.
TEST_F(Widgets, TicksStandAtWholeSpacings)
{
    auto bar = makeRef<LProgressFrame>(Rect::make(0, 0, 95, 20));
    bar->setupAsType(0);
    bar->setProgress(0.5f);
    EXPECT_EQ(bar->topFrame()->tickPositions(), (std::vector<float> { 9, 18, 27, 36, 45, 54, 63, 72, 81 }));
    // Type 0 draws its own fill: the gradient up to half the width.
    bar->progressTopColor = Color { 0, 1, 0, 1 };
    bar->progressBottomColor = Color { 0, 0.5f, 0, 1 };
    auto drawn = uilibtest::drawView(*bar);
    EXPECT_GT(drawn->pixelAt(40, 10).g, 100);
    EXPECT_EQ(drawn->pixelAt(60, 10).a, 0);
}

// A redraw asked through the bar's base (as a screen holding it as a frame asks) also
// redraws its tick layer.
TEST_F(Widgets, ABarAskedToRedrawAsAViewRedrawsItsTicks)
{
    auto bar = makeRef<LProgressFrame>(Rect::make(0, 0, 95, 20));
    bar->setupAsType(0);
    bar->clearNeedsDisplay();
    bar->topFrame()->clearNeedsDisplay();
    platform::View& asView = *bar;
    asView.setNeedsDisplay();
    EXPECT_TRUE(bar->needsDisplay());
    EXPECT_TRUE(bar->topFrame()->needsDisplay());
}

// Time left is rounded up to whole seconds before the split: 61.2 gives 62 and "01:02". Minutes
// are not carried into hours, so 3600 reads "60:00".
TEST_F(Widgets, TimerTextAndSeconds)
{
    struct Case {
        double left;
        int32_t seconds;
        const char* text;
    };
    for (Case c : { Case { 59.5, 60, "01:00" }, Case { 61.2, 62, "01:02" }, Case { 0.2, 1, "00:01" },
             Case { 3599.9, 3600, "60:00" } }) {
        auto timer = makeRef<LTimerFrame>(Rect::make(0, 0, 60, 60));
        timer->setTimeLeft(c.left);
        EXPECT_EQ(timer->secondsLeft(), c.seconds) << c.left;
        EXPECT_EQ(timer->timeText(), c.text) << c.left;
    }
}

TEST_F(Widgets, TimerTellsEachShownSecondAndStopsAtZero)
{
    auto timer = makeRef<LTimerFrame>(Rect::make(0, 0, 60, 60));
    auto recorder = makeRef<TimerRecorder>();
    timer->delegate = recorder;
    timer->totalTime = 10;
    timer->setTimeLeft(4.2);
    timer->startTimer();
    timer->clearNeedsDisplay();
    runTo(0.1);
    EXPECT_FALSE(timer->needsDisplay()); // ticks 30 times a second, redraws once a second
    runTo(6);
    EXPECT_EQ(recorder->shownSeconds, (std::vector<int32_t> { 4, 3, 2, 1, 0 }));
    EXPECT_FALSE(timer->isCounting());
    auto idle = makeRef<LTimerFrame>(Rect::make(0, 0, 60, 60));
    idle->startTimer();
    EXPECT_FALSE(idle->isCounting());
}

TEST_F(Widgets, PillSitsAtTheLowerRight)
{
    auto pill = makeRef<LPillFrame>(Rect::make(0, 0, 40, 30));
    pill->borderInset = 2;
    pill->alignPillLowerRight();
    EXPECT_EQ(pill->pillFrame()->center(), (Point { 28, 38 }));
    EXPECT_EQ(pill->pillFrame()->bounds().size, (Size { 33, 16 }));
    EXPECT_FALSE(pill->pillFrame()->isUserInteractionEnabled());
}

// The step is a fixed share of the distance, rounded away from zero: 100 × 0.1167 gives 12, and a
// distance of -5 gives -1. The last step is cut to land on the target, so 96 is followed by 100,
// not 108.
TEST_F(Widgets, TickingLabelCountsInSteps)
{
    struct Case {
        int64_t from, to;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        { 0, 100, { "12", "24", "36", "48", "60", "72", "84", "96", "100" } },
        { 100, 95, { "99", "98", "97", "96", "95" } },
        { 7, 7, { "7" } },
    };
    for (const Case& c : cases) {
        RunLoop::main().reset();
        auto label = makeRef<LTickingLabel>(Rect::make(0, 0, 100, 20), "vaground.ttf", 14);
        label->setTargetNumber_animated(c.from, false);
        label->setTargetNumber_animated(c.to, true);
        std::vector<std::string> shown { label->text() };
        for (int i = 0; i < 20 && label->tickTimer(); ++i) {
            // A tick takes 0.07 seconds; the extra microsecond keeps rounding in the sum from
            // stopping just short of it.
            runTo(now() + 0.07 + 1e-6);
            shown.push_back(label->text());
        }
        EXPECT_EQ(shown, c.shown) << c.to;
    }
}

// Five billion does not fit in 32 bits. A step is about -583 million, so the ninth reaches the
// target; the first is taken at once and the other eight need 0.56 seconds.
TEST_F(Widgets, TickingLabelCountsBeyond32BitsWithASign)
{
    auto label = makeRef<LTickingLabel>(Rect::make(0, 0, 100, 20));
    label->setTargetNumber_animated(-5000000000, true);
    EXPECT_LT(label->numberRate(), -500000000);
    EXPECT_EQ(label->text(), std::to_string(label->numberRate()));
    runTo(1);
    EXPECT_EQ(label->text(), "-5000000000");
    EXPECT_FALSE(label->tickTimer());
}

TEST_F(Widgets, ANewTargetWhileCountingReplacesThePendingTick)
{
    auto label = makeRef<LTickingLabel>(Rect::make(0, 0, 100, 20));
    label->setTargetNumber_animated(100, true);
    runTo(0.07 + 1e-6);
    EXPECT_EQ(label->text(), "24");
    label->setTargetNumber_animated(200, true); // rate ceil(176 × 0.1167) = 21, counting from 24
    EXPECT_EQ(label->text(), "45");
    runTo(0.07 * 1.5);
    EXPECT_EQ(label->text(), "45"); // no second timer left from the first count
    // The new count's tick is due 0.07 after its start. A timer left from the first count would
    // step here too and show 87.
    runTo(0.14 + 1e-6);
    EXPECT_EQ(label->text(), "66");
}

TEST_F(Widgets, GradientWellRedrawsWithANewColour)
{
    auto well = makeRef<LGradientWell>(Rect::make(0, 0, 80, 100));
    auto before = uilibtest::drawView(*well);
    well->clearNeedsDisplay();
    well->setMiddleColor(Color { 1, 0, 0, 1 });
    EXPECT_TRUE(well->needsDisplay());
    auto after = uilibtest::drawView(*well);
    EXPECT_GT(after->pixelAt(40, 30).r, before->pixelAt(40, 30).r + 50);
    // The side edges are darker than the middle.
    EXPECT_LT(after->pixelAt(1, 30).r, after->pixelAt(40, 30).r);
}

// A panel with a progress bar may still be waiting for the end of a pass when the main
// thread ends: it goes with the thread's storage, and the bar taking its parts off as it
// goes (which schedules the end of the pass's tree changes) must not touch that storage.
TEST(WidgetsAtExit, APanelWithAProgressBarReleasedAsTheThreadEndsGoesCleanly)
{
    // The threadsafe style runs the child as a fresh process. There std::exit destroys this
    // thread's thread_local objects but not the block's locals, so the local reference is dropped
    // by hand, leaving the panel to the queued release.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto panel = makeRef<View>(Rect::make(0, 0, 200, 40));
            panel->addSubview(*typeOneBar());
            platform::RunLoop::releaseLater(panel);
            panel = nullptr;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
