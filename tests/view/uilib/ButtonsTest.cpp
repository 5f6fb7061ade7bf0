/*
 * Checks buttons, toggles, segments, overlays and the frame presets, mostly by what shows on a
 * button's parent frame: its highlight, its greying and its scale. The fixture puts one simple
 * button in a window, so touches can take the real way through the window or be sent as control
 * events directly. Animations follow a virtual clock that tests move by hand. Looks are read from
 * properties where possible and from drawn pixels where the drawing itself matters.
 */
#include "UilibTestSupport.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ViewRendering.h"
#include "platform/ui/Window.h"
#include "view/uilib/LBlockingOverlay.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LButtonPillFrame.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LInvisibleView.h"
#include "view/uilib/LSegmentButton.h"
#include "view/uilib/LSegmentControl.h"
#include "view/uilib/LToggleButton.h"
#include "view/uilib/LTogglePushButton.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

class Buttons : public uilibtest::VirtualTime {
protected:
    Buttons()
    {
        window->addSubview(*frame);
        // The button lives in the frame, which the fixture holds. The raw pointer is good for as
        // long as the frame keeps it.
        button = &LFramePresets::addSimpleButton(*frame);
    }
    // The same finger number each time, so a Began, Moved and Ended make up one touch. The window
    // finds the view under the point.
    void finger(TouchPhase phase, Point p) { window->handleFingers({ { 1, phase, p } }, now()); }
    // Reads the value shown at this moment of an animation, not the one it is heading for.
    float scaleNow() const { return frame->layer().presentationValueForKeyPath("transform.scale.x").floatValue(); }

    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    Ref<LFrame> frame = makeRef<LFrame>(Rect::make(100, 100, 80, 40));
    LButton* button = nullptr;
};

} // namespace

TEST_F(Buttons, TouchDownHighlightsAndGrowsReleaseUndoes)
{
    // The scale is in percent: 110 grows the frame to 1.1.
    button->expandScale = 110;
    finger(TouchPhase::Began, { 140, 120 });
    EXPECT_TRUE(frame->drawButtonHighlight);
    // 0.03 falls within the growth, so the scale lies between the two ends. By 0.07 it has
    // arrived.
    runTo(0.03);
    EXPECT_GT(scaleNow(), 1.0f);
    EXPECT_LT(scaleNow(), 1.1f);
    runTo(0.07);
    EXPECT_NEAR(scaleNow(), 1.1f, 1e-3);
    finger(TouchPhase::Ended, { 140, 120 });
    EXPECT_FALSE(frame->drawButtonHighlight);
    runTo(0.2);
    // The whole transform has to be back to identity, which asks for more than a horizontal scale
    // of 1.
    EXPECT_TRUE(frame->layer().transform().isIdentity());

    // With the initial scale of 100 only the highlight shows.
    button->expandScale = 100;
    finger(TouchPhase::Began, { 140, 120 });
    runTo(0.3);
    EXPECT_TRUE(frame->drawButtonHighlight);
    EXPECT_NEAR(scaleNow(), 1.0f, 1e-6);
    // A finger dragged off keeps the highlight until it lifts outside.
    finger(TouchPhase::Moved, { 400, 300 });
    EXPECT_TRUE(frame->drawButtonHighlight);
    finger(TouchPhase::Ended, { 400, 300 });
    EXPECT_FALSE(frame->drawButtonHighlight);
}

TEST_F(Buttons, DisablingGreysOrDarkensByItsFlags)
{
    struct Case {
        bool grays, darkens;
        bool grayed, highlighted;
    };
    for (Case c :
        { Case { true, false, true, false }, Case { false, true, false, true }, Case { false, false, false, false } }) {
        button->graysImageWhenDisabled = c.grays;
        button->darkensImageWhenDisabled = c.darkens;
        // Both marks are cleared first, so that a case cannot pass on what the one before left.
        frame->grayed = frame->drawButtonHighlight = false;
        button->setEnabled(false);
        EXPECT_EQ(frame->grayed, c.grayed);
        EXPECT_EQ(frame->drawButtonHighlight, c.highlighted);
        button->setEnabled(true);
        EXPECT_FALSE(frame->grayed);
        EXPECT_FALSE(frame->drawButtonHighlight);
    }
}

