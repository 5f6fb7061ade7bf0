#pragma once

// Sliding drawers that hang at the edges of a screen. Each drawer (LTabViewController,
// its view an LTabView) shows a 20-point grip and a 5-point lip while closed; a touch
// on it peeks it 10 points out, a drag moves it with the finger, and the release opens
// or closes it by position and the last move's speed. A quick swipe over the manager's
// own view towards an edge closes that edge's drawers. The manager keeps the open
// drawer in front and sends its controller the appearance messages; touches outside
// every drawer fall through its transparent view.
//
//   auto tabs = makeRef<LTabManagerController>(screen.bounds());
//   screen.addSubview(*tabs->view());
//   tabs->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
//
// Main thread only.

#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "view/uilib/LFrame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LTabManagerController;

// The edge a drawer hangs at; other values give a drawer without geometry.
using LTabType = int32_t;
inline constexpr LTabType kLTabTypeLeft = 0;
inline constexpr LTabType kLTabTypeRight = 1;
inline constexpr LTabType kLTabTypeTop = 2;
inline constexpr LTabType kLTabTypeBottom = 3;

class LTabManagerView : public platform::View {
    QV_DECLARE_CLASS(LTabManagerView)
public:
    LTabManagerView();
    explicit LTabManagerView(const platform::Rect& frame);
    LTabManagerController* tabController() const { return m_tabController.lock().get(); }
    void setTabController(LTabManagerController* controller);
    // Only points on a drawer belong to this view.
    bool pointInside_withEvent(platform::Point point, platform::Event* event) override;

private:
    // Kept until the view goes away (the controller holds the view too, so the pair
    // lives until the controller's owner lets the view go).
    Weak<LTabManagerController> m_tabController;
};

class LTabView : public LFrame {
    QV_DECLARE_CLASS(LTabView)
public:
    LTabView();
    explicit LTabView(const platform::Rect& frame);
    // Inside the bounds and on the panel or the grip.
    bool pointInside_withEvent(platform::Point point, platform::Event* event) override;
    const platform::Rect& containerBounds() const { return m_containerBounds; }
    void setContainerBounds(const platform::Rect& rect) { m_containerBounds = rect; }
    const platform::Rect& tabBounds() const { return m_tabBounds; }
    void setTabBounds(const platform::Rect& rect) { m_tabBounds = rect; }

private:
    platform::Rect m_containerBounds;
    platform::Rect m_tabBounds;
};

class LTabViewController : public platform::ViewController {
    QV_DECLARE_CLASS(LTabViewController)
public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr float kOpenSpeed = 14; // points per move event

    static platform::Color getDefaultBackgroundColor();

    LTabViewController(int32_t offset, float containerHeight, LTabType tabType, LTabManagerController* manager);

    void loadView() override;
    void viewDidLoad() override;
    LTabView* tabView() { return static_cast<LTabView*>(view()); }

    bool tabIsOut();
    bool tabIsHidden();
    void show();
    void dismiss(bool animated) { dismissConfiguring(animated, {}); }
    // An animated close tells the target through `didStop` when the slide ends.
    template <typename T>
    void dismiss_withTarget_andSelector(bool animated, T* target, void (T::*didStop)(const std::string&, bool, void*))
    {
        dismissConfiguring(animated, [target, didStop] {
            if (target) {
                platform::ViewAnimation::setAnimationDelegate(target);
                platform::ViewAnimation::setAnimationDidStopSelector(didStop);
            }
        });
    }
    void hide(bool animated);
    void unhide(bool animated) { dismiss(animated); }
    float getTabWidth() const { return 20; }

    void touchesBegan_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesMoved_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesEnded_withEvent(const platform::TouchSet& touches, platform::Event* event) override;

    LTabType tabType() const { return m_tabType; }
    LTabManagerController* tabManager() const { return m_tabManager.lock().get(); }
    int32_t tabOffset() const { return m_tabOffset; }
    float tabContainerHeight() const { return m_containerHeight; }
    float minPosition() const { return m_minPosition; }
    float peekPosition() const { return m_peekPosition; }
    float maxPosition() const { return m_maxPosition; }
    float tabTouchOffset() const { return m_tabTouchOffset; }
    float velocity() const { return m_velocity; }

private:
    bool isHorizontal() const { return m_tabType == kLTabTypeLeft || m_tabType == kLTabTypeRight; }
    bool opensTowardsGreater() const { return m_tabType == kLTabTypeLeft || m_tabType == kLTabTypeTop; }
    float leadingCoordinate();
    void setLeadingCoordinate(float value);
    void slideTo(float value, bool animated, const std::function<void()>& configure = {});
    void dismissConfiguring(bool animated, const std::function<void()>& configure);

    LTabType m_tabType;
    Weak<LTabManagerController> m_tabManager;
    int32_t m_tabOffset;
    float m_containerHeight;
    float m_minPosition = 0;
    float m_peekPosition = 0;
    float m_maxPosition = 0;
    float m_tabTouchOffset = 10;
    float m_velocity = 0;
};

class LTabManagerController : public platform::ViewController {
    QV_DECLARE_CLASS(LTabManagerController)
public:
    static constexpr float kSwipeSpeed = 14; // points per move event

    explicit LTabManagerController(const platform::Rect& frame);
    ~LTabManagerController() override;

    void loadView() override;
    LTabViewController& addTabWithOffset_containerHeight_tabType(int32_t offset, float containerHeight, LTabType type);
    void hideTabs(bool animated);
    void showTabs(bool animated);
    bool ignorePoint(platform::Point point);
    void notifyTabBroughtToFront(LTabViewController& tab);
    void notifyTabDismissal();

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void touchesBegan_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesMoved_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesEnded_withEvent(const platform::TouchSet& touches, platform::Event* event) override;

    const std::vector<Ref<LTabViewController>>& tabs() const { return m_tabs; }
    LTabViewController* frontActiveController() const { return m_front.lock().get(); }
    float horizontalVelocity() const { return m_horizontalVelocity; }
    float verticalVelocity() const { return m_verticalVelocity; }

private:
    platform::Rect m_initialFrame;
    std::vector<Ref<LTabViewController>> m_tabs;
    Weak<LTabViewController> m_front;
    float m_horizontalVelocity = 0;
    float m_verticalVelocity = 0;
};
