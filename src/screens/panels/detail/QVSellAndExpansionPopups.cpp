/*
 * Fills the sale confirmation and the two expansion popups from the model and the store, and turns
 * their taps into delegate calls, purchases and menu pops. Layout parts are bound by name and may
 * be absent, so the setup code tests them before use. An expansion popup makes its status view in
 * loadView and registers as its delegate and data source; viewDidLoad then runs the view's setup,
 * which calls back into the popup to dress the price tag. Expand taps travel the other way, from
 * tag to popup, which buys through the store and begins the upgrade, or brings up the out-of-money
 * alert. The delegate links are raw pointers and must be cut before either end goes away.
 */
#include "screens/panels/detail/QVSellAndExpansionPopups.h"

#include "base/core/LAudioSystem.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewController.h"
#include "view/widgets/QVWidgetClasses.h"

using namespace platform;
using namespace QVFramePresets;

namespace {

constexpr QVUISound kCloseSound = 2;

// Exposes a Ref member as a named property with a getter and a setter, which is how the layout
// loader reaches it. The name has to match the outlet's name in the layout; an outlet that is
// never set stays null.
template <typename T, typename C>
void popupOutlet(platform::ClassBuilder<C>& builder, const char* name, Ref<T> C::*member)
{
    builder.property(
        name, [member](C& owner) { return owner.*member; },
        [member](C& owner, Ref<T> value) { owner.*member = std::move(value); });
}

std::string popupText(std::string_view key)
{
    return LStringTable::sharedStrings()->stringForKey(key);
}

// Built afresh for each purchase attempt over the save game's data source. Both the clearing
// purchase and the unlock purchase go through it.
LStorePurchaseContext unlockContext()
{
    return LStorePurchaseContext(QVSaveGame::simplePetsDataSource());
}

// Looks up the store entry that stands for clearing this plot. The result is null when there is no
// expansion, no store or no identifier, so callers must test it; the expand handlers treat null as
// a purchase that cannot be made.
Ref<LStoreObject> clearingStoreObject(const QVTownExpansion* expansion)
{
    Ref<LStore> store = LStore::sharedStore();
    const std::string identifier = expansion ? expansion->getUpgradeStoreObjectIdentifier() : std::string();
    return store && !identifier.empty() ? store->storeObjectForIdentifier(identifier) : nullptr;
}

} // namespace

// ---- sale confirmation

QV_DEFINE_CLASS(QVSellBuildingConfirmationVC, LViewController, builder)
{
    popupOutlet(builder, "background", &QVSellBuildingConfirmationVC::background);
    popupOutlet(builder, "contentFrame", &QVSellBuildingConfirmationVC::contentFrame);
    popupOutlet(builder, "okFrame", &QVSellBuildingConfirmationVC::okFrame);
    popupOutlet(builder, "cancelFrame", &QVSellBuildingConfirmationVC::cancelFrame);
    popupOutlet(builder, "petFrame", &QVSellBuildingConfirmationVC::petFrame);
    popupOutlet(builder, "imageView", &QVSellBuildingConfirmationVC::imageView);
    popupOutlet(builder, "titleLabel", &QVSellBuildingConfirmationVC::titleLabel);
    popupOutlet(builder, "amountLabel", &QVSellBuildingConfirmationVC::amountLabel);
    popupOutlet(builder, "amountImageView", &QVSellBuildingConfirmationVC::amountImageView);
    popupOutlet(builder, "okButton", &QVSellBuildingConfirmationVC::okButton);
    popupOutlet(builder, "cancelButton", &QVSellBuildingConfirmationVC::cancelButton);
}

// The widget classes are registered here, ahead of the view's loading, because the layout refers
// to classes by name. The two action names must match those the layout's buttons use.
QVSellBuildingConfirmationVC::QVSellBuildingConfirmationVC()
    : LViewController(kNibName)
{
    QVWidgetClasses::registerAll();
    declareLayoutAction("okClicked", &QVSellBuildingConfirmationVC::okClicked);
    declareLayoutAction("cancelClicked", &QVSellBuildingConfirmationVC::cancelClicked);
}

// The popup holds a strong reference to the building, so the model outlives the dialog even if the
// town lets go of it meanwhile.
Ref<QVSellBuildingConfirmationVC> QVSellBuildingConfirmationVC::initWithBuilding(QVBuildingModel& building)
{
    Ref<QVSellBuildingConfirmationVC> popup = makeRef<QVSellBuildingConfirmationVC>();
    popup->m_building = Ref<QVBuildingModel>(&building);
    return popup;
}

