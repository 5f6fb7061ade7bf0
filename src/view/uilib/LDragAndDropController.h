#pragma once

// Drag and drop among the draggable views of a set of targets. A touch that rests on a
// draggable view for `holdTime` seconds lifts an enlarged, half-transparent copy (made
// by the delegate) that follows the finger and is dropped on another draggable view or
// anywhere; touches that do not move are reported as taps. While a drag runs, target
// views that are LDragAndDropScrollViews stop taking touches over for scrolling.
//
//   auto dnd = makeRef<LDragAndDropController>();
//   dnd->setDelegate(this);
//   auto shelf = makeRef<LDragAndDropTarget>();
//   shelf->setTheView(scroller);  shelf->setDraggableViews({ a, b, c });
//   dnd->addTarget(shelf);
//
// Main thread only; the hold timer runs on the main run loop.

#include "platform/foundation/Timer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "view/uilib/LViewController.h"

#include <vector>

// A scroll view that, while `bScrollEnabled` is false, leaves touches in its content
// to the content (a drag over it moves the dragged copy, not the scroll view).
class LDragAndDropScrollView : public platform::ScrollView {
    QV_DECLARE_CLASS(LDragAndDropScrollView)
public:
    LDragAndDropScrollView();
    explicit LDragAndDropScrollView(const platform::Rect& frame);
    bool bScrollEnabled() const { return m_scrollEnabled; }
    void setBScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool touchesShouldCancelInContentView(platform::View& view) override;

private:
    bool m_scrollEnabled = true;
};

class LDragAndDropTarget : public platform::Object {
    QV_DECLARE_CLASS(LDragAndDropTarget)
public:
    platform::View* theView() const { return m_view.get(); }
    void setTheView(Ref<platform::View> view) { m_view = std::move(view); }
    // Hit-tested by their frames in the target view's coordinates.
    const std::vector<Ref<platform::View>>& draggableViews() const { return m_draggableViews; }
    void setDraggableViews(std::vector<Ref<platform::View>> views) { m_draggableViews = std::move(views); }

private:
    Ref<platform::View> m_view;
    std::vector<Ref<platform::View>> m_draggableViews;
};

// Only the first operation must be answered; the others default to nothing.
class LDragAndDropControllerDelegate {
public:
    virtual ~LDragAndDropControllerDelegate() = default;
    virtual Ref<platform::View> getViewCopy_fromTarget(platform::View& view, platform::View& targetView) = 0;
    virtual void viewIsDragging_withTouch(platform::View&, platform::Touch&) { }
    virtual void viewDropped_onView(platform::View&, platform::View&) { }
    // Whether `viewDropped_withTouch` is answered (a drop on no draggable view then
    // stops at the first target).
    virtual bool respondsToViewDroppedWithTouch() const { return false; }
    virtual void viewDropped_withTouch(platform::View&, platform::Touch&) { }
    virtual void draggingViewReleased(platform::View&) { }
    virtual void viewClicked_inTarget_withTapCount(platform::View&, platform::View&, int32_t) { }
    virtual void userClickedAtTouch(platform::Touch&) { }
};

class LDragAndDropController : public LViewController {
    QV_DECLARE_CLASS(LDragAndDropController)
public:
    LDragAndDropController();
    ~LDragAndDropController() override;

    void loadView() override;
    void resetProperties() override;

    void addTarget(Ref<LDragAndDropTarget> target) { m_targets.push_back(std::move(target)); }
    const std::vector<Ref<LDragAndDropTarget>>& targets() const { return m_targets; }
    platform::View* getViewInTarget_atTouch(LDragAndDropTarget& target, platform::Touch& touch);
    void scaleAndTranslateView_scale(platform::Point point, bool scale);
    void cleanupDraggingCell();
    void touchHeldCallback();

    void touchesBegan_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesMoved_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesEnded_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesCancelled_withEvent(const platform::TouchSet& touches, platform::Event* event) override;

    LDragAndDropControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LDragAndDropControllerDelegate* delegate) { m_delegate = delegate; }
    double holdTime() const { return m_holdTime; }
    void setHoldTime(double seconds) { m_holdTime = seconds; }
    float dragViewScale() const { return m_dragViewScale; }
    void setDragViewScale(float scale) { m_dragViewScale = scale; }
    // The copy being dragged; none when no drag runs.
    platform::View* tempDraggingView() const { return m_tempDraggingView.get(); }
    platform::View* viewToDrag() const { return m_viewToDrag.lock().get(); }

private:
    void stopHoldTimer();
    void setScrollingOfTargets(bool enabled);
    platform::View* dragSpace() const;

    LDragAndDropControllerDelegate* m_delegate = nullptr;
    double m_holdTime = 0.15;
    float m_dragViewScale = 1.5f;
    std::vector<Ref<LDragAndDropTarget>> m_targets;
    Weak<LDragAndDropTarget> m_touchTarget;
    Weak<platform::View> m_viewToDrag;
    Ref<platform::View> m_tempDraggingView;
    platform::Point m_touchDownPoint;
    bool m_touchesDidMove = false;
    Ref<platform::Timer> m_viewDragTimer;
};
