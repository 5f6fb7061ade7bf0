/*
 * Declares a popup view, the controllers around it and the interfaces they answer through. Clicks
 * on the board's buttons reach the board view, which has its controller as a possible delegate,
 * and the controller answers its owner through a second interface. Delegates are stored as weak
 * references to plain objects and looked up by interface, so one owner can serve several of these
 * interfaces and has to outlive the popup or clear itself from it. The mission popup stands apart
 * from the board and reports through the simple display delegate instead.
 */
#pragma once

// The train screen's dialogs, pushed as menus over it: the popup board (a board picture
// with a title plate and a close button) and on it the add-train popup, which lists the
// store's trains for one track and buys the chosen one onto it; and the mission-complete
// popup, which names a finished trip's destination with its first two reward lines and
// whose OK makes the train screen collect the trip.

#include "game/model/saved/QVTrackModel.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/ui/ImageView.h"
#include "screens/store/QVStoreItemCellView.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVSimplePageView.h"
#include "view/widgets/QVViewController.h"

#include <vector>

class QVPetModel;
class QVMissionConfig;
class QVPetBookMissionVC;
class QVStoreCategoryDef;
class QVCategoryDisplayDef;

// ---- delegates

class QVPopupBoardViewDelegate {
public:
    virtual ~QVPopupBoardViewDelegate() = default;
    virtual void closeClicked() = 0;
    virtual void bottomButtonClicked() = 0;
};

// What the owner of a board popup answers. QVMissionTrainState closes the popup on cancelClicked,
// but passes shuntUserToCurrencyStore on to the screen and leaves the popup where it is.
class QVPopupBoardVCDelegate {
public:
    virtual ~QVPopupBoardVCDelegate() = default;
    virtual void cancelClicked() = 0;
    virtual void shuntUserToCurrencyStore() = 0;
};

class QVAddTrainVCDelegate {
public:
    virtual ~QVAddTrainVCDelegate() = default;
    // QVMissionTrainState answers by rebuilding the cell of this track and closing the popup, so
    // the train should already be on the track when this is called.
    virtual void trainAddedToTrack(const Ref<QVTrackModel>& track) = 0;
};

// Each answer that concerns the picker itself passes it along by reference. The train state
// doesn't need it, because it tracks its one open popup on its own.
class QVPetBookMissionVCDelegate {
public:
    virtual ~QVPetBookMissionVCDelegate() = default;
    virtual void closeClicked(QVPetBookMissionVC& picker) = 0;
    virtual void getMorePetsClicked(QVPetBookMissionVC& picker) = 0;
    // The pet is a plain pointer, so the receiver must take its own reference if it wants to use
    // the pet after the call.
    virtual void switchToPetHousingFocusState(QVPetModel* pet) = 0;
    virtual void bookMissionClicked_withMissionConfig_onTrack(
        QVPetBookMissionVC& picker, const Ref<QVMissionConfig>& mission, const Ref<QVTrackModel>& track)
        = 0;
};

// ---- popup board

class QVPopupBoardView : public platform::View, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVPopupBoardView)
public:
    static constexpr float kTitleMaxWidth = 408;
    QVPopupBoardView();
    explicit QVPopupBoardView(const platform::Rect& frame);

    // Once per board: the board picture, the close button, the title plate, the bottom button.
    void completeSetup();
    void setTitle(const std::string& text);
    void hideBottomButton();
    void buttonClicked(QVButtonFrame& frame) override;

    // Not kept alive.
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    QVButtonFrame* closeButtonFrame() const { return m_closeButtonFrame.get(); }
    QVButtonFrame* bottomButtonFrame() const { return m_bottomButtonFrame.get(); }
    LFrame* titleFrame() const { return m_titleFrame.get(); }
    platform::ImageView* boardBackgroundView() const { return m_boardBackgroundView.get(); }

private:
    Ref<LFrame> m_titleFrame;
    Ref<platform::ImageView> m_boardBackgroundView;
    Ref<QVButtonFrame> m_closeButtonFrame;
    Ref<QVButtonFrame> m_bottomButtonFrame;
    // Weak, because the controller that receives the clicks also owns this view; a strong
    // reference back would keep both alive for good.
    Weak<platform::Object> m_delegate;
    bool m_didOneTimeInit = false;
};

// The controller implements the view's delegate interface itself, so a subclass changes what a
// button does by overriding closeClicked or bottomButtonClicked.
class QVPopupBoardViewController : public QVViewController, public QVPopupBoardViewDelegate {
    QV_DECLARE_CLASS(QVPopupBoardViewController)
public:
    QVPopupBoardViewController();
    // Called on a controller that already exists, since the constructor takes no track. The track
    // is kept alive for as long as the popup lives.
    void initWithTrack(Ref<QVTrackModel> track);

