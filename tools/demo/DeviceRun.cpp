/*
 * Plays scripted device events against the demo scene on a manual clock and records what happens.
 * The device queue is the hub: touch events go through ScriptFingers to the GL view, picture
 * events make a listener read the current frame and write it as a PNG, and button taps come back
 * from the scene as record lines. The clock override comes first so that launch time, touches and
 * frames share one time. A failed picture changes the exit status but does not stop the run.
 */
#include "DeviceRun.h"
#include "FramePNG.h"

#include "DemoScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/services/DeviceQueue.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/director/CCTouchSet.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/ES1Renderer.h"

#include <cstdio>
#include <map>

namespace {

// The script's fingers, in window points (the scene's UI coordinates).
class ScriptFingers {
public:
    // Keeps one touch object per finger number from "down" to its end, so the engine sees the same
    // touch move and finish. A verb other than "down", "move" or "cancel" ends the touch normally.
    void play(EAGLView& view, const platform::DeviceEvent& event)
    {
        // Window points have their origin at the top left; the view's touches are in the
        // director's UI space, which it makes from GL points as for the desktop window.
        CCDirector* director = CCDirector::currentDirector();
        // The subtraction turns a top-left y into a GL y: in a scene 320 high, a script y of 40
        // becomes 280 before the conversion to UI space.
        CGPoint ui = director->convertToUI(ccp(float(event.x), director->winSize().height - float(event.y)));
        double now = platform::Clock::shared().now();
        if (event.verb == "down") {
            Ref<CCTouch> touch = CCTouch::touchWithLocation_timestamp(ui, now);
            m_fingers[event.finger] = touch;
            view.touchesBegan_withEvent(CCTouchSet { touch }, nullptr);
            return;
        }
        auto found = m_fingers.find(event.finger);
        if (found == m_fingers.end())
            return; // a finger that never went down
        Ref<CCTouch> touch = found->second;
        // Done before the verb is looked at, so an ending or cancelled touch also finishes at the
        // event's position.
        touch->moveToLocation_timestamp(ui, now);
        if (event.verb == "move") {
            view.touchesMoved_withEvent(CCTouchSet { touch }, nullptr);
            return;
        }
        // Erased before the view is told, which frees the finger number for a later "down"; the
        // local reference keeps the touch alive for the call.
        m_fingers.erase(found);
        bool cancelled = event.verb == "cancel";
        touch->setPhase_timestamp(cancelled ? CCTouchPhase::Cancelled : CCTouchPhase::Ended, now);
        if (cancelled)
            view.touchesCancelled_withEvent(CCTouchSet { touch }, nullptr);
        else
            view.touchesEnded_withEvent(CCTouchSet { touch }, nullptr);
    }

private:
    std::map<int, Ref<CCTouch>> m_fingers;
};

} // namespace

DeviceRun::DeviceRun(Options options)
    : m_options(std::move(options))
{
}

int DeviceRun::run()
{
    // Declared before the override that refers to it, so it is destroyed after it.
    platform::ManualClock clock;
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();
    Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
    device->setLaunchTime(clock.now());
    if (m_options.trace)
        device->setTraceFile(stdout);
    // The seed first, so a run without --seed can be replayed exactly.
    device->record("game", "launch",
        platform::Value::dictionary({ { "seed", platform::Random::currentSeed() },
            { "device", platform::Settings::string("QUILLVALE_DEVICE", "phone") } }));

    auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
    if (!director->openGLView()) {
        std::fprintf(stderr, "quillvale: no OpenGL ES 1 view could be made (see the log)\n");
        CCDirector::setSharedDirector(nullptr);
        return 1;
    }
    director->enableRetinaDisplay(true);
    Ref<DemoScene> scene = DemoScene::sceneWithButtonHandler([&device](const std::string& name) {
        device->record("game", "button", platform::Value::dictionary({ { "name", name } }));
    });
    director->runWithScene(scene);

    int status = 0;
    ScriptFingers fingers;
    // Only touch events are passed on here; the listener below picks out the picture requests.
    device->setTouchHandler([&](std::span<const platform::DeviceEvent> events) {
        for (const platform::DeviceEvent& event : events)
            if (event.kind == platform::DeviceEvent::Kind::Touch)
                fingers.play(*director->openGLView(), event);
    });
    device->addListener([&](const platform::DeviceEvent& event) {
        if (event.kind != platform::DeviceEvent::Kind::Png)
            return;
        std::string path = platform::Paths::join(m_options.output, event.text + ".png");
        platform::Expected<platform::GLImage> frame = director->readFrame();
        // The read result is passed on unchecked, so a failed read has to come back through the
        // write result.
        platform::Expected<void> written = toolsupport::writeFramePNG(frame, path);
        if (written) {
            device->record("game", "png", platform::Value::dictionary({ { "file", event.text + ".png" } }));
        } else {
            std::fprintf(stderr, "quillvale: %s\n", written.error().localizedDescription().c_str());
            status = 1;
        }
    });
    if (m_options.script)
        device->schedule(*m_options.script);

    // An explicit time wins, even 0; otherwise the script's length counts, and without a script
    // the run lasts 2 seconds.
    double until = m_options.until >= 0 ? m_options.until : m_options.script ? m_options.script->duration() : 2.0;
    // The end test is strict, with a tiny margin for rounding. For a 2 second run, a pass at
    // exactly 2.0 does not end the loop yet, and the deadline lies one 60th of a second later.
    double start = clock.now();
    // A last pass at the end time delivers the events of that moment.
    loop.runUntil([&] { return device->hasEnded() || clock.now() - start > until + 1e-9; }, start + until + 1.0 / 60);
    device->record("game", "end", platform::Value::dictionary({ { "frames", int64_t(director->totalFrames()) } }));
    // The handler refers to this function's local fingers, so it is taken off the shared queue
    // before they go.
    device->setTouchHandler({});
    director->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    device->setTraceFile(nullptr);
    return status;
}