// On screen the compositor redraws only what was marked: a button already shown must
// look grey at the next frame once disabled, and red again once enabled.
TEST_F(Buttons, DisablingADrawnButtonShowsItGreyAtTheNextFrame)
{
    Ref<GLContext> gl = testsupport::HeadlessGL::create(480, 320);
    // With no GL context there is nothing to draw on, and the test ends here.
    if (!gl)
        return;
    auto compositor = makeRef<Compositor>(480, 320, 1);
    frame->setFrameBackgroundColor(Color { 1, 0, 0, 1 });
    // Clears to black and draws the window, then reads the middle of the frame: (100 + 80 / 2, 100
    // + 40 / 2) = (140, 120). A failed read is reported and gives an empty pixel.
    auto shown = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(*window);
        auto pixels = gl->readPixels();
        EXPECT_TRUE(pixels);
        return pixels ? pixels->pixelAt(140, 120) : GLPixel {};
    };
    // This first drawing is part of the test: the button has to be on screen already for the later
    // frames to show that the change marked it for redrawing.
    EXPECT_EQ(shown().r, 255);
    button->setEnabled(false);
    GLPixel grey = shown();
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_NEAR(grey.r, 76, 2); // trunc(0.3 × 255)
    button->setEnabled(true);
    GLPixel again = shown();
    EXPECT_EQ(again.r, 255);
    EXPECT_EQ(again.g, 0);
    // Done while the GL context is still there, as GL objects can be released only in a living
    // context.
    compositor->purge();
}

TEST_F(Buttons, NoActionsWhileTheApplicationIgnoresInteraction)
{
    int clicks = 0;
    button->addBlock_forControlEvents([&](Control&, Event*) { ++clicks; }, ControlEventTouchUpInside);
    Application::sharedApplication().beginIgnoringInteractionEvents();
    // Two events at once: the touch down would highlight the frame and the release would count a
    // click. Neither may happen.
    button->sendActionsForControlEvents(ControlEventTouchUpInside | ControlEventTouchDown);
    // The application object is shared, so the begin has to be matched here or later tests would
    // get no actions.
    Application::sharedApplication().endIgnoringInteractionEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(frame->drawButtonHighlight);
    button->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Buttons, SegmentControlKeepsOneSelected)
{
    LSegmentControl control;
    std::vector<Ref<LFrame>> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(makeRef<LFrame>(Rect::make(float(i) * 50, 0, 40, 30)));
        auto segment = makeRef<LSegmentButton>(frames.back()->bounds());
        // The highlight shows on the parent frame, so each segment gets a frame of its own, and
        // the checks read those frames.
        segment->setParentFrame(frames.back().get());
        frames.back()->addSubview(*segment);
        control.addButton(*segment);
    }
    control.setButtonSelectedAtIndex(1);
    EXPECT_EQ(control.selectedIndex(), 1);
    EXPECT_FALSE(frames[0]->drawButtonHighlight);
    EXPECT_TRUE(frames[1]->drawButtonHighlight);
    EXPECT_FALSE(frames[2]->drawButtonHighlight);
    // An index beyond the three segments is kept as given, and no segment is highlighted.
    control.setButtonSelectedAtIndex(5);
    EXPECT_EQ(control.selectedIndex(), 5);
    for (const auto& f : frames)
        EXPECT_FALSE(f->drawButtonHighlight);
    // A segment stays highlighted after a release on it.
    control.buttonArray()[2]->sendActionsForControlEvents(ControlEventTouchDown);
    // A plain button would drop its highlight at this release. The selected segment has to keep
    // it.
    control.buttonArray()[2]->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_TRUE(frames[2]->drawButtonHighlight);
}

