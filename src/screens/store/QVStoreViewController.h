#pragma once

// The store screen over the town: a row of category buttons, a header with the title,
// the balances, add money and close, a paged grid of the shown category's items with a
// page badge ("page 1 of 3"), and the offer-wall button. What a category lists and what
// buying does is its store state's; the owner (the town's store state) places what was
// bought, shows the offer wall and closes the store.
//
//   Ref<QVStoreViewController> store = QVStoreViewController::initForCategory_delegate(category, owner);
//   store->setFocusItemIdentifier("pet_mo");
//   town->pushMenuViewController(*store);

#include "platform/foundation/Notification.h"
#include "platform/ui/ImageView.h"
#include "screens/store/QVStoreState.h"
#include "screens/store/QVStoreViews.h"
#include "screens/town/QVHostedScreenServices.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVTutorialIGCProtocol.h"
#include "view/widgets/QVViewController.h"

#include <string>

class LStoreItem;

class QVStoreVCDelegate {
public:
    virtual ~QVStoreVCDelegate() = default;
    virtual void showOfferWall() = 0;
    virtual void previewPurchase(LStoreItem& item) = 0;
    virtual void exitStore_forCategory() = 0;
};

class QVStoreViewController : public QVViewController,
                              public QVStoreStateDelegate,
                              public QVCategoryListViewDelegate,
                              public QVStoreHeaderViewDelegate,
                              public QVButtonFrameDelegate,
                              public QVHostedScreenOperations,
                              public QVTutorialIGCProtocol {
    QV_DECLARE_CLASS(QVStoreViewController)
public:
    static constexpr int32_t kClickSound = 2;
    static constexpr const char* kOfferWallTitleKey = "store.offerWallButton";

    QVStoreViewController();
    ~QVStoreViewController() override;

    // The delegate is not kept alive.
    static Ref<QVStoreViewController> initForCategory_delegate(
        const Ref<QVStoreCategoryDef>& category, QVStoreVCDelegate* delegate);
    void setDelegateAndCategory(QVStoreVCDelegate* delegate, Ref<QVStoreCategoryDef> category)
    {
        m_delegate = delegate;
        m_initialCategory = std::move(category);
    }
    // The item to show first; set before the view loads.
    void setFocusItemIdentifier(std::string identifier) { m_focusItemIdentifier = std::move(identifier); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Category list
    void installCategory(const Ref<QVStoreCategoryDef>& category) override;
    // Header
    void closeClicked() override;
    void addMoneyClicked() override;
    // Offer wall
    void buttonClicked(QVButtonFrame& frame) override;
    // Store states
    void refreshItems() override;
    void pushStoreViewController(LViewController& controller) override;
    void previewPurchase(LStoreItem& item) override;
    void tutorialBuyClicked(LStoreElement& element) override;
    void updateStorePageDisplay_totalPages(int32_t page, int32_t totalPages) override;
    void unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController& popup, LStoreItem& item) override;
    void didPurchaseStoreObject(LStoreItem&) { }
    // A tutorial step shown with the store as target ended.
    void igcComplete() override;
    // What the town asks: "resetForCategory" with a category.
    void performHostedOperation(const std::string& operation, const platform::Value& argument) override;

    const std::string& focusItemIdentifier() const { return m_focusItemIdentifier; }
    const Ref<QVStoreCategoryDef>& activeCategoryDef() const { return m_activeCategoryDef; }
    QVStoreState* activeStoreState() const { return m_activeStoreState.get(); }
    QVStoreHeaderView* storeHeaderView() const { return m_storeHeaderView.get(); }
    QVCategoryListView* categoryListView() const { return m_categoryListView.get(); }
    QVStoreItemListView* itemListView() const { return m_itemListView.get(); }
    QVBadgeView* currentPageBadgeView() const { return m_currentPageBadgeView.get(); }
    QVButtonFrame* offerWallButton() const { return m_offerWallButton.get(); }
    platform::ImageView* titleImageView() const { return m_titleImageView.get(); }
    platform::ImageView* backgroundView() const { return m_backgroundView.get(); }

private:
    void pendingProductsChanged(platform::Notification& note);

    QVStoreVCDelegate* m_delegate = nullptr;
    Ref<QVStoreCategoryDef> m_initialCategory;
    Ref<QVStoreCategoryDef> m_activeCategoryDef;
    Ref<QVStoreState> m_activeStoreState;
    std::string m_focusItemIdentifier;
    Ref<platform::ImageView> m_backgroundView, m_titleImageView, m_menuPanelView;
    Ref<QVStoreHeaderView> m_storeHeaderView;
    Ref<QVCategoryListView> m_categoryListView;
    Ref<QVStoreItemListView> m_itemListView;
    Ref<QVBadgeView> m_currentPageBadgeView;
    Ref<QVButtonFrame> m_offerWallButton;
    bool m_observingProducts = false;
};

namespace QVStoreScreens {
// The store screen as the town's hosted "QVStoreViewController".
void registerScreens();
} // namespace QVStoreScreens
