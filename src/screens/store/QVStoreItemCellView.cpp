/*
 * Fills one reusable store cell for a store item, a currency pack, a train or a place. Each
 * configure method first runs prepareForConfig, which styles the cell once, clears what the last
 * use left and takes over the delegate and index; it then reads its own keys and hides the cell
 * when the object it needs is missing or of another type. Icons may arrive later, so a counter
 * ties each fetch to the configuration that started it. Taps on the button and on the price frame
 * both end in buyClicked, which reports the index to the delegate unless the cell is marked sold
 * out.
 */
#include "screens/store/QVStoreItemCellView.h"

#include "base/core/LAppStore.h"
#include "base/core/LAudioSystem.h"
#include "base/network/resources/LImageCache.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPlaceCategoryDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/social/places/QVPlace.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Colors.h"
#include "screens/store/QVStoreGameItem.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVViewGeometry.h"
#include "view/widgets/QVWidgetClasses.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Makes one member settable by name from a layout. The member pointer is captured by value, so the
// two accessors stay usable after this call returns.
template <typename T>
void cellOutlet(ClassBuilder<QVStoreItemCellView>& builder, const char* name, Ref<T> QVStoreItemCellView::*member)
{
    builder.property(
        name, [member](QVStoreItemCellView& cell) { return cell.*member; },
        [member](QVStoreItemCellView& cell, Ref<T> value) { cell.*member = std::move(value); });
}

// The badge a promotion or pack style names, when the registry holds it.
Ref<QVStoreBadgeDef> validBadgeDef(const Ref<LGameDefinitionProxy>& proxy)
{
    // Null comes back for a missing proxy, for one that does not resolve and for a definition of
    // another class, so callers need a single check before showing a badge.
    if (!proxy || !proxy->hasValidGameDefinition())
        return {};
    return dynamicRefCast<QVStoreBadgeDef>(proxy->definition());
}

} // namespace

QV_DEFINE_CLASS(QVStoreItemCellView, platform::View, builder)
{
    // The classes its layouts name, registered with it.
    QVWidgetClasses::registerAll();
    platform::registerClasses<QVDetailView>();
    cellOutlet(builder, "itemButton", &QVStoreItemCellView::itemButton);
    cellOutlet(builder, "nameLabel", &QVStoreItemCellView::nameLabel);
    cellOutlet(builder, "subtextLabel", &QVStoreItemCellView::subtextLabel);
    cellOutlet(builder, "itemLockLabel", &QVStoreItemCellView::itemLockLabel);
    cellOutlet(builder, "itemInfoLabel", &QVStoreItemCellView::itemInfoLabel);
    cellOutlet(builder, "priceFrame", &QVStoreItemCellView::priceFrame);
    cellOutlet(builder, "detailView", &QVStoreItemCellView::detailView);
    cellOutlet(builder, "labelBackgroundView", &QVStoreItemCellView::labelBackgroundView);
    cellOutlet(builder, "itemInfoIconImageView", &QVStoreItemCellView::itemInfoIconImageView);
    cellOutlet(builder, "backgroundImageView", &QVStoreItemCellView::backgroundImageView);
    cellOutlet(builder, "promoBadgeView", &QVStoreItemCellView::promoBadgeView);
    cellOutlet(builder, "soldOutBadgeView", &QVStoreItemCellView::soldOutBadgeView);
    cellOutlet(builder, "inventoryBadgeView", &QVStoreItemCellView::inventoryBadgeView);
}

QVStoreItemCellView::QVStoreItemCellView() = default;

QVStoreItemCellView::QVStoreItemCellView(const Rect& frame)
    : View(frame)
{
}

QVStoreItemCellView::~QVStoreItemCellView()
{
    // The frame is reference-counted and can outlive the cell, so it must not keep pointing at it
    // as its delegate.
    if (priceFrame)
        priceFrame->setDelegate(nullptr);
}

