#pragma once

// The HUD's tool bars: rows of buttons that slide out of a menu button and back with
// staggered per-item animations, and the container that opens and closes all its bars
// together and tells its owner when a toggle has played out. Touches between the items
// fall through to the town.

#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"
#include "view/widgets/QVTutorialIGCProtocol.h"

#include <cstdint>
#include <vector>

class QVToolBarContainer;

class QVToolBarEntry final : public platform::Object {
public:
    Ref<platform::View> view;
    platform::Point startCenter; // the closed position
    platform::Point offsetOverride; // from the start centre, when useOffsetOverride
    bool useOffsetOverride = false;
};

class QVToolBar : public LInvisibleView, public QVTutorialIGCProtocol {
    QV_DECLARE_CLASS(QVToolBar)
public:
    // 1 opens to the left, 2 downwards, 4 to the right, 8 upwards; others only take the
    // global offset.
    using Direction = int32_t;

    using LInvisibleView::LInvisibleView;
    ~QVToolBar() override;

    // A tutorial step shown with this bar as target ended.
    void igcComplete() override;

    void oneTimeInit_toggleVis(Direction direction, bool toggleVisibility);
    QVToolBarEntry& addItem(platform::View& view);
    QVToolBarEntry& addItem_offsetOverride(platform::View& view, platform::Point offset);

    void open(float globalDelay);
    void close(float globalDelay);
    // The end time of item i's animation; duration and delay must be given.
    float getOpenAnimState_globalDelay_duration_delay(
        size_t index, float globalDelay, float* duration, float* delay) const;
    float getCloseAnimState_globalDelay_duration_delay(
        size_t index, float globalDelay, float* duration, float* delay) const;
    float totalCloseTime(float globalDelay) const;
    // Item i's open distance from its start along x (orient 0, widths) or y (orient 1, heights).
    float getOffset_orient(size_t index, int orient) const;
    platform::Point openCenter(size_t index) const;

    platform::Point fixedGlobalOffset() const { return m_fixedGlobalOffset; }
    void setFixedGlobalOffset(platform::Point offset) { m_fixedGlobalOffset = offset; }
    float offset() const { return m_offset; }
    void setOffset(float offset) { m_offset = offset; }
    float perElementDuration() const { return m_perElementDuration; }
    Direction toolBarDirection() const { return m_direction; }
    bool animating() const { return m_animating; }
    bool toggleVisibility() const { return (flags & 2u) != 0; }
    QVToolBarContainer* container() const { return m_container.lock().get(); }
    void setContainer(QVToolBarContainer* container);
    const std::vector<Ref<QVToolBarEntry>>& items() const { return m_items; }

    uint32_t flags = 0; // bit 0 set up, bit 1 items hidden while closed

private:
    void itemOpened(size_t index);
    void itemClosed(size_t index);
    platform::Point step() const;

    float m_offset = 0;
    float m_perElementDuration = 0.1f;
    Direction m_direction = 0;
    platform::Point m_fixedGlobalOffset;
    std::vector<Ref<QVToolBarEntry>> m_items;
    Weak<QVToolBarContainer> m_container;
    bool m_animating = false;
};

class QVToolBarContainerDelegate {
public:
    virtual ~QVToolBarContainerDelegate() = default;
    virtual void toolBarWillToggle(QVToolBarContainer& container) = 0;
};

// 0 open, 1 closed.
using QVToolBarState = int32_t;

class QVToolBarContainer : public LInvisibleView {
    QV_DECLARE_CLASS(QVToolBarContainer)
public:
    using LInvisibleView::LInvisibleView;
    ~QVToolBarContainer() override;

    void oneTimeInit();
    // The bar must already be a subview.
    void registerToolBar_delay(QVToolBar& bar, float delay);
    bool isAnimating() const;
    float latestStartTime() const;
    bool tryOpen();
    bool tryClose();
    bool close() { return tryClose(); }
    // The menu button's action: records the click, then opens, or closes when it cannot open.
    void toggleOpenCloseState();
    QVToolBarState toolBarState() const { return m_state; }
    // Hiding also closes the bars.
    void setHidden(bool hidden) override;
    void toolBarAnimationFished_didOpen(QVToolBar& bar, bool opened);

    QVToolBarContainerDelegate* containerDelegate() const;
    // The delegate must be a platform object; it is not kept alive.
    void setContainerDelegate(QVToolBarContainerDelegate* delegate);
    QVToolBar* leftToolBar() const { return m_leftToolBar.get(); }
    void setLeftToolBar(Ref<QVToolBar> bar) { m_leftToolBar = std::move(bar); }
    const std::vector<Ref<QVToolBar>>& toolBars() const { return m_toolBars; }

    uint32_t toolBarContainerFlags = 0; // bit 0 set up

private:
    QVToolBarState m_state = 1;
    std::vector<Ref<QVToolBar>> m_toolBars;
    std::vector<float> m_toolBarDelays;
    Weak<platform::Object> m_delegateObject;
    QVToolBarContainerDelegate* m_delegate = nullptr;
    Ref<QVToolBar> m_leftToolBar;
};
