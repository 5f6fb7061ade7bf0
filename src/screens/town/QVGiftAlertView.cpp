/*
 * Builds the gift button and its badge once, then works out afresh on each trigger whether they
 * show. The timer, the tracker's observer, the tutorial notification and ranGiftGrant all lead to
 * refreshAlertView, which touches the views only where the answer differs from what is on screen.
 * oneTimeSetup has to run first; teardown undoes its registrations and is also called by the
 * destructor.
 */
#include "screens/town/QVGiftAlertView.h"

#include "base/core/LGameTimer.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/NSObjectLNotifications.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/QVGiftingDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVTownServices.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LFramePresets.h"

using namespace platform;

namespace {

constexpr const char* kFriendGiftType = "GrantFriendGift";

} // namespace

QV_DEFINE_CLASS(QVGiftAlertView, LInvisibleView, builder)
{
}

QVGiftAlertView::QVGiftAlertView() = default;

QVGiftAlertView::QVGiftAlertView(const Rect& frame)
    : LInvisibleView(frame)
{
}

QVGiftAlertView::~QVGiftAlertView()
{
    teardown();
}

void QVGiftAlertView::oneTimeSetup()
{
    if (m_didOneTimeSetup)
        return;
    m_didOneTimeSetup = true;
    setBackgroundColor(clearColor());
    const Size size = bounds().size;
    // The button is the whole view, which the layout makes the gift icon's size: the
    // button draws its image at its own size, so a smaller button let the icon spill over
    // its neighbours while only its middle took touches. The badge sits on the icon's
    // top right corner, on the rim of its disc.
    const float badge = std::min(size.width, size.height) * 0.4f;
    m_giftView = makeRef<Button>(Rect { { 0, 0 }, size });
    m_giftView->setImage_forState(UIImage::assetImageNamed_useHdOnIPad("Icon_Gift", true), ControlStateNormal);
    addSubview(*m_giftView);
    // In a 60 by 50 view the badge is 50 * 0.4 = 20 across, so it starts at x 40 and ends flush
    // with the right edge.
    m_badgeFrame = makeRef<LFrame>(Rect { { size.width - badge, 0 }, { badge, badge } });
    LFramePresets::setupAsBadgeFrame(*m_badgeFrame, redColor());
    m_badgeFrame->setUserInteractionEnabled(false);
    addSubview(*m_badgeFrame);

    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
    if (Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker()) {
        tracker->addModelObserver_selector(*this, &QVGiftAlertView::giftsChanged);
        // teardown must leave the tracker joined here, which need not be the one giftTracker()
        // returns by then, so it is remembered, weakly.
        m_observedTracker = Weak<Object>(tracker.get());
    }
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVGiftAlertView::handleTutorialComplete, QVGameEvent::kTutorialCompleted, nullptr);
    refreshAlertView();
}

void QVGiftAlertView::teardown()
{
    if (!m_didOneTimeSetup)
        return;
    // Cleared first, so a second teardown, such as the destructor's after an explicit one, returns
    // at the guard above.
    m_didOneTimeSetup = false;
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    if (Ref<Object> tracker = m_observedTracker.lock())
        if (auto* model = dynamic_cast<QVPlayerGiftTracker*>(tracker.get()))
            model->removeModelObserver(*this);
    m_observedTracker = {};
    NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVGiftAlertView::refreshAlertView()
{
    if (!m_giftView || !m_badgeFrame)
        return;
    bool hidden = true;
    int32_t count = 0;
    const double now = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    Ref<QVGiftingDefaultDef> tuning = QVGiftingDefaultDef::loadedDefault();
    const double cooldown = tuning ? tuning->giftBadgeAlertCooldownTime() : 0;
    // Before any grant m_lastGiftGrant is 0, so the difference is the whole time since 1970. After
    // a grant at 1000 with a cool-down of 30, the alert can return once now reaches 1030.
    if (now - m_lastGiftGrant >= cooldown
        && QVTownTutorialServices::shared()->tutorialComplete(QVPlayerModel::kIntroTutorialId)) {
        Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
        count = tracker ? tracker->numCachedGiftsToApply(kFriendGiftType) : 0;
        hidden = count <= 0;
    }
    // The first run sets the views even when the button already agrees, since the badge and the
    // touch setting have not been matched to it yet.
    if (!m_ranFirstUpdate || m_giftView->isHidden() != hidden) {
        m_ranFirstUpdate = true;
        m_giftView->setHidden(hidden);
        m_badgeFrame->setHidden(hidden);
        setUserInteractionEnabled(!hidden);
    }
    // The badge is redone only when its number changes, not on each tick of the timer.
    if (!hidden && m_badgeFrame->text() != std::to_string(count))
        LFramePresets::refreshBadgeNumber(*m_badgeFrame, count);
}

void QVGiftAlertView::ranGiftGrant()
{
    m_lastGiftGrant = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    refreshAlertView();
}

void QVGiftAlertView::giftsChanged()
{
    refreshAlertView();
}

void QVGiftAlertView::handleTutorialComplete(Notification&)
{
    refreshAlertView();
}

void QVGiftAlertView::timerFired(float)
{
    refreshAlertView();
}
