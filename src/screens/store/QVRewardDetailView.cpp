/*
 * Loads a reward line from its layout and fills it with one reward's icon and amount. The layout
 * sets the label and icon through the two properties defined here; the styling waits for the first
 * configureForReward, when they are in place.
 */
#include "screens/store/QVRewardDetailView.h"

#include "base/network/resources/UIImageResources.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Colors.h"
#include "view/widgets/QVSimplePageView.h"

using namespace platform;

QV_DEFINE_CLASS(QVRewardDetailView, LFrame, builder)
{
    builder.property(
        "textLabel", [](QVRewardDetailView& view) { return view.textLabel; },
        [](QVRewardDetailView& view, Ref<QVFontLabel> label) { view.textLabel = std::move(label); });
    builder.property(
        "iconImageView", [](QVRewardDetailView& view) { return view.iconImageView; },
        [](QVRewardDetailView& view, Ref<ImageView> icon) { view.iconImageView = std::move(icon); });
}

QVRewardDetailView::QVRewardDetailView() = default;

QVRewardDetailView::QVRewardDetailView(const Rect& frame)
    : LFrame(frame)
{
}

Ref<QVRewardDetailView> QVRewardDetailView::create()
{
    // Both classes are touched before the layout is read, so that they are defined when it names
    // them.
    QVRewardDetailView::staticClass();
    QVFontLabel::staticClass();
    // A layout whose view is of another class gives null here, just as a failed load does, and the
    // caller receives that null.
    Ref<QVRewardDetailView> view = dynamicRefCast<QVRewardDetailView>(QVCellNib::viewFromNib(kNibName));
    if (!view)
        log(LogLevel::Error, LogGroup::Store, "The reward line's layout holds no QVRewardDetailView");
    return view;
}

void QVRewardDetailView::doOneTimeInit()
{
    // Each configureForReward comes through here; the flag keeps the styling to the first one.
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setCornerRadius(10);
    setFrameBackgroundColor(Color { 0, 0, 0, kFrameAlpha });
    setBackgroundColor(clearColor());
    if (textLabel) {
        textLabel->setBackgroundColor(clearColor());
        textLabel->setTextColor(whiteColor());
        textLabel->setTextAlignment(TextAlignment::Left);
        textLabel->setZFont(QVUIConstants::defaultFontOfSize(14));
    }
}

void QVRewardDetailView::configureForReward(const LUIReward& reward)
{
    doOneTimeInit();
    if (textLabel)
        textLabel->setText(std::to_string(reward.value()));
    if (iconImageView)
        iconImageView->setImage(UIImage::assetImageNamed(reward.icon()));
    setNeedsDisplay();
}
