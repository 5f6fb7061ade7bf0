// The game's executable. Until the game itself stands it offers:
//   quillvale                      the platform self-check (also `--self-check`)
//   quillvale --headless [--frames N] [--screenshot out.png]
//                                  the engine's demo scene at 60 fps of virtual time, no window
//   quillvale --window             the demo scene in a desktop window
#include "app/HeadlessRun.h"
#include "app/SelfCheck.h"
#include "app/WindowRun.h"
#include "engine/CCEngineRenderingServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: quillvale [--self-check]\n"
        "       quillvale --headless [--frames N (1..100000)] [--screenshot FILE.png]\n"
        "       quillvale --window\n");
    return 2;
}

int selfCheck()
{
    // Each step is logged through LLogger (group "SelfCheck"); the verdict is this
    // program's own report, on stdout.
    SelfCheck check;
    bool passed = check.run();
    std::printf("%s\n", passed ? "self-check passed" : "self-check FAILED");
    return passed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1 || (argc == 2 && std::strcmp(argv[1], "--self-check") == 0))
        return selfCheck();
    // Labels, sprites from files and text fonts for the engine's menus and frame counter.
    CCEngineRenderingServices::install();
    if (argc == 2 && std::strcmp(argv[1], "--window") == 0)
        return WindowRun().run();
    if (std::strcmp(argv[1], "--headless") != 0)
        return usage();
    HeadlessRun::Options options;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long frames = std::strtol(argv[++i], &end, 10);
            if (*end || frames < 1 || frames > 100000)
                return usage();
            options.frames = uint32_t(frames);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            options.screenshot = argv[++i];
        } else {
            return usage();
        }
    }
    return HeadlessRun(options).run();
}
