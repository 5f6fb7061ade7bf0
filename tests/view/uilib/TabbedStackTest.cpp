/*
 * Tests a tabbed stack controller through one shared log: the child controllers write their
 * appearance calls into it and the delegate writes its selection calls, so a single vector
 * comparison checks both what happened and in which order. The fixture builds a fresh stack with
 * three children before each test and empties the log, which is global and would otherwise carry
 * entries over. The tests then read frames, superviews and tab properties back from the stack
 * after changing its selection, style or entries.
 */
#include "UilibTestSupport.h"

#include "view/uilib/LTabbedStackController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Shared by the children and the delegate so that their calls interleave in one sequence; two
// separate logs could not show that "deselected 0" comes before "Pets willDisappear". Tests clear
// it between steps to look at one step alone.
std::vector<std::string> g_tabbedCalls;

// Each override calls the base class first and then logs the title with the hook's name, so the
// children's entries can be told apart by title.
class TabbedChild : public LViewController {
public:
    explicit TabbedChild(std::string name) { setTitle(std::move(name)); }
    void viewWillAppear(bool animated) override
    {
        LViewController::viewWillAppear(animated);
        g_tabbedCalls.push_back(title() + " willAppear");
    }
    void viewDidAppear(bool animated) override
    {
        LViewController::viewDidAppear(animated);
        g_tabbedCalls.push_back(title() + " didAppear");
    }
    void viewWillDisappear(bool animated) override
    {
        LViewController::viewWillDisappear(animated);
        g_tabbedCalls.push_back(title() + " willDisappear");
    }
    void viewDidDisappear(bool animated) override
    {
        LViewController::viewDidDisappear(animated);
        g_tabbedCalls.push_back(title() + " didDisappear");
    }
};

class TabbedListener final : public LTabbedStackControllerDelegate {
public:
    // The deselected call is optional for a delegate; answering true here is what lets the
    // "deselected" entries be expected in the log.
    bool respondsToDeselectedController() const override { return true; }
    void tabbedStackController_deselectedControllerAtIndex(LTabbedStackController&, uint32_t index) override
    {
        g_tabbedCalls.push_back("deselected " + std::to_string(index));
    }
    void tabbedStackController_selectedControllerAtIndex(LTabbedStackController&, uint32_t index) override
    {
        g_tabbedCalls.push_back("selected " + std::to_string(index));
    }
};

// Three children in a 320 x 480 tabbed stack.
class TabbedStack : public uilibtest::VirtualTime {
protected:
    // Declared before the stack because the stack's initializer already uses children[0], and
    // members are initialized in declaration order.
    Ref<TabbedChild> children[3]
        = { makeRef<TabbedChild>("Pets"), makeRef<TabbedChild>("Town"), makeRef<TabbedChild>("Friends") };
    Ref<LTabbedStackController> stack = makeRef<LTabbedStackController>(children[0].get());
    TabbedListener listener;

    void SetUp() override
    {
        VirtualTime::SetUp();
        // The selection test expects its exact log to start with "deselected 0", so nothing after
        // this clear, neither adding children nor loading the view, may leave an entry.
        g_tabbedCalls.clear();
        stack->addController(children[1].get());
        stack->addController(children[2].get());
        stack->view()->setFrame(Rect::make(0, 0, 320, 480));
        stack->setDelegate(&listener);
    }
    // The cast is unchecked, so it holds only while the entries carry LSquareTab tabs. The index
    // is a position in the current entries and shifts when one is inserted or removed.
    LSquareTab& tab(size_t i) { return static_cast<LSquareTab&>(*stack->allControllerEntries()[i]->tab); }
};

} // namespace

TEST_F(TabbedStack, TheStripWellAndTabsAreLaidOut)
{
    // The strip takes 48 of the 480 points and the well gets the other 432. The content sits 5
    // points inside the well on each side: 320 - 10 = 310 wide and 432 - 10 = 422 high, starting
    // at 48 + 5 = 53.
    EXPECT_EQ(stack->tabView()->frame(), Rect::make(0, 0, 320, 48));
    EXPECT_EQ(stack->backgroundView()->frame(), Rect::make(0, 48, 320, 432));
    EXPECT_EQ(stack->contentView()->frame(), Rect::make(5, 53, 310, 422));
    EXPECT_EQ(stack->topShadow()->frame(), Rect::make(5, 53, 310, 10));
    // The strip must be the last subview, since later subviews are drawn over earlier ones.
    EXPECT_EQ(stack->view()->subviews().back().get(), stack->tabView());
    // Three tabs share 320 points less 4 at each end and two gaps of 6: (320 - 8 - 12) / 3 = 100
    // wide, so each starts 106 after the one before.
    stack->layoutTabs();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(tab(i).frame(), Rect::make(4 + 106.0f * float(i), 4, 100, 40)) << i;
    EXPECT_EQ(tab(1).text(), "Town");
    EXPECT_EQ(children[0]->view()->superview(), stack->contentView());
    // The look set on the controller reached every tab.
    EXPECT_EQ(tab(2).selectedTopColor(), stack->tabSelectedTopColor());
    EXPECT_FLOAT_EQ(tab(2).cornerRadius(), 3);
}

