/*
 * Builds the store screen and switches it between categories, leaving the listing and buying to a
 * QVStoreState. viewDidLoad creates the views and then calls installCategory, which replaces the
 * state, refills the grid and updates the title, background and page badge. The add-money action
 * and the town's reset request go through the same method. The state calls back to push popups,
 * preview purchases and report pages, and steps that leave the store are passed to this screen's
 * own delegate. registerScreens offers the screen to the town by name, with an owner object that
 * turns those delegate calls into request messages.
 */
#include "screens/store/QVStoreViewController.h"

#include "base/core/LAppStore.h"
#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVVisualConstantsDef.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/Colors.h"
#include "screens/store/QVStoreTutorialHooks.h"
#include "view/widgets/QVFramePresets.h"

#include <algorithm>

using namespace platform;

QV_DEFINE_CLASS(QVStoreViewController, QVViewController, builder)
{
}

QVStoreViewController::QVStoreViewController()
{
    setStandardMenuTransition();
    setMenuPushTransition(4);
    setMenuPopTransition(3);
}

QVStoreViewController::~QVStoreViewController()
{
    if (m_observingProducts)
        NotificationCenter::defaultCenter().removeObserver(*this);
}

Ref<QVStoreViewController> QVStoreViewController::initForCategory_delegate(
    const Ref<QVStoreCategoryDef>& category, QVStoreVCDelegate* delegate)
{
    Ref<QVStoreViewController> store = makeRef<QVStoreViewController>();
    store->setDelegateAndCategory(delegate, category);
    return store;
}

void QVStoreViewController::loadView()
{
    // The root is 480 by 320, and the fixed frames and centring sums in viewDidLoad are written
    // for that size.
    Ref<View> root = makeRef<View>(Rect::make(0, 0, 480, 320));
    root->setBackgroundColor(clearColor());
    setView(root.get());
}

void QVStoreViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    View& root = *view();
    // Later subviews are drawn over earlier ones, so the background has to be added first and the
    // menu panel second.
    m_backgroundView = makeRef<ImageView>(root.bounds());
    m_backgroundView->setContentMode(ViewContentMode::ScaleToFill);
    root.addSubview(*m_backgroundView);

    Ref<Image> panel = UIImage::assetImageNamed("Store_MenuPanel");
    m_menuPanelView = makeRef<ImageView>(panel);
    if (panel) {
        // Centres the panel in the 480 by 320 root, then shifts it 38 left and 4 up. A 400 by 260
        // panel gets x = 40 - 38 = 2 and y = 30 - 4 = 26.
        const Size size = panel->size();
        m_menuPanelView->setFrame(
            Rect::make((480 - size.width) / 2 - 38, (320 - size.height) / 2 - 4, size.width, size.height));
    }
    root.addSubview(*m_menuPanelView);

    m_storeHeaderView = QVStoreHeaderView::create();
    if (m_storeHeaderView) {
        m_storeHeaderView->setDelegate(this);
        root.addSubview(*m_storeHeaderView);
    }

    m_categoryListView = makeRef<QVCategoryListView>(Rect::make(-39, 244, 482, 70));
    root.addSubview(*m_categoryListView);
    std::vector<Ref<QVStoreCategoryDef>> categories;
    if (LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
        defaults.hasValidGameDefinition())
        categories = defaults->categoryList();
    // Has to happen before the first category is chosen below, because the fallback takes the
    // front of this list. Without valid store defaults the list stays empty.
    m_categoryListView->setCategories_delegate(std::move(categories), this);

    m_itemListView = makeRef<QVStoreItemListView>(Rect::make(-1, 40, 482, 204));
    root.addSubview(*m_itemListView);
    m_itemListView->doOneTimeSetup();

    m_currentPageBadgeView = makeRef<QVBadgeView>(Rect::make(0, 0, 70, 40));
    m_currentPageBadgeView->setHidden(true);
    root.addSubview(*m_currentPageBadgeView);

    m_titleImageView = makeRef<ImageView>();
    const Point offset = QVVisualConstantsDef::storeTitlePaneOffset();
    // Fixes the origin with a zero size; installCategory later sets the size from the category's
    // title image and keeps this origin.
    m_titleImageView->setFrame(Rect::make(offset.x, offset.y, 0, 0));
    root.addSubview(*m_titleImageView);

    // The requested category wins, else the first in the list. If neither exists, installCategory
    // receives null and the grid stays unfilled. The call comes after the grid, badge and title
    // views are made, since installCategory skips views that do not exist yet.
    Ref<QVStoreCategoryDef> first = m_initialCategory;
    if (!first && !m_categoryListView->categories().empty())
        first = m_categoryListView->categories().front();
    installCategory(first);
    // The focus item is looked up in the category just installed, so an item from another
    // category, or one not listed, leaves the scroll position alone.
    if (!m_focusItemIdentifier.empty() && m_itemListView->indexOfItemWithIdentifier(m_focusItemIdentifier) >= 0)
        m_itemListView->scrollToItemWithIdentifier(m_focusItemIdentifier);

    Ref<Image> carrots = UIImage::assetImageNamed("Icon_FreeCarrots");
    const Size carrotSize = carrots ? carrots->size() : Size { 100, 60 };
    m_offerWallButton = makeRef<QVButtonFrame>(Rect::make(358, 248, carrotSize.width, carrotSize.height));
    m_offerWallButton->oneTimeInit(false);
    m_offerWallButton->setInsetImage(carrots);
    m_offerWallButton->useImageAsHighlight = true;
    m_offerWallButton->hasCurvedShine = false;
    m_offerWallButton->isShadowed = false;
    m_offerWallButton->textColor = whiteColor();
    m_offerWallButton->textStyle = 8;
    m_offerWallButton->textVerticalInset = 19;
    m_offerWallButton->setText(LStringTable::sharedStrings()->stringForKey(kOfferWallTitleKey));
    m_offerWallButton->setButtonDelegate(this);
    Ref<OfferWall> wall = OfferWall::shared();
    // Decided once, as the view loads: offers that turn up later do not reveal the button on this
    // screen instance.
    m_offerWallButton->setHidden(!wall || !wall->hasOffers());
    root.addSubview(*m_offerWallButton);
}

void QVStoreViewController::viewWillAppear(bool animated)
{
    QVViewController::viewWillAppear(animated);
    // Appearing can happen repeatedly, for instance after a covering screen closes, and the flag
    // keeps a single subscription. It is cleared in viewWillDisappear and also guides the
    // destructor.
    if (!m_observingProducts) {
        NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &QVStoreViewController::pendingProductsChanged, LAppStore::kPendingProductsChanged, nullptr);
        m_observingProducts = true;
    }
}

void QVStoreViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    QVStoreTutorialHooks::shared()->tutorialViewDidAppear(*this);
}

void QVStoreViewController::viewWillDisappear(bool animated)
{
    if (m_observingProducts) {
        NotificationCenter::defaultCenter().removeObserver(*this);
        m_observingProducts = false;
    }
    // purchaseForRealMoney may have left the indicator up while waiting for the app store, and it
    // must not stay over whatever is shown next.
    Services::get<QVPurchaseInterfaceServices>()->hideActivityIndicator();
    QVViewController::viewWillDisappear(animated);
}

// Listed elements may show prices that depend on the app store's answer, so the grid is refilled
// from the current state when the pending products change.
void QVStoreViewController::pendingProductsChanged(Notification&)
{
    refreshItems();
}

