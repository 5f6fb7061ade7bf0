#pragma once

// A controller of one screen's view. The view is loaded the first time it is asked
// for (loadView: from the layout file named at creation, else a plain view the size
// of the application frame), then viewDidLoad runs. It can be let go (setView with
// none, then viewDidUnload by the code that let it go; a memory warning does both
// for a view that is in no window).
//
// Appearance: whoever shows or hides a controller's view brackets the change with
// beginAppearanceTransition / endAppearanceTransition, which call viewWillAppear,
// viewDidAppear, viewWillDisappear and viewDidDisappear in that order with the
// animated flag; a call out of order is ignored with a log line, so a controller never
// hears did-appear twice. Child controllers whose views are inside this one's hear
// the same calls after it, unless the controller forwards them itself
// (automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers).
//
// Modal presentation: the presented controller's view covers the window, sliding up
// from the bottom when animated (down again on dismissal); the presenting view leaves
// the window once covered and comes back before the dismissal starts. Interaction is
// ignored while the slide runs.
//
// Layout actions: the controller is its layout's action owner. A subclass declares
// the operations its layout files may name (usually in its constructor), and the
// layout's "actions" wire them to control events with no more code; an action the
// controller does not declare fails the load as with any owner. Main-thread only.

#include "platform/foundation/Class.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Control;
class View;
class Window;

class ViewController : public Responder, public LayoutActionOwner {
    QV_DECLARE_CLASS(ViewController)
public:
    // A layout name (found as Bundle::pathForLayout finds it: "~iPad" first on the tablet)
    // or empty for a view made in code.
    explicit ViewController(std::string nibName = {});
    ~ViewController() override;

    // View
    View* view();
    View* viewIfLoaded() const { return m_view.get(); }
    bool isViewLoaded() const { return bool(m_view); }
    // Sets the view, or lets it go (none). The controller becomes the view's next responder.
    void setView(View* view);
    const std::string& nibName() const { return m_nibName; }
    // For controllers made by class name (a window's layout): the layout loadView reads;
    // ignored once the view is loaded.
    void setNibName(std::string name)
    {
        if (!m_view)
            m_nibName = std::move(name);
    }
    // Makes the view: the layout file (its root; outlets set through this controller's
    // declared properties), else a plain view of the application frame. A layout that
    // cannot be loaded is logged and gives the plain view.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewDidUnload() { }
    // Lets a view that is in no window go and calls viewDidUnload.
    virtual void didReceiveMemoryWarning();

    // Whether the view asks to be laid out over the whole screen (status bar included)
    // rather than the application frame.
    bool wantsFullScreenLayout() const { return m_wantsFullScreenLayout; }
    void setWantsFullScreenLayout(bool wants) { m_wantsFullScreenLayout = wants; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // Appearance
    virtual void viewWillAppear(bool) { }
    virtual void viewDidAppear(bool) { }
    virtual void viewWillDisappear(bool) { }
    virtual void viewDidDisappear(bool) { }
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };
    AppearanceState appearanceState() const { return m_appearance; }
    virtual bool automaticallyForwardAppearanceAndRotationMethodsToChildViewControllers() const { return true; }

    // Children
    const std::vector<Ref<ViewController>>& childViewControllers() const { return m_children; }
    ViewController* parentViewController() const { return m_parent.lock().get(); }
    void addChildViewController(ViewController& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) { }
    virtual void didMoveToParentViewController(ViewController*) { }

    // Modal presentation. The completion runs after the controller appeared (or went).
    void presentViewController_animated_completion(
        ViewController& controller, bool animated, std::function<void()> completion);
    void presentModalViewController_animated(ViewController& controller, bool animated);
    // On the presenting controller, or on the presented one (which asks its presenter).
    void dismissViewControllerAnimated_completion(bool animated, std::function<void()> completion);
    void dismissModalViewControllerAnimated(bool animated);
    ViewController* presentedViewController() const { return m_presented.get(); }
    ViewController* modalViewController() const { return m_presented.get(); }
    ViewController* presentingViewController() const { return m_presenting.lock().get(); }
    // Seconds of the animated slide.
    static constexpr double kModalTransitionDuration = 0.3;

    // Rotation: the game runs in landscape only.
    virtual bool shouldAutorotateToInterfaceOrientation(DeviceOrientation orientation) const;
    DeviceOrientation interfaceOrientation() const { return DeviceOrientation::LandscapeRight; }

    // Responder: the view's superview.
    Responder* nextResponder() const override;

    // Layout actions: the declared operation of that name, or none.
    std::function<void(Control& sender)> layoutActionNamed(std::string_view name) override;

    // Every controller's memory-warning call (the application's warning passes here).
    static void receiveMemoryWarningInAllControllers();

protected:
    // Declares an operation layout files may wire by name; a second declaration of a
    // name replaces the first. Member functions of the subclass take the sender or nothing.
    void declareLayoutAction(std::string name, std::function<void(Control& sender)> operation);
    template <typename C> void declareLayoutAction(std::string name, void (C::*operation)())
    {
        C* self = static_cast<C*>(this);
        declareLayoutAction(std::move(name), [self, operation](Control&) { (self->*operation)(); });
    }
    template <typename C> void declareLayoutAction(std::string name, void (C::*operation)(Control&))
    {
        C* self = static_cast<C*>(this);
        declareLayoutAction(std::move(name), [self, operation](Control& sender) { (self->*operation)(sender); });
    }

private:
    void forwardAppearance(bool isAppearing, bool animated);
    void forwardEndAppearance();
    View* containerForPresentation() const;

    std::string m_nibName;
    std::string m_title;
    Ref<View> m_view;
    AppearanceState m_appearance = AppearanceState::Disappeared;
    bool m_appearanceAnimated = false;
    std::vector<Ref<ViewController>> m_children;
    Weak<ViewController> m_parent;
    Ref<ViewController> m_presented;
    Weak<ViewController> m_presenting;
    bool m_transitioning = false;
    bool m_wantsFullScreenLayout = false;
    bool m_removedCoveredView = false; // this view left the window while covered by the presented one
    std::map<std::string, std::function<void(Control&)>, std::less<>> m_layoutActions;
};

} // namespace platform
