#pragma once

// The check-in screen the town's check-in state pushes when the player taps the check-in
// portal: the places around the device in a paged list (or the fake places when none are
// found), a check-in at the centred place with one of the player's check-ins or with a
// bought boost, a short animation, then the owner's close. On closing the owner has the
// screen spend the check-in and post the reward (`applyCheckinRewardData`), which the town
// drops as loot around the portal.
//
//   Ref<QVCheckinViewController> screen = QVCheckinViewController::init();
//   screen->setDelegate(owner);   // not kept
//   host->pushMenuViewController(*screen);

#include "screens/panels/checkin/QVCheckinControlsView.h"

#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/social/places/QVLocalSearchVCHelper.h"
#include "game/social/places/QVPlace.h"
#include "screens/store/QVStoreItemCellView.h"
#include "screens/store/QVStoreViews.h"
#include "screens/town/QVHostedScreenServices.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVViewController.h"

#include <optional>
#include <string>
#include <vector>

class LFrame;
class QVButtonFrame;
class QVFontLabel;

// The owner answers the store header's close and add-money buttons too.
class QVCheckinViewControllerDelegate : public QVStoreHeaderViewDelegate {
public:
    virtual void shuntUserToCurrencyStore() = 0;
};

class QVCheckinViewController : public QVViewController,
                                public QVLocalSearchVCDelegate,
                                public QVItemListViewDelegate,
                                public QVStoreItemCellViewDelegate,
                                public QVCheckinControlsViewDelegate,
                                public QVHostedScreenOperations {
    QV_DECLARE_CLASS(QVCheckinViewController)
public:
    // A store item cell (`QVStoreItemCellView`) laid out for a place.
    static constexpr const char* kCellNibName = "QVCheckinCellView";
    // A successful nearby search younger than this is shown again without a new one.
    static constexpr double kReuseSearchSeconds = 900;
    static constexpr const char* kEnterAnimation = "pipehoplin_anim_enter";
    static constexpr const char* kExitAnimation = "pipehoplin_anim_exit";
    static constexpr double kShakeSeconds = 0.5;

    QVCheckinViewController();
    ~QVCheckinViewController() override;
    static Ref<QVCheckinViewController> init() { return makeRef<QVCheckinViewController>(); }

    QVCheckinViewControllerDelegate* delegate() const { return m_delegate; }
    // The owner is the store header's delegate too.
    void setDelegate(QVCheckinViewControllerDelegate* delegate);
    // An owner the screen keeps alive (the town's hosted-screen seam).
    void setOwner(Ref<platform::Object> owner, QVCheckinViewControllerDelegate* delegate)
    {
        m_owner = std::move(owner);
        setDelegate(delegate);
    }

    // The owner's close: spends the check-in and posts the reward, once.
    void applyCheckinRewardData();
    void performHostedOperation(const std::string& operation, const platform::Value& argument) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Searching
    void startSearch();
    void loadFakePlaces();
    void showPlaces_withKeyword(const std::vector<Ref<QVPlace>>& places, const std::optional<std::string>& keyword);
    void setupForLoading(bool loading);

    // Search helper
    void locationAcquired() override { }
    void localSearchFoundPlaces(const std::vector<Ref<QVPlace>>& places) override;
    void localSearchError(const std::optional<platform::Error>& error) override;

    // Item list
    int32_t numElements(QVItemListView&) override { return int32_t(m_nearbyPlaces.size()); }
    std::string cellNibName(QVItemListView&) override { return kCellNibName; }
    bool centerElementsIfSinglePage(QVItemListView&) override { return true; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView& list, platform::View& cell, int32_t index, QVSimplePageView& page) override;
    // A tap on a place cell's picture checks in at the centred place.
    void buyClicked(int32_t) override { standardCheckinTapped(); }

    // Check-in
    void standardCheckinTapped() override;
    void boostedCheckinTapped() override;
    bool inAcceptableStateForCheckin();
    // The place of the list's one centred item; none between pages.
    Ref<QVPlace> centeredPlace(int32_t* cellIndex = nullptr) const;
    void commenceCheckin_isBoostedCheckin(Ref<QVGrantRewardNotificationData> data, bool boosted);
    void finalizeCheckIn();
    void doHoplinAnimStep(int32_t step);

    // State, for the town and tests.
    const std::vector<Ref<QVPlace>>& nearbyPlaces() const { return m_nearbyPlaces; }
    const Ref<QVPlace>& checkInPlace() const { return m_checkInPlace; }
    const Ref<QVGrantRewardNotificationData>& checkinRewardData() const { return m_checkinRewardData; }
    bool isBoostedCheckin() const { return m_isBoostedCheckin; }
    bool hideLoading() const { return m_hideLoading; }
    int32_t animationStep() const { return m_animationStep; }
    QVItemListView* nearbyPlacesView() const { return m_nearbyPlacesView.get(); }
    QVCheckinControlsView* controlsView() const { return m_controlsView.get(); }
    QVLocalSearchVCHelper* localSearchHelper() const { return m_localSearchHelper.get(); }
    QVStoreHeaderView* storeHeaderView() const { return m_storeHeaderView.get(); }
    LFrame* loadingFrame() const { return m_loadingFrame.get(); }

private:
    void checkInFinished(const platform::Value& userInfo, bool succeeded);
    void stopObservingCheckIn();
    void shakeButtonOfCell(platform::View* cell);
    void pushAlert(const Ref<LViewController>& alert);
    void reloadList();

    QVCheckinViewControllerDelegate* m_delegate = nullptr;
    Ref<platform::Object> m_owner;
    Ref<QVLocalSearchVCHelper> m_localSearchHelper;
    std::vector<Ref<QVPlace>> m_nearbyPlaces;
    Ref<QVPlace> m_checkInPlace;
    int32_t m_checkInCellIndex = -1;
    Ref<QVGrantRewardNotificationData> m_checkinRewardData;
    bool m_isBoostedCheckin = false;
    bool m_hideLoading = true;
    bool m_firstAppearance = true;
    int32_t m_animationStep = -1;
    std::vector<Ref<platform::Object>> m_checkInObservers;

    Ref<QVStoreHeaderView> m_storeHeaderView;
    Ref<platform::View> m_placesParentView;
    Ref<QVItemListView> m_nearbyPlacesView;
    Ref<LFrame> m_controlsFrame;
    Ref<QVCheckinControlsView> m_controlsView;
    Ref<LFrame> m_loadingFrame;
    Ref<QVFontLabel> m_subtitleLabel, m_subtitleShadowLabel;
    Ref<QVButtonFrame> m_refreshFrame;
    Ref<platform::ImageView> m_lastHoplinAnimImageView;
};