// The reference held here covers the tutorial hooks and state callbacks, which could otherwise
// release the screen midway.
void QVStoreViewController::installCategory(const Ref<QVStoreCategoryDef>& category)
{
    Ref<QVStoreViewController> protect(this);
    QVStoreTutorialHooks::shared()->tutorialInstallCategoryStart(*this);
    // Choosing the category already shown does nothing, which keeps its state and scroll position.
    // Without an active state, as when the category had no maker, the same category may be tried
    // again.
    if (!category || (m_activeStoreState && m_activeStoreState->categoryDef() == category))
        return;
    if (m_currentPageBadgeView) {
        const Ref<QVPagingDisplayDef>& paging = category->pagingDisplayDef();
        if (paging && paging->badgeDef().hasValidGameDefinition()) {
            // The badge starts with empty text; the page text is filled in by
            // updateStorePageDisplay_totalPages. Its size follows the image the definition
            // supplies, and the previous size is kept if there is no image.
            m_currentPageBadgeView->configureForBadgeDef_text(paging->badgeDef().get(), std::string());
            Rect badge = m_currentPageBadgeView->frame();
            badge.origin = paging->offset();
            if (const Ref<Image>& image = m_currentPageBadgeView->image())
                badge.size = image->size();
            m_currentPageBadgeView->setFrame(badge);
            m_currentPageBadgeView->setHidden(false);
        } else {
            m_currentPageBadgeView->setHidden(true);
        }
    }
    m_activeCategoryDef = category;
    // The new state is created before the old one is let go. Dropping the old one matters, because
    // a state listens for completed purchases as long as it lives and would react for a category
    // no longer shown.
    m_activeStoreState = QVStoreState::createForCategoryDef_delegate(category, this);
    if (m_itemListView)
        m_itemListView->refreshWithStoreData(m_activeStoreState.get());
    if (m_categoryListView)
        m_categoryListView->highlightCategory(category);
    if (const Ref<QVCategoryDisplayDef>& display = category->displayDef()) {
        if (m_titleImageView) {
            Ref<Image> title = UIImage::assetImageNamed(display->titleImageName());
            Rect frame = m_titleImageView->frame();
            // A missing title image collapses the view to zero size, so the previous category's
            // title does not linger.
            frame.size = title ? title->size() : Size {};
            m_titleImageView->setFrame(frame);
            m_titleImageView->setImage(title);
        }
        if (m_backgroundView)
            m_backgroundView->setImage(UIImage::assetImageNamed(display->backgroundImageName()));
        if (m_storeHeaderView)
            m_storeHeaderView->setTitle(display->localizedTitle());
    }
    QVStoreTutorialHooks::shared()->tutorialInstallCategoryEnd(*this);
}

// The delegate is likely to take the screen down during exitStore_forCategory, so a reference
// keeps it alive until the call returns.
void QVStoreViewController::closeClicked()
{
    Ref<QVStoreViewController> protect(this);
    LAudioSystem::sharedSystem()->playUISound(kClickSound);
    if (m_delegate)
        m_delegate->exitStore_forCategory();
}

// Switches this screen to the currency packs in place, without leaving the store or asking the
// delegate.
void QVStoreViewController::addMoneyClicked()
{
    LAudioSystem::sharedSystem()->playUISound(kClickSound);
    installCategory(QVStoreCategoryDef::currencyPacks().get());
}

void QVStoreViewController::buttonClicked(QVButtonFrame&)
{
    Ref<QVStoreViewController> protect(this);
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("offer_wall", "QVStoreViewController");
    if (m_delegate)
        m_delegate->showOfferWall();
}

// Needs both the grid and a state, so a call before the view has loaded or without an installed
// category is ignored.
void QVStoreViewController::refreshItems()
{
    if (m_itemListView && m_activeStoreState)
        m_itemListView->refreshWithStoreData(m_activeStoreState.get());
}

void QVStoreViewController::pushStoreViewController(LViewController& controller)
{
    pushMenuViewController(controller);
}

void QVStoreViewController::previewPurchase(LStoreItem& item)
{
    Ref<QVStoreViewController> protect(this);
    // The item may be held by the very grid or popup that goes away when the town takes over, so
    // it is kept for the length of the call.
    Ref<LStoreItem> keep(item);
    if (m_delegate)
        m_delegate->previewPurchase(item);
}

// The element is not passed on: the hook receives just the screen.
void QVStoreViewController::tutorialBuyClicked(LStoreElement&)
{
    QVStoreTutorialHooks::shared()->tutorialBuyClicked(*this);
}

