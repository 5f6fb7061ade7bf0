#pragma once

// The application object: its delegate and lifecycle, its windows and the key
// window, and the application-wide switch that ignores interaction. The switch is
// counted (every begin needs its end) and can never stay locked by a stray end: an
// end without a begin is a logged no-op, so the count never goes below zero.
// One per process, made on first use; reset() forgets it (tests, the data reset).

#include "platform/foundation/Value.h"
#include "platform/ui/Responder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Application;
class Window;

// Every call has a neutral default, so a delegate implements what it needs.
class ApplicationDelegate : public Object {
public:
    virtual bool application_didFinishLaunchingWithOptions(Application&, const Value&) { return true; }
    virtual void applicationWillResignActive(Application&) { }
    virtual void applicationDidBecomeActive(Application&) { }
    virtual void applicationDidEnterBackground(Application&) { }
    virtual void applicationWillEnterForeground(Application&) { }
    virtual void applicationWillTerminate(Application&) { }
    virtual void applicationDidReceiveMemoryWarning(Application&) { }
    virtual bool application_openURL(Application&, const std::string&) { return false; }
};

enum class ApplicationState : int32_t { Active = 0, Inactive = 1, Background = 2 };

class Application final : public Responder {
public:
    ~Application() override;
    static Application& sharedApplication();
    // The application when one was made, else none (never makes one).
    static Application* existingApplication();
    static void reset();

    // Delegate (not owned)
    ApplicationDelegate* delegate() const { return m_delegate.lock().get(); }
    void setDelegate(ApplicationDelegate* delegate) { m_delegate = Weak<ApplicationDelegate>(delegate); }

    // Lifecycle, driven by the shell (or a test). Each step calls the delegate once and
    // is ignored where it makes no sense (becoming active twice, anything after terminate).
    bool launchWithOptions(const Value& options);
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void terminate();
    // The delegate, the notification's observers, the view controllers, then what the
    // platform itself keeps: its named images, and the heap's free pages are handed back
    // to the system (the compositor packs its pages at its next frame).
    void receiveMemoryWarning();
    // The memory warnings the process has had, for what hears of them at its own pace.
    static uint64_t memoryWarningCount();
    bool openURL(const std::string& url);
    ApplicationState applicationState() const { return m_state; }
    bool isLaunched() const { return m_launched; }
    bool isTerminated() const { return m_terminated; }

    // Windows: a window made key is kept (and shown) until another takes its place.
    Window* keyWindow() const { return m_keyWindow.get(); }
    void makeKeyWindow(Window& window);
    std::vector<Ref<Window>> windows() const;

    // Interaction
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const { return m_ignoreCount > 0; }
    int32_t ignoringInteractionCount() const { return m_ignoreCount; }

private:
    friend class Window;
    void addWindow(Window& window);
    void removeWindow(Window& window);

    Weak<ApplicationDelegate> m_delegate;
    ApplicationState m_state = ApplicationState::Inactive;
    bool m_launched = false;
    bool m_terminated = false;
    Ref<Window> m_keyWindow;
    std::vector<Weak<Window>> m_windows;
    int32_t m_ignoreCount = 0;
};

} // namespace platform
