#pragma once

// The trip picker: the pet-book-styled popup the train screen opens for one track when
// the player starts a trip there. It lists the pets that have vacation dreams (those
// with unfinished vacations first) and a row leading to the pet store, shows the
// selected pet's vacations, and a tap on one hands the pet and the destination back to
// the train screen, which sends the train. A pet still moving in is sent to its house
// instead.

#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/social/places/QVLocalSearchVCHelper.h"
#include "platform/ui/TableView.h"
#include "screens/panels/location/QVCityPickerVC.h"
#include "screens/travel/petbook/QVPetBookCells.h"
#include "screens/travel/trains/QVTrainPopups.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LViewController.h"
#include "view/widgets/QVViewController.h"

#include <vector>

class QVPetModel;

// The shared look of the pet book and the picker: the cork board and its blue page, the
// banner title with its icon, the close button and the two tables. Their layouts give the
// views; `finishLoading` styles them.
struct QVPetBookFrame {
    Ref<platform::View> mainView;
    Ref<LFrame> backgroundFrame;
    Ref<LFrame> titleFrame;
    Ref<platform::ImageView> titleIcon;
    Ref<LButton> closeButton;
    Ref<platform::TableView> petsTableView;
    Ref<platform::TableView> selectedPetDreamsTableView;

    // The layout's outlets are set; `root` is the screen's view (the main view when the
    // layout names none). An outlet the layout lacks is logged and made empty, so a bad
    // bundle shows an empty book rather than failing. The title's style is the caller's.
    void finishLoading(platform::View& root, const std::string& titleIconName);
    // The layout outlets, declared on an owner class whose `book` member this is.
    template <typename Owner> static void declareOutlets(platform::ClassBuilder<Owner>& builder, bool withMainView);
};

template <typename Owner> void QVPetBookFrame::declareOutlets(platform::ClassBuilder<Owner>& builder, bool withMainView)
{
    auto outlet = [&builder]<typename V>(const char* name, Ref<V> QVPetBookFrame::*member) {
        builder.property(
            name, [member](Owner& owner) { return owner.layoutBook().*member; },
            [member](Owner& owner, Ref<V> value) { owner.layoutBook().*member = std::move(value); });
    };
    if (withMainView)
        outlet("mainView", &QVPetBookFrame::mainView);
    outlet("backgroundFrame", &QVPetBookFrame::backgroundFrame);
    outlet("titleFrame", &QVPetBookFrame::titleFrame);
    outlet("titleIcon", &QVPetBookFrame::titleIcon);
    outlet("closeButton", &QVPetBookFrame::closeButton);
    outlet("petsTableView", &QVPetBookFrame::petsTableView);
    outlet("selectedPetDreamsTableView", &QVPetBookFrame::selectedPetDreamsTableView);
}

class QVPetBookMissionVC final : public LViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public QVLocalSearchVCDelegate {
    QV_DECLARE_CLASS(QVPetBookMissionVC)
public:
    QVPetBookMissionVC();
    ~QVPetBookMissionVC() override;
    static Ref<QVPetBookMissionVC> initWithTrack(Ref<QVTrackModel> track);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Any object implementing QVPetBookMissionVCDelegate; not kept alive.
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    QVPetBookMissionVCDelegate* delegate() const;
    QVPetModel* selectedPet() const { return m_selectedPet.lock().get(); }
    void setSelectedPet(QVPetModel* pet) { m_selectedPet = Weak<QVPetModel>(pet); }
    QVTrackModel* track() const { return m_track.lock().get(); }
    void setTrack(QVTrackModel* track) { m_track = Weak<QVTrackModel>(track); }
    const std::vector<Ref<QVPetModel>>& allPets() const { return m_allPets; }

    void closeClicked();
    void dreamVacationClicked(int32_t row);
    Ref<QVPetBookHeadCell> petCellAtIndex(int32_t row);
    Ref<QVPetBookVacationCell> petDreamVacationCellAtIndexPath(platform::IndexPath indexPath);

    // Tables
    int32_t tableView_numberOfRowsInSection(platform::TableView& table, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& table, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) override;
    float tableView_heightForHeaderInSection(platform::TableView&, int32_t) override { return 0; }
    void tableView_didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath) override;

    // Location
    void locationAcquired() override;
    void localSearchFoundPlaces(const std::vector<Ref<QVPlace>>&) override { }
    void localSearchError(const std::optional<platform::Error>&) override { }

    const QVPetBookFrame& book() const { return m_book; }
    // Where the layout's outlets land.
    QVPetBookFrame& layoutBook() { return m_book; }
    platform::View* getLocationView() const { return m_getLocationView.get(); }

private:
    void refreshTitle();
    std::vector<Ref<QVDreamModel>> selectedVacations() const;

    QVPetBookFrame m_book;
    Weak<QVTrackModel> m_track;
    Weak<platform::Object> m_delegate;
    Weak<QVPetModel> m_selectedPet;
    std::vector<Ref<QVPetModel>> m_allPets;
    Ref<QVGetLocationView> m_getLocationView;
    Ref<QVLocalSearchVCHelper> m_localSearchHelper;
};