// Needs the outlets in place, since the flag is set on the first call and an outlet added later
// would stay unstyled and without its tap action.
void QVStoreItemCellView::doOneTimeInit()
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setClipsToBounds(false);
    if (itemButton) {
        // Taken before anything moves the button: prepareForConfig restores this frame and
        // configureForCurrencyPack measures its shift from it.
        m_originalItemButtonRect = itemButton->frame();
        // Sent back before the backdrop is; the other order would leave the button behind the
        // backdrop.
        sendSubviewToBack(*itemButton);
        itemButton->setAdjustsImageWhenDisabled(true);
        itemButton->setAdjustsImageWhenHighlighted(true);
        itemButton->setContentMode(ViewContentMode::Center);
        itemButton->addTarget_action_forControlEvents(
            *this, &QVStoreItemCellView::buyClicked, ControlEventTouchUpInside);
    }
    // The backdrop behind everything, the button just above it.
    if (backgroundImageView)
        sendSubviewToBack(*backgroundImageView);
    if (itemLockLabel) {
        itemLockLabel->setNumberOfLines(2);
        itemLockLabel->setHidden(true);
        itemLockLabel->setTextColor(Color { 150.0f / 255, 25.0f / 255, 33.0f / 255, 1 });
        // The lock's requirements in the game's font like the name above them.
        itemLockLabel->setZFont(QVUIConstants::defaultFontOfSize(14));
    }
    if (priceFrame)
        priceFrame->setDelegate(this);
    for (const Ref<QVFontLabel>& label : { nameLabel, subtextLabel }) {
        if (!label)
            continue;
        label->setZFont(QVUIConstants::defaultFontOfSize(14));
        label->setTextColor(whiteColor());
    }
    // A pack's amount ("+20") is in the game's font like every other text of the cell.
    if (itemInfoLabel)
        itemInfoLabel->setZFont(QVUIConstants::defaultFontOfSize(16));
}

// The common start of every configure method. It has to run before any content is set, because it
// wipes images, texts and badges.
void QVStoreItemCellView::prepareForConfig(const QVStoreCellConfig& config)
{
    QV_ASSERT(config.isComplete(), "Store item not fully configured!");
    doOneTimeInit();
    // Makes icon fetches of earlier configurations stale. A fetch started at 4 that answers after
    // the cell was reused at 5 finds the numbers unequal and is dropped.
    ++m_configuration;
    setHidden(false);
    if (detailView) {
        detailView->reset();
        detailView->setHidden(true);
    }
    if (priceFrame)
        priceFrame->setHidden(false);
    if (promoBadgeView)
        promoBadgeView->setHidden(true);
    // A reused cell shows nothing of its last item: a currency pack's cell after a locked
    // item's showed that item's lock line over the pack's amount.
    if (itemLockLabel) {
        itemLockLabel->setText(std::string());
        itemLockLabel->setHidden(true);
    }
    if (itemInfoLabel)
        itemInfoLabel->setText(std::string());
    if (itemButton) {
        // The new icon may come later or not at all, and until then the last item's picture must
        // not show.
        itemButton->setImage_forState(nullptr, ControlStateNormal);
        itemButton->setBackgroundImage_forState(nullptr, ControlStateNormal);
        itemButton->setAdjustsImageWhenHighlighted(true);
        itemButton->setEnabled(true);
        // Only a currency pack moves the button, so the frame is put back just for a cell that
        // last showed one.
        if (m_movedItemButton) {
            itemButton->setFrame(m_originalItemButtonRect);
            m_movedItemButton = false;
        }
    }
    m_delegate = config.delegate();
    m_cellIndex = config.cellIndex();
    // Reusing a cell lifts its sold-out mark, so markAsSoldOut has to be called after the
    // configure method, each time.
    m_wasSetSoldOut = false;
    m_isNoCostStoreItem = false;
    if (soldOutBadgeView)
        soldOutBadgeView->setHidden(true);
    if (inventoryBadgeView)
        inventoryBadgeView->setHidden(true);
    // Read as optional, because data() would assert on a missing key. The name is hidden only by a
    // value that is present and false.
    const Value& showName = config.data_required(QVStoreCellDataKey::ShowName, false);
    const bool hideName = !showName.isNull() && !showName.boolValue();
    if (nameLabel)
        nameLabel->setHidden(hideName);
    if (labelBackgroundView)
        labelBackgroundView->setHidden(hideName);
}

