// qv-worldview: the world view at work. The world director runs a town screen (a
// world view controller) over a 20 x 20 isometric world of buildings and walkers on
// a ground of tiles, headless in virtual time at 60 frames a second. A touch script
// pans the view, flings it, pinches it to zoom and taps a building, which is then
// highlighted; the UI state switches from "browse" to "inspect" at the tap and to
// none at the end. Every gesture's outcome and every state's exit and enter is
// printed in order, and the frames at the chosen times are written as PNGs
// ("qv-worldview-<seconds>.png").
//
//   $ qv-worldview [--output DIR] [--touches FILE] [--png-at T ...]
//   $ qv-worldview --window        (the same screen in a desktop window: the mouse is
//                                   the finger, the wheel zooms; close it to end)

#include "FramePNG.h"
#include "WorldviewScreen.h"
#include "WorldviewWindow.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/director/LGDirector.h"
#include "view/world/scene/LGScene.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kWorldviewProgram = "qv-worldview";

// A slow pan up and to the left (held still before lifting, so it does not fling), a
// quick flick to the right that flings, a two-finger pinch outwards, and a tap on
// the building drawn just right of the middle of the view.
constexpr const char* kWorldviewTouches = R"(# pan
0.50 down 1 300 200
0.60 move 1 280 190
0.70 move 1 260 180
0.80 move 1 240 170
0.90 move 1 220 160
1.20 move 1 220 160
1.40 up 1 220 160
# fling
1.80 down 1 150 160
1.82 move 1 190 160
1.84 move 1 230 160
1.86 move 1 270 160
1.87 up 1 270 160
# pinch
3.40 down 1 220 160
3.40 down 2 260 160
3.50 move 1 200 160
3.50 move 2 280 160
3.60 move 1 180 160
3.60 move 2 300 160
3.70 move 1 160 160
3.70 move 2 320 160
3.80 up 1 160 160
3.80 up 2 320 160
# tap
4.50 down 1 320 145
4.55 up 1 320 145
)";

constexpr double kWorldviewInspectAt = 4.50;
constexpr double kWorldviewEnd = 5.20;

int runHeadless(const std::string& touchesPath, std::vector<double> pngTimes, const std::string& outDir)
{
    platform::ManualClock clock(1000);
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();
    auto script = touchesPath.empty() ? platform::TouchScript::parse(kWorldviewTouches, "worldview.touches")
                                      : platform::TouchScript::readFile(touchesPath);
    if (!script)
        return platform::CommandLine::fail(kWorldviewProgram, script.error().description());
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error)
        return platform::CommandLine::fail(kWorldviewProgram, outDir + ": " + error.message());

    LGDirector* director = LGDirector::lorvexDirector();
    if (!director->openGLView()) {
        CCDirector::setSharedDirector(nullptr);
        return platform::CommandLine::fail(kWorldviewProgram, "no OpenGL ES 1 view could be made (see the log)");
    }
    const auto report = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    int status = 0;
    {
        auto screen = makeRef<WorldviewScreen>(report);
        auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
        window->makeKeyAndVisible();
        window->setRootViewController(screen.get());
        screen->switchToState("browse");
        LGScene& scene = screen->worldScene();
        LGScrollLayer& scroll = *scene.scrollLayer();
        std::printf("qv-worldview: %d buildings and %d walkers on a %.0f x %.0f ground, view %.0f x %.0f\n",
            screen->buildingCount(), screen->walkerCount(),
            double(scene.worldBackgroundLayer()->gridDimensions().width),
            double(scene.worldBackgroundLayer()->gridDimensions().height), double(scene.viewFrame().size.width),
            double(scene.viewFrame().size.height));

        const double start = clock.now();
        const double end = std::max(script->duration() + 0.5, kWorldviewEnd);
        toolsupport::TimedFrames frames(kWorldviewProgram, outDir, "qv-worldview", std::move(pngTimes));
        bool inspecting = false, flingReported = false;
        const uint32_t firstFrame = director->totalFrames();
        for (int frame = 0; status == 0; ++frame) {
            const double time = frame / 60.0;
            if (time > end)
                break;
            script->playUntil(time, *window);
            if (!inspecting && time >= kWorldviewInspectAt + 0.1) {
                screen->switchToState("inspect");
                inspecting = true;
            }
            if (!flingReported && time >= 3.2) {
                std::printf("fling settled: offset %.0f %.0f\n", double(scroll.contentOffset().x),
                    double(scroll.contentOffset().y));
                flingReported = true;
            }
            loop.runUntilDate(start + time + 1e-6);
            status = frames.writeDue(time, [director] { return director->readFrame(); });
        }
        std::printf("pinch: zoom %.2f\n", double(scroll.zoomScale()));
        screen->switchToState("");
        LGBatchPool* pool = scene.renderLayer()->objectBatchNode();
        std::printf("qv-worldview: %u frames in %.2f s of virtual time; last frame %u world sprites in %u batches\n",
            director->totalFrames() - firstFrame, clock.now() - start, pool ? pool->nodeCount() : 0,
            pool ? pool->batchCount() : 0);
        window->setRootViewController(nullptr);
        screen->world()->stopSimulation();
    }
    director->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    loop.reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "The world view: a town of buildings and walkers panned, flung, zoomed and tapped",
        kWorldviewProgram };
    platform::CommandLine::addStandardFlags(app);
    std::string output = ".";
    std::string touches;
    std::vector<double> pngTimes { 0.40, 1.60, 3.30, 4.00, 5.00 };
    bool window = false;
    app.add_option("--output", output, "Folder for the PNGs");
    app.add_option("--touches", touches, "A touch script to play instead of the built-in one");
    app.add_option("--png-at", pngTimes, "Seconds of the frames written as PNGs");
    app.add_flag("--window", window, "Show the screen in a desktop window (mouse and wheel)");
    if (auto exit = platform::CommandLine::parse(app, argc, argv))
        return *exit;
    if (window)
        return runWorldviewInWindow();
    return runHeadless(touches, pngTimes, output);
}
