/*
 * Draws a store badge as an image with one rotated line of text over it. The arriving-pet and
 * store-item configurations both end in the same routine, which takes the image, font, colour,
 * offset and turn from a badge definition. The label is made on the first configuration and reused
 * afterwards, so one badge can be configured again for another item. Each configuration also shows
 * the badge again, which matters because the store-item path may have hidden it.
 */
#include "view/widgets/QVBadgeView.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreObject.h"
#include "platform/ui/Colors.h"

#include <numbers>

using namespace platform;

QV_DEFINE_CLASS(QVBadgeView, platform::ImageView, builder)
{
}

QVBadgeView::QVBadgeView() = default;

QVBadgeView::QVBadgeView(const Rect& frame)
    : ImageView(frame)
{
}

QVBadgeView::~QVBadgeView() = default;

void QVBadgeView::configureForBadgeDef_text(Ref<QVStoreBadgeDef> badgeDef, const std::optional<std::string>& text)
{
    m_badgeDef = std::move(badgeDef);
    Ref<Image> image = m_badgeDef ? m_badgeDef->badgeImage() : Ref<Image>();
    setImage(image);
    setUserInteractionEnabled(false);
    setBackgroundColor(clearColor());
    // The origin stays where the owner put it and only the size follows the image; with no image
    // the size becomes zero.
    Rect frame = this->frame();
    frame.size = image ? image->size() : Size {};
    setFrame(frame);

    if (!m_label) {
        m_label = makeRef<QVFontLabel>(Rect::make(0, 0, kLabelWidth, kLabelHeight));
        m_label->setUserInteractionEnabled(false);
        m_label->setTextAlignment(TextAlignment::Center);
        m_label->setBackgroundColor(clearColor());
        addSubview(*m_label);
    }
    // Without a definition the label keeps its previous font and colour, while the offset and
    // rotation below fall back to zero.
    if (m_badgeDef) {
        m_label->setZFont(QVUIConstants::defaultFontOfSize(m_badgeDef->fontSize()));
        m_label->setTextColor(m_badgeDef->badgeTextColor());
    }
    // The offset places the untransformed box; the turn is about its centre.
    m_label->setTransform(AffineTransform {});
    // This is read after the transform reset because a turned view's frame is its bounding box.
    // Otherwise the label's size would drift each time the badge is configured.
    Rect labelFrame = m_label->frame();
    labelFrame.origin = m_badgeDef ? m_badgeDef->badgeTextOffset() : Point {};
    m_label->setFrame(labelFrame);
    // The definition holds degrees and the sign is flipped for the transform: 90 becomes -pi/2.
    float degrees = m_badgeDef ? float(m_badgeDef->badgeTextRotation()) : 0;
    m_label->setTransform(AffineTransform::rotation(-degrees * std::numbers::pi_v<float> / 180));

    m_label->setText(text.value_or(std::string()));
    setHidden(false);
    setNeedsDisplay();
}

void QVBadgeView::setBadgeText(const std::string& text)
{
    if (m_label)
        m_label->setText(text);
}

void QVBadgeView::configureForArriving(const std::string& text)
{
    configureForBadgeDef_text(QVStoreBadgeDef::getSpecialBadgeDef("arriving_pet"), text);
}

void QVBadgeView::tryConfigureForNoCostStoreItem(const std::string& identifier)
{
    // Ownership is checked before the price, so an item with a count of 2 shows that count even
    // when it is also free. Without an inventory the count stays 0.
    uint64_t owned = 0;
    if (Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory())
        owned = inventory->countForStoreObject(identifier);
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (owned >= 1) {
        configureForBadgeDef_text(QVStoreBadgeDef::getSpecialBadgeDef("store_inventory"),
            strings->stringForKey_replacements(
                "store.item.badge.hasInInventory", { { "amount", Value(std::to_string(owned)) } }));
        return;
    }
    // A missing store leaves the object null, which hides the badge below. A known object without
    // a price counts as free unless it is a direct purchase.
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreObject> object = store ? store->storeObjectForIdentifier(identifier) : Ref<LStoreObject>();
    Ref<LStoreAmount> price = object ? object->price() : Ref<LStoreAmount>();
    // An unknown object is not known to be free: no badge.
    if (!object || object->isDirectPurchase() || (price && price->amountValue() > 0)) {
        setHidden(true);
        return;
    }
    configureForBadgeDef_text(
        QVStoreBadgeDef::getSpecialBadgeDef("store_inventory"), strings->stringForKey("store.item.badge.isNoCost"));
}