// Clears the delegate along with the views but keeps the building. After this, OK and cancel
// report to nobody until setDelegate is called again, though they still run closeAll.
void QVSellBuildingConfirmationVC::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    background = contentFrame = okFrame = cancelFrame = petFrame = imageView = nullptr;
    titleLabel = amountLabel = nullptr;
    amountImageView = nullptr;
    okButton = cancelButton = nullptr;
    m_delegate = nullptr;
}

void QVSellBuildingConfirmationVC::viewDidLoad()
{
    LViewController::viewDidLoad();
    // On the tablet the popup is the phone's, shown doubled on the town's menu stage, which
    // it covers whole (QVViewController::placeMenuViewOnIPadStage).
    if (background) {
        setupAsTransparent(*background);
        background->setImage(UIImage::assetImageNamed("Quests_CompleteFrame"));
    }
    if (contentFrame) {
        // Half-transparent black: 127 / 255.0f is about 0.5. The float divisor matters, as integer
        // division would give 0 and an invisible background.
        contentFrame->setFrameBackgroundColor(Color { 0, 0, 0, 127 / 255.0f });
        contentFrame->setCornerRadius(10);
    }
    if (titleLabel)
        titleLabel->setZFont(LFrame::fontForStyle(6));
    if (amountLabel)
        amountLabel->setZFont(LFrame::fontForStyle(3));
    if (okFrame) {
        setupAsRQMenuButtonFrame(*okFrame);
        okFrame->setText(popupText("global.okButton"));
    }
    if (cancelFrame)
        setupAsRQMenuCloseButton(*cancelFrame);
    // Without a building the popup keeps its fixed look and leaves the title, price and pictures
    // unfilled.
    if (!m_building)
        return;
    // The type of the model picks the layout. A house hides the price and its currency icon and
    // shows the occupant's picture; other buildings show the soft currency sell price and hide the
    // pet frame. A house with no occupant, or a pet with no definition, gets a null image.
    if (auto* house = dynamic_cast<QVHousingModel*>(m_building.get())) {
        if (amountLabel)
            amountLabel->setHidden(true);
        if (amountImageView)
            amountImageView->setHidden(true);
        if (petFrame) {
            Ref<QVPetModel> occupant = house->occupant();
            Ref<QVPetDef> def = occupant ? occupant->petDef() : nullptr;
            petFrame->setImage(def ? def->fullSizeImage() : nullptr);
            petFrame->imageJustification = 1;
            petFrame->scaleImage = true;
            petFrame->setFrameBackgroundColor(clearColor());
        }
    } else {
        if (amountLabel)
            amountLabel->setText(QVGameUtilities::formattedStringForNumber(Value(m_building->softCurrencySellPrice())));
        if (amountImageView)
            amountImageView->setImage(LStoreAmountDisplay::miniCurrencyImage(true));
        if (petFrame)
            petFrame->setHidden(true);
    }
    // The building's name is passed under the key "name", which is the key the localized title has
    // to use for its placeholder.
    if (titleLabel)
        titleLabel->setText(LStringTable::sharedStrings()->stringForKey_dataSource(
            "store.sellItemTitle", Value::dictionary({ { "name", m_building->name() } })));
    if (imageView) {
        imageView->keepImageProportions = true;
        imageView->setFrameBackgroundColor(clearColor());
        imageView->imageJustification = 1;
        imageView->scaleImage = true;
        Ref<QVSkinDef> skin = m_building->getSkinDef();
        imageView->setImage(skin ? skin->fullSizeImage() : nullptr);
    }
}

void QVSellBuildingConfirmationVC::okClicked()
{
    // Keeps the popup alive to the end of the method: both the delegate and closeAll may drop the
    // last outside reference to it.
    Ref<QVSellBuildingConfirmationVC> protect(this);
    // The delegate hears of the sale before the menus are popped, so it runs while the popup is
    // still on the stack. The sale itself is left to the delegate; nothing here changes the model.
    if (m_delegate && m_building)
        m_delegate->buildingSold(*m_building);
    closeAll();
}

void QVSellBuildingConfirmationVC::cancelClicked()
{
    Ref<QVSellBuildingConfirmationVC> protect(this);
    if (m_delegate && m_building)
        m_delegate->buildingSellCanceled(*m_building);
    closeAll();
}

// Pops the whole menu stack, not just this popup. With setClosesItself(false) it does nothing, and
// the host has to close the popup from its delegate call.
void QVSellBuildingConfirmationVC::closeAll()
{
    if (!m_closesItself)
        return;
    if (LViewController* stack = menuStackVc())
        stack->popAllMenuViewControllers();
}

// ---- expansion status view

