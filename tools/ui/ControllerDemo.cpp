#include "ControllerDemo.h"

#include "DemoViews.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

void printDemoCall(const std::string& who, const std::string& call)
{
    std::printf("%.3f %-8s %s\n", Clock::sharedNow(), who.c_str(), call.c_str());
}

// A screen that prints its lifecycle calls; its view is one coloured label.
class DemoController : public ViewController {
public:
    DemoController(std::string name, std::string text, const Rect& frame, Color background)
        : m_name(std::move(name))
        , m_text(std::move(text))
        , m_frame(frame)
        , m_background(background)
    {
    }
    void loadView() override
    {
        printDemoCall(m_name, "loadView");
        auto label = makeRef<DemoLabel>();
        label->setFrame(m_frame);
        label->setText(m_text);
        label->setBackgroundColor(m_background);
        setView(label.get());
    }
    void viewDidLoad() override { printDemoCall(m_name, "viewDidLoad"); }
    void viewWillAppear(bool animated) override
    {
        printDemoCall(m_name, animated ? "willAppear animated" : "willAppear");
    }
    void viewDidAppear(bool animated) override { printDemoCall(m_name, animated ? "didAppear animated" : "didAppear"); }
    void viewWillDisappear(bool animated) override
    {
        printDemoCall(m_name, animated ? "willDisappear animated" : "willDisappear");
    }
    void viewDidDisappear(bool animated) override
    {
        printDemoCall(m_name, animated ? "didDisappear animated" : "didDisappear");
    }

private:
    std::string m_name, m_text;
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
    ManualClock clock(0);
    Clock::ScopedOverride useClock(clock);
    Screen screen = Screen::mainScreen();
    Rect bounds = screen.landscapeBounds();
    float scale = screen.scale();
    auto pixelsWide = uint32_t(bounds.size.width * scale), pixelsHigh = uint32_t(bounds.size.height * scale);
    auto context = GLContext::createHeadless(pixelsWide, pixelsHigh);
    if (!context)
        return CommandLine::fail("qv-ui", "no GL context: " + context.error().description());

    auto window = Window::windowWithFrame(bounds);
    window->makeKeyAndVisible();
    auto town = makeRef<DemoController>("town", "Town", bounds, Color { 0.25f, 0.55f, 0.3f, 1 });
    auto hud = makeRef<DemoController>("hud", "Coins 120", Rect::make(8, 8, 140, 28), Color { 0, 0, 0, 0.5f });
    auto shop = makeRef<DemoController>("shop", "Shop", bounds, Color { 0.7f, 0.3f, 0.2f, 1 });
    town->addChildViewController(*hud);
    town->view()->addSubview(*hud->view());
    window->setRootViewController(town.get());

    auto badge = makeRef<DemoCard>();
    badge->setFrame(Rect::make(380, 220, 80, 80));
    badge->setTitle("!");
    town->view()->addSubview(*badge);
    RunLoop& loop = RunLoop::main();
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
    loop.performAfterDelay(
        1.2, [&] { shop->dismissViewControllerAnimated_completion(true, [] { printDemoCall("shop", "dismissed"); }); });

    auto compositor = makeRef<Compositor>(pixelsWide, pixelsHigh, scale);
    std::filesystem::create_directories(outDir);
    std::vector<bool> written(pngTimes.size(), false);
    double end = std::max(2.0, pngTimes.empty() ? 0.0 : *std::max_element(pngTimes.begin(), pngTimes.end()));
    int status = 0;
    for (int frame = 0; frame * (1.0 / 60) <= end + 1e-9; ++frame) {
        double time = frame / 60.0;
        loop.runUntilDate(time);
        (*context)->bindFramebuffer();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(*window);
        for (size_t i = 0; i < pngTimes.size(); ++i) {
            if (written[i] || time + 1e-9 < pngTimes[i])
                continue;
            written[i] = true;
            std::string path = stringWithFormat("%@/controllers-%.2f.png", outDir, pngTimes[i]);
            if (auto done = (*context)->writePNG(path); !done) {
                status = CommandLine::fail("qv-ui", "cannot write " + path + ": " + done.error().description());
                continue;
            }
            std::printf("wrote %s\n", path.c_str());
        }
    }
    compositor->purge();
    window->setRootViewController(nullptr);
    Layer::resetAnimations();
    loop.reset();
    return status;
}
