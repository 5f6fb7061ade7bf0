/*
 * Drives a container of sliding tool bars, and a view that cycles through its entries, on virtual
 * time, so that positions halfway through an animation can be checked to the hundredth of a
 * second. The bar tests share a container holding two bars: four items that slide left and hide
 * while closed, and two that slide down, stay visible and start half a second later. Opening or
 * closing the container starts the item animations, runTo carries them forward, and the recorders
 * note what the bars and the container report back. Bars are set up and added to the container
 * before they are registered with it.
 */
#include "WidgetsTestSupport.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Services.h"
#include "view/widgets/QVCycleView.h"
#include "view/widgets/QVToolBar.h"
#include "view/widgets/QVWidgetTutorialHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace platform;

namespace {

class ToggleRecorder : public Object, public QVToolBarContainerDelegate {
public:
    // Despite the name, the call arrives when item animations end. The container's state has
    // already changed by then, so 0 reads as open.
    void toolBarWillToggle(QVToolBarContainer& container) override
    {
        trace += container.toolBarState() == 0 ? "open " : "closed ";
    }
    std::string trace;
};

class TutorialRecorder : public QVWidgetTutorialHooks {
public:
    // Keeps the direction, which tells the two bars apart: 1 for left, 2 for down.
    void toolBarAnimateOpen(QVToolBar& bar) override { opened.push_back(bar.toolBarDirection()); }
    std::vector<int32_t> opened;
};

// Where the view shows now (its model value jumps to the end when an animation starts).
Point shownCenter(View& view)
{
    return view.layer().presentationValueForKeyPath("position").pointValue();
}

class Widgets_ToolBars : public widgetstest::VirtualTime {
protected:
    // GoogleTest runs this before SetUp, which resets the main run loop, so anything timed belongs
    // in the tests themselves.
    Widgets_ToolBars()
    {
        container->oneTimeInit();
        for (QVToolBar* bar : { left.get(), down.get() }) {
            container->addSubview(*bar);
        }
        left->oneTimeInit_toggleVis(1, true);
        down->oneTimeInit_toggleVis(2, false);
        // All four views start at the same place, centred on (420, 25), so each distance an item
        // travels comes from its index alone.
        for (int i = 0; i < 4; ++i)
            left->addItem(*makeRef<View>(Rect::make(400, 10, 40, 30)));
        down->addItem(*makeRef<View>(Rect::make(10, 10, 50, 20)));
        down->addItem(*makeRef<View>(Rect::make(10, 10, 50, 20)));
        container->registerToolBar_delay(*left, 0);
        container->registerToolBar_delay(*down, 0.5f);
        // The delegate is handed over as a bare pointer; the fixture's own Ref keeps the recorder
        // alive during the test.
        container->setContainerDelegate(recorder.get());
    }

    Ref<QVToolBarContainer> container = makeRef<QVToolBarContainer>(Rect::make(0, 0, 480, 320));
    Ref<QVToolBar> left = makeRef<QVToolBar>(Rect::make(0, 0, 480, 320));
    Ref<QVToolBar> down = makeRef<QVToolBar>(Rect::make(0, 0, 480, 320));
    Ref<ToggleRecorder> recorder = makeRef<ToggleRecorder>();
};

} // namespace

// With a step of 0.1 s and n items, item i opens for (i + 1) steps after waiting (n - 1 - i)
// steps, and closes for (n - 1 - i) steps after waiting i. Item 0 of four, after a global delay of
// 0.2, opens from 0.5 to 0.6 and closes from 0.2 to 0.5. The returned value is the end time, the
// same for every item of the bar.
TEST_F(Widgets_ToolBars, StaggeredTimingEndsEveryItemTogether)
{
    struct Case {
        size_t index;
        float openDuration, openDelay, closeDuration, closeDelay;
    };
    // Four items, items hidden while closed, global delay 0.2.
    for (Case c : { Case { 0, 0.1f, 0.5f, 0.3f, 0.2f }, Case { 1, 0.2f, 0.4f, 0.2f, 0.3f },
             Case { 3, 0.4f, 0.2f, 0.0f, 0.5f } }) {
        float duration = 0, delay = 0;
        float end = left->getOpenAnimState_globalDelay_duration_delay(c.index, 0.2f, &duration, &delay);
        EXPECT_NEAR(duration, c.openDuration, 1e-5) << c.index;
        EXPECT_NEAR(delay, c.openDelay, 1e-5) << c.index;
        EXPECT_NEAR(end, 0.6f, 1e-5) << c.index;
        end = left->getCloseAnimState_globalDelay_duration_delay(c.index, 0.2f, &duration, &delay);
        EXPECT_NEAR(duration, c.closeDuration, 1e-5) << c.index;
        EXPECT_NEAR(delay, c.closeDelay, 1e-5) << c.index;
        EXPECT_NEAR(end, 0.5f, 1e-5) << c.index;
    }
    // Without toggling, every item moves for one step after the global delay.
    float duration = 0, delay = 0;
    EXPECT_NEAR(down->getOpenAnimState_globalDelay_duration_delay(1, 0.3f, &duration, &delay), 0.4f, 1e-5);
    EXPECT_NEAR(delay, 0.3f, 1e-5);
    // Three steps, not four: when closing, the last item has a duration of zero.
    EXPECT_NEAR(left->totalCloseTime(0), 0.3f, 1e-5);

    throwOnAssertion();
    // Both out-pointers are required; a null one raises an assertion.
    EXPECT_THROW(left->getOpenAnimState_globalDelay_duration_delay(0, 0, nullptr, &delay), AssertionFailedException);
    resetAssertionHandler();
}