QV_DEFINE_CLASS(QVExpansionStatusView, View, builder)
{
    popupOutlet(builder, "titleLabel", &QVExpansionStatusView::titleLabel);
    popupOutlet(builder, "closeButtonFrame", &QVExpansionStatusView::closeButtonFrame);
    popupOutlet(builder, "bgFrame", &QVExpansionStatusView::bgFrame);
    popupOutlet(builder, "imageFrame", &QVExpansionStatusView::imageFrame);
    popupOutlet(builder, "closeButton", &QVExpansionStatusView::closeButton);
    popupOutlet(builder, "expandButtonFrame", &QVExpansionStatusView::expandButtonFrame);
}

// The new view is passed to the loader as the layout's owner, so the outlets bind to it, and the
// loaded root then becomes its child. A failed load is logged and returns null, which loadView
// handles with a fallback.
Ref<QVExpansionStatusView> QVExpansionStatusView::loadFromNib()
{
    QVWidgetClasses::registerAll();
    platform::registerClasses<QVExpansionStatusView>();
    Ref<QVExpansionStatusView> statusView = makeRef<QVExpansionStatusView>();
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(kNibName, statusView.get());
    if (!loaded) {
        log(LogLevel::Error, LogGroup::Screens, loaded.error().localizedDescription());
        return {};
    }
    // The status view takes over the root's frame and the root moves to the origin inside it.
    // Otherwise the offset would count twice: a root at (10, 20) would appear at (20, 40).
    statusView->setFrame(loaded->root->frame());
    statusView->setBackgroundColor(clearColor());
    Rect inner = loaded->root->frame();
    inner.origin = Point {};
    loaded->root->setFrame(inner);
    statusView->addSubview(*loaded->root);
    return statusView;
}

// Maps the layout's action names to handlers; an unknown name gives an empty function. The
// handlers hold the view weakly, so a button inside the view does not keep its own ancestor alive,
// and a tap arriving after the view is gone does nothing.
std::function<void(Control&)> QVExpansionStatusView::layoutActionNamed(std::string_view name)
{
    Weak<QVExpansionStatusView> weakSelf(this);
    if (name == "closeClicked")
        return [weakSelf](Control&) {
            if (Ref<QVExpansionStatusView> self = weakSelf.lock())
                self->closeClicked();
        };
    if (name == "expandClicked")
        return [weakSelf](Control&) {
            if (Ref<QVExpansionStatusView> self = weakSelf.lock())
                self->expandClicked();
        };
    return nullptr;
}

void QVExpansionStatusView::setupFrames()
{
    if (titleLabel) {
        setupAsWhiteHeaderLabel(*titleLabel);
        titleLabel->setText(popupText("expansion.title"));
    }
    if (closeButtonFrame) {
        setupAsRQMenuCloseButton(*closeButtonFrame);
        // The button is moved into the close frame, at its origin, so it lies over the drawn cross
        // and travels with it. The superview test lets setup run again without adding it twice.
        if (closeButton && closeButton->superview() != closeButtonFrame.get()) {
            Rect inFrame = closeButton->frame();
            inFrame.origin = Point {};
            closeButton->setFrame(inFrame);
            closeButtonFrame->addSubview(*closeButton);
        }
    }
    if (bgFrame) {
        bgFrame->setImage(UIImage::assetImageNamed("Quests_CompleteFrame"));
        bgFrame->setFrameBackgroundColor(clearColor());
        bgFrame->setBackgroundColor(clearColor());
    }
    if (imageFrame) {
        imageFrame->setImage(UIImage::assetImageNamed("Expansions"));
        imageFrame->setFrameBackgroundColor(clearColor());
        imageFrame->setBackgroundColor(clearColor());
        imageFrame->keepImageProportions = true;
        imageFrame->scaleImage = true;
        imageFrame->imageJustification = 1;
    }
    if (expandButtonFrame) {
        expandButtonFrame->priceFrameCommon();
        expandButtonFrame->setDelegate(this);
    }
    // Must come last. The data source may replace what was set above: QVExpansionConfirmVC makes
    // itself the price tag's delegate, and a later setDelegate(this) or priceFrameCommon would
    // undo its work.
    if (m_dataSource)
        m_dataSource->configureExpansionStatusView(*this);
}

void QVExpansionStatusView::closeClicked()
{
    // The delegate's answer to this call can pop the popup that owns the view, so the view holds
    // itself until the call returns.
    Ref<QVExpansionStatusView> protect(this);
    if (m_delegate)
        m_delegate->expansionConfirmViewCloseClicked(*this);
}

