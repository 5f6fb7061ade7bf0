#pragma once

// What the train screen's track list shows and does: the state object builds the
// list's cells (one per track, one for the next track while one is offered, and blank
// cells that fill the last page), dispatches their buttons by track state, opens the
// popups (add a train, pick a pet, a finished trip) and ticks every live cell once a
// second on the game timer.
//
//   Ref<QVMissionTrainState> state = QVMissionTrainState::initForListView(list);
//   state->setTrainStateDelegate(screen);   // not kept alive
//   list.setCcListDelegate(state.get());
//   list.resetAndRebuild();

#include "base/core/LGameTimerListener.h"
#include "game/model/saved/QVMissionConfig.h"
#include "platform/foundation/NotificationCenter.h"
#include "screens/travel/trains/QVTrainCell.h"
#include "screens/travel/trains/QVTrainPopups.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVEngineItemListView.h"
#include "view/widgets/QVTutorialIGCProtocol.h"

#include <vector>

class QVPetModel;
class QVStoreCategoryDef;
class QVPetBookMissionVC;

// The screen, as its train state sees it.
class QVTrainStateDelegate {
public:
    virtual ~QVTrainStateDelegate() = default;
    virtual std::vector<Ref<platform::View>> allActiveItems() = 0;
    virtual platform::View* activeItemForIndex(int32_t index) = 0;
    virtual void activeTrainViewWasPaged() = 0;
    virtual void pushMenu(LViewController& menu) = 0;
    virtual void shuntUserToStore(const Ref<QVStoreCategoryDef>& category) = 0;
    virtual void shuntUserToCurrencyStore() = 0;
    virtual void switchToPetHousingFocusState(QVPetModel* pet) = 0;
    virtual void executeMission_onTrack(const Ref<QVMissionConfig>& mission, const Ref<QVTrackModel>& track) = 0;
};

class QVTrainState : public platform::Object,
                     public LGameTimerListener,
                     public QVEngineItemListViewDelegate,
                     public QVTrainCellDelegate {
public:
    ~QVTrainState() override;

    // Made for the list (kept); ticks from now until it goes away.
    void initForListView(Ref<QVEngineItemListView> list);
    virtual void commonInit() { }

    // To be given by each state.
    bool shouldHurryActiveTaskForFree() override;
    void buttonClicked(QVTrainCell& cell) override;
    int32_t numElements(QVEngineItemListView& list) override;
    void configureNode_forView_atIndex(
        QVListItemCCNodeProtocol& cell, QVEngineItemListView& list, int32_t index) override;

    // Hurries the pet's trip (for free while the tutorial says so); true when hurried.
    bool speedUpTravelTask(QVPetModel& pet);
    void rebuildTable() override;
    // Pads the count to whole pages with blank cells (a whole blank page when empty).
    int32_t numElementsWithPadding(int32_t count);
    void installedBlankCell_idx(QVTrainCell& cell, int32_t index);
    void didTileEngineItemListView(QVEngineItemListView& list) override;
    void timerFired(float elapsedSeconds) override;

    QVEngineItemListView* listView() const { return m_listView.get(); }
    int32_t numActiveElements() const { return m_numActiveElements; }
    int32_t numPaddingElements() const { return m_numPaddingElements; }
    QVTrainStateDelegate* trainStateDelegate() const;
    // Any object implementing QVTrainStateDelegate; not kept alive.
    void setTrainStateDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    // Stops ticking and forgets the list (the screen switches state or goes away).
    virtual void detach();

protected:
    void pushOutOfMoneyAlert(const std::string& shortCurrency);
    int32_t elementsPerPage() const;

    Ref<QVEngineItemListView> m_listView;
    int32_t m_numActiveElements = 0;
    int32_t m_numPaddingElements = 0;

private:
    Weak<platform::Object> m_delegate;
    bool m_ticking = false;
};

class QVMissionTrainState final : public QVTrainState,
                                  public QVPopupBoardVCDelegate,
                                  public QVAddTrainVCDelegate,
                                  public QVPetBookMissionVCDelegate,
                                  public QVSimpleDisplayVCDelegate,
                                  public QVTutorialIGCProtocol {
public:
    static Ref<QVMissionTrainState> initForListView(Ref<QVEngineItemListView> list);
    ~QVMissionTrainState() override;
    void commonInit() override;

    // The pets whose trips wait to be collected.
    static int32_t getBadgeNumber();
    bool shouldHurryActiveTaskForFree() override;
    // The cells tick; a trip found ended is told to the tutorial.
    void timerFired(float elapsedSeconds) override;

    // Rows
    int32_t numElements(QVEngineItemListView& list) override;
    void configureNode_forView_atIndex(
        QVListItemCCNodeProtocol& cell, QVEngineItemListView& list, int32_t index) override;
    bool isNextTrackIndex(int32_t index) const;
    bool offeredNextTrackItem() const { return m_offeredNextTrackItem; }

    // Buttons
    void buttonClicked(QVTrainCell& cell) override;
    void addTrack_unlockCost(QVTrainCell& cell, int32_t cost);
    void handlePurchaseCases_state(QVTrainCell& cell, int32_t state);
    void handleMissionCases_state(QVTrainCell& cell, int32_t state);
    void centerOnActiveMissionPet(const QVPetModel& pet);

    // Popups
    enum class Popup { AddTrain, PetBookMission };
    void startupVC_forTrack(Popup popup, const Ref<QVTrackModel>& track);
    void removePopupVC();
    bool rebuildMissionTrack_removePopup(const Ref<QVTrackModel>& track, bool removePopup);
    void trainTracksAdded(platform::Notification&);
    LViewController* popupVC() const { return m_popupVC.get(); }
    QVMissionCompleteViewController* missionCompleteVC() const { return m_missionCompleteVC.get(); }

    // Popup answers
    void cancelClicked() override;
    void shuntUserToCurrencyStore() override;
    void trainAddedToTrack(const Ref<QVTrackModel>& track) override;
    void closeClicked(QVPetBookMissionVC& picker) override;
    void getMorePetsClicked(QVPetBookMissionVC& picker) override;
    void switchToPetHousingFocusState(QVPetModel* pet) override;
    void bookMissionClicked_withMissionConfig_onTrack(
        QVPetBookMissionVC& picker, const Ref<QVMissionConfig>& mission, const Ref<QVTrackModel>& track) override;
    void missionWasScheduledForTrack(const Ref<QVTrackModel>& track);
    void requestCloseVC(QVSimpleDisplayViewController& controller) override;

    void detach() override;

    // As a tutorial step's target, with the track a trip was booked on as context.
    std::optional<std::string> replacementStringForString_context(
        const std::string& key, platform::Object& context) override;
    bool igcCompleteWithContext(platform::Object& context) override;

private:
    void pushMenu(LViewController& menu);
    QVTrainCell* liveCellForTrack(const QVTrackModel& track) const;

    Ref<LViewController> m_popupVC;
    Ref<QVMissionCompleteViewController> m_missionCompleteVC;
    bool m_offeredNextTrackItem = false;
    bool m_observing = false;
};
