#pragma once

// The pet book: on the left one row per pet (and a last row leading to the pet store),
// on the right the selected pet's page: its bio, the dream checklist, one row per dream
// and its all-dreams reward. A tap on a dream collects it (its reward lines fly up from
// the row), takes the player to the place in the town or the store where it can be
// fulfilled, or books a trip for a vacation dream. The town's pet book state shows it
// and is its delegate.

#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/social/places/QVLocalSearchVCHelper.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "screens/travel/petbook/QVPetBookCells.h"
#include "screens/travel/petbook/QVPetBookMissionVC.h"
#include "view/widgets/QVTutorialIGCProtocol.h"
#include "view/widgets/QVViewController.h"

#include <vector>

class QVPetBookVC;
class QVCourierMissionDef;

class QVPetBookVCDelegate {
public:
    virtual ~QVPetBookVCDelegate() = default;
    virtual void closeClicked(QVPetBookVC& book) = 0;
    virtual void getMorePetsClicked(QVPetBookVC& book) = 0;
};

class QVPetBookVC final : public QVViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate,
                          public QVLocalSearchVCDelegate,
                          public QVTutorialIGCProtocol {
    QV_DECLARE_CLASS(QVPetBookVC)
public:
    enum Section : int32_t { BioSection = 0, ChecklistSection = 1, DreamSection = 2, RewardSection = 3 };
    static constexpr float kFlairRise = 60, kFlairFinalRise = 30;

    QVPetBookVC();
    ~QVPetBookVC() override;
    static Ref<QVPetBookVC> init() { return makeRef<QVPetBookVC>(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Any object implementing QVPetBookVCDelegate; not kept alive.
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    QVPetBookVCDelegate* delegate() const;
    // A delegate made for this book alone (the town's seam makes one) lives as long as it.
    void keepDelegate(Ref<platform::Object> delegate) { m_ownedDelegate = std::move(delegate); }
    QVPetModel* selectedPet() const { return m_selectedPet.lock().get(); }
    void setSelectedPet(QVPetModel* pet) { m_selectedPet = Weak<QVPetModel>(pet); }
    const std::vector<Ref<QVPetModel>>& allPets() const { return m_allPets; }

    void closeClicked();
    void bookMission(const Ref<LGameDefinitionProtocol>& missionDef);
    void handleDreamClick_atIndexPath(QVDreamModel& dream, platform::IndexPath indexPath);
    // The flying "+ value" texts of a collection; returns the frames (for tests and probes).
    std::vector<Ref<LFrame>> displayRewardsWithFlair_cellIndexPath(
        const std::vector<Ref<LUIReward>>& rewards, platform::IndexPath indexPath);
    void testForLocationServicesDisplay();
    void setSectionScrollForSelectedPet();
    void dreamCompleteViewExited(platform::Notification& notification);

    // Cells
    Ref<QVPetBookHeadCell> petCellAtIndex(int32_t row);
    Ref<platform::TableViewCell> petDreamGoalCellAtIndexPath(platform::IndexPath indexPath);
    Ref<QVPetBlurbCell> petBioCell();
    Ref<QVPetBookChecklistCell> petDreamChecklistCell();
    Ref<QVPetBookRewardView> petDreamRewardCell();

    // Tables
    int32_t numberOfSectionsInTableView(platform::TableView& table) override;
    int32_t tableView_numberOfRowsInSection(platform::TableView& table, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& table, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) override;
    float tableView_heightForHeaderInSection(platform::TableView&, int32_t) override { return 0; }
    void tableView_didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

    // Location
    void locationAcquired() override;
    void localSearchFoundPlaces(const std::vector<Ref<QVPlace>>&) override { }
    void localSearchError(const std::optional<platform::Error>&) override { }

    // As a tutorial step's target: the text with the selected pet's names.
    std::optional<std::string> replacementStringForString(const std::string& key) override;

    const QVPetBookFrame& book() const { return m_book; }
    // Where the layout's outlets land.
    QVPetBookFrame& layoutBook() { return m_book; }
    platform::View* getLocationView() const { return m_getLocationView.get(); }
    // The alerts and flair the book put up (for tests and probes).
    const std::vector<Ref<LFrame>>& lastFlair() const { return m_lastFlair; }

private:
    bool introRunning();
    std::vector<Ref<QVDreamModel>> selectedDreams() const;
    void pushAlert(const Ref<QVAlertViewVC>& alert);
    void switchTown(const Ref<platform::Object>& state);

    QVPetBookFrame m_book;
    Weak<platform::Object> m_delegate;
    Ref<platform::Object> m_ownedDelegate;
    Weak<QVPetModel> m_selectedPet;
    std::vector<Ref<QVPetModel>> m_allPets;
    Ref<QVGetLocationView> m_getLocationView;
    Ref<QVLocalSearchVCHelper> m_localSearchHelper;
    std::vector<Ref<LFrame>> m_lastFlair;
    bool m_observing = false;
};