// Measures the label's text and returns a backdrop image of that size, drawn once and then shared
// through the image cache. The second argument is not used: the key holds the size alone, so
// different names of equal size get the same image.
Ref<QVLabelBackdropInfo> QVStoreItemCellView::backdropForLabel_keyPrefix(Label& label, const std::string&)
{
    const Size labelSize = label.frame().size;
    Size textSize;
    // The game's own font goes first when the label has one, because the plain font would give
    // another text height.
    auto* fontLabel = dynamic_cast<FontLabel*>(&label);
    if (fontLabel && fontLabel->zFont())
        textSize = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            label.text(), *fontLabel->zFont(), labelSize, LineBreakMode::WordWrap);
    else if (label.font())
        textSize = TextEngine::sizeOfText(label.text(), *label.font(), labelSize, LineBreakMode::WordWrap);
    // Ten points are added each way. A label 100 wide with text 17.6 high gives 110 by 27.6, and
    // the key, cut to whole numbers, ends in 110_27.
    const Size backdrop { labelSize.width + 10, textSize.height + 10 };
    const std::string key = stringWithFormat(
        "@__QVStoreItemCell_%d_%d", int32_t(std::trunc(backdrop.width)), int32_t(std::trunc(backdrop.height)));
    LImageCache& cache = LImageCache::sharedCache();
    Ref<Image> image = cache.objectForKey(key);
    if (!image) {
        image = LFrameBackdrop::renderLabelBackdropForSize_centeredAt_opacity(
            backdrop, label.frame(), int32_t(kBackdropOpacity));
        // A failed drawing is not cached, so the next cell of this size tries again.
        if (image)
            cache.setImage_forKey(*image, key);
    }
    Ref<QVLabelBackdropInfo> info = makeRef<QVLabelBackdropInfo>();
    info->image = image;
    info->viewRect = label.frame();
    return info;
}

void QVStoreItemCellView::bindNameLabel_cacheKey(const std::string& name, const std::string& cacheKey)
{
    // The label's font is set there, and the backdrop below is measured with it.
    doOneTimeInit();
    if (!nameLabel)
        return;
    // The text goes in before the backdrop is made, since its height is taken from the label's
    // current text.
    nameLabel->setText(name);
    if (!labelBackgroundView)
        return;
    Ref<QVLabelBackdropInfo> backdrop = backdropForLabel_keyPrefix(*nameLabel, cacheKey);
    // The view gets the label's frame while the image is 10 points wider; centring keeps the image
    // unscaled, with 5 points over on the left and on the right.
    labelBackgroundView->setContentMode(ViewContentMode::Center);
    labelBackgroundView->setImage(backdrop->image);
    labelBackgroundView->setFrame(backdrop->viewRect);
}

void QVStoreItemCellView::setButtonImage(Ref<Image> image)
{
    if (itemButton)
        itemButton->setImage_forState(std::move(image), ControlStateNormal);
}

// The part shared by ordinary items and trains: inventory badge, icon, promotion, price and last
// the lock. It relies on prepareForConfig having hidden the badges and lock line, and it leaves
// the name to the caller.
void QVStoreItemCellView::internalConfigureForStoreItem_gameItem(LStoreItem& item, Object& gameItem)
{
    if (inventoryBadgeView) {
        // The result is read from the badge itself: if it is visible after this call, the item
        // counts as one without cost.
        inventoryBadgeView->tryConfigureForNoCostStoreItem(item.identifier());
        m_isNoCostStoreItem = !inventoryBadgeView->isHidden();
        inventoryBadgeView->setHidden(!(m_isNoCostStoreItem && !m_wasSetSoldOut));
    }
    if (itemInfoLabel)
        itemInfoLabel->setText("");
    // The fetch can answer after the cell is gone or reused. The weak reference keeps it from
    // holding the cell alive, and the captured number is compared before the icon is set.
    Weak<QVStoreItemCellView> self(this);
    const uint64_t configuration = m_configuration;
    QVStoreGameItem::fetchStoreDisplayIcon(gameItem, [self, configuration](Ref<Image> icon) {
        Ref<QVStoreItemCellView> cell = self.lock();
        if (cell && cell->m_configuration == configuration && icon)
            cell->setButtonImage(std::move(icon));
    });
    if (Ref<LStorePromotion> promotion = item.promotion(); promotion && promoBadgeView) {
        if (Ref<QVStoreBadgeDef> badge = validBadgeDef(LStorePackDisplay::badgeDef(*promotion))) {
            promoBadgeView->configureForBadgeDef_text(badge, promotion->displayName());
            promoBadgeView->setHidden(false);
        }
    }
    if (priceFrame) {
        if (item.isDirectPurchase()) {
            std::optional<StoreProduct> product = item.appStoreProduct();
            // Without a store product there is no localized price to show, so a placeholder text
            // stands in for it.
            priceFrame->priceFrameForDirectPurchase(product ? LAppStore::localizedPrice(*product) : "Loading...");
        } else if (Ref<LStoreAmount> price = item.price()) {
            priceFrame->priceFrameForAmount_purchasable(*price, item.fundsAvailableForPurchase());
        }
    }
    // One context serves both the unlock test and the requirements text, so the line shown
    // explains the same data the test was made on.
    LStorePurchaseContext context = QVStoreGameItem::purchaseContext(gameItem, item.lockId());
    if (item.isUnlockedWithContext(context)) {
        if (itemLockLabel)
            itemLockLabel->setHidden(true);
        return;
    }
    // A locked item may come without a lock object; the line is then shown empty.
    Ref<LStoreLock> lock = item.lock();
    if (itemLockLabel) {
        itemLockLabel->setText(lock ? lock->requirementsWithContext(context) : std::string());
        itemLockLabel->setHidden(false);
    }
    // Comes after the price was set above, so that the lock's change to the frame is not
    // overwritten by it.
    if (priceFrame)
        priceFrame->updatePriceFrameForLock(item);
}

