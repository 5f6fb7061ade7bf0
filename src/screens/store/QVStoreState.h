#pragma once

// The controllers of the store's categories: each lists its category's elements for the
// grid and runs the buy flow of a tapped cell. Buildings and pets open the item popup
// and buy what it confirms (placing a building in the town, moving a pet in); currency
// packs are bought for real money at once. A state reacts to in-app purchases only while
// its category is shown.
//
//   Ref<QVStoreState> state = QVStoreState::createForCategoryDef_delegate(category, screen);
//   for (const Ref<LStoreElement>& element : state->storeElements()) ...

#include "game/store/catalogue/LStoreElement.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "screens/store/QVStoreViews.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class LStoreItem;
class LAppStoreObject;
class LStoreObject;
class LViewController;
class QVStoreItemInfoViewController;

// What the store screen does for its states.
class QVStoreStateDelegate {
public:
    virtual ~QVStoreStateDelegate() = default;
    virtual void refreshItems() = 0;
    virtual void pushStoreViewController(LViewController& controller) = 0;
    virtual void previewPurchase(LStoreItem& item) = 0;
    virtual void tutorialBuyClicked(LStoreElement& element) = 0;
    virtual void updateStorePageDisplay_totalPages(int32_t page, int32_t totalPages) = 0;
    virtual void unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController& popup, LStoreItem& item) = 0;
};

// What the item popup reports to its state.
class QVStoreItemInfoDelegate {
public:
    virtual ~QVStoreItemInfoDelegate() = default;
    virtual void didPurchaseStoreObject(LStoreItem& item) = 0;
    virtual void unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController& popup, LStoreItem& item) = 0;
};

class QVStoreState : public platform::Object, public QVStoreItemInfoDelegate, public QVStoreItemListViewDelegate {
public:
    using Maker = std::function<Ref<QVStoreState>()>;

    ~QVStoreState() override;

    // The state of the category's class (none when the category has none), with its
    // delegate set.
    static Ref<QVStoreState> createForCategoryDef_delegate(
        const Ref<QVStoreCategoryDef>& category, QVStoreStateDelegate* delegate);
    // The category identifiers mapped to their states' makers, made on first use.
    static const std::map<std::string, Maker>& classForCategory();
    static void reset();

    virtual void initForStoreCategoryDef(const Ref<QVStoreCategoryDef>& category);
    virtual void completeInit() { }

    const Ref<QVStoreCategoryDef>& categoryDef() const { return m_categoryDef; }
    const std::vector<std::string>& categories() const;
    QVStoreStateDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVStoreStateDelegate* delegate) { m_delegate = delegate; }

    // For the grid
    std::vector<Ref<LStoreElement>> storeElements() override = 0;
    void buyClicked(LStoreElement& element) override = 0;
    Ref<QVStoreCategoryDef> gridCategoryDef() override { return m_categoryDef; }
    void tutorialBuyClicked(LStoreElement& element) override;
    void updateStorePageDisplay_totalPages(int32_t page, int32_t totalPages) override;

    // From the item popup
    void didPurchaseStoreObject(LStoreItem& item) override;
    void unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController& popup, LStoreItem& item) override;

    virtual void inAppPurchasedCompleted_info(const Ref<platform::Object>& appStore, const platform::Value& info);

    // The purchase flow's alerts (platform alert views with one OK button).
    static void displayDirectPurchaseStillLoadingAlert();
    static void displayPurchaseStillApplyingAlert();
    // Real money: the still-loading alert without a product, the still-applying alert while
    // its transaction is pending, else the purchase with the activity indicator. True when
    // the purchase started.
    static bool purchaseForRealMoney(const LAppStoreObject& object);
    // The out-of-money alert pushed without animation; OK goes to the add-money state.
    // The alert names the currency of the item's price.
    void pushOutOfMoneyAlert(LStoreItem& item);
    static void switchTownToAddMoney();

protected:
    void notifyIAPCompleted(platform::Notification& note);

private:
    Ref<QVStoreCategoryDef> m_categoryDef;
    QVStoreStateDelegate* m_delegate = nullptr;
    bool m_subscribed = false;
};

// Buildings and pets: the visible store objects of the category's catalogue categories.
class QVGameDefStoreState : public QVStoreState {
public:
    std::vector<Ref<LStoreElement>> storeElements() override;
    void buyClicked(LStoreElement& element) override;
    virtual std::set<std::string> disallowedStoreItemIds() const { return {}; }
    // The item popup for the item and its game item, pushed on the store screen.
    void displayInfoVCWithObject_withDelegate_withContext(LStoreItem& item, const Ref<platform::Object>& gameItem);
};

class QVBuildingStoreState final : public QVGameDefStoreState {
public:
    void didPurchaseStoreObject(LStoreItem& item) override;
    void inAppPurchasedCompleted_info(const Ref<platform::Object>& appStore, const platform::Value& info) override;
};

class QVPetStoreState final : public QVGameDefStoreState {
public:
    std::set<std::string> disallowedStoreItemIds() const override;
    void didPurchaseStoreObject(LStoreItem& item) override;
    void inAppPurchasedCompleted_info(const Ref<platform::Object>& appStore, const platform::Value& info) override;
    // The town's move-in of the pet the item makes.
    static void movePetIn(LStoreItem& item);
};

class QVCurrencyStoreState final : public QVStoreState {
public:
    std::vector<Ref<LStoreElement>> storeElements() override;
    void buyClicked(LStoreElement& element) override;
};