TEST_F(Widgets_ToolBars, ItemsOpenAlongTheDirectionWithSpacingAndOverrides)
{
    left->setOffset(5);
    // Item 2 of 40-wide items: two items and their spacing, half of itself, one more spacing.
    EXPECT_FLOAT_EQ(left->getOffset_orient(2, 0), 2 * (40 + 5) + 20 + 5);
    // Opening left subtracts the 115 worked out above from the closed centre's x and leaves y
    // alone.
    EXPECT_EQ(left->openCenter(2), (Point { 420 - 115, 25 }));
    left->setFixedGlobalOffset({ 0, 7 });
    // Item 0 moves by half its width plus one spacing, 20 + 5, and the fixed offset then lowers it
    // by 7, from 25 to 32.
    EXPECT_EQ(left->openCenter(0), (Point { 420 - 25, 32 }));
    // The down bar has no spacing set: one item height of 20 plus half of the next makes 30.
    EXPECT_EQ(down->openCenter(1), (Point { 35, 20 + 30 }));

    auto extra = makeRef<View>(Rect::make(0, 0, 10, 10));
    down->addItem_offsetOverride(*extra, { 100, -3 });
    // The override replaces the stacking offset altogether: the closed centre (5, 5) plus (100,
    // -3).
    EXPECT_EQ(down->openCenter(2), (Point { 105, 2 }));
}

TEST_F(Widgets_ToolBars, ContainerOpensStaggeredRefusesWhileAnimatingAndClosesInReverse)
{
    auto hooks = makeRef<TutorialRecorder>();
    Services::set<QVWidgetTutorialHooks>(hooks);
    View& first = *left->items()[0]->view;
    View& last = *left->items()[3]->view;
    EXPECT_TRUE(first.isHidden());

    // The state changes at once, while the items are still at their closed places.
    EXPECT_TRUE(container->tryOpen());
    EXPECT_EQ(container->toolBarState(), 0);
    EXPECT_TRUE(container->isAnimating());
    EXPECT_FALSE(first.isHidden());
    EXPECT_FALSE(container->tryOpen());
    EXPECT_FALSE(container->tryClose()) << "nothing closes while a bar animates";

    runTo(0.29);
    EXPECT_EQ(shownCenter(first), (Point { 420, 25 })) << "item 0 waits 0.3 s";
    EXPECT_LT(shownCenter(last).x, 420) << "item 3 is on its way";
    EXPECT_GT(shownCenter(last).x, left->openCenter(3).x);
    // The left bar ends at 0.4 s, whereas the down bar counts as animating even while it waits for
    // its delay.
    runTo(0.45);
    EXPECT_EQ(shownCenter(first), left->openCenter(0));
    EXPECT_EQ(shownCenter(last), left->openCenter(3));
    EXPECT_FALSE(left->animating());
    EXPECT_TRUE(down->animating()) << "the second bar starts after its 0.5 s";
    // Only the left bar has reported by now, as the down bar is still waiting.
    EXPECT_EQ(hooks->opened, std::vector<int32_t> { 1 });
    EXPECT_EQ(recorder->trace, "");
    runTo(0.7);
    EXPECT_FALSE(container->isAnimating());
    // Told once for every item animation of the last bar that ends.
    EXPECT_EQ(recorder->trace, "open open ");

    // The menu button closes when it cannot open; the last bar closes first, and the
    // first starts after the second's close time and registered delay (0.1 + 0.5 s).
    recorder->trace.clear();
    // The clock stands at 0.7 s here, so the down bar closes by 0.8 and the left bar runs from 1.3
    // to 1.6.
    container->toggleOpenCloseState();
    EXPECT_EQ(container->toolBarState(), 1);
    runTo(0.81);
    EXPECT_EQ(shownCenter(*down->items()[0]->view), (Point { 35, 20 }));
    runTo(1.29);
    EXPECT_EQ(shownCenter(first), left->openCenter(0)) << "the first bar waits for the second";
    runTo(1.55);
    EXPECT_EQ(shownCenter(last), left->openCenter(3)) << "the last item jumps back when all end, at 0.3 s";
    EXPECT_LT(shownCenter(first).x, 420);
    EXPECT_GT(shownCenter(first).x, left->openCenter(0).x);
    EXPECT_FALSE(first.isHidden());
    runTo(1.7);
    EXPECT_TRUE(first.isHidden());
    EXPECT_TRUE(last.isHidden());
    EXPECT_EQ(first.center(), (Point { 420, 25 }));
    // The left bar is the last to close, so its four items give four reports, against two from the
    // down bar on opening.
    EXPECT_EQ(recorder->trace, "closed closed closed closed ");
}

