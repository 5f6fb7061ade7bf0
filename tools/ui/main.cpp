// qv-ui: the view system seen whole, headless.
//
//   qv-ui [--layout FILE] [--touches FILE] [--png-at 0.5 1.0] [--out DIR] [--window] [--gestures]
//   qv-ui --controllers [--png-at 0.45] [--out DIR]
//   qv-ui --controls [--touches FILE] [--png-at 4.0] [--out DIR]
//   qv-ui --second-screen [--touches FILE] [--png-at 1.45 5.6] [--out DIR]
//
// builds a demonstration screen from a layout file (the built-in one by default):
// labels, a card drawn with a gradient, a shadow and outlined text, a picture,
// nested turned and clipped views, all over a GL scene. It plays a touch script
// (built in by default) at 60 frames a second of virtual time, prints one line per
// touch a view received:
//   <seconds> <phase> <view> (<x>, <y>)      x, y in the view's own points
// and writes frame-<seconds>.png for each time asked. The device profile comes from
// QUILLVALE_DEVICE. With --window the screen shows in a desktop window instead, the
// mouse as the finger, until it is closed (touches are printed the same way). With
// --gestures a pan and a pinch on the GL scene view print their states (GestureDemo.h),
// played with a script of a drag and a pinch by default. Exits 0 on success, 1 when the layout,
// the script, GL or a PNG fails (the reason on standard error), 2 on wrong usage.
// --controllers plays the controller screen instead (see ControllerDemo.h).
// --controls plays the standard controls' screen instead (see ControlsScreen.h).
// --second-screen plays the town with the controls' screen presented over it (see SecondScreen.h).

#include "ControllerDemo.h"
#include "ControlsScreen.h"
#include "DemoRun.h"
#include "DemoViews.h"
#include "GestureDemo.h"
#include "SecondScreen.h"
#include "WindowHost.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kDemoLayout = R"({
  "root": { "class": "View", "frame": [0, 0, 480, 320], "subviews": [
    { "class": "GLSceneView", "frame": [0, 0, 480, 320], "outlet": "scene" },
    { "class": "DemoLabel", "frame": [0, 8, 480, 28], "tag": 1, "outlet": "title",
      "backgroundColor": [0, 0, 0, 0.35], "properties": { "text": "Quillvale: the view system" } },
    { "class": "DemoCard", "frame": [24, 60, 220, 150], "tag": 2, "outlet": "card",
      "transform": [0.9962, 0.0872, -0.0872, 0.9962, 0, 0], "properties": { "title": "Bakery" } },
    { "class": "View", "frame": [270, 60, 180, 150], "tag": 3, "clipsToBounds": true,
      "backgroundColor": [1, 1, 1, 0.5], "subviews": [
        { "class": "DemoPicture", "frame": [110, 70, 100, 100], "tag": 4,
          "transform": [0.7071, 0.7071, -0.7071, 0.7071, 0, 0] },
        { "class": "View", "frame": [10, 10, 80, 40], "tag": 5, "alpha": 0.6,
          "backgroundColor": "#3050C0FF", "transform": [-1, 0, 0, 1, 0, 0], "subviews": [
            { "class": "View", "frame": [0, 0, 20, 40], "tag": 6, "backgroundColor": "#FFFFFFFF" } ] } ] },
    { "class": "PassThroughView", "frame": [0, 250, 480, 70], "tag": 7, "subviews": [
      { "class": "DemoLabel", "frame": [140, 20, 200, 30], "tag": 8, "backgroundColor": [0.2, 0.1, 0.3, 0.8],
        "properties": { "text": "Tap or drag" } } ] }
  ] }
})";

constexpr const char* kDemoTouches = R"(# a tap on the card, a drag on the scene, a tap on the picture,
# a tap where the picture is clipped away, two fingers on the scene and the label
0.10 down 1 120 130
0.20 up 1 120 130
0.30 down 1 200 260
0.40 move 1 260 240
0.50 up 1 260 240
0.60 down 1 420 190
0.70 up 1 420 190
0.80 down 1 470 230
0.90 up 1 470 230
1.00 down 1 40 280
1.00 down 2 240 285
1.10 up 1 40 280
1.10 up 2 240 285
)";

class DemoOwner : public Object {
    QV_DECLARE_CLASS(DemoOwner)
public:
    Ref<GLSceneView> scene() const { return m_scene; }
    void setScene(Ref<GLSceneView> view) { m_scene = std::move(view); }
    Ref<DemoLabel> title() const { return m_title; }
    void setTitle(Ref<DemoLabel> view) { m_title = std::move(view); }
    Ref<DemoCard> card() const { return m_card; }
    void setCard(Ref<DemoCard> view) { m_card = std::move(view); }

private:
    Ref<GLSceneView> m_scene;
    Ref<DemoLabel> m_title;
    Ref<DemoCard> m_card;
};

} // namespace

