#include "app/GameRun.h"

#include "app/QVAppDelegate.h"
#include "app/QVLoadingViewController.h"
#include "app/QVShellServices.h"
#include "core/LAudioSystem.h"
#include "engine/director/CCDirector.h"
#include "engine/director/CCDirectorIOS.h"
#include "engine/director/EAGLContext.h"
#include "engine/director/ES1Renderer.h"
#include "network/LNetworkActivity.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/WindowSurface.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/DeviceWindowInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr double kFrameInterval = 1.0 / 60;

// The phone's lifecycle and pushes, as the device's queue delivers them, to the application.
void playDeviceEvent(const platform::DeviceEvent& event, QVAppDelegate& delegate)
{
    platform::Application& application = platform::Application::sharedApplication();
    if (event.kind == platform::DeviceEvent::Kind::Push) {
        delegate.application_didReceiveRemoteNotification(event.payload);
        return;
    }
    if (event.kind != platform::DeviceEvent::Kind::Lifecycle)
        return;
    if (event.verb == "resign")
        application.resignActive();
    else if (event.verb == "activate")
        application.becomeActive();
    else if (event.verb == "background")
        application.enterBackground();
    else if (event.verb == "foreground")
        application.enterForeground();
    else if (event.verb == "memory-warning")
        application.receiveMemoryWarning();
    else if (event.verb == "terminate")
        application.terminate();
}

bool waitingOnTheNetwork(QVAppDelegate& delegate)
{
    Ref<QVLoadingViewController> loading = delegate.loadingVC();
    bool loadRunning = loading && loading->appLoader() && loading->appLoader()->isLoading();
    return loadRunning || delegate.resumingApp() || LNetworkRequestsInFlight() > 0;
}

Ref<QVAppDelegate> launch()
{
    Ref<QVAppDelegate> delegate = QVAppDelegate::theAppDelegate();
    platform::Application& application = platform::Application::sharedApplication();
    application.setDelegate(delegate.get());
    application.launchWithOptions(platform::Value::dictionary());
    application.becomeActive();
    return delegate;
}

// The director when its frames composite the window (a GL screen such as the town is
// showing), else none.
CCDirectorIOS* directorHostingTheWindow()
{
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    return director && director->viewHost() ? director : nullptr;
}

void shutDown(QVAppDelegate& delegate)
{
    platform::Application& application = platform::Application::sharedApplication();
    if (!application.isTerminated())
        application.terminate();
    if (platform::Window* window = delegate.window().get())
        window->cancelAllTouches(platform::Clock::shared().now());
    if (CCDirector* director = CCDirector::currentDirector())
        director->end();
    CCDirector::setSharedDirector(nullptr);
    // The music's feeder thread stops and the output closes now, while the audio library
    // is still whole: left to the process's exit, the library's own clean-up ran while
    // the feeder still called into it.
    LAudioSystem::resetSharedSystem();
}

} // namespace

GameRun::GameRun(Options options)
    : m_options(std::move(options))
{
}

int GameRun::run()
{
    return m_options.window ? runInWindow() : runHeadless();
}

