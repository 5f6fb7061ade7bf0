/*
 * Shows the reward text of an engagement option and grants that reward when OK is clicked. Each
 * appearance styles the frames through setup and then writes the text; the click posts the reward,
 * pops the popup from the menu stack and tells the delegate and the exit block. The option may be
 * null: the text is then empty and no reward is posted, yet the popup still closes.
 */
#include "screens/panels/messages/QVReengagementRewardVC.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "platform/ui/Colors.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;

namespace {

template <typename T>
void popupOutlet(
    ClassBuilder<QVReengagementRewardVC>& builder, const char* name, Ref<T> QVReengagementRewardVC::*member)
{
    builder.property(
        name, [member](QVReengagementRewardVC& vc) { return vc.*member; },
        [member](QVReengagementRewardVC& vc, Ref<T> value) { vc.*member = std::move(value); });
}

} // namespace

QV_DEFINE_CLASS(QVReengagementRewardVC, LViewController, builder)
{
    popupOutlet(builder, "contentFrame", &QVReengagementRewardVC::contentFrame);
    popupOutlet(builder, "descLabel", &QVReengagementRewardVC::descLabel);
    popupOutlet(builder, "confirmFrame", &QVReengagementRewardVC::confirmFrame);
    popupOutlet(builder, "confirmButton", &QVReengagementRewardVC::confirmButton);
}

QVReengagementRewardVC::QVReengagementRewardVC(Ref<QVEngagementOptionDef> option)
    : LViewController(kNibName)
    , m_option(std::move(option))
{
    setMenuPushTransition(4);
    setMenuPopTransition(3);
    declareLayoutAction("confirmClicked", &QVReengagementRewardVC::confirmClicked);
}

void QVReengagementRewardVC::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    contentFrame = confirmFrame = nullptr;
    descLabel = nullptr;
    confirmButton = nullptr;
}

void QVReengagementRewardVC::viewWillAppear(bool animated)
{
    LViewController::viewWillAppear(animated);
    setup();
    if (descLabel)
        descLabel->setText(m_option ? m_option->inAppRewardString() : std::string());
    // Cleared after setup, so a picture left by the layout or a preset does not show.
    if (contentFrame)
        contentFrame->setImage(nullptr);
}

// Each preset writes over what came before, so the popup's own values must stay below the preset
// calls. Nothing here depends on the option, and it can run again at each appearance.
void QVReengagementRewardVC::setup()
{
    if (contentFrame) {
        QVFramePresets::setupAsBlueMenuBGFrame(*contentFrame);
        QVFramePresets::setupAsTransparent(*contentFrame);
        contentFrame->textStyle = 22;
        contentFrame->textJustification = 9;
        contentFrame->textVerticalInset = 16;
        contentFrame->textHorizontalMargin = 8;
        contentFrame->textMaxLines = 0;
        contentFrame->imageJustification = 16;
        contentFrame->borderColor = whiteColor();
        contentFrame->borderWidth = 10.0f;
        contentFrame->setNeedsDisplay();
    }
    if (descLabel) {
        descLabel->setZFont(LFrame::fontForStyle(2));
        descLabel->setTextColor(Color { 9 / 255.0f, 53 / 255.0f, 83 / 255.0f, 1 });
    }
    if (confirmFrame) {
        QVFramePresets::setupAsRQMenuButtonFrame(*confirmFrame);
        confirmFrame->clearGradient();
        confirmFrame->setFrameBackgroundColor(Color { 24 / 255.0f, 146 / 255.0f, 214 / 255.0f, 1 });
        Ref<LStringTable> strings = LStringTable::sharedStrings();
        confirmFrame->setText(strings ? strings->stringForKey("global.okButton") : std::string("OK"));
    }
}

// protect keeps the popup alive, since popping it may drop the last reference. The reward goes out
// before the pop and before both listeners, so code they run finds it already posted. The delegate
// and the block are independent: with both set, both are called, the delegate first.
void QVReengagementRewardVC::confirmClicked()
{
    Ref<QVReengagementRewardVC> protect(this);
    if (m_option)
        QVGameNotifications::notifyGrantReward(m_option->rewardNotificationData());
    if (LViewController* host = menuStackVc())
        host->popMenuViewController();
    if (m_delegate)
        m_delegate->exitedReengagementVC();
    if (m_exited)
        m_exited();
}
