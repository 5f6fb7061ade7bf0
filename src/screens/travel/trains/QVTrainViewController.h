#pragma once

// The train screen the town's travel state pushes over the town when the player taps the
// train station or books a trip from the pet book: the station's tracks as a vertical,
// paged list of rows (QVTrainCell), each with its train and one action button, the
// missions button with its page arrows and the badge of trips waiting to be collected,
// and the store's header whose close button leaves the screen and whose add-money
// button opens the money store. A trip booked from the pet book is
// sent as soon as the screen has appeared.
//
//   Ref<QVTrainViewController> screen = QVTrainViewController::init();
//   screen->setDelegate(travelState);            // before the view loads
//   town->pushMenuViewController(*screen);
//   screen->resetForCategory(category);
//   ...
//   screen->teardown();                          // before it goes away

#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/saved/QVMissionConfig.h"
#include "screens/store/QVStoreViews.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/travel/trains/QVTrainState.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVTutorialIGCProtocol.h"
#include "view/widgets/QVViewController.h"

class QVTravelCategoryDef;
class QVMasterTrainButton;

// The travel state, as the train screen sees it.
class QVTrainViewControllerDelegate {
public:
    virtual ~QVTrainViewControllerDelegate() = default;
    virtual void closeClicked() = 0;
    virtual void addMoneyClicked() = 0;
    virtual void shuntUserToStore(const Ref<QVStoreCategoryDef>& category) = 0;
    virtual void switchToPetHousingFocusState(QVPetModel* pet) = 0;
};

class QVMasterTrainButtonDelegate {
public:
    virtual ~QVMasterTrainButtonDelegate() = default;
    virtual void trainButtonClicked(QVMasterTrainButton& button) = 0;
    virtual void pagePrev(QVMasterTrainButton& button) = 0;
    virtual void pageNext(QVMasterTrainButton& button) = 0;
    virtual bool isFirstPage() = 0;
    virtual bool isLastPage() = 0;
};

// The missions button with its badge and the page arrows, along the panel row above the tracks.
class QVMasterTrainButton : public LInvisibleView, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVMasterTrainButton)
public:
    // The missions picture's share of the row, from its left end to the page badge.
    static constexpr float kMainButtonWidth = 76;

    QVMasterTrainButton();
    explicit QVMasterTrainButton(const platform::Rect& frame);

    void doOneTimeInit(const std::string& titleKey);
    void setActive(bool active);
    bool isActive() const { return m_isActive; }
    void updateArrowButtons();
    void refreshBadgeNumber(int32_t count);
    void buttonClicked(QVButtonFrame& frame) override;

    // Not kept alive.
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    QVButtonFrame* mainButtonFrame() const { return m_mainButtonFrame.get(); }
    QVButtonFrame* prevButtonFrame() const { return m_prevButtonFrame.get(); }
    QVButtonFrame* nextButtonFrame() const { return m_nextButtonFrame.get(); }
    LFrame* badgeFrame() const { return m_badgeFrame.get(); }

private:
    QVMasterTrainButtonDelegate* delegate() const;
    Ref<QVButtonFrame> m_mainButtonFrame;
    Ref<QVButtonFrame> m_prevButtonFrame;
    Ref<QVButtonFrame> m_nextButtonFrame;
    Ref<LFrame> m_badgeFrame;
    Weak<platform::Object> m_delegate;
    bool m_isActive = false;
    bool m_didOneTimeInit = false;
};

class QVTrainViewController final : public QVViewController,
                                    public QVTrainStateDelegate,
                                    public QVMasterTrainButtonDelegate,
                                    public QVStoreHeaderViewDelegate,
                                    public QVHostedScreenOperations,
                                    public QVTutorialIGCProtocol {
    QV_DECLARE_CLASS(QVTrainViewController)
public:
    static constexpr const char* kNibName = "QVTrain";
    QVTrainViewController();
    ~QVTrainViewController() override;
    static Ref<QVTrainViewController> init() { return makeRef<QVTrainViewController>(); }

    // Must be set before the view loads; not kept alive.
    void setDelegate(platform::Object* delegate);
    QVTrainViewControllerDelegate* delegate() const;
    // A delegate made for this screen alone (the town's seam makes one) lives as long as it.
    void keepDelegate(Ref<platform::Object> delegate) { m_ownedDelegate = std::move(delegate); }
    void setMissionToActivate(Ref<QVMissionConfig> mission) { m_missionToActivate = std::move(mission); }
    const Ref<QVMissionConfig>& missionToActivate() const { return m_missionToActivate; }
    void resetForCategory(const Ref<QVTravelCategoryDef>& category);
    // Shuts the list's scene down, pops the menus and drops the state; before it goes away.
    void teardown();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resetIBOutlets() override;

    // Train state delegate
    std::vector<Ref<platform::View>> allActiveItems() override;
    platform::View* activeItemForIndex(int32_t index) override;
    void activeTrainViewWasPaged() override;
    void pushMenu(LViewController& menu) override;
    void shuntUserToStore(const Ref<QVStoreCategoryDef>& category) override;
    void shuntUserToCurrencyStore() override;
    void switchToPetHousingFocusState(QVPetModel* pet) override;
    void executeMission_onTrack(const Ref<QVMissionConfig>& mission, const Ref<QVTrackModel>& track) override;

    // Missions button
    void trainButtonClicked(QVMasterTrainButton& button) override;
    void pagePrev(QVMasterTrainButton& button) override;
    void pageNext(QVMasterTrainButton& button) override;
    bool isFirstPage() override;
    bool isLastPage() override;
    void badgeVacations(platform::Notification&);
    void refreshBadge();

    // The store header's buttons: close leaves the screen, add-money opens the money store
    // (both through the travel state).
    void closeClicked() override;
    void addMoneyClicked() override;
    void performHostedOperation(const std::string& operation, const platform::Value& argument) override;
    // A tutorial step shown with the station as target ended.
    void igcComplete() override;

    QVEngineItemListView* trainListView() const { return m_trainListView.get(); }
    QVTrainState* activeTrainState() const { return m_activeTrainState.get(); }
    QVBadgeView* currentPageBadgeView() const { return m_currentPageBadgeView.get(); }
    QVStoreHeaderView* storeHeaderView() const { return m_storeHeaderView.get(); }
    bool tornDown() const { return m_tornDown; }

    // Outlets
    Ref<platform::View> trainsFrame;
    Ref<platform::ImageView> panelView;
    Ref<QVMasterTrainButton> missionsTrainButton;

private:
    void pushAlert(const Ref<QVAlertViewVC>& alert);
    // The teardown's work, also run by the destructor (which must not hold itself).
    void tearDownParts();

    Weak<platform::Object> m_delegate;
    Ref<platform::Object> m_ownedDelegate;
    Ref<QVEngineItemListView> m_trainListView;
    Ref<QVBadgeView> m_currentPageBadgeView;
    Ref<platform::ImageView> m_trainsTitleView;
    Ref<QVStoreHeaderView> m_storeHeaderView;
    Ref<QVTrainState> m_activeTrainState;
    Ref<QVMissionConfig> m_missionToActivate;
    bool m_observing = false;
    bool m_tornDown = false;
};

namespace QVTrainScreens {
// Puts the train screen and the pet book where the town asks for them by name.
void registerScreens();
} // namespace QVTrainScreens