int GameRun::runHeadless()
{
    platform::ManualClock clock;
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();
    Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
    device->setLaunchTime(clock.now());
    if (m_options.trace)
        device->setTraceFile(stdout);
    device->record("game", "launch",
        platform::Value::dictionary({ { "seed", platform::Random::currentSeed() },
            { "device", platform::Settings::string("QUILLVALE_DEVICE", "phone") } }));

    platform::Screen screen = platform::Screen::mainScreen();
    float scale = screen.scale();
    platform::Rect bounds = screen.landscapeBounds();
    auto pixelsWide = uint32_t(bounds.size.width * scale), pixelsHigh = uint32_t(bounds.size.height * scale);
    platform::Expected<Ref<platform::GLContext>> context = platform::GLContext::createHeadless(pixelsWide, pixelsHigh);
    if (!context) {
        std::fprintf(stderr, "quillvale: no GL context: %s\n", context.error().localizedDescription().c_str());
        return 1;
    }
    auto compositor = makeRef<platform::Compositor>(pixelsWide, pixelsHigh, scale);
    if (m_options.beforeLaunch)
        m_options.beforeLaunch();
    // The local server keeps the game's time: what it stamps (sessions, the time it
    // answers) is the same every run.
    platform::ManualClock::AdvanceListener sharingTheClock;
    if (std::shared_ptr<platform::SharedClockFile> shared = m_options.sharedClock) {
        shared->write(clock.wallTime());
        sharingTheClock = clock.addAdvanceListener([shared, &clock] { shared->write(clock.wallTime()); });
    }
    // The status bar's spinner follows the requests in flight, on the network thread's
    // time; in virtual time a request takes no time, and the record says once, at the end
    // of each moment that asked for any, that the spinner showed.
    QVShellServices::setNetworkActivityRecorded(false);

    Ref<QVAppDelegate> delegate = launch();
    platform::DeviceWindowInput::attach(*device, *delegate->window());
    int status = 0;
    uint64_t listener = device->addListener([&](const platform::DeviceEvent& event) {
        playDeviceEvent(event, *delegate);
        if (event.kind != platform::DeviceEvent::Kind::Png)
            return;
        std::string path = platform::Paths::join(m_options.output, event.text + ".png");
        platform::Expected<void> written;
        if (CCDirectorIOS* director = directorHostingTheWindow()) {
            // The town's frames are the director's: the window composited around its scene.
            platform::Expected<platform::GLImage> frame = director->readFrame();
            written = frame ? frame->writePNG(path) : platform::Expected<void>(frame.error());
        } else {
            (void)(*context)->makeCurrent();
            (*context)->bindFramebuffer();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor->renderWindow(*delegate->window());
            written = (*context)->writePNG(path);
        }
        if (written) {
            device->record("game", "png", platform::Value::dictionary({ { "file", event.text + ".png" } }));
        } else {
            std::fprintf(stderr, "quillvale: %s\n", written.error().localizedDescription().c_str());
            status = 1;
        }
    });
    if (m_options.script)
        device->schedule(*m_options.script);

    double until = m_options.until >= 0 ? m_options.until : m_options.script ? m_options.script->duration() : 10.0;
    double start = clock.now();
    // Virtual time stands still from the moment a request is asked for until its outcome
    // has been handed over, and while the game waits on the network (loading, a resume's
    // time request): the server answers in real time, so a script sees the same moments,
    // and the game the same answers at them, however fast the machine is.
    uint64_t askedBefore = LNetworkRequestsAskedInAll();
    loop.setVirtualTimeHold([&] {
        if (waitingOnTheNetwork(*delegate))
            return true;
        if (uint64_t asked = LNetworkRequestsAskedInAll(); asked != askedBefore) {
            askedBefore = asked;
            device->record(
                "statusBar", "networkActivityIndicator", platform::Value::dictionary({ { "visible", true } }));
            device->record(
                "statusBar", "networkActivityIndicator", platform::Value::dictionary({ { "visible", false } }));
        }
        return false;
    });
    loop.runUntil(
        [&] { return device->hasEnded() || clock.now() - start > until + 1e-9; }, start + until + kFrameInterval);
    loop.setVirtualTimeHold({});
    device->removeListener(listener);
    device->record("game", "end", platform::Value::dictionary());
    shutDown(*delegate);
    QVShellServices::setNetworkActivityRecorded(true);
    compositor->purge();
    ES1Renderer::purgeThreadContext();
    device->setTraceFile(nullptr);
    return status;
}

int GameRun::runInWindow()
{
    platform::Screen screen = platform::Screen::mainScreen();
    platform::Rect bounds = screen.landscapeBounds();
    int width = int(bounds.size.width * 2), height = int(bounds.size.height * 2);
    platform::Expected<std::unique_ptr<platform::WindowSurface>> surface = platform::WindowSurface::open(
        { .title = "Quillvale", .width = width, .height = height, .stencilBits = 8, .unpacedSwaps = true });
    if (!surface) {
        std::fprintf(stderr, "quillvale: %s\n", surface.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("quillvale: %s\n", (*surface)->description().c_str());
    std::fflush(stdout);
    ES1Renderer::setThreadContext(EAGLContext::windowContext(**surface));
    Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
    device->setLaunchTime(platform::Clock::shared().now());
    int status = 0;
    if (m_options.beforeLaunch)
        m_options.beforeLaunch();
    {
        auto compositor = makeRef<platform::Compositor>(uint32_t(width), uint32_t(height), 2.0f);
        Ref<QVAppDelegate> delegate = launch();
        uint64_t listener
            = device->addListener([&](const platform::DeviceEvent& event) { playDeviceEvent(event, *delegate); });
        platform::DesktopWindowInput input(*delegate->window(), width, height);
        platform::RunLoop& loop = platform::RunLoop::main();
        Ref<platform::Timer> frames = loop.scheduleRepeating(kFrameInterval, [&] {
            double now = platform::Clock::shared().now();
            platform::WindowSurface::pollEvents([&](const platform::WindowEvent& event) {
                if (event.kind == platform::WindowEvent::Kind::Quit)
                    loop.stop();
                else
                    input.sendEvent(event, now);
            });
            // With the town on screen the director draws and presents the whole window
            // every frame; before it, the window is composited here.
            if (directorHostingTheWindow())
                return;
            (*surface)->makeCurrent();
            // The director's view may have left its own framebuffer bound: draw to the window's.
            static auto bindFramebuffer
                = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(platform::glProcAddress("glBindFramebufferOES"));
            if (bindFramebuffer)
                bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor->renderWindow(*delegate->window());
            (*surface)->swap();
        });
        loop.run();
        frames->invalidate();
        device->removeListener(listener);
        shutDown(*delegate);
        compositor->purge();
    }
    ES1Renderer::purgeThreadContext();
    return status;
}
