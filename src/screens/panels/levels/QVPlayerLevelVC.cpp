/*
 * Fills the player level popup from the local player and the default level curve whenever it is
 * about to appear, and passes a press on its button to whoever opened it. Outlets arrive through
 * the properties registered here; viewWillAppear then runs setupFrames, which styles the frames
 * that are present and writes the title and the experience line. The title takes its number from
 * runtimeLevelToDisplay, the same override the base class lists unlocks by. The popup does not
 * close itself: buttonClicked calls the delegate and the close block, and leaves the closing to
 * them.
 */
#include "screens/panels/levels/QVPlayerLevelVC.h"

#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVLevelEntryDef.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/ui/Colors.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"

using namespace platform;

namespace {

// Registers one outlet under its name, with a getter and a setter that work through the pointer to
// member; as a template it takes frames, buttons and labels alike.
template <typename T>
void popupOutlet(platform::ClassBuilder<QVPlayerLevelVC>& builder, const char* name, Ref<T> QVPlayerLevelVC::*member)
{
    builder.property(
        name, [member](QVPlayerLevelVC& vc) { return vc.*member; },
        [member](QVPlayerLevelVC& vc, Ref<T> value) { vc.*member = std::move(value); });
}

} // namespace

QV_DEFINE_CLASS(QVPlayerLevelVC, QVPlayerLevelBaseVC, builder)
{
    popupOutlet(builder, "contentFrame", &QVPlayerLevelVC::contentFrame);
    popupOutlet(builder, "wrapperFrame", &QVPlayerLevelVC::wrapperFrame);
    popupOutlet(builder, "posterFrame", &QVPlayerLevelVC::posterFrame);
    popupOutlet(builder, "unlock1Frame", &QVPlayerLevelVC::unlock1Frame);
    popupOutlet(builder, "unlock2Frame", &QVPlayerLevelVC::unlock2Frame);
    popupOutlet(builder, "unlock3Frame", &QVPlayerLevelVC::unlock3Frame);
    popupOutlet(builder, "unlock4Frame", &QVPlayerLevelVC::unlock4Frame);
    popupOutlet(builder, "buttonFrame", &QVPlayerLevelVC::buttonFrame);
    popupOutlet(builder, "button", &QVPlayerLevelVC::button);
    popupOutlet(builder, "levelInfoLabel", &QVPlayerLevelVC::levelInfoLabel);
    popupOutlet(builder, "descLabel", &QVPlayerLevelVC::descLabel);
}

QVPlayerLevelVC::QVPlayerLevelVC()
    : QVPlayerLevelBaseVC(kNibName)
{
    setMenuPushTransition(4);
    setMenuPopTransition(3);
    declareLayoutAction("buttonClicked", &QVPlayerLevelVC::buttonClicked);
}

// Releases the popup's own outlets after the base class has had its turn; setupFrames passes over
// an outlet that is null.
void QVPlayerLevelVC::resetIBOutlets()
{
    QVPlayerLevelBaseVC::resetIBOutlets();
    contentFrame = wrapperFrame = posterFrame = unlock1Frame = unlock2Frame = unlock3Frame = unlock4Frame = buttonFrame
        = nullptr;
    button = nullptr;
    levelInfoLabel = descLabel = nullptr;
}

// Turns the model's level into the 1-based one on display: a stored 4 gives 5, and without a
// player the result is 1.
int32_t QVPlayerLevelVC::runtimeLevelToDisplay() const
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    return (player ? player->level() : 0) + 1;
}

void QVPlayerLevelVC::viewWillAppear(bool animated)
{
    QVPlayerLevelBaseVC::viewWillAppear(animated);
    setupFrames();
}

void QVPlayerLevelVC::setupFrames()
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (contentFrame) {
        contentFrame->setFrameBackgroundColor(clearColor());
        contentFrame->setBackgroundColor(clearColor());
        contentFrame->setCornerRadius(10);
        contentFrame->imageJustification = 1;
        contentFrame->setImage(UIImage::assetImageNamed("Popup_Window"));
        contentFrame->scaleImage = true;
        contentFrame->keepImageProportions = false;
        contentFrame->textStyle = 22;
        contentFrame->textColor = whiteColor();
        contentFrame->textOutlineColor = Color { 3 / 255.0f, 83 / 255.0f, 132 / 255.0f, 1 };
        contentFrame->textVerticalInset = 22;
        contentFrame->textJustification = 9;
        // The title names the level being worked towards: a stored level of 4 displays as 5, so
        // "next" becomes 6.
        contentFrame->setText(strings->stringForKey_replacements(
            "player.level.title", { { "next", Value(int64_t(runtimeLevelToDisplay()) + 1) } }));
        contentFrame->setNeedsDisplay();
    }
    if (posterFrame) {
        posterFrame->setFrameBackgroundColor(clearColor());
        posterFrame->setBackgroundColor(clearColor());
        posterFrame->imageJustification = 1;
        posterFrame->setImage(UIImage::assetImageNamed("Popup_Large"));
    }
    if (wrapperFrame) {
        wrapperFrame->setCornerRadius(10);
        wrapperFrame->setFrameBackgroundColor(Color { 0, 0, 0, 128 / 255.0f });
    }
    if (descLabel) {
        descLabel->setBackgroundColor(clearColor());
        descLabel->setZFont(LFrame::fontForStyle(9));
        descLabel->setTextColor(whiteColor());
        descLabel->setText(strings->stringForKey("player.level.info"));
    }
    setupUnlockFrames();
    if (levelInfoLabel) {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        const int32_t level = player ? player->level() : 0;
        Ref<QVLevelCurveDef> curve = QVLevelCurveDef::defaultLevelCurve();
        // Stays 0 when there is no curve or the curve has no entries.
        int64_t next = 0;
        if (curve && !curve->levels().empty()) {
            // Takes the entry after the player's level, or the last one when the curve ends there.
            // With 10 entries, level 4 reads index 5, while level 9 and level 12 both read index
            // 9. The emptiness test above keeps size() - 1 from wrapping round.
            const size_t index = size_t(level) + 1 < curve->levels().size()
                ? size_t(level) + 1
                : std::min(size_t(level), curve->levels().size() - 1);
            next = curve->levels()[index]->xpRequired();
        }
        levelInfoLabel->setZFont(LFrame::fontForStyle(2));
        // On the popup's blue board.
        levelInfoLabel->setTextColor(whiteColor());
        levelInfoLabel->setText(strings->stringForKey_replacements("pet.levelscreen.happiness",
            { { "currentXP", Value(QVGameUtilities::formattedStringForNumber(Value(player ? player->xp() : 0))) },
                { "nextXP", Value(QVGameUtilities::formattedStringForNumber(Value(next))) } }));
    }
    if (buttonFrame)
        setupButtonFrame(*buttonFrame);
}

void QVPlayerLevelVC::buttonClicked()
{
    // Either callback may release the last reference to this screen, and m_closeBlock is still
    // read after the delegate returns, so a reference is held until the end. When both are set,
    // both run, the delegate first.
    Ref<QVPlayerLevelVC> protect(this);
    if (m_delegate)
        m_delegate->closeClicked();
    if (m_closeBlock)
        m_closeBlock();
}