void QVStoreItemCellView::configureForStoreItem(const QVStoreCellConfig& config)
{
    prepareForConfig(config);
    // The configuration keeps the object alive, so the bare pointer holds for the length of this
    // call. An absent key asserts in data(), while an object of another class gives null and hides
    // the cell below.
    auto* item = dynamic_cast<LStoreItem*>(config.data(QVStoreCellDataKey::StoreItem).objectValue().get());
    Ref<Object> gameItem = config.data(QVStoreCellDataKey::GameItem).objectValue();
    if (!item || !gameItem) {
        // The hiding lasts until the next configuration, as prepareForConfig shows the cell again.
        setHidden(true);
        return;
    }
    internalConfigureForStoreItem_gameItem(*item, *gameItem);
    bindNameLabel_cacheKey(QVStoreGameItem::storeDisplayName(*gameItem), item->identifier());
}

void QVStoreItemCellView::configureForCurrencyPack(const QVStoreCellConfig& config)
{
    prepareForConfig(config);
    auto* pack = dynamic_cast<LStoreCurrencyPack*>(config.data(QVStoreCellDataKey::CurrencyPack).objectValue().get());
    if (!pack) {
        setHidden(true);
        return;
    }
    // The store may have no product for the pack; price and name are then empty, while icon,
    // amount and badge are still set.
    std::optional<StoreProduct> product = pack->appStoreProduct();
    if (priceFrame)
        priceFrame->priceFrameForDirectPurchase(product ? LAppStore::localizedPrice(*product) : std::string());
    bindNameLabel_cacheKey(product ? product->title : std::string(), pack->identifier());
    Ref<Image> icon = UIImage::assetImageNamed(pack->iconName());
    setButtonImage(icon);
    if (itemInfoLabel) {
        // The amount text is worked out for the local player, so without one the label stays
        // empty.
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        itemInfoLabel->setText(player ? LStorePackDisplay::displayString(*pack, *player) : std::string());
    }
    if (std::optional<std::string> badgeText = pack->badgeText(); badgeText && !badgeText->empty() && promoBadgeView) {
        if (Ref<QVStoreBadgeDef> badge = validBadgeDef(LStorePackDisplay::badgeDef(*pack))) {
            promoBadgeView->configureForBadgeDef_text(badge, *badgeText);
            promoBadgeView->setHidden(false);
        }
    }
    if (itemButton) {
        // Small icons push the button down and tall ones leave it in place: an icon 80 high gives
        // 56 - 40 = 16 points, one of 112 or more gives 0, and no icon gives the full 56.
        const float imageHeight = icon ? icon->size().height : 0;
        const float down = std::max(0.0f, 56 - imageHeight / 2);
        // Starts from the original frame and not the current one, so shifts do not add up when the
        // cell is configured again.
        Rect frame = m_originalItemButtonRect;
        frame.origin.y += down;
        itemButton->setFrame(frame);
        m_movedItemButton = true;
    }
}

