/*
 * Runs the store's popup for one item: its icon, name and description, a price tag, and extra
 * panels for a business or a pet. The factory stores the item and its delegate, and setupView
 * fills the outlets once the view has loaded, choosing tag, text and action by the state of the
 * item's lock. A tap on the tag either starts buying the lock or closes the popup and hands the
 * item to the delegate. A lock bought with in-game funds redraws the popup through setupView,
 * while one bought with real money closes it when the purchase notification arrives.
 */
#include "screens/store/QVStoreItemInfoViewController.h"

#include "base/core/LAppStore.h"
#include "base/core/LAudioSystem.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVBuildingProductDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "screens/store/QVStoreGameItem.h"
#include "screens/store/QVStoreState.h"
#include "screens/store/QVStoreTutorialHooks.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;

namespace {

constexpr int32_t kPopupClickSound = 2;

// Registers a getter and a setter for one outlet under its name. T is deduced from the member
// pointer, so frames, labels and images share this helper. The lambdas capture the pointer by
// value, as they are called after this function has returned.
template <typename T>
void popupOutlet(ClassBuilder<QVStoreItemInfoViewController>& builder, const char* name,
    Ref<T> QVStoreItemInfoViewController::*member)
{
    builder.property(
        name, [member](QVStoreItemInfoViewController& vc) { return vc.*member; },
        [member](QVStoreItemInfoViewController& vc, Ref<T> value) { vc.*member = std::move(value); });
}

} // namespace

// An outlet added to the class needs an entry here and a matching reset in resetIBOutlets.
QV_DEFINE_CLASS(QVStoreItemInfoViewController, QVViewController, builder)
{
    using C = QVStoreItemInfoViewController;
    popupOutlet(builder, "backgroundFrame", &C::backgroundFrame);
    popupOutlet(builder, "innerFrame", &C::innerFrame);
    popupOutlet(builder, "closeFrame", &C::closeFrame);
    popupOutlet(builder, "closeButton", &C::closeButton);
    popupOutlet(builder, "titleLabel", &C::titleLabel);
    popupOutlet(builder, "lockedItemIconImageView", &C::lockedItemIconImageView);
    popupOutlet(builder, "explanationLabel", &C::explanationLabel);
    popupOutlet(builder, "unlockForLabel", &C::unlockForLabel);
    popupOutlet(builder, "priceFrame", &C::priceFrame);
    popupOutlet(builder, "inventoryBadgeView", &C::inventoryBadgeView);
    popupOutlet(builder, "appointmentFrame", &C::appointmentFrame);
    popupOutlet(builder, "timeImage", &C::timeImage);
    popupOutlet(builder, "timeLabel", &C::timeLabel);
    popupOutlet(builder, "earnImage", &C::earnImage);
    popupOutlet(builder, "earnLabel", &C::earnLabel);
    popupOutlet(builder, "dreamFrame", &C::dreamFrame);
    popupOutlet(builder, "dreamImage", &C::dreamImage);
    popupOutlet(builder, "dreamBackgroundImage", &C::dreamBackgroundImage);
}

QVStoreItemInfoViewController::QVStoreItemInfoViewController()
    : QVViewController(kNibName)
{
    setMenuPushTransition(0);
    setMenuPopTransition(0);
    declareLayoutAction("closeClicked", &QVStoreItemInfoViewController::closeClicked);
}

// The price tag is reference counted and can outlive the popup if something else holds it, so its
// delegate is cleared here.
QVStoreItemInfoViewController::~QVStoreItemInfoViewController()
{
    NotificationCenter::defaultCenter().removeObserver(*this);
    if (priceFrame)
        priceFrame->setDelegate(nullptr);
}