namespace {

// Answers whether a change may happen and lists the states it was told of, so a veto shows as a
// missing entry.
class ToggleListener final : public LToggleButtonDelegate {
public:
    bool answer = true;
    std::vector<int32_t> told;
    bool respondsToShouldChange() const override { return true; }
    bool toggleButton_shouldChangeStateTo(LToggleButton&, int32_t) override { return answer; }
    void toggleButton_changedState_withUserInfo(LToggleButton&, int32_t state, Object*) override
    {
        told.push_back(state);
    }
};

} // namespace

TEST_F(Buttons, ToggleShrinksAndGrowsAndMayBeVetoed)
{
    auto toggle = makeRef<LToggleButton>(frame->bounds());
    toggle->setParentFrame(frame.get());
    auto listener = makeRef<ToggleListener>();
    toggle->toggleDelegate = listener;
    toggle->buttonTouched();
    EXPECT_EQ(toggle->state(), 1);
    // In percent again: state 1 draws the frame at 72, which is 0.72 once the animation is over.
    EXPECT_EQ(frame->baseScale, 72);
    runTo(0.35);
    EXPECT_NEAR(scaleNow(), 0.72f, 1e-3);
    // The second touch goes on to state 2, where the frame is back at full size.
    toggle->buttonTouched();
    EXPECT_EQ(toggle->state(), 2);
    runTo(0.7);
    EXPECT_TRUE(frame->layer().transform().isIdentity());
    listener->answer = false;
    toggle->buttonTouched();
    // After the veto the state stays at 2, and the list below still ends with 2: the listener is
    // asked but not told.
    EXPECT_EQ(toggle->state(), 2);
    EXPECT_EQ(listener->told, (std::vector<int32_t> { 1, 2 }));
    toggle->setStateAndUpdateDisplay(1);
    // Reads the layer's own value, not the one on display, so it holds at once without moving the
    // clock.
    EXPECT_NEAR(frame->layer().valueForKeyPath("transform.scale.x").floatValue(), 0.72f, 1e-6);
}

TEST_F(Buttons, PushToggleLayoutAndCodeSentTouchesLeaveItAsItWas)
{
    auto push = makeRef<LTogglePushButton>();
    EXPECT_EQ(push->frame(), Rect::make(0, 0, 60, 26));
    // The two parts are centred in the halves of the 60 x 26 frame: x at 15 and 45, y at 13.
    EXPECT_EQ(push->indicatorView()->center(), (Point { 15, 13 }));
    EXPECT_EQ(push->accessoryContainer()->center(), (Point { 45, 13 }));
    // Rounded by 3 and clipped: the corner pixel stays clear, the edge beside it is drawn.
    auto shown = GraphicsContext::bitmapContext(60, 26, 1);
    renderViewInContext(*push, *shown);
    EXPECT_LT(shown->pixelAt(0, 0).a, 32); // only the rounded edge's anti-aliasing
    EXPECT_GT(shown->pixelAt(30, 0).a, 200);
    EXPECT_FALSE(push->isOn());
    // An action sent by code does not switch it, but toggleState() does.
    push->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_FALSE(push->isOn());
    push->toggleState();
    EXPECT_TRUE(push->isOn());
}

TEST_F(Buttons, InvisibleViewPassesTouchesOnItselfAndBlockingOverlayTakesAll)
{
    auto behind = View::viewWithFrame(Rect::make(0, 0, 480, 320));
    auto invisible = makeRef<LInvisibleView>(Rect::make(0, 0, 480, 320));
    auto child = View::viewWithFrame(Rect::make(10, 10, 50, 50));
    invisible->addSubview(*child);
    auto root = View::viewWithFrame(Rect::make(0, 0, 480, 320));
    root->addSubview(*behind);
    root->addSubview(*invisible);
    // The invisible view covers the whole root, yet a point on its bare area falls through to the
    // view behind. At (20, 20) its child, which spans 10 to 60, takes the touch.
    EXPECT_EQ(root->hitTest_withEvent({ 300, 200 }, nullptr), behind.get());
    EXPECT_EQ(root->hitTest_withEvent({ 20, 20 }, nullptr), child.get());

    auto overlay = makeRef<LBlockingOverlay>(Rect::make(0, 0, 200, 100));
    overlay->setText("Saving...");
    root->addSubview(*overlay);
    // Added last, the overlay lies on top and takes the point the child had before. Hiding it
    // gives the point back to the child.
    EXPECT_EQ(root->hitTest_withEvent({ 20, 20 }, nullptr), overlay.get());
    // 5 points are left free on each side: 200 - 10 = 190 and 100 - 10 = 90.
    EXPECT_EQ(overlay->textLabel()->frame(), Rect::make(5, 5, 190, 90));
    overlay->setHidden(true);
    EXPECT_EQ(root->hitTest_withEvent({ 20, 20 }, nullptr), child.get());
}

