/*
 * Fills and runs a popup described by an LDirectMessageDef. Its texts, colours, sizes and
 * positions are written to the layout's views each time the popup is about to appear, and an
 * optional countdown is refreshed by the shared game timer until the timed store element ends.
 * Clicks play a sound here and go to the delegate. The delegate at the end records them with
 * analytics and the player model, and turns the action name into a web page or a store category of
 * the town.
 */
#include "screens/panels/messages/LDirectMessageVC.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LGameTimer.h"
#include "base/core/NSDateHelpers.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreBundle.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/states/QVIsoStateOverlays.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;

namespace {

constexpr QVUISound kButtonSound = 2;

std::string messageText(const std::string& key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : key;
}

// T is deduced from the member pointer, so one helper registers outlets of different view types.
// Getter and setter both reach the field through that pointer.
template <typename T>
void messageOutlet(ClassBuilder<LDirectMessageVC>& builder, const char* name, Ref<T> LDirectMessageVC::*member)
{
    builder.property(
        name, [member](LDirectMessageVC& vc) { return vc.*member; },
        [member](LDirectMessageVC& vc, Ref<T> value) { vc.*member = std::move(value); });
}

// Does nothing for a null view, so setupFrames can place outlets the layout did not fill without
// checking each one.
void setCenter(View* view, double x, double y)
{
    if (view)
        view->setCenter(Point { float(x), float(y) });
}

} // namespace

QV_DEFINE_CLASS(LDirectMessageVC, LViewController, builder)
{
    messageOutlet(builder, "contentFrame", &LDirectMessageVC::contentFrame);
    messageOutlet(builder, "descriptionLabel", &LDirectMessageVC::descriptionLabel);
    messageOutlet(builder, "buttonFrame", &LDirectMessageVC::buttonFrame);
    messageOutlet(builder, "button", &LDirectMessageVC::button);
    messageOutlet(builder, "closeButtonFrame", &LDirectMessageVC::closeButtonFrame);
    messageOutlet(builder, "closeButton", &LDirectMessageVC::closeButton);
    messageOutlet(builder, "countdownLabel", &LDirectMessageVC::countdownLabel);
}

// A null def is allowed: setupFrames then leaves the layout as it is, the countdown label is
// hidden and buttonClicked sends nothing.
LDirectMessageVC::LDirectMessageVC(Ref<LDirectMessageDef> def)
    : LViewController(kNibName)
    , m_dmDef(std::move(def))
{
    setMenuPushTransition(4);
    setMenuPopTransition(3);
    declareLayoutAction("closeClicked", &LDirectMessageVC::closeClicked);
    declareLayoutAction("buttonClicked", &LDirectMessageVC::buttonClicked);
}

// The timer was given a reference to this object, so the listener must be removed before the
// object is gone, or a later tick would call into freed memory.
LDirectMessageVC::~LDirectMessageVC()
{
    stopCountdown();
}

void LDirectMessageVC::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    contentFrame = buttonFrame = closeButtonFrame = nullptr;
    descriptionLabel = countdownLabel = nullptr;
    button = closeButton = nullptr;
}

// The order matters: setupFrames writes the message's own button text, and a countdown found to be
// over then replaces it with the OK text. The other way round, an ended offer would show its
// action text again.
void LDirectMessageVC::viewWillAppear(bool animated)
{
    LViewController::viewWillAppear(animated);
    setupFrames();
    setupCountdownLabel();
}

void LDirectMessageVC::viewDidAppear(bool animated)
{
    LViewController::viewDidAppear(animated);
    if (m_delegate)
        m_delegate->directMessageAppeared(*this);
}

