/*
 * Builds the player panel in two steps, then keeps its numbers current. create loads the layout
 * and passes it to createFromLayout, which matches outlets to members by name; the caller must
 * then call bind, which dresses whichever parts were found and registers for changes. Player model
 * changes end in refreshStatsDisplay, while the expiry notification and the timer tick both end in
 * refreshPetCheckinButton. An outlet may be empty, so the code tests each part before touching it.
 * m_bound records that the registrations were made, which makes a second bind do nothing and tells
 * the destructor whether there is anything to undo.
 */
#include "view/widgets/QVPlayerView.h"

#include "base/core/LGameTimer.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewExtensions.h"
#include "view/widgets/QVWidgetClasses.h"

#include <cmath>

using namespace platform;

QV_DEFINE_CLASS(QVPlayerView, LInvisibleView, builder)
{
    // These nine names are the same strings that createFromLayout looks up, so renaming an outlet
    // means changing both places and the layout.
    builder.property("xpProgressBackgroundFrame", &QVPlayerView::xpProgressBackgroundFrame,
        &QVPlayerView::setXpProgressBackgroundFrame);
    builder.property(
        "topRightCloudImageView", &QVPlayerView::topRightCloudImageView, &QVPlayerView::setTopRightCloudImageView);
    builder.property(
        "topLeftCloudImageView", &QVPlayerView::topLeftCloudImageView, &QVPlayerView::setTopLeftCloudImageView);
    builder.property("playerLevelFrame", &QVPlayerView::playerLevelFrame, &QVPlayerView::setPlayerLevelFrame);
    builder.property("petCheckinButton", &QVPlayerView::petCheckinButton, &QVPlayerView::setPetCheckinButton);
    builder.property("xpProgressFrame", &QVPlayerView::xpProgressFrame, &QVPlayerView::setXpProgressFrame);
    builder.property("checkinButton", &QVPlayerView::checkinButton, &QVPlayerView::setCheckinButton);
    builder.property("checkinFrame", &QVPlayerView::checkinFrame, &QVPlayerView::setCheckinFrame);
    builder.property("moneyView", &QVPlayerView::moneyView, &QVPlayerView::setMoneyView);
}

// Undoes the registrations made in bind; a panel that was never bound has none and leaves at once.
QVPlayerView::~QVPlayerView()
{
    if (!m_bound)
        return;
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    NotificationCenter::defaultCenter().removeObserver(*this);
    // The player is held weakly and may already be gone, in which case there is no observer list
    // left to leave. The static cast holds because bind stores nothing but a QVPlayerModel here.
    if (Ref<Object> player = m_observedPlayer.lock())
        static_cast<QVPlayerModel&>(*player).removeModelObserver(*this);
}

Ref<QVPlayerView> QVPlayerView::create()
{
    // Registration comes before loading, since the layout's root has to come out as a
    // QVPlayerView.
    QVWidgetClasses::registerAll();
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(kLayoutName, nullptr);
    if (!loaded) {
        log(LogLevel::Error, LogGroup::Widgets, "Player panel: " + loaded.error().localizedDescription());
        return {};
    }
    Ref<QVPlayerView> panel = createFromLayout(*loaded);
    if (!panel)
        log(LogLevel::Error, LogGroup::Widgets, "Player panel: the layout's root is no QVPlayerView");
    return panel;
}