// Builds the popup and subscribes it to completed purchases. The observer names no sender, so
// iapCompleted has to work out whether a purchase concerns this item.
Ref<QVStoreItemInfoViewController>
QVStoreItemInfoViewController::initWithStoreItemDelegate_withdelegate_withStoreItem_withContext(
    Ref<Object> gameItem, QVStoreItemInfoDelegate* delegate, Ref<LStoreItem> storeItem, Value context)
{
    Ref<QVStoreItemInfoViewController> popup = makeRef<QVStoreItemInfoViewController>();
    popup->m_gameItem = std::move(gameItem);
    popup->m_delegate = delegate;
    // A delegate that is also an Object is held by reference as well. For any other delegate the
    // cast gives null and just the raw pointer remains, so that delegate must outlive the popup.
    popup->m_delegateObject = Ref<Object>(dynamic_cast<Object*>(delegate));
    popup->m_storeItem = std::move(storeItem);
    popup->m_context = std::move(context);
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *popup, &QVStoreItemInfoViewController::iapCompleted, QVGameEvent::kInAppPurchaseCompleted, nullptr);
    return popup;
}

// Drops the view references alone. The item, the delegate and the context stay, so setupView can
// fill a newly loaded view.
void QVStoreItemInfoViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    backgroundFrame = innerFrame = closeFrame = titleLabel = appointmentFrame = dreamFrame = nullptr;
    closeButton = nullptr;
    lockedItemIconImageView = timeImage = earnImage = dreamImage = dreamBackgroundImage = nullptr;
    explanationLabel = unlockForLabel = timeLabel = earnLabel = nullptr;
    priceFrame = nullptr;
    inventoryBadgeView = nullptr;
}

void QVStoreItemInfoViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    setupView();
}

void QVStoreItemInfoViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    QVStoreTutorialHooks::shared()->tutorialSetupView(*this);
}

// A popup lacking its store item or game item has no lock to test and counts as open. Otherwise
// the answer depends on a context built from the game item and the lock's id, so it is asked
// afresh each time and not cached.
bool QVStoreItemInfoViewController::lockIsOpen() const
{
    if (!m_storeItem || !m_gameItem)
        return true;
    return m_storeItem->isUnlockedWithContext(QVStoreGameItem::purchaseContext(*m_gameItem, m_storeItem->lockId()));
}

