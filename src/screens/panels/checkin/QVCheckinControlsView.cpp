/*
 * Lays out and runs the strip of check-in buttons. The constructor only creates and places the
 * parts; doOneTimeInit then styles them, fills in texts, price and images, and starts observing
 * the local player, whose changes refresh the count. Taps on the two check-in buttons reach
 * buttonClicked and go on to the delegate, while the promotion has a block of its own that opens a
 * web address. Until doOneTimeInit has run, the strip shows no texts and its buttons report
 * nothing.
 */
#include "screens/panels/checkin/QVCheckinControlsView.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/Colors.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;

namespace {

// Falls back to the key itself when no string table is loaded, so a label is never left blank for
// want of one.
std::string controlsText(const char* key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : std::string(key);
}

// Takes channels from 0 to 255 and scales them to the 0 to 1 that Color holds; an alpha of 128
// becomes about 0.5.
Color controlsRGB(int r, int g, int b, int a = 255)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
}

} // namespace

QV_DEFINE_CLASS(QVCheckinControlsView, View, builder)
{
}

QVCheckinControlsView::QVCheckinControlsView()
    : QVCheckinControlsView(Rect { { 0, 0 }, { 482, 100 } })
{
}

QVCheckinControlsView::QVCheckinControlsView(const Rect& frame)
    : View(frame)
{
    build();
}

QVCheckinControlsView::~QVCheckinControlsView()
{
    // Unregisters from the very player it registered with, since localPlayer may return a
    // different one by now. The cast holds because doOneTimeInit stores nothing but a
    // QVPlayerModel here.
    if (Ref<Object> player = m_observedPlayer.lock())
        static_cast<QVPlayerModel&>(*player).removeModelObserver(*this);
}

void QVCheckinControlsView::build()
{
    setBackgroundColor(clearColor());
    // Check-in on the left, boost beside it, the promotion on the right. The promotion's
    // text is centred in its frame less the 70 points on the right that hold the logo, so
    // the frame is wide enough for the text to stand clear of both.
    checkinImageView = makeRef<ImageView>(Rect { { 4, 16 }, { 48, 48 } });
    checkinFrame = makeRef<QVButtonFrame>(Rect { { 54, 14 }, { 96, 50 } });
    // One point wider than the button on either side, so both centre on x = 102 (54 + 48 and 53 +
    // 49). The boost pair does the same at 254.
    checkinSubTextLabel = makeRef<QVFontLabel>(Rect { { 53, 66 }, { 98, 22 } });
    boostedImageView = makeRef<ImageView>(Rect { { 156, 16 }, { 48, 48 } });
    boostedFrame = makeRef<QVButtonFrame>(Rect { { 206, 14 }, { 96, 50 } });
    boostedSubTextLabel = makeRef<QVFontLabel>(Rect { { 205, 66 }, { 98, 22 } });
    rq2XPromoFrame = makeRef<QVButtonFrame>(Rect { { 304, 12 }, { 176, 76 } });
    // In the promotion frame's coordinates, as it becomes its subview. The text area ends at 176 -
    // 70 = 106 and the logo starts at 126, which leaves 20 points between them.
    rq2XPromoGetFrame = makeRef<LFrame>(Rect { { 126, 14 }, { 30, 48 } });
    for (ImageView* image : { checkinImageView.get(), boostedImageView.get() })
        image->setContentMode(ViewContentMode::ScaleAspectFit);
    for (View* view :
        std::initializer_list<View*> { checkinImageView.get(), checkinFrame.get(), checkinSubTextLabel.get(),
            boostedImageView.get(), boostedFrame.get(), boostedSubTextLabel.get(), rq2XPromoFrame.get() })
        addSubview(*view);
    rq2XPromoFrame->addSubview(*rq2XPromoGetFrame);
}

void QVCheckinControlsView::setupButtonFrame(QVButtonFrame& frame, QVFontLabel& subText)
{
    frame.setupForInset(Point { 0, 0 });
    frame.borderWidth = 3;
    frame.setCornerRadius(4);
    frame.textColor = whiteColor();
    frame.borderColor = whiteColor();
    frame.textStyle = 14;
    frame.hasCurvedShine = false;
    frame.imageVerticalInset = 6;
    frame.imageHorizontalInset = -15;
    frame.textVerticalInset = -7;
    frame.textHorizontalInset = 24;
    // Both buttons report to the same buttonClicked, which tells them apart by address.
    frame.setButtonDelegate(this);
    subText.setBackgroundColor(clearColor());
    subText.setZFont(LFrame::fontForStyle_withSize(0, 14));
    subText.setTextColor(whiteColor());
    subText.setTextAlignment(TextAlignment::Center);
}

