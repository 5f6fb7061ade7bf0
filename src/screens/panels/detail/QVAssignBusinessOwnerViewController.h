#pragma once

// The owner picker of a business: the business's picture, a bubble asking for an owner
// and a paged row of the heads of the pets that may run a business. The pet who
// dreams of exactly this business opens the row and glows; a pet already running a
// business shows that business's icon with a smaller head (and a check mark when it is
// its dream). Tapping a head hands the pet to the delegate (the owner-assignment state).

#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVTutorialIGCProtocol.h"
#include "view/widgets/QVViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <vector>

class QVBusinessModel;
class QVPetModel;

class QVAssignBusinessOwnerVCDelegate {
public:
    virtual ~QVAssignBusinessOwnerVCDelegate() = default;
    virtual void setNewBusinessOwner(QVPetModel& pet) = 0;
};

class QVPetHeadCellViewDelegate {
public:
    virtual ~QVPetHeadCellViewDelegate() = default;
    virtual void petHeadClicked(QVPetModel& pet) = 0;
};

// One head of the picker, loaded from the cell layout "QVPetHeadCellView": the head
// button (tag 1), the check mark (tag 2) and the icon of the business the pet runs (tag 3).
class QVPetHeadCellView : public platform::View {
    QV_DECLARE_CLASS(QVPetHeadCellView)
public:
    static constexpr int64_t kHeadButtonTag = 1;
    static constexpr int64_t kCheckMarkTag = 2;
    static constexpr int64_t kBuildingIconTag = 3;

    using View::View;
    ~QVPetHeadCellView() override;

    void oneTimeInit();
    void reset();
    void configureForPet(QVPetModel& pet);
    void enableFlair(bool on);
    void buttonClicked();

    QVPetModel* pet() const { return m_pet.get(); }
    // Not kept alive.
    void setDelegate(QVPetHeadCellViewDelegate* delegate) { m_delegate = delegate; }
    platform::Button* petHeadButton() const { return m_petHeadButton.get(); }
    platform::ImageView* dreamCheckMarkView() const { return m_dreamCheckMarkView.get(); }
    platform::ImageView* ownedBuildingImageView() const { return m_ownedBuildingImageView.get(); }
    platform::ImageView* flairIcon() const { return m_flairIcon.get(); }
    bool flairEnabled() const { return m_enableFlair; }

private:
    Ref<QVPetModel> m_pet;
    QVPetHeadCellViewDelegate* m_delegate = nullptr;
    Ref<platform::Button> m_petHeadButton;
    Ref<platform::ImageView> m_dreamCheckMarkView, m_ownedBuildingImageView, m_flairIcon;
    platform::Rect m_origPetHeadRect;
    platform::Point m_origPetHeadCenter;
    bool m_enableFlair = false;
    bool m_didOneTimeInit = false;
};

class QVAssignBusinessOwnerViewController : public QVViewController,
                                            public QVItemListViewDelegate,
                                            public QVPetHeadCellViewDelegate,
                                            public QVTutorialIGCProtocol {
    QV_DECLARE_CLASS(QVAssignBusinessOwnerViewController)
public:
    static constexpr const char* kNibName = "QVAssignBusinessOwner";

    QVAssignBusinessOwnerViewController();
    static Ref<QVAssignBusinessOwnerViewController> initWithBusiness(QVBusinessModel& business);

    QVBusinessModel* business() const { return m_business.get(); }
    const std::vector<Ref<QVPetModel>>& petList() const { return m_petList; }
    // Not kept alive.
    void setDelegate(QVAssignBusinessOwnerVCDelegate* delegate) { m_delegate = delegate; }
    // The pet who dreams of this business (found once): the first that does not run its
    // dream business yet, else the last of those who dream of it; none without one.
    QVPetModel* dreamOwner();
    void scrollToDreamOwner();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resetIBOutlets() override;

    int32_t numElements(QVItemListView& list) override;
    bool centerElementsIfSinglePage(QVItemListView&) override { return true; }
    std::string cellNibName(QVItemListView&) override { return "QVPetHeadCellView"; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView& list, platform::View& cell, int32_t index, QVSimplePageView& page) override;
    bool respondsToDidTileItemListPages() const override { return true; }
    void didTileItemListPages(QVItemListView& list) override;
    void petHeadClicked(QVPetModel& pet) override;
    // As the target of a tutorial step.
    void igcComplete() override;
    std::optional<std::string> replacementStringForString(const std::string& key) override;

    // What links the panel to a host that is no delegate object (the town's hosted screens); kept with it.
    Ref<platform::Object> hostLink;

    Ref<LFrame> blurbFrame, whiteFlairFrame;
    Ref<QVItemListView> petHeadListView;
    Ref<platform::ImageView> woodPanelImageView, leftArrowImageView, rightArrowImageView, focusBusinessImageView;

private:
    Ref<QVBusinessModel> m_business;
    std::vector<Ref<QVPetModel>> m_petList;
    Weak<QVPetModel> m_dreamPetOwner;
    bool m_didFindDreamOwner = false;
    QVAssignBusinessOwnerVCDelegate* m_delegate = nullptr;
};