    void loadView() override;
    void viewDidLoad() override;
    virtual std::string getTitle() const;
    void setTitle(const std::string& title);
    void hideBottomButton();
    void showOutOfMoneyViewController(const std::string& shortCurrency);
    // Empty by default, so a board that hides its bottom button or gives it no action needs no
    // override.
    void bottomButtonClicked() override { }
    void closeClicked() override;

    const Ref<QVTrackModel>& track() const { return m_track; }
    QVPopupBoardVCDelegate* delegate() const;
    // Any object implementing QVPopupBoardVCDelegate; not kept alive.
    virtual void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    QVPopupBoardView* boardView() const { return m_boardView.get(); }
    int32_t backgroundTransparency() const { return m_backgroundTransparency; }

protected:
    // The strong reference from lock() ends with this statement, so the result keeps nothing
    // alive. It is null once the delegate is gone; hold a Ref of your own if a call could release
    // it.
    platform::Object* delegateObject() const { return m_delegate.lock().get(); }

private:
    Ref<QVTrackModel> m_track;
    Ref<QVPopupBoardView> m_boardView;
    Weak<platform::Object> m_delegate;
    int32_t m_backgroundTransparency = 200;
};

// ---- add-train popup

// The trains of the store's train category, each on a store item cell (layout
// "QVTrainPopupItemCell") whose buy button buys it onto the popup's track.
class QVAddTrainViewController final : public QVPopupBoardViewController,
                                       public QVItemListViewDelegate,
                                       public QVStoreItemCellViewDelegate {
    QV_DECLARE_CLASS(QVAddTrainViewController)
public:
    // Hides the base member of the same name: this one is static and makes the popup, while the
    // base one prepares an existing controller.
    static Ref<QVAddTrainViewController> initWithTrack(Ref<QVTrackModel> track);

    void viewDidLoad() override;
    void setDelegate(platform::Object* delegate) override;
    // A second interface looked for on the same delegate, besides the board's own.
    // QVMissionTrainState implements both, so a single setDelegate call is enough for cancel and
    // for purchase.
    QVAddTrainVCDelegate* addTrainDelegate() const;
    static Ref<QVStoreCategoryDef> storeCategory();
    static Ref<QVCategoryDisplayDef> displayDef();

    static constexpr const char* kCellNibName = "QVTrainPopupItemCell";
    static std::string nibName() { return kCellNibName; }
    int32_t numElements(QVItemListView& list) override;
    std::string cellNibName(QVItemListView&) override { return nibName(); }
    bool centerElementsIfSinglePage(QVItemListView&) override { return true; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView& list, platform::View& cell, int32_t index, QVSimplePageView& page) override;
    // The cell reports just its index, so the bought item has to be found from that index again.
    void buyClicked(int32_t index) override;

    QVItemListView* trainListView() const { return m_trainListView.get(); }
    const std::vector<Ref<LStoreItem>>& trainStoreItems() const { return m_trainStoreItems; }

private:
    Ref<QVItemListView> m_trainListView;
    std::vector<Ref<LStoreItem>> m_trainStoreItems;
};

// ---- mission-complete popup

class QVMissionCompleteViewController final : public QVSimpleDisplayViewController,
                                              public QVButtonFrameDelegate,
                                              public QVSimplePageViewDelegate {
    QV_DECLARE_CLASS(QVMissionCompleteViewController)
public:
    static constexpr const char* kNibName = "QVMissionComplete";
    static constexpr size_t kMaxRewardLines = 2;
    QVMissionCompleteViewController();
    // The track given here is the one the train state reads back through track() when the popup
    // asks to close, and that is how it knows which passenger's trip to complete.
    static Ref<QVMissionCompleteViewController> initForTrack(Ref<QVTrackModel> track);

    void viewDidLoad() override;
    void buttonClicked(QVButtonFrame& frame) override;
    bool isHorizontal() const override { return true; }
    bool doUniformSpacing() const override { return true; }
    void resetIBOutlets() override;

    const Ref<QVTrackModel>& track() const { return m_track; }
    QVSimplePageView* rewardsView() const { return m_rewardsView.get(); }

    // These are owning references, so views stay alive while they are set, even after leaving the
    // view tree; resetIBOutlets is the place to let go of them.
    Ref<platform::ImageView> boardView, missionCompleteView;
    Ref<LFrame> titleLabelFrame, contentBackdropFrame;
    Ref<QVButtonFrame> okButtonFrame;
    Ref<QVFontLabel> destinationLabel;
    Ref<platform::View> rewardsViewFrame;

private:
    Ref<QVTrackModel> m_track;
    Ref<QVSimplePageView> m_rewardsView;
};