// Applies the definition in layers: a preset gives the base look, fixed values adjust it, and the
// message's optional values come last so that they win. A zero size or an absent colour leaves
// that choice to the layer below. Centres are set at the very end, because a change of size would
// move them.
void LDirectMessageVC::setupFrames()
{
    if (!m_dmDef)
        return;
    const LDirectMessageDef& def = *m_dmDef;
    if (contentFrame) {
        QVFramePresets::setupAsBlueMenuBGFrame(*contentFrame);
        contentFrame->clearGradient();
        contentFrame->setBackgroundColor(clearColor());
        contentFrame->setCornerRadius(0);
        contentFrame->textStyle = 22;
        contentFrame->textJustification = 9;
        contentFrame->textVerticalInset = 20;
        contentFrame->textHorizontalMargin = 8;
        contentFrame->textMaxLines = 0;
        contentFrame->imageJustification = 16;
        if (const std::string image = def.fullSizeBGImageName(); !image.empty()) {
            contentFrame->imageJustification = 1;
            contentFrame->setImage(UIImage::assetImageNamed(image));
        }
        if (const uint32_t size = def.titleFontSize())
            contentFrame->textSize = float(size);
        contentFrame->setText(def.title());
        contentFrame->textColor = def.titleFontColor();
        contentFrame->textOutlineColor = def.titleFontOutlineColor();
        contentFrame->setNeedsDisplay();
    }
    if (descriptionLabel) {
        descriptionLabel->setZFont(LFrame::fontForStyle(2));
        descriptionLabel->setText(def.text());
        descriptionLabel->setTextColor(whiteColor());
        if (std::optional<Color> colour = def.messageTextColor())
            descriptionLabel->setTextColor(*colour);
        if (const uint32_t size = def.messageTextFontSize())
            descriptionLabel->setZFont(LFrame::fontForStyle_withSize(2, float(size)));
    }
    if (buttonFrame) {
        QVFramePresets::setupAsRQMenuButtonFrame(*buttonFrame);
        buttonFrame->clearGradient();
        buttonFrame->setFrameBackgroundColor(Color { 9 / 255.0f, 53 / 255.0f, 83 / 255.0f, 1 });
        buttonFrame->setText(def.actionButtonText());
        // Only the size is replaced, so the origin stays and the centre shifts: a frame at x 10
        // growing from 100 to 200 wide moves its centre from 60 to 110. The setCenter call at the
        // end places it anew.
        Rect frame = buttonFrame->frame();
        frame.size = Size { float(def.buttonWidth()), float(def.buttonHeight()) };
        buttonFrame->setFrame(frame);
        if (button)
            button->setFrame(Rect { { 0, 0 }, { frame.size.width, frame.size.height } });
        if (std::optional<Color> border = def.buttonBorderColor()) {
            buttonFrame->borderColor = *border;
            buttonFrame->innerBorderColor = *border;
        }
        if (std::optional<Color> background = def.buttonColor())
            buttonFrame->setFrameBackgroundColor(*background);
        if (std::optional<Color> text = def.buttonTextColor())
            buttonFrame->textColor = *text;
        if (const uint32_t size = def.buttonTextFontSize())
            buttonFrame->textSize = float(size);
        buttonFrame->setNeedsDisplay();
    }
    if (closeButtonFrame) {
        QVFramePresets::setupAsRQMenuCloseButton(*closeButtonFrame);
        closeButtonFrame->setHidden(def.hideCloseButton());
    }
    // A width of 0 keeps the width from the layout. The height is left alone in either case.
    if (descriptionLabel && def.messageWidth() != 0) {
        Rect frame = descriptionLabel->frame();
        frame.size.width = float(def.messageWidth());
        descriptionLabel->setFrame(frame);
    }
    setCenter(descriptionLabel.get(), def.messageCenterX(), def.messageCenterY());
    setCenter(buttonFrame.get(), def.buttonCenterX(), def.buttonCenterY());
    setCenter(countdownLabel.get(), def.countdownCenterX(), def.countdownCenterY());
    setCenter(closeButtonFrame.get(), def.closeCenterX(), def.closeCenterY());
}

// Can run on each appearance: m_listening keeps the timer from getting this listener twice. Type 0
// means no countdown and hides the label.
void LDirectMessageVC::setupCountdownLabel()
{
    if (!countdownLabel)
        return;
    if (!m_dmDef || m_dmDef->countdownType() == 0) {
        countdownLabel->setHidden(true);
        return;
    }
    countdownLabel->setHidden(false);
    countdownLabel->setTextColor(m_dmDef->countdownFontColor());
    if (!m_listening) {
        m_listening = true;
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kCountdownTick);
    }
    if (const int32_t size = m_dmDef->countdownFontSize(); size > 0)
        countdownLabel->setZFont(LFrame::fontForStyle_withSize(9, float(size)));
    // Draws the first text at once instead of after the first tick. If the element has already
    // ended, this call also removes the listener added just above.
    updateCountdownTimer();
}

void LDirectMessageVC::stopCountdown()
{
    if (!m_listening)
        return;
    m_listening = false;
    LGameTimer::sharedTimer()->removeTimerListener(*this);
}

// A tick that still arrives after stopCountdown is ignored, so it cannot write over the final
// text.
void LDirectMessageVC::timerFired(float)
{
    if (m_listening)
        updateCountdownTimer();
}

// Gives the seconds until the element's end, by the store's clock. updateCountdownTimer treats 0
// or less as over, and failures land there too: no store or an unknown kind gives 0, a missing
// element gives minus the current time. With now at 1000, an end at 1090 gives 90 and no end gives
// -1000.
double LDirectMessageVC::remainingSecondsForTimedElementId_type(const std::string& identifier, const std::string& kind)
{
    Ref<LStore> store = LStore::sharedStore();
    if (!store)
        return 0;
    const double now = store->dataService().currentTime().secondsSince1970;
    std::optional<Date> end;
    if (kind == "promotion") {
        if (Ref<LStorePromotion> promotion = store->promotionWithIdentifier(identifier))
            end = promotion->endTime();
    } else if (kind == "bundle") {
        if (Ref<LStoreBundle> bundle = store->bundleForAppStoreIdentifier(identifier))
            end = bundle->endTime();
    } else if (kind == "currency_pack") {
        if (Ref<LStoreCurrencyPack> pack = store->currencyPackForAppStoreIdentifier(identifier))
            end = pack->endTime();
    } else {
        return 0;
    }
    // An element that is missing or has no end counts as ended at the start of 1970.
    return (end ? end->secondsSince1970 : 0) - now;
}

