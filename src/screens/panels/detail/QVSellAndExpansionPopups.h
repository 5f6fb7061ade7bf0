#pragma once

// The small popups the town's states push over the town: the sale confirmation of
// edit mode (the building and its price, or a house's pet; OK and cancel), the
// purchase of an expansion plot's clearing, and the popup of a plot still locked,
// whose expand buys the lock open and starts the clearing at once. Both expansion
// popups show the same status view: a title, the plot picture, the price tag (the
// expand action) and a close button.

#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVPriceFrame.h"

#include "platform/ui/ImageView.h"

#include <functional>
#include <string>

class QVBuildingModel;
class QVTownExpansion;

class QVSellBuildingProtocol {
public:
    virtual ~QVSellBuildingProtocol() = default;
    virtual void buildingSold(QVBuildingModel&) { }
    virtual void buildingSellCanceled(QVBuildingModel&) { }
};

class QVSellBuildingConfirmationVC : public LViewController {
    QV_DECLARE_CLASS(QVSellBuildingConfirmationVC)
public:
    static constexpr const char* kNibName = "QVSellBuildingConfirmation";

    QVSellBuildingConfirmationVC();
    static Ref<QVSellBuildingConfirmationVC> initWithBuilding(QVBuildingModel& building);

    QVBuildingModel* building() const { return m_building.get(); }
    // Not kept alive; cleared with the outlets.
    void setDelegate(QVSellBuildingProtocol* delegate) { m_delegate = delegate; }
    QVSellBuildingProtocol* delegate() const { return m_delegate; }

    void viewDidLoad() override;
    void okClicked();
    void cancelClicked();
    void resetIBOutlets() override;

    // What links the panel to a host that is no delegate object (the town's hosted screens); kept with it.
    Ref<platform::Object> hostLink;
    // Whether OK and cancel pop the menus themselves (a host that closes the popup says no).
    void setClosesItself(bool closes) { m_closesItself = closes; }

    Ref<LFrame> background, contentFrame, okFrame, cancelFrame, petFrame, imageView;
    Ref<QVFontLabel> titleLabel, amountLabel;
    Ref<platform::ImageView> amountImageView;
    Ref<LButton> okButton, cancelButton;

private:
    void closeAll();

    Ref<QVBuildingModel> m_building;
    QVSellBuildingProtocol* m_delegate = nullptr;
    bool m_closesItself = true;
};

class QVExpansionStatusView;

class QVExpansionStatusViewDelegate {
public:
    virtual ~QVExpansionStatusViewDelegate() = default;
    virtual void expansionConfirmViewCloseClicked(QVExpansionStatusView& view) = 0;
    virtual void expansionConfirmViewExpandClicked(QVExpansionStatusView& view) = 0;
};

class QVExpansionStatusViewDataSource {
public:
    virtual ~QVExpansionStatusViewDataSource() = default;
    virtual void configureExpansionStatusView(QVExpansionStatusView& view) = 0;
};

class QVExpansionStatusView : public platform::View, public platform::LayoutActionOwner, public QVPriceFrameDelegate {
    QV_DECLARE_CLASS(QVExpansionStatusView)
public:
    static constexpr const char* kNibName = "QVExpansionStatusView";

    using View::View;
    // Loaded from its layout, its parts bound; none when the layout is missing or bad.
    static Ref<QVExpansionStatusView> loadFromNib();

    void setup() { setupFrames(); }
    void setupFrames();
    void closeClicked();
    void expandClicked();
    std::function<void(platform::Control&)> layoutActionNamed(std::string_view name) override;
    // The price tag is the expand action (the confirmation takes it over).
    void priceFrameClicked(QVPriceFrame&) override { expandClicked(); }

    QVExpansionStatusViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVExpansionStatusViewDelegate* delegate) { m_delegate = delegate; }
    QVExpansionStatusViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(QVExpansionStatusViewDataSource* dataSource) { m_dataSource = dataSource; }

    Ref<LFrame> titleLabel, closeButtonFrame, bgFrame, imageFrame;
    Ref<LButton> closeButton;
    Ref<QVPriceFrame> expandButtonFrame;

private:
    QVExpansionStatusViewDelegate* m_delegate = nullptr;
    QVExpansionStatusViewDataSource* m_dataSource = nullptr;
};

// What the two expansion popups share: the plot, the status view as their view, and the
// way out (all menus popped, the town back in its default state, through the block the
// host gives).
class QVExpansionPopupBase : public LViewController,
                             public QVExpansionStatusViewDelegate,
                             public QVExpansionStatusViewDataSource {
    QV_DECLARE_CLASS(QVExpansionPopupBase)
public:
    QVExpansionPopupBase();
    ~QVExpansionPopupBase() override;

    QVTownExpansion* expansion() const { return m_expansion.get(); }
    QVExpansionStatusView* confirmView() const { return m_confirmView.get(); }
    // The host's way of popping all menus and returning the town to its default state.
    void setPopAllMenusAndSetDefaultState(std::function<void()> block) { m_popAll = std::move(block); }
    // The host's way to the add-money state (the out-of-money alert's OK).
    void setSwitchToAddMoneyState(std::function<void()> block) { m_addMoney = std::move(block); }

    void loadView() override;
    void viewDidLoad() override;
    void expansionConfirmViewCloseClicked(QVExpansionStatusView& view) override;
    void popAllMenusAndSetDefaultState();

    // What links the panel to a host that is no delegate object (the town's hosted screens); kept with it.
    Ref<platform::Object> hostLink;

protected:
    void setExpansion(QVTownExpansion& expansion) { m_expansion = Ref<QVTownExpansion>(&expansion); }
    void detachStatusView();
    // The out-of-money alert for a price: it names the price's currency.
    Ref<class QVAlertViewVC> outOfMoneyAlert(const Ref<class LStoreAmount>& price);

    Ref<QVTownExpansion> m_expansion;
    Ref<QVExpansionStatusView> m_confirmView;
    std::function<void()> m_popAll;
    std::function<void()> m_addMoney;
};

class QVExpansionConfirmVC : public QVExpansionPopupBase, public QVPriceFrameDelegate {
    QV_DECLARE_CLASS(QVExpansionConfirmVC)
public:
    QVExpansionConfirmVC();
    static Ref<QVExpansionConfirmVC> initWithExpansion(QVTownExpansion& expansion);

    void viewDidAppear(bool animated) override;
    void configureExpansionStatusView(QVExpansionStatusView& view) override;
    void expansionConfirmViewExpandClicked(QVExpansionStatusView& view) override;
    void priceFrameClicked(QVPriceFrame& frame) override;
    // Called when the out-of-money alert replaces the popup (the town leaves its state).
    void setSwitchToDefaultState(std::function<void()> block) { m_switchToDefault = std::move(block); }

private:
    std::function<void()> m_switchToDefault;
};

class QVExpansionLockedVC : public QVExpansionPopupBase {
    QV_DECLARE_CLASS(QVExpansionLockedVC)
public:
    QVExpansionLockedVC();
    static Ref<QVExpansionLockedVC> initWithExpansion(QVTownExpansion& expansion);

    void configureExpansionStatusView(QVExpansionStatusView& view) override;
    void expansionConfirmViewExpandClicked(QVExpansionStatusView& view) override;
};