Ref<QVPlayerView> QVPlayerView::createFromLayout(const LoadedLayout& loaded)
{
    Ref<QVPlayerView> panel = dynamicRefCast<QVPlayerView>(loaded.root);
    if (!panel)
        return {};
    // The layout's outlets belong to the panel, or to the money bar inside it.
    auto outlet = [&](const char* name) {
        // A name the layout lacks gives an empty reference, so the matching member stays empty
        // instead of the whole load failing. Only a wrong root makes createFromLayout return
        // nothing.
        auto it = loaded.outlets.find(name);
        return it == loaded.outlets.end() ? Ref<View>() : it->second;
    };
    panel->setXpProgressBackgroundFrame(dynamicRefCast<Button>(outlet("xpProgressBackgroundFrame")));
    panel->setTopRightCloudImageView(dynamicRefCast<ImageView>(outlet("topRightCloudImageView")));
    panel->setTopLeftCloudImageView(dynamicRefCast<ImageView>(outlet("topLeftCloudImageView")));
    panel->setPlayerLevelFrame(dynamicRefCast<LFrame>(outlet("playerLevelFrame")));
    panel->setPetCheckinButton(dynamicRefCast<LButton>(outlet("petCheckinButton")));
    panel->setXpProgressFrame(dynamicRefCast<LProgressFrame>(outlet("xpProgressFrame")));
    panel->setCheckinButton(dynamicRefCast<LButton>(outlet("checkinButton")));
    panel->setCheckinFrame(dynamicRefCast<LFrame>(outlet("checkinFrame")));
    panel->setMoneyView(dynamicRefCast<QVMoneyView>(outlet("moneyView")));
    // The money bar's own outlets can be handed over only once the bar itself has been found.
    if (Ref<QVMoneyView> money = panel->moneyView()) {
        money->setMoneyFrame(dynamicRefCast<LFrame>(outlet("moneyFrame")));
        money->setAddMoneyButton(dynamicRefCast<LButton>(outlet("addMoneyButton")));
        money->setSoftCurrencyImage(dynamicRefCast<ImageView>(outlet("softCurrencyImage")));
        money->setSoftCurrencyLabel(dynamicRefCast<QVFontLabel>(outlet("softCurrencyLabel")));
        money->setHardCurrencyImage(dynamicRefCast<ImageView>(outlet("hardCurrencyImage")));
        money->setHardCurrencyLabel(dynamicRefCast<QVFontLabel>(outlet("hardCurrencyLabel")));
    }
    // Buttons drive the frame they sit in.
    for (const Ref<LButton>& button : { panel->petCheckinButton(), panel->checkinButton() })
        if (button && !button->parentFrame())
            button->setParentFrame(dynamic_cast<LFrame*>(button->superview()));
    // Same rule as for the two buttons above: a parent frame that is already set is kept, and a
    // superview that is no LFrame leaves it null. This has to happen before bind, which puts the
    // pet button's image on that parent frame.
    if (Ref<QVMoneyView> money = panel->moneyView())
        if (Ref<LButton> add = money->addMoneyButton(); add && !add->parentFrame())
            add->setParentFrame(dynamic_cast<LFrame*>(add->superview()));
    return panel;
}

void QVPlayerView::bind(bool useHdOnIPad)
{
    if (m_bound)
        return;
    // Set before any work, so a nested call to bind returns early and cannot register twice.
    m_bound = true;
    // Double sizes need both the caller's wish and an iPad. With both, k is 2 and a margin of 12
    // becomes 24; with either missing, k is 1 and it stays 12.
    bool hdPad = useHdOnIPad && QVViewExtensions::isForIPad();
    float k = hdPad ? 2 : 1;
    auto asset = [useHdOnIPad](const char* name) { return UIImage::assetImageNamed_useHdOnIPad(name, useHdOnIPad); };

    if (m_xpProgressFrame) {
        QVFramePresets::setupAsRQHudProgressFrame(*m_xpProgressFrame);
        QVFramePresets::setCompletelyTransparent(*m_xpProgressFrame);
        // Assigned after both presets, so this colour stands whatever they set. The channels 149
        // and 39 out of 255 become about 0.58 and 0.15.
        m_xpProgressFrame->progressColor = Color { 1, 149.0f / 255, 39.0f / 255, 1 };
    }
    // The weak reference remembers exactly which model was observed, so the destructor leaves that
    // one even if localPlayer has come to return another.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->addModelObserver_selector(*this, &QVPlayerView::playerChanged);
        m_observedPlayer = Weak<Object>(player.get());
    }
    if (m_moneyView)
        m_moneyView->doOneTimeInit_useHdOnIPad(false, useHdOnIPad);
    if (m_xpProgressFrame) {
        LProgressTopFrame& top = *m_xpProgressFrame->topFrame();
        top.textStyle = hdPad ? 6 : 1;
        top.textJustification = 2;
        top.textHorizontalMargin = int32_t(12 * k);
        top.textColor = whiteColor();
        m_xpProgressFrame->setCornerRadius(10 * k);
        // Neither the bar nor its top frame takes touches; both must be switched off, as the top
        // frame carries its own setting.
        m_xpProgressFrame->setUserInteractionEnabled(false);
        top.setUserInteractionEnabled(false);
    }
    if (m_xpProgressBackgroundFrame) {
        m_xpProgressBackgroundFrame->setImage_forState(asset("HUD_Bar_Level"), ControlStateNormal);
        m_xpProgressBackgroundFrame->setContentMode(ViewContentMode::Center);
    }
    if (m_playerLevelFrame) {
        QVFramePresets::setCompletelyTransparent(*m_playerLevelFrame);
        m_playerLevelFrame->setImage(asset("Icon_Xp"));
        m_playerLevelFrame->textColor = blackColor();
        m_playerLevelFrame->textStyle = hdPad ? 15 : 3;
        m_playerLevelFrame->useImageAsHighlight = true;
    }
    if (m_checkinFrame) {
        m_checkinFrame->useImageAsHighlight = true;
        m_checkinFrame->textStyle = hdPad ? 15 : 3;
        m_checkinFrame->setImage(asset("HUD_CheckIn.png"));
        m_checkinFrame->textJustification = 33;
        m_checkinFrame->setFrameBackgroundColor(clearColor());
        if (m_checkinButton)
            m_checkinButton->setBackgroundColor(clearColor());
        // A negative inset, -10 or -20 when doubled, paired with a positive horizontal one of 12
        // or 24.
        m_checkinFrame->textVerticalInset = int32_t(-10 * k);
        m_checkinFrame->textHorizontalInset = int32_t(12 * k);
        m_checkinFrame->textColor = whiteColor();
    }
    for (ImageView* cloud : { m_topRightCloudImageView.get(), m_topLeftCloudImageView.get() })
        if (cloud)
            cloud->setHidden(true);
    if (m_petCheckinButton) {
        QVFramePresets::setupAsToolBarButton(*m_petCheckinButton);
        if (LFrame* frame = m_petCheckinButton->parentFrame())
            frame->setImage(asset("UI_Collections.png"));
        m_petCheckinButton->addTarget_action_forControlEvents(
            *this, &QVPlayerView::petCheckinButtonClicked, ControlEventTouchUpInside);
    }
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVPlayerView::petCheckinExpired, QVGameEvent::kPetCheckinsExpired, nullptr);
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kTimerInterval);
    // The check-in counter starts hidden until someone calls hideCheckinFrame(false). The two
    // refreshes then fill the panel straight away, without waiting for a model change or the first
    // tick.
    hideCheckinFrame(true);
    refreshStatsDisplay();
    refreshPetCheckinButton();
}

