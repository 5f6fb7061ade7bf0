// qv-screens: the UI library's screens seen whole, headless, in virtual time.
//
//   qv-screens [--out DIR] [--script FILE] [--device phone|tablet]
//
// Plays a run script (the built-in one by default) in one window the size of the device's
// screen: a navigation stack pushing and popping three screens (a lost animation stop
// finished by the fail-safe), a menu host pushing menus with each of the seven
// transitions and a root menu queued until the menu stack empties, an OK/Cancel alert
// answered by the script, a table screen with every cell kind, the movie screen with
// "done" tapped mid-play, and a frame-animated transition. Writes NAME.png into DIR for
// each "png NAME" line, and prints "<seconds> <who> <call>" for every appearance call,
// dialog notification and delegate call in order. Its own verbs: stack, push-screen NAME, pop-screen,
// lose-stop, menus, menu N, root-menu N, pop-menu, show-alert, table, scroll Y, movie,
// movie-status, transition, transition-go; of the device's, alert TITLE, movie-skip, png
// and end. Exits 0 when the run ends with the interaction-ignore count at 0, 1 otherwise
// (or when the script, GL or a PNG fails; the reason on standard error), 2 on wrong usage.
// Images and layouts come from the bundle ($QUILLVALE_BUNDLE, as quillvale-content
// --bundle writes it), else from the game's bundle that this build packed.

#include "FrameRun.h"
#include "ScreensScenes.h"

#include "platform/foundation/CommandLine.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Screen.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace {

constexpr const char* kProgram = "qv-screens";

const std::vector<std::string> kVerbs = { "stack", "push-screen", "pop-screen", "lose-stop", "menus", "menu",
    "root-menu", "pop-menu", "show-alert", "table", "scroll", "movie", "movie-status", "transition", "transition-go" };

constexpr const char* kScript = R"(# the navigation stack: three screens pushed and popped, PNGs mid-slide
0.0 stack
0.5 push-screen Shop
0.65 png stack-push-mid
1.0 push-screen Bag
1.5 push-screen Pets
1.65 png stack-push-pets-mid
2.0 pop-screen
2.15 png stack-pop-mid
2.5 pop-screen
# an animation whose stop is lost: the fail-safe finishes it after 5 s
3.0 pop-screen
3.01 lose-stop
5.0 png stack-stuck
8.2 png stack-after-fail-safe
# menus: the seven transitions over the darkening view, a root menu queued
9.0 menus
9.1 menu 1
9.2 png menu-slide-right-mid
9.6 menu 2
10.1 menu 3
10.6 menu 4
11.1 menu 5
11.2 png menu-fade-mid
11.6 menu 6
11.8 png menu-bounce
12.6 menu 7
12.9 png menu-newspaper-mid
13.8 png menu-newspaper-end
14.0 root-menu 5
14.2 png menus-seven-deep
14.5 pop-menu
15.0 pop-menu
15.5 pop-menu
16.0 pop-menu
16.5 pop-menu
17.0 pop-menu
17.5 pop-menu
18.3 png root-menu-shown
18.5 pop-menu
# an OK/Cancel alert answered by the script
19.0 show-alert
19.3 png alert
19.5 alert OK
20.0 png alert-gone
# the table screen with every cell kind
20.5 table
20.7 png table-top
20.8 scroll 480
20.9 png table-middle
21.0 scroll 900
21.1 png table-bottom
# the movie screen: done tapped 12.5 s into playback
21.5 movie
21.6 movie-status
21.6 png movie-playing
34.0 movie-status
34.0 movie-skip
34.2 png movie-done
# a frame-animated full-screen transition
35.0 transition
36.0 transition-go
36.15 png transition-out
36.75 png transition-in
38.0 png transition-end
38.5 end
)";

int fail(const std::string& message)
{
    return CommandLine::fail(kProgram, message);
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir = ".", scriptPath, device = "phone";
    CLI::App app { "The UI library's screens: stack, menus, alert, table, movie and transition, headless", kProgram };
    CommandLine::addStandardFlags(app);
    app.add_option("--out", outDir, "folder for the PNGs");
    app.add_option("--script", scriptPath, "run script (default: the built-in one)");
    app.add_option("--device", device, "phone or tablet")->check(CLI::IsMember({ "phone", "tablet" }));
    if (std::optional<int> status = CommandLine::parse(app, argc, argv))
        return *status;

    std::string text = kScript, name = "built-in script";
    if (!scriptPath.empty()) {
        auto read = readTextFile(scriptPath);
        if (!read)
            return fail("cannot read " + scriptPath + ": " + read.error().localizedDescription());
        text = *read;
        name = scriptPath;
    }
    Expected<RunScript> script = RunScript::parse(text, name, kVerbs);
    if (!script)
        return fail(script.error().localizedDescription());
    for (const DeviceEvent& event : script->events())
        if (event.kind != DeviceEvent::Kind::Custom && event.kind != DeviceEvent::Kind::Png
            && event.kind != DeviceEvent::Kind::End && event.kind != DeviceEvent::Kind::Alert
            && event.kind != DeviceEvent::Kind::MovieSkip)
            return fail(stringWithFormat(
                "run script %@, line %d: qv-screens does not play \"%@\"", name, int(event.line), event.verb));
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error)
        return fail("cannot make " + outDir + ": " + error.message());

#ifdef QV_SCREENS_BUNDLE_DIR
    // Beside this program there is no bundle: without one named, the alert found no layout.
    if (Settings::string("QUILLVALE_BUNDLE").empty()) {
        ::setenv("QUILLVALE_BUNDLE", QV_SCREENS_BUNDLE_DIR, 1);
        Paths::reset();
    }
#endif
    DeviceProfile::pin(device == "tablet" ? DeviceProfile::tablet() : DeviceProfile::phone());
    Clock::ScopedOverride useClock(runClock());
    const Rect screen = Screen::mainScreen().landscapeBounds();
    auto camera = FrameCamera::make(screen.size, Screen::mainScreen().scale());
    if (!camera)
        return fail("no GL context: " + camera.error().description());
    auto window = makeRef<Window>(screen);
    window->setBackgroundColor(Color { 0, 0, 0, 1 });
    window->makeKeyAndVisible();
    std::printf("device %s, screen %gx%g\n", device.c_str(), double(screen.size.width), double(screen.size.height));
    int status = 0;
    {
        ScreensStage stage(*window, outDir);
        for (const DeviceEvent& event : script->events()) {
            runUntil(event.time);
            if (event.kind == DeviceEvent::Kind::End)
                break;
            if (event.kind == DeviceEvent::Kind::Png) {
                std::string path = outDir + "/" + event.text + ".png";
                if (auto shot = camera->shoot(*window, path); !shot)
                    return fail("cannot write " + path + ": " + shot.error().description());
                printCall("png", path);
                continue;
            }
            if (auto acted = stage.act(event); !acted)
                return fail("run script " + name + ", " + acted.error().localizedDescription());
        }
        runUntil(runSeconds() + 1);
        if (!stage.interactionIsFree()) {
            std::fprintf(stderr, "%s: the interaction-ignore count did not come back to 0\n", kProgram);
            status = 1;
        }
    }
    return status;
}
