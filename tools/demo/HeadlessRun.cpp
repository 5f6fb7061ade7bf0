/*
 * Runs the demo scene for a set number of frames in virtual time, reports each stage as a line and
 * can save the last frame as a PNG. The frame counter of the director, not the clock, decides when
 * the loop stops. The picture has to be read before the director is ended, and the renderer's
 * thread context is purged last.
 */
#include "HeadlessRun.h"
#include "FramePNG.h"

#include "DemoScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/nodes/CCScheduler.h"

#include <cstdio>

HeadlessRun::HeadlessRun(Options options, LineSink sink)
    : m_options(std::move(options))
    , m_sink(std::move(sink))
{
}

// Lines carry no newline of their own; one is added only when no sink is set and the line goes to
// stdout.
void HeadlessRun::report(const std::string& line)
{
    if (m_sink)
        m_sink(line);
    else
        std::printf("%s\n", line.c_str());
}

int HeadlessRun::run()
{
    platform::ManualClock clock;
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();

    auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
    if (!director->openGLView()) {
        report("quillvale: no OpenGL ES 1 view could be made (see the log)");
        CCDirector::setSharedDirector(nullptr);
        return 1;
    }
    director->enableRetinaDisplay(true);
    Ref<DemoScene> scene = DemoScene::sceneWithButtonHandler(
        [this](const std::string& name) { report(platform::stringWithFormat("button %s", name.c_str())); });
    report(platform::stringWithFormat(
        "quillvale: headless, %u frames at 60 fps of virtual time, window %.0f x %.0f points", m_options.frames,
        double(director->winSize().width), double(director->winSize().height)));

    double start = clock.now();
    // Frames are counted from this baseline, so the limit is relative: with 5 frames already drawn
    // and 120 asked for, the loop stops at 125.
    uint32_t first = director->totalFrames();
    director->runWithScene(scene);
    loop.runUntil([&] { return director->totalFrames() - first >= m_options.frames; });
    report(platform::stringWithFormat(
        "quillvale: %u frames in %.3f s of virtual time", director->totalFrames() - first, clock.now() - start));

    int status = 0;
    if (!m_options.screenshot.empty()) {
        platform::Expected<platform::GLImage> frame = director->readFrame();
        platform::Expected<void> written = toolsupport::writeFramePNG(frame, m_options.screenshot);
        if (written) {
            // The frame's size is read only after a successful write. This relies on the writer
            // reporting an error when the frame itself could not be read.
            report(platform::stringWithFormat(
                "quillvale: wrote %s (%u x %u)", m_options.screenshot.c_str(), frame->width, frame->height));
        } else {
            report(platform::stringWithFormat("quillvale: %s", written.error().description().c_str()));
            status = 1;
        }
    }
    director->end();
    // Reached after a failed picture too, so the director and its context are released whatever
    // the status.
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    return status;
}