// Hiding an open container starts the same staggered close, begun at 1 s and over by 1.9, hence
// the check at 2.
TEST_F(Widgets_ToolBars, HidingTheContainerClosesItAndEmptyBarsReportNothing)
{
    EXPECT_TRUE(container->tryOpen());
    runTo(1);
    container->setHidden(true);
    EXPECT_EQ(container->toolBarState(), 1);
    runTo(2);
    EXPECT_TRUE(left->items()[0]->view->isHidden());

    auto lone = makeRef<QVToolBarContainer>(Rect::make(0, 0, 100, 100));
    lone->oneTimeInit();
    auto empty = makeRef<QVToolBar>(Rect::make(0, 0, 100, 100));
    empty->oneTimeInit_toggleVis(4, true);
    lone->addSubview(*empty);
    lone->registerToolBar_delay(*empty, 0);
    auto quiet = makeRef<ToggleRecorder>();
    lone->setContainerDelegate(quiet.get());
    // With no items nothing animates, so the close that follows is accepted straight away and no
    // delegate call is made.
    EXPECT_TRUE(lone->tryOpen());
    EXPECT_FALSE(empty->animating());
    EXPECT_TRUE(lone->tryClose());
    runTo(3);
    EXPECT_EQ(quiet->trace, "");

    // This bar was neither set up nor added to the container, and registering it is refused.
    auto stray = makeRef<QVToolBar>(Rect::make(0, 0, 10, 10));
    throwOnAssertion();
    EXPECT_THROW(lone->registerToolBar_delay(*stray, 0), AssertionFailedException);
    resetAssertionHandler();
}

namespace {

// Writes one character for each hidden child and the tag for a visible one: "-1-" means that only
// the middle one of three shows.
std::string shownEntries(const QVCycleView& cycle)
{
    std::string shown;
    for (const Ref<View>& child : cycle.subviews())
        shown += child->isHidden() ? "-" : std::to_string(child->tag());
    return shown;
}

} // namespace

TEST_F(Widgets_ToolBars, CycleViewsShowEachEntryForItsSecondsAndKeepANegativeOneForGood)
{
    auto cycle = makeRef<QVCycleView>(Rect::make(0, 0, 50, 50));
    for (int32_t seconds : { 2, 5, -1 })
        cycle->addCycleEntry_timing(*makeRef<View>(), seconds);
    // Changes the middle entry from 5 seconds to 1 after it was added; the sequence below depends
    // on the new value.
    cycle->setTiming_forAddedView(1, *cycle->subviews()[1]);
    EXPECT_EQ(shownEntries(*cycle), "---");
    cycle->start();
    std::string seen = shownEntries(*cycle);
    for (int tick = 0; tick < 6; ++tick) {
        cycle->timerFired(1);
        seen += " " + shownEntries(*cycle);
    }
    // The first group is the state right after start, then one follows per tick: entry 0 lasts two
    // ticks, entry 1 one tick, and entry 2 stays.
    EXPECT_EQ(seen, "0-- 0-- -1- --2 --2 --2 --2");
    EXPECT_EQ(cycle->tag(), -1);

    throwOnAssertion();
    // A cycle that has been started may not be started again, and a timing can be set only for a
    // view that was added.
    EXPECT_THROW(cycle->start(), AssertionFailedException);
    EXPECT_THROW(cycle->setTiming_forAddedView(3, *makeRef<View>()), AssertionFailedException);
    resetAssertionHandler();
}