TEST_F(Buttons, ButtonFramePairsWireTheirAction)
{
    auto pair = makeRef<LButtonPillFrame>();
    int pressed = 0;
    auto host = View::viewWithFrame(Rect::make(0, 0, 200, 200));
    pair->initWithView_withDelegate_action_rect(
        *host, [&](Control&, Event*) { ++pressed; }, Rect::make(5, 5, 50, 50));
    ASSERT_TRUE(pair->getPillFrame());
    // The button has to point at the very frame that was put into the host, or its highlight would
    // show on another one.
    EXPECT_EQ(pair->button()->parentFrame(), pair->frame().get());
    EXPECT_EQ(pair->frame()->superview(), host.get());
    pair->button()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(pressed, 1);
}

TEST(Presets, BadgeWidensToTheLeftAndHidesAtZero)
{
    auto badge = makeRef<LFrame>(Rect::make(100, 0, 20, 20));
    LFramePresets::setupAsBadgeFrame(*badge, redColor());
    LFramePresets::refreshBadgeNumber(*badge, 7);
    EXPECT_EQ(badge->text(), "7");
    EXPECT_EQ(badge->frame(), Rect::make(100, 0, 20, 20));
    LFramePresets::refreshBadgeNumber(*badge, 42);
    // The expected growth is measured with the badge's own font, in whole points, so the test does
    // not depend on the font's exact metrics.
    float four = std::trunc(LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        "4", *badge->getFont(), {}, LineBreakMode::WordWrap)
                                .width);
    // Guards the next checks: with a width near 0 a badge that did not widen would pass.
    EXPECT_GT(four, 3);
    EXPECT_EQ(badge->text(), "42");
    // The right edge stays at 120 while the badge grows to the left. With a digit 8 wide, 42 gives
    // x = 92 and a width of 28.
    EXPECT_EQ(badge->frame(), Rect::make(120 - 20 - four, 0, 20 + four, 20));
    EXPECT_FALSE(badge->isHidden());
    LFramePresets::refreshBadgeNumber(*badge, 0);
    EXPECT_TRUE(badge->isHidden());
    // Hiding also takes back the widening, so the next number starts from the original frame.
    EXPECT_EQ(badge->frame(), Rect::make(100, 0, 20, 20));
}

TEST(Presets, DispatcherCloseButtonAndTabbedBounds)
{
    struct Case {
        int32_t type;
        const char* text;
    };
    // Types 0, 13 and -1 all end up with the text "OK", so a negative type is accepted as well.
    for (Case c : { Case { 0, "OK" }, Case { 13, "OK" }, Case { -1, "OK" }, Case { 4, "x" }, Case { 2, "Home" } }) {
        auto frame = makeRef<LFrame>(Rect::make(0, 0, 90, 30));
        LFramePresets::setupAsGenericType(*frame, c.type);
        EXPECT_EQ(frame->text(), c.text) << c.type;
    }
    auto badge = makeRef<LFrame>(Rect::make(0, 0, 20, 20));
    LFramePresets::setupAsGenericType(*badge, 12);
    EXPECT_EQ(badge->frameBackgroundColor(), redColor());
    // Far more than half of the 20 point side.
    EXPECT_EQ(badge->cornerRadius, 1000);

    auto close = makeRef<LFrame>(Rect::make(10, 10, 90, 17));
    LFramePresets::setupAsCloseButton(*close);
    // The 90 x 17 given above is overridden. With sides of 40, a radius of 20 makes the button a
    // circle.
    EXPECT_EQ(close->bounds().size, (Size { 40, 40 }));
    EXPECT_EQ(close->cornerRadius, 20);
    // The 35 points come off the top alone: 480 - 35 = 445, so the lower edge stays at 480.
    EXPECT_EQ(LFramePresets::adjustBoundsForTabbedView(Rect::make(0, 0, 320, 480)), Rect::make(0, 35, 320, 445));
    EXPECT_EQ(LFramePresets::editFrame()->text(), "Edit");
}