QV_DEFINE_CLASS(DemoOwner, platform::Object, builder)
{
    builder.property("scene", &DemoOwner::scene, &DemoOwner::setScene);
    builder.property("title", &DemoOwner::title, &DemoOwner::setTitle);
    builder.property("card", &DemoOwner::card, &DemoOwner::setCard);
}

namespace {

// Prints every touch that reaches a view, then delivers it.
class ProbeWindow : public Window {
public:
    using Window::Window;
    void sendEvent(Event& event) override
    {
        for (const Ref<Touch>& touch : event.allTouches()) {
            if (touch->phase() == TouchPhase::Stationary)
                continue;
            View* view = touch->view();
            std::string name = view ? stringWithFormat("%@#%d", view->objectClass()->name(), int(view->tag())) : "none";
            Point p = touch->locationInView(view);
            std::printf("%.3f %-9s %-16s (%.1f, %.1f)\n", event.timestamp(), describeTouchPhase(touch->phase()),
                name.c_str(), double(p.x), double(p.y));
        }
        Window::sendEvent(event);
    }
};

int fail(const std::string& message)
{
    return CommandLine::fail("qv-ui", message);
}

} // namespace

int main(int argc, char** argv)
{
    std::string layoutPath, touchesPath, outDir = ".";
    std::vector<double> pngTimes;
    CLI::App app { "The view system's demonstration screen over a GL scene, played with a touch script", "qv-ui" };
    CommandLine::addStandardFlags(app);
    app.add_option("--layout", layoutPath, "layout file (default: the built-in demonstration)");
    app.add_option("--touches", touchesPath, "touch script (default: the built-in one)");
    app.add_option("--png-at", pngTimes, "seconds of the frames to write as PNG");
    app.add_option("--out", outDir, "folder for the PNGs");
    bool desktop = false;
    app.add_flag("--window", desktop, "show the screen in a desktop window, the mouse as the finger");
    bool gestures = false;
    app.add_flag("--gestures", gestures, "a pan and a pinch on the GL scene view print their states");
    bool controllers = false;
    app.add_flag(
        "--controllers", controllers, "play the controller screen: a shop presented over the town and dismissed");
    bool controls = false;
    app.add_flag("--controls", controls, "play the controls' screen: a pager, a table, a button and its alert");
    bool secondScreen = false;
    app.add_flag("--second-screen", secondScreen,
        "play the second screen: gestures on the town, the controls' screen presented over it, its alert");
    if (std::optional<int> status = CommandLine::parse(app, argc, argv))
        return *status;
    if (secondScreen)
        return runSecondScreen(touchesPath, pngTimes, outDir);
    if (controls)
        return runControlsScreen(touchesPath, pngTimes, outDir);

    registerDemoViews();
    if (controllers)
        return runControllerDemo(outDir, pngTimes);
    LayoutLoader::registerViewClasses();
    auto owner = makeRef<DemoOwner>();
    auto layout = layoutPath.empty() ? LayoutLoader::loadText(kDemoLayout, "demo.json", owner.get())
                                     : LayoutLoader::loadFile(layoutPath, owner.get());
    if (!layout)
        return fail(layout.error().description());
    const char* builtInTouches = gestures ? kGestureDemoTouches : kDemoTouches;
    auto script
        = touchesPath.empty() ? TouchScript::parse(builtInTouches, "demo.touches") : TouchScript::readFile(touchesPath);
    if (!script)
        return fail(script.error().description());

    Screen screen = Screen::mainScreen();
    auto window = makeRef<ProbeWindow>(screen.landscapeBounds());
    window->addSubview(*layout->root);
    window->makeKeyAndVisible();
    auto scene = makeRef<DemoScene>();
    if (owner->scene())
        owner->scene()->setScene(scene.get());
    Ref<GestureDemo> gestureDemo = gestures && owner->scene() ? GestureDemo::attach(*owner->scene()) : nullptr;
    if (desktop)
        return runInDesktopWindow(*window, screen.scale(), [&](double time) { scene->setTime(time); });
    return playDemoFrames(*window, script->duration() + 0.05, pngTimes, outDir, "frame", [&](double time) {
        script->playUntil(time, *window);
        scene->setTime(time);
    });
}
