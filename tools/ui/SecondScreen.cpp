/*
 * Runs the town and the pets' screen as one session on a manual clock. The touch script is joined
 * from three parts: the gestures on the scene, the tap on "Pets", and the controls' script moved
 * to a later start. The tap presents the pets' controller over the town, and a delayed call on the
 * run loop dismisses it. The frame loop plays touches, sets the scene's time and runs the loop
 * before a frame is drawn.
 */
#include "SecondScreen.h"

#include "ControlsScreen.h"
#include "DemoRun.h"
#include "DemoViews.h"
#include "GestureDemo.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <cstdlib>
#include <sstream>

using namespace platform;

namespace {

// The tap on "Pets"; the slide it starts ends 0.3 s later.
constexpr const char* kSecondScreenPetsTap = R"(# the Pets button opens the pets' screen
1.30 down 1 430 26
1.35 up 1 430 26
)";
// The controls' script starts here, after the slide.
constexpr double kSecondScreenControlsStart = 1.60;
// The pets' screen goes when the alert's answer has faded away.
constexpr double kSecondScreenDismissAt = 6.50;

// A script with every step `offset` seconds later (comments and blank lines as they are).
std::string shiftedTouchScript(const std::string& script, double offset)
{
    // With an offset of 1.60, "0.10 down 1 360 280" becomes "1.70 down 1 360 280". The time is
    // rewritten with two decimals, so finer steps would be rounded.
    std::istringstream lines(script);
    std::string shifted;
    for (std::string line; std::getline(lines, line);) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            shifted += line + "\n";
            continue;
        }
        char* end = nullptr;
        double time = std::strtod(line.c_str() + start, &end);
        // strtod leaves end just after the number, so the rest of the line is copied unchanged. A
        // step must therefore begin with its time.
        shifted += stringWithFormat("%.2f", time + offset) + std::string(end) + "\n";
    }
    return shifted;
}

// The town: the GL scene over the whole screen, and a button that opens the pets' screen.
class TownController : public TracedController {
public:
    // The scene is kept as a plain pointer, so the caller's Ref must outlive this controller; pets
    // is shared.
    TownController(DemoScene& scene, Ref<ViewController> pets)
        : TracedController("town")
        , m_scene(&scene)
        , m_pets(std::move(pets))
    {
    }

    void loadView() override
    {
        say("loadView");
        auto sceneView = makeRef<GLSceneView>(Screen::mainScreen().landscapeBounds());
        sceneView->setScene(m_scene);
        // Kept in a member because the gesture object is the target of both recognisers.
        m_gestures = GestureDemo::attach(*sceneView);
        auto petsButton = Button::buttonWithType(ButtonType::RoundedRect);
        // The built-in tap at (430, 26) is the centre of this frame, so moving the button means
        // changing the script too.
        petsButton->setFrame(Rect::make(390, 10, 80, 32));
        petsButton->setTitle("Pets");
        petsButton->addBlock_forControlEvents(
            [this](Control&, Event*) {
                say("petsButton touchUpInside");
                presentViewController_animated_completion(*m_pets, true, [] { printDemoCall("pets", "presented"); });
            },
            ControlEventTouchUpInside);
        sceneView->addSubview(*petsButton);
        setView(sceneView.get());
    }

private:
    DemoScene* m_scene;
    Ref<ViewController> m_pets;
    Ref<GestureDemo> m_gestures;
};

} // namespace

std::string secondScreenTouches()
{
    // The parts are in time order: the gestures end at 1.10, the tap at 1.35 and its slide at
    // about 1.65, and the first shifted touch comes at 1.70. Each part ends with a newline, so
    // plain joining keeps the steps on lines of their own.
    return std::string(kGestureDemoTouches) + kSecondScreenPetsTap
        + shiftedTouchScript(kControlsTouches, kSecondScreenControlsStart);
}

int runSecondScreen(const std::string& touchesPath, const std::vector<double>& pngTimes, const std::string& outDir)
{
    ManualClock clock(1000);
    Clock::ScopedOverride clockOverride(clock);
    double start = clock.now();
    setDemoStartTime(start);
    auto script = touchesPath.empty() ? TouchScript::parse(secondScreenTouches(), "second-screen.touches")
                                      : TouchScript::readFile(touchesPath);
    if (!script)
        return CommandLine::fail("qv-ui", script.error().description());

    registerDemoViews();
    auto scene = makeRef<DemoScene>();
    Ref<ViewController> pets = makeControlsController();
    auto town = makeRef<TownController>(*scene, pets);
    auto window = Window::windowWithFrame(Screen::mainScreen().landscapeBounds());
    window->makeKeyAndVisible();
    window->setRootViewController(town.get());
    RunLoop& loop = RunLoop::main();
    // Queued while the clock still reads its start, so the delay counts from time 0 of the screen.
    // The check covers a script of the user's that never opened the pets' screen.
    loop.performAfterDelay(kSecondScreenDismissAt, [&] {
        if (town->presentedViewController())
            town->dismissViewControllerAnimated_completion(true, [] { printDemoCall("pets", "dismissed"); });
    });

    // Runs until both the script and the dismissal's slide are over: the built-in steps end at
    // 5.80, so the dismissal at 6.50 decides.
    double end = std::max(script->duration(), kSecondScreenDismissAt + ViewController::kModalTransitionDuration) + 0.1;
    // The scene gets its time before the frame is drawn, so the square's angle matches the frame
    // and not the one before.
    int status = playDemoFrames(*window, end, pngTimes, outDir, "second", [&](double time) {
        script->playUntil(time, *window);
        scene->setTime(time);
        loop.runUntilDate(start + time + 1.0 / 60);
    });
    // The shared alert, animation and run loop state is cleared while town, scene and pets still
    // exist, since the queued call above refers to these locals.
    window->setRootViewController(nullptr);
    AlertView::reset();
    Layer::resetAnimations();
    ViewAnimation::reset();
    loop.reset();
    return status;
}
