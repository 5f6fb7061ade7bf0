#pragma once

// The bottom panels of a house, a business and an expansion plot being cleared: the
// building's picture and title, its owner's head, a one-line blurb, the dream badge, a
// change-owner button and the task bar with its one button, which hurries the task
// (bought in the store), collects a finished one or closes the panel. The base holds
// what the three share; the focus state that shows the panel is its delegate.
//
//   Ref<QVHousingDetailViewController> panel = QVHousingDetailViewController::initWithBuilding(house);
//   panel->setDelegate(hostingState);

#include "screens/panels/detail/QVTaskProgressBarView.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVTutorialIGCProtocol.h"
#include "view/widgets/QVViewController.h"

#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"

#include <optional>
#include <string>

class LStoreObject;
class QVBuildingModel;
class QVBusinessModel;
class QVHousingModel;
class QVPetModel;
class QVTownExpansion;
class QVTaskModel;

class QVBuildingDetailVCDelegate {
public:
    virtual ~QVBuildingDetailVCDelegate() = default;
    virtual void switchToDefaultState() = 0;
    virtual void switchToAddMoneyState() = 0;
    // Optional: the owner's head opens the pet's bio only when the host answers it.
    virtual bool respondsToSwitchToPetBioState() const { return false; }
    virtual void switchToPetBioState(QVPetModel&) { }
};

class QVBusinessDetailVCDelegate : public QVBuildingDetailVCDelegate {
public:
    virtual void changeOwnerClicked() = 0;
};

class QVBuildingDetailViewController : public QVViewController,
                                       public QVTaskProgressBarViewDelegate,
                                       public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVBuildingDetailViewController)
public:
    static constexpr const char* kNibName = "QVBuildingDetail";
    static constexpr platform::Point kBadgeOffset { 3, 5 };

    QVBuildingDetailViewController();
    ~QVBuildingDetailViewController() override;

    QVBuildingModel* building() const { return m_building.get(); }
    QVBuildingDetailVCDelegate* delegate() const { return m_delegate; }
    // Not kept alive; the host clears it when it lets the panel go.
    void setDelegate(QVBuildingDetailVCDelegate* delegate) { m_delegate = delegate; }
    bool didViewAppear() const { return m_didViewAppear; }
    QVTaskModel* activeTask() const;
    bool hasActiveTask() const { return activeTask() != nullptr; }
    platform::View* invisibleView() { return view(); }
    platform::Point badgeOffset() const { return kBadgeOffset; }
    virtual std::string pageAnalyticsName() const { return "building"; }

    // What the kinds of building answer differently.
    virtual std::string getSubtextBlurb() const;
    virtual bool isDreamBuilding() const;
    virtual bool canChangeOwner() const;
    virtual Ref<QVPetModel> buildingOwner() const;
    virtual void changeOwnerClicked();
    virtual bool isHurryTutorialActive() const;
    virtual bool changeOwnerButtonEnabled() const { return false; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    virtual void refreshAll();
    void buildingChanged();
    void buttonClicked(QVButtonFrame& frame) override;
    std::optional<QVTaskProgressBarConfig> configure(QVButtonFrame& taskButton) override;
    bool taskBoostRequested() override;
    virtual bool tryPurchase(LStoreObject& object);
    // The store item that hurries the active task now; none under the minimum time
    // (but during construction), without a task or without a boost item.
    Ref<LStoreObject> speedBoostForBuildingTask() const;
    platform::Value subtextReplacements() const;

    // What links the panel to a host that is no delegate object (the town's hosted screens); kept with it.
    Ref<platform::Object> hostLink;

    void resetIBOutlets() override;

    Ref<platform::ImageView> woodPanelImageView;
    Ref<QVTaskProgressBarView> taskProgressBarView;
    Ref<LFrame> buildingTitleLabel;
    Ref<QVButtonFrame> petOwnerFrame;
    Ref<LFrame> buildingImageFrame;
    Ref<LFrame> whiteInsetFrame;
    Ref<QVFontLabel> subtextLabel;
    Ref<QVButtonFrame> changeOwnerButtonFrame;
    Ref<QVBadgeView> dreamBadgeView;

    // Lays a badged cost button's price out left of its badge, drawn smaller when it would
    // otherwise run under the badge; nothing for a button without a badge.
    static void fitPriceLeftOfBadge(QVButtonFrame& button);

protected:
    explicit QVBuildingDetailViewController(std::string nibName);
    void setBuilding(QVBuildingModel* building);
    // The collect and close style of the task button, with its text.
    static void styleCollectOrCloseButton(QVButtonFrame& button, const std::string& textKey);
    static void styleCostButton(
        QVButtonFrame& button, LStoreObject* priced, const std::string& badgeTextKey, bool freeInTutorial);
    void buildingModelChanged(platform::Notification&);

private:
    Ref<QVBuildingModel> m_building;
    QVBuildingDetailVCDelegate* m_delegate = nullptr;
    bool m_didViewAppear = false;
};

