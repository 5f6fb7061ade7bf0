#include "platform/ui/Application.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Images.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>

namespace platform {

namespace {

// The process's, not the game's: the data reset keeps the application, its delegate and
// its window.
Ref<Application>& sharedApplicationSlot()
{
    static SharedSlot<Ref<Application>> slot(SharedSlotScope::Process);
    return slot.value();
}

std::atomic<uint64_t> memoryWarnings { 0 };

// The game's logger sits above this layer; misuse goes through the platform log.
void logApplicationProblem(const char* line)
{
    log(LogLevel::Error, LogGroup::Application, line);
}

} // namespace

Application& Application::sharedApplication()
{
    QV_ASSERT_MAIN_THREAD();
    Ref<Application>& slot = sharedApplicationSlot();
    if (!slot)
        slot = makeRef<Application>();
    return *slot;
}

Application::~Application()
{
    // The key window's destructor takes itself off the window list, which must still exist.
    Ref<Window> key = std::move(m_keyWindow);
    key = nullptr;
}

Application* Application::existingApplication()
{
    return sharedApplicationSlot().get();
}

void Application::reset()
{
    // Out of the slot first: windows going away with it find no application to leave.
    Ref<Application> old = std::move(sharedApplicationSlot());
}

// Lifecycle

bool Application::launchWithOptions(const Value& options)
{
    if (m_launched)
        return false;
    m_launched = true;
    Ref<ApplicationDelegate> delegate = m_delegate.lock();
    bool accepted = delegate ? delegate->application_didFinishLaunchingWithOptions(*this, options) : true;
    becomeActive();
    return accepted;
}

void Application::resignActive()
{
    if (m_terminated || m_state != ApplicationState::Active)
        return;
    m_state = ApplicationState::Inactive;
    if (Ref<ApplicationDelegate> delegate = m_delegate.lock())
        delegate->applicationWillResignActive(*this);
}

void Application::becomeActive()
{
    if (m_terminated || m_state == ApplicationState::Active)
        return;
    if (m_state == ApplicationState::Background)
        enterForeground();
    m_state = ApplicationState::Active;
    if (Ref<ApplicationDelegate> delegate = m_delegate.lock())
        delegate->applicationDidBecomeActive(*this);
}

void Application::enterBackground()
{
    if (m_terminated || m_state == ApplicationState::Background)
        return;
    resignActive();
    m_state = ApplicationState::Background;
    if (Ref<ApplicationDelegate> delegate = m_delegate.lock())
        delegate->applicationDidEnterBackground(*this);
}

void Application::enterForeground()
{
    if (m_terminated || m_state != ApplicationState::Background)
        return;
    m_state = ApplicationState::Inactive;
    if (Ref<ApplicationDelegate> delegate = m_delegate.lock())
        delegate->applicationWillEnterForeground(*this);
}

void Application::terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (Ref<ApplicationDelegate> delegate = m_delegate.lock())
        delegate->applicationWillTerminate(*this);
}

void Application::receiveMemoryWarning()
{
    if (Ref<ApplicationDelegate> delegate = m_delegate.lock())
        delegate->applicationDidReceiveMemoryWarning(*this);
    // As the phone does: the delegate first, then everyone who listens for the notification
    // (pools and caches let go of what they can make again).
    NotificationCenter::defaultCenter().postNotificationName_object(
        ApplicationDidReceiveMemoryWarningNotification, Ref<Object>(*this));
    ViewController::receiveMemoryWarningInAllControllers();
    memoryWarnings.fetch_add(1, std::memory_order_relaxed);
    const size_t namedImages = Images::namedImageCount();
    Images::purgeNamedImages();
    log(LogLevel::Info, LogGroup::Images,
        "Images: memory warning - " + std::to_string(namedImages) + " named images let go");
    // What was let go returns to the system rather than waiting in the heap's free lists.
    ::malloc_trim(0);
}

uint64_t Application::memoryWarningCount()
{
    return memoryWarnings.load(std::memory_order_relaxed);
}

bool Application::openURL(const std::string& url)
{
    Ref<ApplicationDelegate> delegate = m_delegate.lock();
    return delegate && delegate->application_openURL(*this, url);
}

// Windows

void Application::makeKeyWindow(Window& window)
{
    m_keyWindow = Ref<Window>(window);
    addWindow(window);
}

void Application::addWindow(Window& window)
{
    auto known = std::find_if(
        m_windows.begin(), m_windows.end(), [&](const Weak<Window>& w) { return w.address() == &window; });
    if (known == m_windows.end())
        m_windows.emplace_back(window);
}

void Application::removeWindow(Window& window)
{
    std::erase_if(m_windows, [&](const Weak<Window>& w) { return w.address() == &window || w.expired(); });
}

std::vector<Ref<Window>> Application::windows() const
{
    std::vector<Ref<Window>> alive;
    for (const Weak<Window>& window : m_windows) {
        if (Ref<Window> w = window.lock())
            alive.push_back(w);
    }
    return alive;
}

// Interaction

void Application::beginIgnoringInteractionEvents()
{
    QV_ASSERT_MAIN_THREAD();
    ++m_ignoreCount;
}

void Application::endIgnoringInteractionEvents()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_ignoreCount == 0) {
        logApplicationProblem("end of ignoring interaction events without a begin; ignored");
        return;
    }
    --m_ignoreCount;
}

} // namespace platform