void QVExpansionStatusView::expandClicked()
{
    Ref<QVExpansionStatusView> protect(this);
    if (m_delegate)
        m_delegate->expansionConfirmViewExpandClicked(*this);
}

// ---- expansion popups

QV_DEFINE_CLASS(QVExpansionPopupBase, LViewController, builder)
{
    (void)builder;
}

QVExpansionPopupBase::QVExpansionPopupBase() = default;

// Something else may still hold the status view when the popup dies, so its raw pointers back to
// the popup are cleared here.
QVExpansionPopupBase::~QVExpansionPopupBase()
{
    detachStatusView();
}

// An already made status view is reused. If the layout fails to load, a bare 480 by 320 view
// stands in; its outlets are null, which setupFrames tolerates. The delegate and data source are
// set here because setup, run later from viewDidLoad, asks the data source for the price.
void QVExpansionPopupBase::loadView()
{
    if (!m_confirmView)
        m_confirmView = QVExpansionStatusView::loadFromNib();
    if (!m_confirmView)
        m_confirmView = makeRef<QVExpansionStatusView>(Rect::make(0, 0, 480, 320));
    m_confirmView->setDelegate(this);
    m_confirmView->setDataSource(this);
    setView(m_confirmView.get());
}

void QVExpansionPopupBase::viewDidLoad()
{
    LViewController::viewDidLoad();
    if (m_confirmView)
        m_confirmView->setup();
}

// Cuts the links from the status view back to the popup, after which taps on it reach nobody. The
// price tag needs its own reset, since its delegate can be the popup itself and not just the
// status view. Repeated calls do no harm.
void QVExpansionPopupBase::detachStatusView()
{
    if (!m_confirmView)
        return;
    m_confirmView->setDelegate(nullptr);
    m_confirmView->setDataSource(nullptr);
    if (m_confirmView->expandButtonFrame)
        m_confirmView->expandButtonFrame->setDelegate(nullptr);
}

// The host's block, when given, replaces the plain pop entirely, so it has to pop the menus
// itself. Without one, the menu stack is emptied and the town's state is left alone.
void QVExpansionPopupBase::popAllMenusAndSetDefaultState()
{
    Ref<QVExpansionPopupBase> protect(this);
    if (m_popAll)
        m_popAll();
    else if (LViewController* stack = menuStackVc())
        stack->popAllMenuViewControllers();
}

// Also the way out after a successful purchase, which is why that path plays the close sound too.
// Detaching comes before popping, so a second tap during the closing cannot start another
// purchase.
void QVExpansionPopupBase::expansionConfirmViewCloseClicked(QVExpansionStatusView&)
{
    Ref<QVExpansionPopupBase> protect(this);
    LAudioSystem::sharedSystem()->playUISound(kCloseSound);
    detachStatusView();
    popAllMenusAndSetDefaultState();
}

Ref<QVAlertViewVC> QVExpansionPopupBase::outOfMoneyAlert(const Ref<LStoreAmount>& price)
{
    Ref<QVAlertViewVC> alert
        = QVAlertViewVC::configureForOutOfMoney(price ? price->currencyIdentifier() : std::string());
    // The block copies m_addMoney instead of capturing the popup, because QVExpansionConfirmVC is
    // popped before its alert appears and may be gone when OK is tapped. A block set on the popup
    // later does not reach an alert already made.
    alert->setOkClickedBlock([addMoney = m_addMoney] {
        if (addMoney)
            addMoney();
    });
    return alert;
}

QV_DEFINE_CLASS(QVExpansionConfirmVC, QVExpansionPopupBase, builder)
{
    (void)builder;
}

QVExpansionConfirmVC::QVExpansionConfirmVC()
{
    setMenuPushTransition(kLMenuTransitionNone);
    setMenuPopTransition(kLMenuTransitionNone);
}

Ref<QVExpansionConfirmVC> QVExpansionConfirmVC::initWithExpansion(QVTownExpansion& expansion)
{
    Ref<QVExpansionConfirmVC> popup = makeRef<QVExpansionConfirmVC>();
    popup->setExpansion(expansion);
    return popup;
}

void QVExpansionConfirmVC::viewDidAppear(bool animated)
{
    QVExpansionPopupBase::viewDidAppear(animated);
    QVDetailTutorialHooks::shared()->tutorialViewDidAppear(*this);
}