// Runs on load and again after a lock is bought, so it must be repeatable: optional parts are
// hidden first and then shown as the current state requires. Outlets are tested before use, so a
// layout may leave some out.
void QVStoreItemInfoViewController::setupView()
{
    if (!m_storeItem || !m_gameItem)
        return;
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (inventoryBadgeView) {
        // The badge's frame is recorded on the first pass only, because a later step moves the
        // badge and a second pass would record the moved frame.
        if (!m_didSetupOnce)
            m_inventoryBadgeRect = inventoryBadgeView->frame();
        inventoryBadgeView->setHidden(true);
    }
    m_didSetupOnce = true;
    if (backgroundFrame) {
        backgroundFrame->setImage(UIImage::assetImageNamed("Quests_CompleteFrame"));
        backgroundFrame->scaleImage = true;
        backgroundFrame->setFrameBackgroundColor(clearColor());
        backgroundFrame->setNeedsDisplay();
    }
    if (innerFrame) {
        QVFramePresets::setCompletelyTransparent(*innerFrame);
        innerFrame->setCornerRadius(10);
        innerFrame->setBackgroundColor(clearColor());
    }
    if (titleLabel) {
        QVFramePresets::setupAsWhiteHeaderLabel(*titleLabel);
        titleLabel->setText(QVStoreGameItem::storeDisplayName(*m_gameItem));
    }
    if (lockedItemIconImageView) {
        lockedItemIconImageView->setContentMode(ViewContentMode::ScaleAspectFit);
        lockedItemIconImageView->setImage(QVStoreGameItem::storeDisplayIcon(*m_gameItem));
        if (!lockedItemIconImageView->image()) {
            // The icon may arrive after the popup has closed or its outlets have been reset. The
            // weak reference avoids keeping the popup alive for the fetch, and both cases are
            // tested before the image is set.
            Weak<QVStoreItemInfoViewController> self(this);
            QVStoreGameItem::fetchStoreDisplayIcon(*m_gameItem, [self](Ref<Image> icon) {
                if (Ref<QVStoreItemInfoViewController> popup = self.lock(); popup && popup->lockedItemIconImageView)
                    popup->lockedItemIconImageView->setImage(std::move(icon));
            });
        }
    }
    if (closeFrame)
        QVFramePresets::setupAsRQMenuCloseButton(*closeFrame);
    for (const Ref<QVFontLabel>& label : { unlockForLabel, explanationLabel })
        if (label)
            label->setZFont(LFrame::fontForStyle(1));
    for (const Ref<LFrame>& hidden : { appointmentFrame, dreamFrame })
        if (hidden)
            hidden->setHidden(true);
    for (const Ref<ImageView>& hidden : { dreamImage, dreamBackgroundImage })
        if (hidden)
            hidden->setHidden(true);
    if (explanationLabel)
        explanationLabel->setText(QVStoreGameItem::storeDisplayInfo(*m_gameItem));
    // This is the text key for an open item. The locked cases below replace it, and setting it on
    // every pass brings it back once the lock has been bought.
    m_actionKey = "store.purchase";

    Ref<LStoreLock> lock = m_storeItem->lock();
    const bool unlocked = lockIsOpen();
    if (priceFrame) {
        // A closed lock sold for real money comes first: the tag shows the lock's price, not the
        // item's. Until the store product is known, a placeholder text stands in for the price.
        if (!unlocked && lock && lock->isDirectPurchase()) {
            std::optional<StoreProduct> product = lock->appStoreProduct();
            priceFrame->priceFrameForDirectPurchase(product ? LAppStore::localizedPrice(*product) : "Loading...");
            m_actionKey = "store.lock.unlockNow";
        } else if (unlocked) {
            if (m_storeItem->isDirectPurchase()) {
                std::optional<StoreProduct> product = m_storeItem->appStoreProduct();
                priceFrame->priceFrameForDirectPurchase(product ? LAppStore::localizedPrice(*product) : "Loading...");
            } else if (Ref<LStoreAmount> price = m_storeItem->price()) {
                priceFrame->priceFrameForAmount_purchasable(*price, m_storeItem->fundsAvailableForPurchase());
            }
            if (inventoryBadgeView) {
                inventoryBadgeView->tryConfigureForNoCostStoreItem(m_storeItem->identifier());
                // Centres the badge on its recorded frame, whatever size it has now. A frame at
                // (10, 20) sized 40 by 30 gives the centre (30, 35).
                Point centre { m_inventoryBadgeRect.origin.x + m_inventoryBadgeRect.size.width / 2,
                    m_inventoryBadgeRect.origin.y + m_inventoryBadgeRect.size.height / 2 };
                inventoryBadgeView->setCenter(centre);
            }
        } else if (lock) {
            // A closed lock without a real-money price replaces the description with its
            // requirement. The property's name maps to its value as text, so a property "level"
            // with value 5 is passed as level = "5".
            if (explanationLabel)
                explanationLabel->setText(QVStoreGameItem::storeLockInfo(*m_gameItem,
                    Value::dictionary({ { lock->unlockProperty(), Value(std::to_string(lock->unlockValue())) } })));
            if (Ref<LStoreAmount> price = lock->unlockPrice())
                priceFrame->priceFrameForAmount_purchasable(*price, lock->isPurchasable());
            m_actionKey = "store.lock.unlockNow";
        }
        priceFrame->setDelegate(this);
    }
    if (unlockForLabel)
        unlockForLabel->setText(strings->stringForKey(m_actionKey));

    // For a business, the panel shows how long its product takes and what it earns. Without a
    // valid product definition the panel appears but its time and earnings are not filled in.
    if (auto* business = dynamic_cast<QVBusinessDef*>(m_gameItem.get()); business && appointmentFrame) {
        appointmentFrame->setHidden(false);
        appointmentFrame->setBackgroundColor(clearColor());
        appointmentFrame->setCornerRadius(10);
        appointmentFrame->setFrameBackgroundColor(Color { 1, 1, 1, 0.5f });
        LDefinitionProxy<QVBuildingProductDef> product = business->productTask();
        if (product.hasValidGameDefinition()) {
            if (timeImage)
                timeImage->setImage(UIImage::assetImageNamed("Icon_TimeMini.png"));
            if (timeLabel) {
                timeLabel->setZFont(LFrame::fontForStyle(1));
                timeLabel->setText(QVGameUtilities::shortFormattedTimeDisplayForTime(double(product->buildTime())));
            }
            Ref<LGameDefinitionProxy> rewardProxy = product->completionReward();
            auto* rewardDef = rewardProxy && rewardProxy->hasValidGameDefinition()
                ? dynamic_cast<LRewardDef*>(rewardProxy->definition().get())
                : nullptr;
            if (rewardDef) {
                // The reward is generated here to read its amounts for display, with the building
                // passed as context.
                Ref<LReward> reward = rewardDef->generateNewQVRewardWithContext(
                    Value::dictionary({ { "building", Value(m_gameItem) } }));
                // Hard currency takes precedence when there is any. Hard 2 and soft 50 shows 2
                // with the hard icon, hard 0 and soft 50 shows 50 with the soft icon, and no
                // reward at all shows 0 with the soft icon.
                const bool hard = reward && reward->valueForType(LReward::kHardCurrency) != 0;
                const uint32_t amount
                    = reward ? reward->valueForType(hard ? LReward::kHardCurrency : LReward::kSoftCurrency) : 0;
                if (earnImage)
                    earnImage->setImage(LStoreAmountDisplay::miniCurrencyImage(!hard));
                if (earnLabel) {
                    earnLabel->setZFont(LFrame::fontForStyle(1));
                    earnLabel->setText(QVGameUtilities::formattedStringForNumber(Value(int64_t(amount))));
                }
            }
        }
    } else if (auto* pet = dynamic_cast<QVPetDef*>(m_gameItem.get()); pet && unlocked && dreamFrame) {
        // The dream panel is shown for a pet only while its lock is open, so buying the lock makes
        // it appear on the next setupView.
        dreamFrame->setHidden(false);
        dreamFrame->setFrameBackgroundColor(Color { 0, 0, 0, 0.5f });
        dreamFrame->setBackgroundColor(clearColor());
        dreamFrame->setCornerRadius(5);
        dreamFrame->textJustification = 2;
        dreamFrame->textColor = whiteColor();
        dreamFrame->textStyle = 2;
        dreamFrame->textHorizontalInset = 8;
        dreamFrame->setText(strings->stringForKey("dream.reward.store"));
        // A pet with a dream partner shows the partner's head, and one without shows the picture
        // of its monetary reward.
        Ref<QVPetDef> partner = pet->dreamPartnerPet();
        if (dreamImage) {
            dreamImage->setHidden(false);
            dreamImage->setImage(partner ? partner->headIcon() : pet->monetaryDreamRewardImage());
        }
        if (dreamBackgroundImage) {
            dreamBackgroundImage->setHidden(false);
            dreamBackgroundImage->setImage(UIImage::assetImageNamed("Circle"));
        }
        dreamFrame->setNeedsDisplay();
    }
}

