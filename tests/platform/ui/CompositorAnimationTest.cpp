/*
 * Renders a window into an off-screen 100 by 100 frame at chosen moments of virtual time and reads
 * pixels back to see where animated views are drawn. The fixture supplies a manual clock, a
 * compositor and a window; renderAt runs the loop to a moment, clears to black, draws and reads
 * the frame. Times passed to it count from the clock's start, not from the previous call, so
 * within a test they have to rise.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// A 100 x 100 pixel frame at scale 1 on virtual time: what the window shows while
// animations run.
class CompositorAnimationTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(100, 100); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override
    {
        compositor->purge();
        Layer::resetAnimations();
        ViewAnimation::reset();
        RunLoop::main().reset();
        Application::reset();
    }
    GLImage renderAt(double seconds)
    {
        RunLoop::main().runUntilDate(kStart + seconds);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(*window);
        auto frame = testsupport::HeadlessGL::context().readPixels();
        EXPECT_TRUE(frame);
        return frame ? *frame : GLImage {};
    }
    static int red(const GLImage& frame, uint32_t x, uint32_t y) { return frame.pixelAt(x, y).r; }
    static int blue(const GLImage& frame, uint32_t x, uint32_t y) { return frame.pixelAt(x, y).b; }

    static constexpr double kStart = 20;
    ManualClock clock { kStart };
    // Declared after the clock it refers to, so it is destroyed first and the override ends while
    // the clock still exists.
    Clock::ScopedOverride useClock { clock };
    Ref<Compositor> compositor = makeRef<Compositor>(100, 100, 1);
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 100, 100));
};

TEST_F(CompositorAnimationTest, DrawsPresentationValuesNotModelValues)
{
    auto box = View::viewWithFrame(Rect::make(0, 40, 20, 20));
    box->setBackgroundColor(Color { 1, 0, 0, 1 });
    window->addSubview(*box);
    auto ghost = View::viewWithFrame(Rect::make(60, 0, 20, 20));
    ghost->setBackgroundColor(Color { 1, 0, 0, 1 });
    window->addSubview(*ghost);
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, ViewAnimationOptionCurveLinear,
        [&] {
            // The centre goes from (10, 50) to (70, 50). After half of the linear second it is at
            // x = 40, so the box covers 30 to 50, clear of the samples at 10 and 70.
            box->setCenter({ 70, 50 });
            ghost->setAlpha(0); // fading out: the model is already invisible
        },
        nullptr);

    GLImage half = renderAt(0.5);
    EXPECT_GT(red(half, 40, 50), 200) << "the box half way";
    EXPECT_LT(red(half, 10, 50), 20) << "no longer at the start";
    EXPECT_LT(red(half, 70, 50), 20) << "not yet at the model's place";
    // Alpha 0.5 of red 255 over the black clear gives about 128.
    EXPECT_NEAR(red(half, 70, 10), 128, 6) << "half faded";

    GLImage end = renderAt(2);
    EXPECT_GT(red(end, 70, 50), 200);
    EXPECT_LT(red(end, 70, 10), 20);
}

TEST_F(CompositorAnimationTest, PushTransitionDrawsTheLeavingViewSlidingOut)
{
    auto container = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    container->setClipsToBounds(true);
    window->addSubview(*container);
    auto oldPage = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    oldPage->setBackgroundColor(Color { 0, 0, 1, 1 });
    container->addSubview(*oldPage);
    // Draws the old page once and moves the clock to 20.1, where the push is then added. With a
    // duration of 1 it is half way at 20.6, hence renderAt(0.6) below.
    renderAt(0.1);

    auto newPage = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    newPage->setBackgroundColor(Color { 1, 0, 0, 1 });
    auto push = Transition::animation();
    push->setType(TransitionType::Push);
    push->setSubtype(TransitionSubtype::FromRight);
    push->setDuration(1);
    push->setTimingFunction(TimingFunction::linear());
    // Added while the old page is still in the container, ahead of the swap it animates.
    container->layer().addAnimation_forKey(*push, "push");
    oldPage->removeFromSuperview();
    oldPage->setCenter({ 500, 500 }); // moved after it left: still drawn from where it was
    container->addSubview(*newPage);

    GLImage half = renderAt(0.6); // half way: the old page on the left, the new on the right
    // Both pages have moved 50 points left by now, so x = 25 and x = 75 are the middles of their
    // visible halves, far from the seam at 50.
    EXPECT_GT(blue(half, 25, 50), 200);
    EXPECT_LT(red(half, 25, 50), 20);
    EXPECT_GT(red(half, 75, 50), 200);
    EXPECT_LT(blue(half, 75, 50), 20);
    GLImage end = renderAt(2);
    EXPECT_GT(red(end, 25, 50), 200);
    EXPECT_LT(blue(end, 25, 50), 20);
}

} // namespace