// Copies the player's current values into the parts and can be called at any time; without a local
// player it changes nothing, and the first-refresh bit stays clear.
void QVPlayerView::refreshStatsDisplay()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player)
        return;
    if (m_xpProgressFrame) {
        float progress = player->percentageProgressInLevel();
        bool first = (flags & 1u) == 0;
        // The bar and its experience text are updated together, and only when progress moved by at
        // least 2^-23, about 0.00000012. Going from 0.25 to 0.26 passes, while 0.25 again is
        // skipped. The first refresh passes regardless, otherwise a player at 0 facing a bar
        // already at 0 would never get the text.
        if (first || std::fabs(progress - m_xpProgressFrame->progress()) >= std::ldexp(1.0f, -23)) {
            m_xpProgressFrame->setProgress(progress);
            m_xpProgressFrame->topFrame()->setText(
                QVGameUtilities::formattedStringForNumber(Value(static_cast<int64_t>(player->xp()))));
            m_xpProgressFrame->setNeedsDisplay();
        }
    }
    // Set even when there is no bar. The level below is stored counting from zero, so level 0
    // shows as "1"; it is widened to 64 bits before the addition so that a 32-bit level cannot
    // overflow.
    flags |= 1u;
    // The frames redraw only when their text changes.
    if (m_playerLevelFrame)
        m_playerLevelFrame->setText(std::to_string(int64_t(player->level()) + 1));
    // The check-in data may be absent, and then the counter keeps its earlier text.
    if (m_checkinFrame && player->checkinData())
        m_checkinFrame->setText(std::to_string(player->checkinData()->numberOfAvailableCheckIns()));
}

// Shows or hides the frame around the pet button, not the button alone, so a button without a
// parent frame is left as it is.
void QVPlayerView::refreshPetCheckinButton()
{
    LFrame* frame = m_petCheckinButton ? m_petCheckinButton->parentFrame() : nullptr;
    if (!frame)
        return;
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    // Status 2: a pet checked in at its place.
    bool petsAtPlaces = stable && stable->numPetsForCheckinStatus(2) >= 1;
    // A missing stable counts as no pets and hides the frame; one pet with that status is enough
    // to show it.
    frame->setHidden(!petsAtPlaces);
}

void QVPlayerView::hideCheckinFrame(bool hidden)
{
    if (m_checkinFrame)
        m_checkinFrame->setHidden(hidden);
}

void QVPlayerView::playerChanged()
{
    refreshStatsDisplay();
}

// Updates the button as soon as a check-in runs out, ahead of the next tick.
void QVPlayerView::petCheckinExpired()
{
    refreshPetCheckinButton();
}

// The elapsed time is not needed, because the refresh reads the stable afresh. Level and
// experience are not polled here; they rely on playerChanged.
void QVPlayerView::timerFired(float)
{
    refreshPetCheckinButton();
}

void QVPlayerView::petCheckinButtonClicked()
{
}