void QVStoreViewController::igcComplete()
{
    QVStoreTutorialHooks::shared()->igcComplete(*this);
}

void QVStoreViewController::updateStorePageDisplay_totalPages(int32_t page, int32_t totalPages)
{
    if (!m_currentPageBadgeView)
        return;
    // An empty category has no page, yet its one page shows (with its blurb): the count
    // reads "1 of 1", never "1 of 0".
    totalPages = std::max(totalPages, page + 1);
    // Pages count from 0 inside and from 1 on the badge, so page 2 of 5 pages gives 3 as
    // currentPage and 5 as totalPages.
    m_currentPageBadgeView->setBadgeText(
        LStringTable::sharedStrings()->stringForKey_replacements("global.activePageNum",
            LStringTable::Replacements { { "currentPage", Value(std::to_string(page + 1)) },
                { "totalPages", Value(std::to_string(totalPages)) } }));
}

// The grid is refilled because the item's lock state has changed, with the unlocked item in focus
// so the player does not lose their place. The money display is updated because the unlock was
// paid from the player's balance.
void QVStoreViewController::unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController&, LStoreItem& item)
{
    if (m_itemListView && m_activeStoreState)
        m_itemListView->refreshWithStoreData_focusStoreElement(m_activeStoreState.get(), &item);
    if (m_storeHeaderView && m_storeHeaderView->moneyView())
        m_storeHeaderView->moneyView()->updateStats();
}

// Lets the town point an already open store at another category. Other operations, and an argument
// that is not a category definition, are ignored.
void QVStoreViewController::performHostedOperation(const std::string& operation, const Value& argument)
{
    if (operation != "resetForCategory")
        return;
    Ref<QVStoreCategoryDef> category = dynamicRefCast<QVStoreCategoryDef>(argument.objectValue());
    if (category)
        installCategory(category);
}

// ---- the town's hosted screen

namespace {

// The store's owner calls, as the town's hosting state hears them.
class QVHostedStoreOwner final : public Object, public QVStoreVCDelegate {
public:
    explicit QVHostedStoreOwner(QVHostedScreenServices::Request request)
        : m_request(std::move(request))
    {
    }
    void showOfferWall() override { m_request.send("showTapJoy"); }
    // The item travels inside the message as an object reference, so the receiver gets the store
    // item itself and not an identifier to look up.
    void previewPurchase(LStoreItem& item) override { m_request.send("previewPurchase", Value(Ref<Object>(item))); }
    void exitStore_forCategory() override { m_request.send("exitStore_forCategory"); }

private:
    QVHostedScreenServices::Request m_request;
};

// Ties the owner's lifetime to the screen. setDelegateAndCategory takes a plain pointer, so
// something has to hold the owner, or its calls would go to a destroyed object.
class QVHostedStoreViewController final : public QVStoreViewController {
public:
    Ref<QVHostedStoreOwner> owner;
};

} // namespace

namespace QVStoreScreens {

void registerScreens()
{
    QVHostedScreenServices::registerScreen("QVStoreViewController", [](const QVHostedScreenServices::Request& request) {
        Ref<QVStoreCategoryDef> category;
        // An empty identifier leaves the category null, and viewDidLoad then opens the first one
        // in the list.
        const std::string& identifier = request.arguments["category"].stringValue();
        if (!identifier.empty())
            category = QVStoreCategoryDef::definition(identifier);
        Ref<QVHostedStoreViewController> store = makeRef<QVHostedStoreViewController>();
        // The owner stores its own copy of the request, since it has to send messages long after
        // this maker has returned.
        store->owner = makeRef<QVHostedStoreOwner>(request);
        store->setDelegateAndCategory(store->owner.get(), category);
        // An empty value means no focus item, and viewDidLoad then skips the scrolling.
        store->setFocusItemIdentifier(request.arguments["item"].stringValue());
        return Ref<LViewController>(store);
    });
}

} // namespace QVStoreScreens