void QVStoreItemCellView::configureForTrainStoreItem(const QVStoreCellConfig& config)
{
    prepareForConfig(config);
    auto* item = dynamic_cast<LStoreItem*>(config.data(QVStoreCellDataKey::StoreItem).objectValue().get());
    Ref<Object> gameItem = config.data(QVStoreCellDataKey::GameItem).objectValue();
    if (!item || !gameItem) {
        setHidden(true);
        return;
    }
    internalConfigureForStoreItem_gameItem(*item, *gameItem);
    // Set directly and not through bindNameLabel_cacheKey, because a train's name stands on the
    // post picture without a backdrop; the next step removes one left from an earlier use.
    if (nameLabel)
        nameLabel->setText(QVStoreGameItem::storeDisplayName(*gameItem));
    if (labelBackgroundView)
        labelBackgroundView->setImage(nullptr);
    if (backgroundImageView) {
        backgroundImageView->setContentMode(ViewContentMode::Center);
        backgroundImageView->setImage(UIImage::assetImageNamed("PostFrame"));
        sendSubviewToBack(*backgroundImageView);
    }
    // Black replaces the white of doOneTimeInit for text on this picture.
    for (const Ref<QVFontLabel>& label : { nameLabel, subtextLabel })
        if (label)
            label->setTextColor(blackColor());
    setBackgroundColor(clearColor());
}

void QVStoreItemCellView::configureForPlace(const QVStoreCellConfig& config)
{
    prepareForConfig(config);
    auto* place = dynamic_cast<QVPlace*>(config.data(QVStoreCellDataKey::Place).objectValue().get());
    if (!place) {
        setHidden(true);
        return;
    }
    bindNameLabel_cacheKey(place->name(), std::to_string(place->poiID()));
    std::string spriteKey;
    // The place names its category itself or through a proxy.
    Ref<LGameDefinitionProtocol> categoryDef = place->categoryDef();
    if (auto* proxy = dynamic_cast<LGameDefinitionProxy*>(categoryDef.get())) {
        // Held in a local until the proxy is done with, because assigning categoryDef can release
        // the proxy. An unresolved proxy leaves the category null, and the place then has no
        // picture.
        Ref<LGameDefinitionProtocol> loaded;
        if (proxy->hasValidGameDefinition())
            loaded = proxy->definition();
        categoryDef = loaded;
    }
    // The picture is reached through the category's skin; if a link on the way is missing the
    // sprite key stays empty and the button image is cleared.
    if (auto* category = dynamic_cast<QVPlaceCategoryDef*>(categoryDef.get()))
        if (const Ref<LGameDefinitionProxy>& skinProxy = category->skinDef();
            skinProxy && skinProxy->hasValidGameDefinition())
            if (auto* skin = dynamic_cast<QVSkinDef*>(skinProxy->definition().get()))
                spriteKey = skin->spriteKey();
    setButtonImage(spriteKey.empty() ? Ref<Image>() : UIImage::assetImageNamed(spriteKey));
    // Applies to this use only, since prepareForConfig turns the highlight on again.
    if (itemButton)
        itemButton->setAdjustsImageWhenHighlighted(false);
}

void QVStoreItemCellView::markAsSoldOut(const std::string& text)
{
    if (soldOutBadgeView) {
        soldOutBadgeView->configureForArriving(text);
        soldOutBadgeView->setHidden(false);
    }
    // Makes buyClicked stop before the delegate; the inventory badge also gives way to the
    // sold-out one.
    m_wasSetSoldOut = true;
    if (inventoryBadgeView)
        inventoryBadgeView->setHidden(true);
}

void QVStoreItemCellView::buyClicked()
{
    // The delegate may release the cell while handling the tap, so a reference is held until this
    // returns.
    Ref<QVStoreItemCellView> protect(this);
    // Played before the check, so a sold-out cell still sounds when tapped although nothing is
    // reported.
    LAudioSystem::sharedSystem()->playUISound(kBuySound);
    if (m_wasSetSoldOut || !m_delegate)
        return;
    m_delegate->buyClicked(m_cellIndex);
}

// A tap on the price counts as a tap on the item, with the same sound and sold-out check.
void QVStoreItemCellView::priceFrameClicked(QVPriceFrame&)
{
    buyClicked();
}