// The price and whether the player can afford it come from the store object; without one the tag
// keeps its common look but still accepts taps.
void QVExpansionConfirmVC::configureExpansionStatusView(QVExpansionStatusView& statusView)
{
    Ref<LStoreObject> object = clearingStoreObject(m_expansion.get());
    if (!statusView.expandButtonFrame)
        return;
    if (object)
        if (Ref<LStoreAmount> price = object->price())
            statusView.expandButtonFrame->priceFrameForAmount_purchasable(*price, object->fundsAvailableForPurchase());
    // Takes the tag over from the status view, which had made itself the delegate just before. A
    // tap now arrives at priceFrameClicked and from there at the same expand handler.
    statusView.expandButtonFrame->setDelegate(this);
}

void QVExpansionConfirmVC::priceFrameClicked(QVPriceFrame&)
{
    if (m_confirmView)
        expansionConfirmViewExpandClicked(*m_confirmView);
}

// Buys the clearing and begins the upgrade, or swaps the popup for the alert. The expansion is
// held in a local reference, so it stays valid through the purchase and the closing.
void QVExpansionConfirmVC::expansionConfirmViewExpandClicked(QVExpansionStatusView&)
{
    Ref<QVExpansionConfirmVC> protect(this);
    Ref<QVTownExpansion> expansion = m_expansion;
    Ref<LStoreObject> object = clearingStoreObject(expansion.get());
    const LStorePurchaseContext context = unlockContext();
    if (expansion && object && object->canPurchaseWithContext(context)) {
        // Payment comes first, so the upgrade begins only after the check and the purchase have
        // both run with the same context.
        object->purchaseWithContext(context);
        expansion->beginUpgrade();
        expansionConfirmViewCloseClicked(*m_confirmView);
        return;
    }
    Ref<QVAlertViewVC> alert = outOfMoneyAlert(object ? object->price() : Ref<LStoreAmount>());
    alert->config()->noTransitionAnims = true;
    // The stack is looked up and held before the pop, since a popped popup may no longer find it.
    // The alert goes on last, after the host's block has finished with the menus; pushed earlier,
    // it could be removed by that block.
    Ref<LViewController> stack(menuStackVc());
    detachStatusView();
    if (stack)
        stack->popMenuViewControllerAnimated(false);
    if (m_switchToDefault)
        m_switchToDefault();
    if (stack)
        stack->pushMenuViewController_animated(*alert, false);
}

QV_DEFINE_CLASS(QVExpansionLockedVC, QVExpansionPopupBase, builder)
{
    (void)builder;
}

QVExpansionLockedVC::QVExpansionLockedVC()
{
    setMenuPushTransition(kLMenuTransitionFade);
    setMenuPopTransition(kLMenuTransitionFade);
}

Ref<QVExpansionLockedVC> QVExpansionLockedVC::initWithExpansion(QVTownExpansion& expansion)
{
    Ref<QVExpansionLockedVC> popup = makeRef<QVExpansionLockedVC>();
    popup->setExpansion(expansion);
    return popup;
}

void QVExpansionLockedVC::configureExpansionStatusView(QVExpansionStatusView& statusView)
{
    // The tag shows the lock; the plot's price comes once it is open.
    Ref<LStoreObject> object = clearingStoreObject(m_expansion.get());
    // A plot without a lock leaves the tag as the status view set it up.
    Ref<LStoreLock> lock = object ? object->lock() : nullptr;
    if (!lock || !statusView.expandButtonFrame)
        return;
    statusView.expandButtonFrame->updatePriceFrameForLock(*lock);
    // Written after updatePriceFrameForLock so that the unlock price is the text that remains on
    // the tag.
    if (Ref<LStoreAmount> price = lock->unlockPrice(); price && statusView.expandButtonFrame->frameView())
        statusView.expandButtonFrame->frameView()->setText(QVGameUtilities::formattedStringForNumber(price->value()));
}

// Buying the lock open also begins the upgrade, with no second confirmation for the clearing. If
// the unlock cannot be bought, the alert is pushed on top and this popup stays attached beneath
// it, unlike QVExpansionConfirmVC, which leaves first.
void QVExpansionLockedVC::expansionConfirmViewExpandClicked(QVExpansionStatusView&)
{
    Ref<QVExpansionLockedVC> protect(this);
    Ref<QVTownExpansion> expansion = m_expansion;
    Ref<LStoreObject> object = clearingStoreObject(expansion.get());
    if (expansion && object && object->canPurchaseUnlock()) {
        object->purchaseUnlockWithContext(unlockContext());
        expansion->beginUpgrade();
        expansionConfirmViewCloseClicked(*m_confirmView);
        return;
    }
    if (LViewController* stack = menuStackVc())
        stack->pushMenuViewController(
            *outOfMoneyAlert(object && object->lock() ? object->lock()->unlockPrice() : Ref<LStoreAmount>()));
}
