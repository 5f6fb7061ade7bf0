#pragma once

// The item popup of the store: the item's name, icon and description, its price or
// the price of opening its lock, what a business earns or a pet's dream reward, and the
// buy or unlock action. The purchase itself is the store state's; an unlock bought with
// game currency happens here and the popup then offers the purchase.
//
//   Ref<QVStoreItemInfoViewController> popup = QVStoreItemInfoViewController::
//       initWithStoreItemDelegate_withdelegate_withStoreItem_withContext(gameItem, state, item, context);
//   storeScreen->pushMenuViewController(*popup);

#include "platform/foundation/Notification.h"
#include "platform/ui/ImageView.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVPriceFrame.h"
#include "view/widgets/QVViewController.h"

class LStoreItem;
class QVStoreItemInfoDelegate;

class QVStoreItemInfoViewController : public QVViewController, public QVPriceFrameDelegate {
    QV_DECLARE_CLASS(QVStoreItemInfoViewController)
public:
    static constexpr const char* kNibName = "QVStoreItemInfoView";

    QVStoreItemInfoViewController();
    ~QVStoreItemInfoViewController() override;

    // The delegate (the store state) is kept alive with the popup.
    static Ref<QVStoreItemInfoViewController> initWithStoreItemDelegate_withdelegate_withStoreItem_withContext(
        Ref<platform::Object> gameItem, QVStoreItemInfoDelegate* delegate, Ref<LStoreItem> storeItem,
        platform::Value context);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void resetIBOutlets() override;

    // Sets the views up for the item's state (again after an unlock).
    void setupView();
    void priceFrameClicked(QVPriceFrame& frame) override;
    void purchaseLock();
    void closeClicked();

    const Ref<LStoreItem>& storeItem() const { return m_storeItem; }
    const Ref<platform::Object>& gameItem() const { return m_gameItem; }
    // The action the tag stands for now: "store.purchase" or "store.lock.unlockNow".
    const std::string& actionKey() const { return m_actionKey; }

    Ref<LFrame> backgroundFrame, innerFrame, closeFrame, titleLabel, appointmentFrame, dreamFrame;
    Ref<LButton> closeButton;
    Ref<platform::ImageView> lockedItemIconImageView, timeImage, earnImage, dreamImage, dreamBackgroundImage;
    Ref<QVFontLabel> explanationLabel, unlockForLabel, timeLabel, earnLabel;
    Ref<QVPriceFrame> priceFrame;
    Ref<QVBadgeView> inventoryBadgeView;

private:
    void iapCompleted(platform::Notification& note);
    void pop();
    bool lockIsOpen() const;

    Ref<platform::Object> m_gameItem;
    Ref<platform::Object> m_delegateObject;
    QVStoreItemInfoDelegate* m_delegate = nullptr;
    Ref<LStoreItem> m_storeItem;
    platform::Value m_context;
    std::string m_actionKey;
    platform::Rect m_inventoryBadgeRect;
    bool m_didSetupOnce = false;
};