void LDirectMessageVC::updateCountdownTimer()
{
    if (!m_dmDef || m_dmDef->countdownType() != 1 || !countdownLabel)
        return;
    const double remaining
        = remainingSecondsForTimedElementId_type(m_dmDef->countdownPromoId(), m_dmDef->countdownPromoType());
    // The listener is removed here, so an end time moved later shows only when the popup appears
    // again and setupCountdownLabel starts over.
    if (remaining <= 0) {
        countdownLabel->setText(messageText("directMessage.countdown.timeExpired"));
        stopCountdown();
        if (buttonFrame)
            buttonFrame->setText(messageText("global.okButton"));
        return;
    }
    std::string left;
    // At 90 seconds left the long text is used, at exactly 60 the short one. The long form takes a
    // date, so the remaining time is added to the wall clock: a wallTime of 5000 gives 5090. The
    // store's own end date would bring in any difference between the two clocks.
    if (remaining > kLongCountdownSeconds)
        left = NSDate::countDownString(Date { Clock::shared().wallTime() + remaining });
    else
        left = QVGameUtilities::shortFormattedTimeDisplayForTime(remaining);
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    countdownLabel->setText(strings
            ? strings->stringForKey_replacements("directMessage.countdown.text", { { "left", Value(left) } })
            : left);
}

// The delegate may close the popup and drop the last outside reference to it, so protect keeps
// this object alive until the method returns. The local Ref does the same for the delegate, which
// could be replaced during the call.
void LDirectMessageVC::closeClicked()
{
    Ref<LDirectMessageVC> protect(this);
    LAudioSystem::sharedSystem()->playUISound(kButtonSound);
    if (Ref<LDirectMessageDelegate> delegate = m_delegate)
        delegate->closeClicked(*this);
}

void LDirectMessageVC::buttonClicked()
{
    Ref<LDirectMessageVC> protect(this);
    LAudioSystem::sharedSystem()->playUISound(kButtonSound);
    if (!m_delegate || !m_dmDef)
        return;
    const std::string parameter = m_dmDef->actionParameter();
    Value parameters = Value::dictionary();
    // An empty parameter is left out of the dictionary. QVDirectMessageDelegate reads a missing
    // param as an empty string, so both ends agree.
    if (!parameter.empty())
        parameters.set("param", parameter);
    Ref<LDirectMessageDelegate> delegate = m_delegate;
    delegate->buttonClicked_withAction_parameters(*this, m_dmDef->actionIdentifier(), parameters);
}

// ---- The game's side -----------------------------------------------------------------------

namespace {

std::string identifierOf(const LDirectMessageVC& screen)
{
    return screen.dmDef() ? screen.dmDef()->definitionIdentifier() : std::string();
}

void recordPopup(const LDirectMessageVC& screen, const char* button, const char* value)
{
    if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance()) {
        analytics->addButtonClick_fromPage(button, "LDirectMessageVC");
        analytics->addEvent_action_name_value("DirectMessage", "Popup", Value(identifierOf(screen)), Value(value));
    }
}

} // namespace

void QVDirectMessageDelegate::directMessageAppeared(LDirectMessageVC& screen)
{
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->viewedDirectMessage(identifierOf(screen));
}

// protect covers the case where m_closed releases the screen and with it the last reference to
// this delegate.
void QVDirectMessageDelegate::closeClicked(LDirectMessageVC& screen)
{
    Ref<QVDirectMessageDelegate> protect(this);
    recordPopup(screen, "close", "Close clicked");
    if (m_closed)
        m_closed();
}

// Both records are made before the action is looked at, so an unknown action still counts as a
// click. m_closed is not run here; it belongs to closeClicked alone.
void QVDirectMessageDelegate::buttonClicked_withAction_parameters(
    LDirectMessageVC& screen, const std::string& action, const Value& parameters)
{
    Ref<QVDirectMessageDelegate> protect(this);
    recordPopup(screen, "action", "Action clicked");
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->clickedDirectMessageAction(identifierOf(screen));
    const std::string parameter = parameters["param"].isString() ? parameters["param"].stringValue() : std::string();
    LDefinitionProxy<QVStoreCategoryDef> category;
    if (action == "qv.store.pets")
        category = QVStoreCategoryDef::pets();
    else if (action == "qv.store.businesses")
        category = QVStoreCategoryDef::businesses();
    else if (action == "qv.store.decorations")
        category = QVStoreCategoryDef::townDecorations();
    else if (action == "qv.store.bank")
        category = QVStoreCategoryDef::currencyPacks();
    else if (action == "qv.open.url") {
        URLOpener::shared()->openURL(parameter);
        return;
    } else
        return;
    if (QVTownViewController* town = QVTownViewController::townVC()) {
        // A category without a valid definition is passed on as null. The parameter goes along
        // unchanged, so qv.store.pets with the param "x" opens the store state with the pets
        // category and "x".
        Ref<QVStoreCategoryDef> def
            = category.proxy()->hasValidGameDefinition() ? category.get() : Ref<QVStoreCategoryDef>();
        town->switchToIsoState(makeRef<QVIsoStateStore>(def, parameter));
    }
}
