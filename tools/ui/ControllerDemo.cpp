/*
 * Plays a scripted two-second scene of view controllers on a manual clock and traces the calls it
 * causes. Setup builds a window, a root controller with a child, and a badge view, then queues
 * three blocks on the main run loop. The frame player drives time: its callback runs the loop up
 * to the time it is given, which is how the blocks come due.
 */
#include "ControllerDemo.h"

#include "DemoRun.h"
#include "DemoViews.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// A screen whose view is one coloured label.
class DemoController : public TracedController {
public:
    DemoController(std::string name, std::string text, const Rect& frame, Color background)
        : TracedController(std::move(name))
        , m_text(std::move(text))
        , m_frame(frame)
        , m_background(background)
    {
    }
    // Supplies the view itself and does not call the base version.
    void loadView() override
    {
        say("loadView");
        auto label = makeRef<DemoLabel>();
        label->setFrame(m_frame);
        label->setText(m_text);
        label->setBackgroundColor(m_background);
        setView(label.get());
    }

private:
    std::string m_text;
    Rect m_frame;
    Color m_background;
};

class DemoAnimationDelegate final : public AnimationDelegate {
public:
    explicit DemoAnimationDelegate(std::string name)
        : m_name(std::move(name))
    {
    }
    void animationDidStart(Animation&) override { printDemoCall(m_name, "animation start"); }
    void animationDidStop_finished(Animation&, bool finished) override
    {
        printDemoCall(m_name, finished ? "animation finished" : "animation stopped");
    }

private:
    std::string m_name;
};

} // namespace

int runControllerDemo(const std::string& outDir, const std::vector<double>& pngTimes)
{
    // Declared before the override so that it is destroyed after it; the override never refers to
    // a dead clock.
    ManualClock clock(0);
    Clock::ScopedOverride useClock(clock);
    setDemoStartTime(0);
    Rect bounds = Screen::mainScreen().landscapeBounds();
    auto window = Window::windowWithFrame(bounds);
    window->makeKeyAndVisible();
    auto town = makeRef<DemoController>("town", "Town", bounds, Color { 0.25f, 0.55f, 0.3f, 1 });
    auto hud = makeRef<DemoController>("hud", "Coins 120", Rect::make(8, 8, 140, 28), Color { 0, 0, 0, 0.5f });
    auto shop = makeRef<DemoController>("shop", "Shop", bounds, Color { 0.7f, 0.3f, 0.2f, 1 });
    // Linking the controllers and nesting their views are separate steps, and both are done here.
    town->addChildViewController(*hud);
    town->view()->addSubview(*hud->view());
    window->setRootViewController(town.get());

    auto badge = makeRef<DemoCard>();
    badge->setFrame(Rect::make(380, 220, 80, 80));
    badge->setTitle("!");
    town->view()->addSubview(*badge);
    RunLoop& loop = RunLoop::main();
    // The blocks capture locals by reference, so they must run or be dropped before this function
    // returns. Scale goes from 0.8 to 1.3 halfway, about 0.3 s on the clock, and ends at 1.0 near
    // 0.5 s, the badge's normal size.
    loop.performAfterDelay(0.1, [&] {
        auto bounce = KeyframeAnimation::animationWithKeyPath("transform.scale");
        bounce->setValues({ 0.8f, 1.3f, 1.0f });
        bounce->setKeyTimes({ 0, 0.5f, 1 });
        bounce->setDuration(0.4);
        bounce->setDelegate(makeRef<DemoAnimationDelegate>("badge"));
        badge->layer().addAnimation_forKey(*bounce, "bounce");
    });
    loop.performAfterDelay(0.3, [&] {
        town->presentViewController_animated_completion(*shop, true, [] { printDemoCall("shop", "presented"); });
    });
    // Starts 0.9 s after the presentation and leaves 0.8 s of the 2.0 s run for the dismissal.
    loop.performAfterDelay(
        1.2, [&] { shop->dismissViewControllerAnimated_completion(true, [] { printDemoCall("shop", "dismissed"); }); });

    int status
        = playDemoFrames(*window, 2.0, pngTimes, outDir, "controllers", [&](double time) { loop.runUntilDate(time); });
    // The run loop and layer animations are shared state, so they are reset here, while the manual
    // clock is still in force.
    window->setRootViewController(nullptr);
    Layer::resetAnimations();
    loop.reset();
    return status;
}
