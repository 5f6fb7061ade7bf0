#include "app/GameRun.h"

#include "app/QVAppDelegate.h"
#include "app/QVLoadingViewController.h"
#include "app/QVShellServices.h"
#include "app/QVTownScreenServices.h"
#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "base/network/LNetworkActivity.h"
#include "game/model/saved/QVSaveGameBackgroundTask.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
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
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/uilib/LViewController.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unistd.h>

namespace {

constexpr double kFrameInterval = 1.0 / 60;
// The most one pass of a window's frames moves a run script's clock on: a stall longer
// than that (a screen loading its pictures) holds the script, while the touches of a
// gesture keep their real spacing on a busy machine (a tap must not become a long press).
constexpr double kScriptStepAtMost = 0.25;
// How long a window's picture that seems unchanged is kept before it is drawn anyway.
constexpr double kUnchangedRedrawInterval = 0.5;

// The phone's lifecycle and pushes, as the device's queue delivers them, to the application.
void playDeviceEvent(const platform::DeviceEvent& event, QVAppDelegate& delegate)
{
    platform::Application& application = platform::Application::sharedApplication();
    if (event.kind == platform::DeviceEvent::Kind::Push) {
        delegate.application_didReceiveRemoteNotification(event.payload);
        return;
    }
    // A link to the game opened from outside, as the phone hands it over. (Its answer
    // says little: a link that opens a pet's or a building's panel answers false.)
    if (event.kind == platform::DeviceEvent::Kind::OpenURL) {
        application.openURL(event.text);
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

// SIGINT and SIGTERM ask for the phone's quit, which the run's loop carries out; a
// later one ends the process at once, with the signal's own default action. A repeat
// within the quit's first seconds is the same request: `timeout`, and any signal sent to
// the process group, reaches the game twice at once.
std::atomic<int> s_quitSignal { 0 };
std::atomic<int64_t> s_quitAskedAt { 0 };
constexpr int64_t kSameQuitRequestNanoseconds = int64_t(2) * 1000 * 1000 * 1000;

int64_t monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 * 1000 * 1000 + now.tv_nsec;
}

extern "C" void onQuitSignal(int signal)
{
    // Both signals are blocked while this runs, so the first one's time is set before a
    // repeat reads it.
    const int64_t now = monotonicNanoseconds();
    int none = 0;
    if (s_quitSignal.compare_exchange_strong(none, signal)) {
        s_quitAskedAt = now;
        return;
    }
    if (now - s_quitAskedAt.load() < kSameQuitRequestNanoseconds)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class QuitSignals {
public:
    QuitSignals()
    {
        s_quitSignal = 0;
        struct sigaction action { };
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaction(SIGINT, &action, &m_previousInterrupt);
        sigaction(SIGTERM, &action, &m_previousTerminate);
    }
    ~QuitSignals()
    {
        sigaction(SIGINT, &m_previousInterrupt, nullptr);
        sigaction(SIGTERM, &m_previousTerminate, nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
    static bool asked() { return s_quitSignal.load() != 0; }

private:
    struct sigaction m_previousInterrupt { };
    struct sigaction m_previousTerminate { };
};

// A quit that hangs (a save that never returns, a server that never answers) still ends
// the process after a while of real time.
class QuitWatchdog {
public:
    explicit QuitWatchdog(double seconds)
        : m_thread([this, seconds] {
            std::unique_lock lock(m_lock);
            if (m_done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_finished; }))
                return;
            static const char message[] = "quillvale: the quit hung; ending the process\n";
            (void)!::write(2, message, sizeof message - 1);
            ::_exit(1);
        })
    {
    }
    ~QuitWatchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

constexpr double kQuitWatchdogSeconds = 20;
// How long the quit lets the save's copy reach the server (the local file is written at once).
constexpr double kQuitSaveGrace = 3;

// The player quits as on the phone: the game resigns active and enters the background
// (the town collects its loot and the saved game is written), the save's background
// task gets a moment to finish, then the game terminates.
void quitAsThePhoneDoes(platform::RunLoop& loop)
{
    platform::Application& application = platform::Application::sharedApplication();
    if (application.isTerminated())
        return;
    QuitWatchdog watchdog(kQuitWatchdogSeconds);
    application.resignActive();
    application.enterBackground();
    loop.runUntil([] { return QVSaveGameBackgroundTask::runningTasks().empty(); }, loop.now() + kQuitSaveGrace);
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

// Whether a new town screen is still on its way to the window: from the moment loading
// hands it over until its director has shown a frame of it (building the world and
// loading its textures can take seconds on a busy machine, and the window is black
// meanwhile). A town that never shows stops being waited for after a while.
class TownOnItsWay {
public:
    bool isComing(double now)
    {
        Ref<LViewController> town = platform::Services::get<QVTownScreenServices>()->townScreen();
        if (!town || town.get() == m_shownTown)
            return false;
        if (town.get() != m_awaitedTown) {
            m_awaitedTown = town.get();
            m_awaitedSince = now;
            m_hostingDirector = nullptr;
        }
        CCDirectorIOS* director = directorHostingTheWindow();
        if (director && director != m_hostingDirector) {
            // Frames drawn before it hosted the window were not seen.
            m_hostingDirector = director;
            m_framesWhenHosting = director->totalFrames();
        } else if (director && director->totalFrames() > m_framesWhenHosting) {
            m_shownTown = town.get();
            return false;
        }
        return now - m_awaitedSince < kWaitedAtMost;
    }

private:
    static constexpr double kWaitedAtMost = 60;
    // Compared, never used: the screens themselves are the town services'.
    const void* m_shownTown = nullptr;
    const void* m_awaitedTown = nullptr;
    const CCDirectorIOS* m_hostingDirector = nullptr;
    uint32_t m_framesWhenHosting = 0;
    double m_awaitedSince = 0;
};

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
    // The GL context is made while the game launches and loads (the driver takes a while
    // to load); the game takes it when it first draws.
    platform::HeadlessGLContextInBackground glContext(pixelsWide, pixelsHigh);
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
        } else if (platform::Expected<Ref<platform::GLContext>> context = glContext.take(); !context) {
            written = context.error();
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
            LLOG_ERROR(LogGroup::App, "%@", written.error().localizedDescription());
            status = 1;
        }
    });
    if (m_options.script)
        device->schedule(*m_options.script);

    double until = m_options.until >= 0 ? m_options.until : m_options.script ? m_options.script->duration() : 10.0;
    double start = clock.now();
    QuitSignals signals;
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
    loop.runUntil([&] { return device->hasEnded() || QuitSignals::asked() || clock.now() - start > until + 1e-9; },
        start + until + kFrameInterval);
    // A script's end (or its time running out, or a signal) quits as the player does.
    quitAsThePhoneDoes(loop);
    loop.setVirtualTimeHold({});
    device->removeListener(listener);
    device->record("game", "end", platform::Value::dictionary());
    // The spinner stays unrecorded to the end: a request that finishes on the network
    // thread after the game's end would otherwise add a line to some runs' records only.
    shutDown(*delegate);
    // The compositor's pictures go with its own context.
    if (platform::Expected<Ref<platform::GLContext>> context = glContext.take(); !context) {
        LLOG_ERROR(LogGroup::App, "No GL context: %@", context.error().localizedDescription());
        status = 1;
    }
    compositor->purge();
    ES1Renderer::purgeThreadContext();
    device->setTraceFile(nullptr);
    return status;
}

int GameRun::runInWindow()
{
    QVShellServices::setNetworkActivityRecorded(true);
    platform::Screen screen = platform::Screen::mainScreen();
    platform::Rect bounds = screen.landscapeBounds();
    // The window holds the device's own pixels, as its screen would (a tablet's 1024 x 768 is
    // not drawn at twice its size).
    float scale = screen.scale();
    int width = int(bounds.size.width * scale), height = int(bounds.size.height * scale);
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened = platform::WindowSurface::open(
        { .title = "Quillvale", .width = width, .height = height, .stencilBits = 8, .unpacedSwaps = true });
    if (!opened) {
        LLOG_ERROR(LogGroup::App, "%@", opened.error().localizedDescription());
        return 1;
    }
    platform::WindowSurface& surface = **opened;
    std::printf("quillvale: %s\n", surface.description().c_str());
    std::fflush(stdout);
    ES1Renderer::setThreadContext(EAGLContext::windowContext(surface));
    // A script (or a run limit) plays on the game's virtual clock, as headless, paced to
    // real time: the clock stands still while the game waits on the network and moves on
    // at most a quarter of a second through a stall of the window's frames. On the real
    // clock, time the script waited through still passed for the game (a loot's
    // auto-collect, a construction's end, a walker's step came early), and on a busy
    // machine the window met other screens than headless.
    const bool timed = m_options.script || m_options.until >= 0;
    std::optional<platform::ManualClock> scriptClock;
    std::optional<platform::Clock::ScopedOverride> scriptTime;
    if (timed) {
        scriptClock.emplace();
        scriptTime.emplace(*scriptClock);
    }
    platform::ManualClock::AdvanceListener sharingTheClock;
    if (std::shared_ptr<platform::SharedClockFile> shared = m_options.sharedClock; shared && scriptClock) {
        shared->write(scriptClock->wallTime());
        sharingTheClock
            = scriptClock->addAdvanceListener([shared, &scriptClock] { shared->write(scriptClock->wallTime()); });
    }
    Ref<platform::DeviceQueue> device = platform::DeviceQueue::shared();
    platform::RunLoop& loop = platform::RunLoop::main();
    device->setLaunchTime(loop.now());
    int status = 0;
    if (m_options.beforeLaunch)
        m_options.beforeLaunch();
    {
        auto compositor = makeRef<platform::Compositor>(uint32_t(width), uint32_t(height), scale);
        Ref<QVAppDelegate> delegate = launch();
        if (scriptClock) {
            double realBefore = platform::RealClock::instance().now();
            double allowed = scriptClock->now();
            loop.setVirtualTimeHold([&, realBefore, allowed]() mutable {
                const double real = platform::RealClock::instance().now();
                const double elapsed = real - realBefore;
                realBefore = real;
                if (waitingOnTheNetwork(*delegate))
                    return true;
                allowed += std::min(elapsed, kScriptStepAtMost);
                // Behind the real time played (frames slower than the clock): the frames
                // skip, as on the real clock, instead of each being drawn; never past the
                // script's next event, so that each moment of a gesture still gets a frame
                // of its own (a drag's touches all in one frame would be no drag).
                if (allowed - scriptClock->now() > 2 * kFrameInterval)
                    scriptClock->advanceTo(
                        std::min(allowed - kFrameInterval, device->launchTime() + device->nextEventTime()));
                // Otherwise moved on a frame at a time, never ahead of the real time played.
                return scriptClock->now() + kFrameInterval > allowed + 1e-9;
            });
        }
        platform::DesktopWindowInput input(*delegate->window(), width, height);
        // Before a director hosts the window, its views are composited straight into the
        // window's surface.
        auto composeWindow = [&] {
            surface.makeCurrent();
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor->renderWindow(*delegate->window());
        };

        // The script's touches enter as the mouse does, through the window system's
        // queue; typing, keys and alert buttons as the device's window input has them.
        const float pixelsPerPoint = float(width) / bounds.size.width;
        int pressedFinger = -1;
        device->setTouchHandler([&](std::span<const platform::DeviceEvent> events) {
            for (const platform::DeviceEvent& event : events) {
                if (event.kind != platform::DeviceEvent::Kind::Touch) {
                    platform::TouchScript::Step step;
                    step.time = event.time;
                    step.kind = event.kind == platform::DeviceEvent::Kind::Key ? platform::TouchScript::StepKind::Key
                        : event.kind == platform::DeviceEvent::Kind::Alert     ? platform::TouchScript::StepKind::Alert
                                                                               : platform::TouchScript::StepKind::Type;
                    step.text = event.text;
                    platform::TouchScript::playKeyOrAlert(step);
                    continue;
                }
                // One mouse, one finger: another finger's touches while one is down are not played.
                if (pressedFinger >= 0 && int(event.finger) != pressedFinger) {
                    LLOG_INFO(LogGroup::Game, "a second finger is not played in the window (the mouse is one finger)");
                    continue;
                }
                using Kind = platform::WindowEvent::Kind;
                Kind kind = event.verb == "down" ? Kind::PressBegan
                    : event.verb == "move"       ? Kind::PressMoved
                                                 : Kind::PressEnded;
                pressedFinger = kind == Kind::PressEnded ? -1 : int(event.finger);
                platform::WindowSurface::postPress(
                    kind, int(float(event.x) * pixelsPerPoint), int(float(event.y) * pixelsPerPoint));
            }
        });
        uint64_t listener = device->addListener([&](const platform::DeviceEvent& event) {
            playDeviceEvent(event, *delegate);
            if (event.kind != platform::DeviceEvent::Kind::Png)
                return;
            // What the window shows: its frame drawn again into the window's framebuffer
            // and read back before any swap.
            CCDirectorIOS* director = directorHostingTheWindow();
            if (!director || !director->redrawIntoWindow())
                composeWindow();
            std::string path = platform::Paths::join(m_options.output, event.text + ".png");
            platform::Expected<platform::GLImage> frame = surface.readPixels();
            platform::Expected<void> written = frame ? frame->writePNG(path) : platform::Expected<void>(frame.error());
            if (written) {
                device->record("game", "png", platform::Value::dictionary({ { "file", event.text + ".png" } }));
            } else {
                LLOG_ERROR(LogGroup::App, "%@", written.error().localizedDescription());
                status = 1;
            }
        });
        const double until = m_options.until >= 0 ? m_options.until
            : m_options.script                    ? m_options.script->duration()
                                                  : std::numeric_limits<double>::infinity();

        QuitSignals signals;
        bool windowClosed = false;
        bool quitting = false;
        double lastTick = loop.now();
        std::optional<uint64_t> lastPicture;
        double lastDrawn = 0;
        // The script's clock starts at the window's first frame on the screen: a launch
        // or a first frame slowed by a busy machine must not use up the script's moments
        // before anything is shown (its first picture would be of an empty window).
        bool shown = false;
        TownOnItsWay townOnItsWay;
        auto firstFrameShown = [&] {
            shown = true;
            lastTick = loop.now();
            device->setLaunchTime(lastTick);
            if (m_options.script)
                device->schedule(*m_options.script);
        };
        // A script's moments stand still while the game waits on the network, as
        // headless, while a new town is on its way to the window and through a stall of
        // the window's frames: the same script meets the same screens however long a load
        // takes. Kept by the frames and by the device's queue before it delivers, so an
        // event due after a stall is not delivered on a clock not yet held.
        auto keepScriptClock = [&] {
            double now = loop.now();
            if (timed && shown) {
                double elapsed = now - lastTick;
                bool held = waitingOnTheNetwork(*delegate) || townOnItsWay.isComing(now);
                double played = held ? 0 : std::min(elapsed, kScriptStepAtMost);
                if (elapsed > played)
                    device->setLaunchTime(device->launchTime() + (elapsed - played));
            }
            lastTick = now;
        };
        device->setClockKeeper(keepScriptClock);
        Ref<platform::Timer> frames = loop.scheduleRepeating(kFrameInterval, [&] {
            keepScriptClock();
            double now = lastTick;
            platform::WindowSurface::pollEvents([&](const platform::WindowEvent& event) {
                if (event.kind == platform::WindowEvent::Kind::Quit)
                    windowClosed = true;
                else
                    input.sendEvent(event, now);
            });
            if (!quitting
                && (windowClosed || QuitSignals::asked() || device->hasEnded()
                    || (timed && shown && device->secondsSinceLaunch() > until + 1e-9))) {
                loop.stop();
                return;
            }
            // With a GL screen such as the town showing, the director draws and presents
            // the window's frames itself.
            if (CCDirectorIOS* director = directorHostingTheWindow()) {
                lastPicture.reset();
                if (!shown && director->totalFrames() > 0)
                    firstFrameShown();
                return;
            }
            // A picture that cannot have changed is not drawn again (now and then it is,
            // for what the views' summary does not see).
            std::optional<uint64_t> picture = platform::Compositor::windowSignature(*delegate->window());
            if (picture && lastPicture == picture && now - lastDrawn < kUnchangedRedrawInterval)
                return;
            composeWindow();
            surface.swap();
            lastPicture = platform::Compositor::windowSignature(*delegate->window());
            lastDrawn = now;
            if (!shown)
                firstFrameShown();
        });
        loop.run();
        // Closing the window, a signal and a script's end all quit as the player does.
        quitting = true;
        quitAsThePhoneDoes(loop);
        loop.setVirtualTimeHold({});
        frames->invalidate();
        device->setClockKeeper({});
        device->removeListener(listener);
        device->setTouchHandler({});
        shutDown(*delegate);
        compositor->purge();
    }
    ES1Renderer::purgeThreadContext();
    return status;
}