class QVHousingDetailViewController : public QVBuildingDetailViewController, public QVTutorialIGCProtocol {
    QV_DECLARE_CLASS(QVHousingDetailViewController)
public:
    QVHousingDetailViewController();
    ~QVHousingDetailViewController() override;
    static Ref<QVHousingDetailViewController> initWithBuilding(QVBuildingModel* building);

    QVHousingModel& housing() const;
    std::string pageAnalyticsName() const override { return "housing"; }
    Ref<QVPetModel> buildingOwner() const override;
    bool isDreamBuilding() const override;
    bool canChangeOwner() const override { return false; }
    std::string getSubtextBlurb() const override;
    bool isHurryTutorialActive() const override;
    // No dream house to upgrade to, or none for sale: the task button only closes.
    bool offersNoUpgrade() const;
    void changeOwnerClicked() override { }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void refreshAll() override;
    std::optional<QVTaskProgressBarConfig> configure(QVButtonFrame& taskButton) override;
    bool taskBoostRequested() override;
    // As the target of a tutorial step.
    void igcComplete() override;
    std::optional<std::string> replacementStringForString(const std::string& key) override;

    void resetIBOutlets() override;
    Ref<platform::View> upgradeBackgroundView;
    Ref<QVButtonFrame> upgradeButton;

private:
    void petChanged(platform::Notification&);
    Ref<QVPetModel> m_observedOccupant;
};

class QVBusinessDetailViewController : public QVBuildingDetailViewController {
    QV_DECLARE_CLASS(QVBusinessDetailViewController)
public:
    QVBusinessDetailViewController();
    static Ref<QVBusinessDetailViewController> initWithBuilding(QVBuildingModel* building);

    QVBusinessModel& business() const;
    std::string pageAnalyticsName() const override;
    Ref<QVPetModel> buildingOwner() const override;
    bool isDreamBuilding() const override;
    bool changeOwnerButtonEnabled() const override;
    bool canChangeOwner() const override;
    std::string getSubtextBlurb() const override;
    bool isHurryTutorialActive() const override;
    void changeOwnerClicked() override;

    void viewDidAppear(bool animated) override;
    void refreshAll() override;
    std::optional<QVTaskProgressBarConfig> configure(QVButtonFrame& taskButton) override;
    bool taskBoostRequested() override;
};

class QVExpansionDetailViewController : public QVBuildingDetailViewController {
    QV_DECLARE_CLASS(QVExpansionDetailViewController)
public:
    QVExpansionDetailViewController();
    static Ref<QVExpansionDetailViewController> initWithExpansion(QVTownExpansion* expansion);

    QVTownExpansion* expansion() const { return m_expansion.get(); }
    std::string pageAnalyticsName() const override { return "expansion"; }
    Ref<QVPetModel> buildingOwner() const override { return {}; }
    bool isDreamBuilding() const override { return false; }
    bool canChangeOwner() const override { return false; }
    std::string getSubtextBlurb() const override;
    bool isHurryTutorialActive() const override { return false; }
    void changeOwnerClicked() override { }

    void loadView() override;
    void viewDidLoad() override;
    void refreshAll() override;
    std::optional<QVTaskProgressBarConfig> configure(QVButtonFrame& taskButton) override;
    bool tryPurchase(LStoreObject& object) override;

    // Kept under its old name; never filled.
    Ref<QVButtonFrame> visitButtonFrame;

private:
    Ref<QVTownExpansion> m_expansion;
};
