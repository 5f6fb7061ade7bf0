/*
 * Turns a price, a completion text or a lock into a text and a numbered tag image on one inner
 * button frame. Each priceFrameFor and updatePriceFrameForLock method first runs priceFrameCommon,
 * which creates the frame on demand, and ends in showTag, which records the kind and swaps the
 * image. Taps on the inner frame come back through buttonClicked and go on to a delegate that is
 * held weakly.
 */
#include "view/widgets/QVPriceFrame.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "platform/foundation/Assert.h"
#include "platform/ui/Colors.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;

QV_DEFINE_CLASS(QVPriceFrame, platform::View, builder)
{
}

namespace {

// The position is the QVPriceTagType value, so the order must not change.
// setColorForAmount_purchasable also counts on each greyed tag lying three places after its normal
// one.
constexpr const char* kTagAssets[] = {
    "Store_SoftCurrencyPriceTag",
    "Store_HardCurrencyPriceTag",
    "Store_RealCurrencyPriceTag",
    "Store_SoftCurrencyPriceTag_Grayed",
    "Store_HardCurrencyPriceTag_Grayed",
    "Store_SoftCurrencyPriceTag_Locked",
    "Store_HardCurrencyPriceTag_Locked",
    "Store_LockedPriceTag",
};

// A direct purchase gives 7 without looking at the price. Otherwise a soft price gives 5, and a
// hard or absent one gives 6; the null test must come first because isSoft takes a reference.
QVPriceTagType lockTag(bool directPurchase, const LStoreAmount* price)
{
    if (directPurchase)
        return 7;
    return price && LStoreAmountDisplay::isSoft(*price) ? 5 : 6;
}

} // namespace

QVPriceFrame::QVPriceFrame() = default;

QVPriceFrame::QVPriceFrame(const Rect& frame)
    : View(frame)
{
}

QVPriceFrame::~QVPriceFrame()
{
    // The inner frame is reference counted and may outlive this view, so it must not keep pointing
    // here.
    if (m_frame)
        m_frame->setButtonDelegate(nullptr);
}

const char* QVPriceFrame::priceTagAssetName(QVPriceTagType kind)
{
    if (kind < 0 || kind > 7)
        return nullptr;
    return kTagAssets[kind];
}

Ref<Image> QVPriceFrame::priceTag(QVPriceTagType kind)
{
    const char* name = priceTagAssetName(kind);
    QV_ASSERT(name, "Invalid icon type %d", kind);
    return UIImage::assetImageNamed(name);
}

void QVPriceFrame::commonSetup()
{
    setBackgroundColor(clearColor());
    if (m_frame)
        return;
    // Created once, at the size the view has now; later calls return above and do not resize it.
    m_frame = makeRef<QVButtonFrame>(Rect { {}, frame().size });
    m_frame->imageJustification = 33;
    m_frame->setupForInset({ 0, 0 });
    QVFramePresets::setCompletelyTransparent(*m_frame);
    m_frame->setButtonDelegate(this);
    addSubview(*m_frame);
    m_frame->useImageAsHighlight = true;
}

// Resets the text's look on every call but leaves the text itself alone, which is how the lock
// methods keep the earlier price showing.
void QVPriceFrame::priceFrameCommon()
{
    commonSetup();
    m_frame->textStyle = 2;
    m_frame->textColor = QVColorDefaultDef::uiColor("textColor");
    m_frame->textJustification = 33;
    m_frame->textHorizontalMargin = 10;
}

void QVPriceFrame::priceFrameForAmount_purchasable(const LStoreAmount& amount, bool purchasable)
{
    priceFrameForAmount_purchasable_overrideMsg(amount, purchasable, std::nullopt);
}

void QVPriceFrame::priceFrameForAmount_purchasable_overrideMsg(
    const LStoreAmount& amount, bool purchasable, const std::optional<std::string>& message)
{
    priceFrameCommon();
    // An empty message still counts as given and blanks the text; only nullopt falls back to the
    // number.
    m_frame->setText(message ? *message : std::to_string(amount.amountValue()));
    setColorForAmount_purchasable(amount, purchasable);
}

// Soft is 0 and hard 1; adding 3 gives the greyed 3 or 4. The inner frame must already exist,
// since showTag uses it unchecked.
void QVPriceFrame::setColorForAmount_purchasable(const LStoreAmount& amount, bool purchasable)
{
    QVPriceTagType kind = LStoreAmountDisplay::isSoft(amount) ? 0 : 1;
    showTag(purchasable ? kind : kind + 3);
}

void QVPriceFrame::priceFrameForDirectPurchase(const std::string& priceText)
{
    priceFrameCommon();
    m_frame->setText(priceText);
    showTag(2);
}

void QVPriceFrame::priceFrameForCompletionStr(const std::string& text)
{
    priceFrameCommon();
    m_frame->setText(text);
    showTag(0);
}

void QVPriceFrame::updatePriceFrameForLock(LStoreObject& object)
{
    priceFrameCommon();
    Ref<LStoreAmount> price = object.isDirectPurchase() ? Ref<LStoreAmount>() : object.price();
    showTag(lockTag(object.isDirectPurchase(), price.get()));
}

void QVPriceFrame::updatePriceFrameForLock(const LStoreLock& lock)
{
    priceFrameCommon();
    showTag(lockTag(lock.isDirectPurchase(), lock.unlockPrice().get()));
}

void QVPriceFrame::showTag(QVPriceTagType kind)
{
    m_tagType = kind;
    m_frame->setImage(priceTag(kind));
    m_frame->setNeedsDisplay();
}

void QVPriceFrame::buttonClicked(QVButtonFrame&)
{
    // The delegate may drop the last reference to this view during the call, so the view holds
    // itself until the end. Locking the weak reference likewise keeps the delegate alive, and only
    // then is the raw pointer used.
    Ref<QVPriceFrame> protect(this);
    if (Ref<Object> alive = m_delegateObject.lock())
        m_delegate->priceFrameClicked(*this);
}

QVPriceFrameDelegate* QVPriceFrame::delegate() const
{
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

// The caller keeps ownership. The same delegate is stored twice: as an Object to track its
// lifetime, and as the interface pointer to call. Null clears both.
void QVPriceFrame::setDelegate(QVPriceFrameDelegate* delegate)
{
    auto* object = dynamic_cast<Object*>(delegate);
    QV_ASSERT(!delegate || object, "A price frame's delegate must be an object");
    m_delegate = object ? delegate : nullptr;
    m_delegateObject = Weak<Object>(object);
}