TEST_F(TabbedStack, SelectingSwapsTheChildAndTellsTheDelegate)
{
    stack->tabSelected(&tab(1));
    // The outgoing child's didDisappear comes after the incoming child's didAppear, and the
    // delegate hears "selected" last, when the swap is done.
    EXPECT_EQ(g_tabbedCalls,
        (std::vector<std::string> { "deselected 0", "Pets willDisappear", "Town willAppear", "Town didAppear",
            "Pets didDisappear", "selected 1" }));
    EXPECT_TRUE(tab(1).isSelected());
    EXPECT_EQ(children[1]->view()->superview(), stack->contentView());
    EXPECT_EQ(children[0]->view()->superview(), nullptr);
    EXPECT_EQ(children[1]->view()->frame(), Rect::make(0, 0, 310, 422));

    g_tabbedCalls.clear();
    stack->setSelectedIndex(1); // already selected: only re-marked
    stack->setSelectedIndex(7); // beyond the count: ignored
    EXPECT_TRUE(g_tabbedCalls.empty());

    // With false as the second argument the selection still moves to 2, but neither the delegate
    // nor the children's appearance hooks are heard.
    stack->setSelectedIndex_notify(2, false);
    EXPECT_TRUE(g_tabbedCalls.empty());
    EXPECT_EQ(stack->selectedController(), children[2].get());
    EXPECT_FALSE(tab(1).isSelected());

    stack->setDefaultIndexOnAppear(true);
    stack->setDefaultIndex(0);
    // Selection stands at 2 here, so the appearance itself has to bring it back to the default 0.
    // The log holds just the appearance passed on to Pets: no delegate call and no willDisappear
    // for Friends.
    stack->viewWillAppear(false);
    EXPECT_EQ(stack->selectedIndex(), 0u);
    EXPECT_EQ(g_tabbedCalls, (std::vector<std::string> { "Pets willAppear" }));
}

TEST_F(TabbedStack, StyleChangesReachEveryTabAndLayoutChangesTheViews)
{
    const Color green { 0.1f, 0.6f, 0.2f, 1 };
    stack->setTabSelectedTopColor(green);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(tab(i).selectedTopColor(), green);
    stack->setTabBorderWidth(2);
    EXPECT_FLOAT_EQ(tab(0).borderWidth(), 2);

    stack->layoutTabs();
    const Rect before = tab(0).frame();
    // The strip grows from 48 to 60, so the content moves down to 60 + 5 = 65 and shrinks to 480 -
    // 60 - 10 = 410.
    stack->setTabHeight(60);
    EXPECT_EQ(stack->tabView()->frame(), Rect::make(0, 0, 320, 60));
    EXPECT_EQ(stack->contentView()->frame(), Rect::make(5, 65, 310, 410));
    EXPECT_EQ(tab(0).frame().size.height, before.size.height + 0); // tabs not laid out again

    // The changeable view of the entries goes through the same operations: a tab put in
    // is laid out in the strip, one replaced or taken out leaves it.
    LTabbedStackEntries entries = stack->mutableControllerEntries();
    auto extra = makeRef<LTabbedStackEntry>();
    extra->controller = makeRef<TabbedChild>("Extra");
    extra->tab = makeRef<LSquareTab>(Rect {});
    entries.insertObject_atIndex(extra, 1);
    EXPECT_EQ(stack->countOfControllers(), 4u);
    EXPECT_EQ(extra->tab->superview(), stack->tabView());
    // Four tabs leave (320 - 8 - 18) / 4 = 73.5 points each, so the second starts at 4 + 73.5 + 6
    // = 83.5.
    EXPECT_FLOAT_EQ(extra->tab->frame().origin.x, 4 + (320 - 8 - 3 * 6) / 4.0f + 6) << "the second of four";
    Ref<LTabbedStackEntry> range[2];
    // Copies two entries starting at index 1 into the caller's array, which must have room for
    // them. The insertion pushed Town from index 1 to 2, so it comes back second.
    stack->getControllers_range(range, 1, 2);
    EXPECT_EQ(range[0], extra);
    EXPECT_EQ(range[1]->controller.get(), children[1].get());
    auto swapped = makeRef<LTabbedStackEntry>();
    swapped->controller = makeRef<TabbedChild>("Swapped");
    swapped->tab = makeRef<LSquareTab>(Rect {});
    entries.replaceObjectAtIndex_withObject(1, swapped);
    EXPECT_EQ(extra->tab->superview(), nullptr);
    EXPECT_EQ(swapped->tab->superview(), stack->tabView());
    entries.removeObjectAtIndex(1);
    EXPECT_EQ(swapped->tab->superview(), nullptr);
    EXPECT_EQ(entries.count(), 3u);

    // Removing the selected entry keeps the index and the removed child's view.
    stack->removeControllersAtIndexes({ 0 });
    EXPECT_EQ(stack->countOfControllers(), 2u);
    EXPECT_EQ(stack->selectedIndex(), 0u);
    EXPECT_EQ(children[0]->view()->superview(), stack->contentView());
}
