/*
 * Drives a drag-and-drop controller with hand-made touches on a virtual clock and checks what it
 * does to the views and what it tells its delegate. The fixture builds two shelves holding four
 * tagged items, and down, move and up hand one finger's events straight to the controller. The
 * recorder turns the delegate's callbacks into lines of text, so a whole gesture is compared as
 * one ordered list. Time passes only through runTo, and a drag starts only when the clock runs
 * while the finger rests. The last test needs no fixture and checks the pattern geometry and
 * redrawing of a dot overlay.
 */
#include "UilibTestSupport.h"

#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "view/uilib/LDragAndDropController.h"
#include "view/uilib/LFadedDotOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class Recorder final : public LDragAndDropControllerDelegate {
public:
    std::vector<std::string> calls;
    bool answersDropWithTouch = false;
    bool giveCopy = true;
    // The request is recorded before the copy is refused, so a refusal still leaves "copy 1" in
    // the list. The returned view has the item's own frame, so any enlargement a test sees is the
    // controller's work.
    Ref<View> getViewCopy_fromTarget(View& view, View&) override
    {
        calls.push_back("copy " + std::to_string(view.tag()));
        if (!giveCopy)
            return {};
        return makeRef<View>(view.frame());
    }
    void viewIsDragging_withTouch(View& view, Touch&) override
    {
        calls.push_back("dragging " + std::to_string(view.tag()));
    }
    void viewDropped_onView(View& view, View& on) override
    {
        calls.push_back("dropped " + std::to_string(view.tag()) + " on " + std::to_string(on.tag()));
    }
    bool respondsToViewDroppedWithTouch() const override { return answersDropWithTouch; }
    void viewDropped_withTouch(View& view, Touch&) override
    {
        calls.push_back("dropped " + std::to_string(view.tag()));
    }
    void draggingViewReleased(View&) override { calls.push_back("released"); }
    void viewClicked_inTarget_withTapCount(View& view, View&, int32_t taps) override
    {
        calls.push_back("clicked " + std::to_string(view.tag()) + " x" + std::to_string(taps));
    }
    void userClickedAtTouch(Touch&) override { calls.push_back("clicked nothing"); }
};

// Two shelves, each a drag-and-drop scroll view with two 40 x 40 draggable views.
class DragAndDrop : public uilibtest::VirtualTime {
protected:
    Ref<Window> window = makeRef<Window>(Rect::make(0, 0, 320, 480));
    Ref<LDragAndDropController> controller = makeRef<LDragAndDropController>();
    Ref<LDragAndDropScrollView> shelves[2];
    Ref<View> items[4];
    Recorder recorder;
    Ref<Touch> finger;

    void SetUp() override
    {
        VirtualTime::SetUp();
        controller->setDelegate(&recorder);
        for (int s = 0; s < 2; ++s) {
            shelves[s] = makeRef<LDragAndDropScrollView>(Rect::make(0, 100 + 200 * s, 320, 100));
            window->addSubview(*shelves[s]);
            std::vector<Ref<View>> draggable;
            for (int i = 0; i < 2; ++i) {
                auto& item = items[s * 2 + i];
                item = makeRef<View>(Rect::make(20 + 100 * i, 30, 40, 40));
                // Tags run 1, 2 on the first shelf and 3, 4 on the second. With s = 1 and i = 1
                // the tag is 4; the shelf starts at y 300 and the item at (120, 30) inside it, so
                // its centre in the window is (140, 350).
                item->setTag(s * 2 + i + 1);
                shelves[s]->addSubview(*item);
                draggable.push_back(item);
            }
            auto target = makeRef<LDragAndDropTarget>();
            target->setTheView(shelves[s]);
            target->setDraggableViews(draggable);
            controller->addTarget(target);
        }
    }
    void down(Point p)
    {
        finger = makeRef<Touch>(*window, p, now());
        controller->touchesBegan_withEvent({ finger }, nullptr);
    }
    void move(Point p)
    {
        finger->moveTo(p, now());
        controller->touchesMoved_withEvent({ finger }, nullptr);
    }
    // The touch gets no new point or time here: it ends where the last move, or else down, left
    // it.
    void up() { controller->touchesEnded_withEvent({ finger }, nullptr); }
};

} // namespace

