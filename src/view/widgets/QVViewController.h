#pragma once

// The base of the game's screens: an LViewController with the conveniences they share
// (the tablet test, landscape only, pushing a screen by its class, named events, a view
// kept loaded, a clean-up hook on unloading, popup placement and menu transitions).
// Beside it, the dimmed wait view with a spinner and a message.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "view/uilib/LStackViewController.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"

#include <string>
#include <string_view>

class QVViewController : public LViewController {
    QV_DECLARE_CLASS(QVViewController)
public:
    explicit QVViewController(std::string nibName = {});
    // With the view loaded, the clean-up runs first (this class's: a subclass that
    // overrides cleanupViewOnUnload runs its own from its destructor).
    ~QVViewController() override;

    // A new controller of the class pushed (animated) on this controller's stack.
    template <typename T> Ref<T> pushClassVC()
    {
        Ref<T> controller = makeRef<T>();
        if (auto* stack = dynamic_cast<LStackViewController*>(stackController()))
            stack->pushViewController_animated(*controller, true);
        return controller;
    }
    LViewController* qhStackController() const { return stackController(); }

    // Events of that name from the object (any object when none).
    template <typename C, typename M>
    void subscribe_object_selector(std::string_view name, const Object* object, M C::*method)
    {
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            static_cast<C&>(*this), method, name, object);
    }
    void unsubscribe_object(std::string_view name, const Object* object);

    // Loads the view once and keeps it.
    void setForcedLoadedView();
    platform::View* forcedLoadedView() const { return m_forcedLoadedView.get(); }
    virtual void cleanupViewOnUnload() { }
    void viewDidUnload() override;

    static bool isForIPad();
    // The tablet shows the town's menus at twice the phone's size, as the HUD is: they are
    // laid out on a stage of half the screen's points (512 x 384), drawn doubled over the
    // whole 1024 x 768 screen (see makeIPadMenuStage).
    static constexpr float kIPadMenuScale = 2;
    // The size a menu lays itself out in: the stage on the tablet, else the landscape screen.
    static platform::Size menuScreenSize();
    // Tablet only: the view becomes the stage its menus are pushed on (half the screen's size,
    // shown doubled over the whole screen, sharp), and keeps the touches it does not use
    // for the views below.
    static void makeIPadMenuStage(platform::View& view);
    // Where a host with a stage shows a menu: a screen with a layout of its own for the
    // tablet shows it as it is (in `whole`), every other screen on the stage (none: `whole`).
    static platform::View* menuHostViewOnIPadStage(LViewController& menu, platform::View* stage, platform::View& whole);
    bool shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation orientation) const override;
    // Tablet only: the view centred at the bottom of the screen (of its stage).
    void setBottomCenterForIPad();
    // The view's bottom edge on the bottom of the landscape application frame.
    void parentMenuToBottomOfScreen();
    // Menus come in from the bottom and leave downward.
    void setStandardMenuTransition();
    void setInstantMenuTransition();

private:
    Ref<platform::View> m_forcedLoadedView;
};

class RQActivityIndicatorView : public platform::View {
    QV_DECLARE_CLASS(RQActivityIndicatorView)
public:
    RQActivityIndicatorView();
    explicit RQActivityIndicatorView(const platform::Rect& frame);
    ~RQActivityIndicatorView() override;

    void showIndicatorViewWithMessage_inView(const std::string& message, platform::View& host);
    void dismissIndicatorView();
    bool dismissed() const { return m_dismissed; }
    platform::ActivityIndicatorView* activityIndicator() const { return m_activityIndicator.get(); }
    QVFontLabel* activityLabel() const { return m_activityLabel.get(); }

private:
    void build();

    Ref<platform::ActivityIndicatorView> m_activityIndicator;
    Ref<QVFontLabel> m_activityLabel;
    bool m_dismissed = false;
};