TEST(Presets, SpeechBubbleGrowsItsTailOnce)
{
    auto bubble = makeRef<LSpeechBubbleFrame>(Rect::make(50, 60, 100, 50));
    bubble->setPointToPointAt({ 80, 40 });
    bubble->completeOutline();
    // Called twice on purpose: a second call must not add another tail.
    bubble->completeOutline();
    // Points are fractions of the 100 x 50 frame at (50, 60). The tip at (80, 40) becomes (80 -
    // 50) / 100 = 0.3 and (40 - 60) / 50 = -0.4. The tail adds three points to the four corners.
    const std::vector<Point> want { { 0, 0 }, { 0.2f, 0 }, { 0.3f, -0.4f }, { 0.5f, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    ASSERT_EQ(bubble->points().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(bubble->points()[i].x, want[i].x, 1e-6) << i;
        EXPECT_NEAR(bubble->points()[i].y, want[i].y, 1e-6) << i;
    }
    EXPECT_EQ(bubble->cornersRounded(), (std::vector<bool> { false, false, false, false, false, false, false }));
    // The tip has a negative y, so it lies outside the bounds and clipping would cut it off.
    EXPECT_FALSE(bubble->clipsToBounds());
}

TEST(ShadowViews, BorderBarsOverlayPassesTouchesAndColourChangesRedraw)
{
    struct Case {
        int32_t direction;
        Rect bar;
        Point offset;
    };
    // In a frame 14 high with a border of 4, direction 0 puts the bar at the bottom, 14 - 4 = 10,
    // with the shadow moved down. Direction 1 puts it at the top with the shadow moved up.
    // Direction 7 fills the frame and moves nothing.
    for (Case c : { Case { 0, Rect::make(0, 10, 300, 4), { 0, 2 } }, Case { 1, Rect::make(0, 0, 300, 4), { 0, -2 } },
             Case { 7, Rect::make(0, 0, 300, 14), { 0, 0 } } }) {
        auto border = makeRef<LShadowBorder>(Rect::make(0, 0, 300, 14));
        border->borderWidth = 4;
        border->direction = c.direction;
        EXPECT_EQ(border->barRect(), c.bar);
        EXPECT_EQ(border->shadowOffset(), c.offset);
    }
    auto overlay = makeRef<LShadowOverlay>(Rect::make(0, 0, 100, 40), 1);
    EXPECT_FALSE(overlay->pointInside_withEvent({ 10, 10 }, nullptr));
    auto drawn = uilibtest::drawView(*overlay);
    // 0.35 x 255 is about 89. The shadow fades down the view and is nearly gone in the last row,
    // 39.
    EXPECT_NEAR(drawn->pixelAt(50, 0).a, 89, 3); // 0.35 at the top
    EXPECT_LT(drawn->pixelAt(50, 39).a, 5);
    Color same = Color { 0, 0, 0, 0.5f };
    overlay->setShadowColor(same);
    // The first colour may itself have asked for a redraw, so the mark is cleared before the same
    // colour is set again.
    overlay->clearNeedsDisplay();
    overlay->setShadowColor(same);
    EXPECT_FALSE(overlay->needsDisplay());
    overlay->setShadowColor(Color { 1, 0, 0, 0.5f });
    EXPECT_TRUE(overlay->needsDisplay());
}