TEST_F(DragAndDrop, AHeldTouchLiftsAnEnlargedCopyThatDropsOnAnotherView)
{
    down({ 40, 150 }); // item 1, its centre
    // The hold time lies between these two instants: no copy at 0.14 s, a copy at 0.16 s.
    runTo(0.14);
    EXPECT_EQ(controller->tempDraggingView(), nullptr);
    runTo(0.16);
    View* copy = controller->tempDraggingView();
    ASSERT_NE(copy, nullptr);
    // The 40 x 40 item grows 1.5 times about its centre (40, 150), so the origin is (40 - 30, 150
    // - 30).
    EXPECT_EQ(copy->frame(), Rect::make(10, 120, 60, 60));
    EXPECT_FLOAT_EQ(copy->alpha(), 0.7f);
    EXPECT_EQ(copy->superview(), window.get());
    EXPECT_FALSE(shelves[0]->bScrollEnabled());
    EXPECT_FALSE(shelves[0]->touchesShouldCancelInContentView(*items[0]));

    move({ 100, 250 });
    // The copy stays centred on the finger: (100 - 30, 250 - 30).
    EXPECT_EQ(copy->frame(), Rect::make(70, 220, 60, 60));
    move({ 140, 350 }); // over item 4
    up();
    // The two "dragging" lines come from the two moves; the lift itself adds only the copy
    // request.
    EXPECT_EQ(recorder.calls,
        (std::vector<std::string> { "copy 1", "dragging 1", "dragging 1", "dropped 1 on 4", "released" }));
    EXPECT_EQ(controller->tempDraggingView(), nullptr);
    EXPECT_EQ(copy->superview(), nullptr);
    EXPECT_TRUE(shelves[0]->bScrollEnabled());
    EXPECT_TRUE(shelves[1]->bScrollEnabled());
}

TEST_F(DragAndDrop, AnEarlyMoveDragsNothingAndStillTouchesAreClicks)
{
    down({ 40, 150 });
    // Five points of movement before the hold time has passed rule out the drag, and the touch no
    // longer counts as a click either.
    move({ 45, 150 });
    runTo(0.3);
    EXPECT_EQ(controller->tempDraggingView(), nullptr);
    up();
    EXPECT_TRUE(recorder.calls.empty());

    down({ 140, 150 });
    up();
    down({ 300, 20 });
    up();
    // The clock does not run between these downs and ups, so neither can become a drag. (300, 20)
    // lies above both shelves.
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "clicked 2 x1", "clicked nothing" }));
}

TEST_F(DragAndDrop, ADropOnNothingStopsAtTheFirstTargetWhenTheDelegateTakesIt)
{
    recorder.answersDropWithTouch = true;
    down({ 40, 350 }); // item 3, second shelf
    runTo(0.2);
    move({ 300, 20 });
    up();
    // Two targets are registered, yet "dropped 3" must appear only once.
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "copy 3", "dragging 3", "dropped 3", "released" }));
}

TEST_F(DragAndDrop, ACancelledDragRemovesTheCopyAndLetsShelvesScroll)
{
    down({ 40, 150 });
    runTo(0.2);
    View* copy = controller->tempDraggingView();
    ASSERT_NE(copy, nullptr);
    controller->touchesCancelled_withEvent({ finger }, nullptr);
    EXPECT_EQ(copy->superview(), nullptr);
    EXPECT_TRUE(shelves[0]->bScrollEnabled());

    recorder.calls.clear();
    recorder.giveCopy = false; // no copy: no drag, a still touch is a click
    down({ 40, 150 });
    runTo(0.5);
    EXPECT_EQ(controller->tempDraggingView(), nullptr);
    up();
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "copy 1", "clicked 1 x1" }));
}

TEST(FadedDotOverlay, ThePatternCellGrowsWithItsEmbossCopies)
{
    auto overlay = makeRef<LFadedDotOverlay>(Rect::make(0, 0, 100, 100));
    EXPECT_EQ(overlay->patternCell(), Rect::make(0, 0, 10, 10));
    EXPECT_EQ(overlay->patternStep(), (Size { 15, 15 }));
    overlay->createPattern();
    EXPECT_TRUE(overlay->hasPattern());
    // Cleared so that the flag checked below can only have been set by the colour setters.
    overlay->clearNeedsDisplay();
    overlay->setDotColorLight(std::nullopt);
    overlay->setDotColorDark(std::nullopt);
    EXPECT_FALSE(overlay->hasPattern());
    EXPECT_TRUE(overlay->needsDisplay());
    EXPECT_EQ(overlay->patternCell(), Rect::make(0, 0, 8, 8));
    // The step is the cell plus 5 each way: 10 + 5 before, 8 + 5 now that both emboss colours are
    // gone.
    EXPECT_EQ(overlay->patternStep(), (Size { 13, 13 }));
    overlay->createPattern();
    overlay->setDotSize({ 4, 6 });
    EXPECT_FALSE(overlay->hasPattern());
    // With no emboss the cell is the dot itself, so the step is 4 + 5 by 6 + 5.
    EXPECT_EQ(overlay->patternStep(), (Size { 9, 11 }));
}