void QVStoreItemInfoViewController::pop()
{
    // Leaving the stack may release the last reference to the popup, so this one keeps it alive
    // until the method returns.
    Ref<QVStoreItemInfoViewController> protect(this);
    if (LViewController* stack = menuStackVc())
        stack->popMenuViewControllerAnimated(false);
}

// The tutorial hook runs before anything else, while the popup is still on the stack. A closed
// lock then leads to purchaseLock, and otherwise the popup closes first and the delegate is told
// afterwards, so whatever it opens does not land on top of this popup.
void QVStoreItemInfoViewController::priceFrameClicked(QVPriceFrame&)
{
    Ref<QVStoreItemInfoViewController> protect(this);
    QVStoreTutorialHooks::shared()->tutorialPriceFrameClicked(*this);
    if (!m_storeItem)
        return;
    if (m_storeItem->lock() && !lockIsOpen()) {
        purchaseLock();
        return;
    }
    // The delegate and the item are held locally, so both survive whatever the pop releases until
    // the callback has returned.
    Ref<Object> keepDelegate = m_delegateObject;
    Ref<LStoreItem> item = m_storeItem;
    pop();
    if (m_delegate)
        m_delegate->didPurchaseStoreObject(*item);
}

// Buys the lock, not the item. A missing lock, or one with no price of either kind, offers nothing
// to buy and just closes the popup.
void QVStoreItemInfoViewController::purchaseLock()
{
    Ref<LStoreLock> lock = m_storeItem ? m_storeItem->lock() : Ref<LStoreLock>();
    if (!lock) {
        pop();
        return;
    }
    if (lock->isDirectPurchase()) {
        // The result comes later, so the popup stays open and iapCompleted closes it.
        QVStoreState::purchaseForRealMoney(*lock);
        return;
    }
    if (!lock->unlockPrice()) {
        pop();
        return;
    }
    if (!m_storeItem->canPurchaseUnlock()) {
        // The stack is fetched and held before the pop, since the popup may no longer know its
        // stack once it has left it. The alert is then pushed in the popup's place.
        LViewController* stack = menuStackVc();
        Ref<LViewController> keepStack(stack);
        pop();
        Ref<LStoreAmount> price = lock->unlockPrice();
        Ref<QVAlertViewVC> alert
            = QVAlertViewVC::configureForOutOfMoney(price ? price->currencyIdentifier() : std::string());
        alert->setMenuPushTransition(0);
        alert->setMenuPopTransition(0);
        // The block captures nothing, so it can run after this popup is gone.
        alert->setOkClickedBlock([] { QVStoreState::switchTownToAddMoney(); });
        if (stack)
            stack->pushMenuViewController_animated(*alert, false);
        return;
    }
    // The game item is dereferenced without a test. Coming from priceFrameClicked it is set,
    // because lockIsOpen returns false only when both items exist.
    const LStorePurchaseContext context = QVStoreGameItem::purchaseContext(*m_gameItem, m_storeItem->lockId());
    if (m_storeItem->purchaseUnlockWithContext(context)) {
        Ref<Object> keepDelegate = m_delegateObject;
        if (m_delegate)
            m_delegate->unlockItemVC_didUnlockStoreObject(*this, *m_storeItem);
        // Redraws with the lock bought, so the tag offers the item itself and the next tap buys
        // it. If the purchase fails, the popup stays as it was.
        setupView();
    }
}

// Closes the popup when the lock just bought has the same store identifier as this item's lock,
// even if it is a different object. Empty identifiers are excluded, as two locks without one would
// compare equal and close the popup for an unrelated purchase. A notification that carries no lock
// is ignored.
void QVStoreItemInfoViewController::iapCompleted(Notification& note)
{
    Ref<LStoreLock> lock = m_storeItem ? m_storeItem->lock() : Ref<LStoreLock>();
    auto* bought = dynamic_cast<LStoreLock*>(note.userInfo()["lock"].objectValue().get());
    if (lock && bought && !lock->appStoreIdentifier().empty()
        && bought->appStoreIdentifier() == lock->appStoreIdentifier())
        pop();
}

// Closes without telling the delegate, so nothing is bought.
void QVStoreItemInfoViewController::closeClicked()
{
    LAudioSystem::sharedSystem()->playUISound(kPopupClickSound);
    pop();
}