void QVCheckinControlsView::doOneTimeInit()
{
    // A second run would add another promotion block and register the observer again.
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setupButtonFrame(*checkinFrame, *checkinSubTextLabel);
    setupButtonFrame(*boostedFrame, *boostedSubTextLabel);

    // Applied after the shared set-up, so where both set a property the preset's value stands.
    QVFramePresets::setupAsBlueActionButton(*checkinFrame);
    checkinFrame->setImage(UIImage::assetImageNamed("Icon_CheckInMini"));
    checkinSubTextLabel->setText(controlsText("checkins.checkinButton.title"));
    checkinImageView->setImage(UIImage::assetImageNamed("Icon_SendBunny"));

    boostedFrame->setFrameBackgroundColor(controlsRGB(105, 189, 69));
    boostedSubTextLabel->setText(controlsText("checkins.boostedButton.title"));
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    // The price shows only if the tuning, its store item and the item's price are all there; a
    // missing one leaves the button without currency image and amount.
    if (auto item = dynamicRefCast<LStoreObject>(tuning ? tuning->checkInBoostStoreItem() : Ref<Object>()))
        if (Ref<LStoreAmount> price = item->price()) {
            boostedFrame->setImage(LStoreAmountDisplay::miniCurrencyImage(*price));
            boostedFrame->setText(std::to_string(price->amountValue()));
        }
    boostedImageView->setImage(UIImage::assetImageNamed("Icon_BoostBunny"));

    // The frame's button covers the whole tile: made by the one-time set-up alone it had
    // no size, and no tap reached the promotion.
    rq2XPromoFrame->setupForInset_configFrame(Point { 0, 0 }, false);
    rq2XPromoFrame->setBackgroundColor(clearColor());
    rq2XPromoFrame->setFrameBackgroundColor(controlsRGB(0, 0, 0, 128));
    rq2XPromoFrame->textColor = whiteColor();
    rq2XPromoFrame->textStyle = 1;
    rq2XPromoFrame->textJustification = 33;
    rq2XPromoFrame->textHorizontalInset = -70;
    rq2XPromoFrame->setCornerRadius(4);
    rq2XPromoFrame->setText(controlsText("checkins.rq2xpromo"));
    rq2XPromoGetFrame->setBackgroundColor(clearColor());
    rq2XPromoGetFrame->setImage(UIImage::assetImageNamed("Logo_Ravenquay2Mini"));
    rq2XPromoGetFrame->scaleImage = true;
    rq2XPromoGetFrame->keepImageProportions = true;
    // Keeps the logo from taking taps meant for the promotion button it lies on.
    rq2XPromoGetFrame->setUserInteractionEnabled(false);
    // The strip owns the frame that keeps this block, so a strong reference would form a cycle and
    // neither would be freed.
    Weak<QVCheckinControlsView> weakSelf(this);
    rq2XPromoFrame->addBlock([weakSelf](Control&, Event*) {
        if (Ref<QVCheckinControlsView> self = weakSelf.lock())
            self->rq2XPromoClicked();
    });

    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->addModelObserver_selector(*this, &QVCheckinControlsView::playerChanged);
        // Weak, so the strip does not prolong the player's life; the destructor uses it to
        // unregister.
        m_observedPlayer = Weak<Object>(player.get());
    }
    updateCheckinCount();
}

void QVCheckinControlsView::updateCheckinCount()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // With no player or no check-in data the button shows 0.
    const int32_t left = player && player->checkinData() ? player->checkinData()->numberOfAvailableCheckIns() : 0;
    checkinFrame->setText(std::to_string(left));
}

void QVCheckinControlsView::playerChanged()
{
    updateCheckinCount();
}

void QVCheckinControlsView::buttonClicked(QVButtonFrame& frame)
{
    if (!m_delegate)
        return;
    // Any frame other than the check-in one counts as the boost. That holds while setupButtonFrame
    // gives this delegate to those two only.
    if (&frame == checkinFrame.get())
        m_delegate->standardCheckinTapped();
    else
        m_delegate->boostedCheckinTapped();
}

void QVCheckinControlsView::rq2XPromoClicked()
{
    URLOpener::shared()->openURL(kPromoURL);
}
