#include "screens/town/states/QVIsoStateStartup.h"

#include "platform/foundation/LogGroups.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/QVTownViewController.h"

#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/expression/LXExpression.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/saved/QVPlayerModel.h"

#include "platform/services/OutsideKits.h"

using namespace platform;

namespace {

bool introTutorialComplete()
{
    return QVTownTutorialServices::shared()->tutorialComplete(QVPlayerModel::kIntroTutorialId);
}

bool expressionHolds(const std::string& text, bool fallback)
{
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(text);
    if (!expression)
        return fallback;
    Value source = Value::dictionary({ { "player", Value(Ref<Object>(QVPlayerModel::localPlayer())) } });
    return expression->boolValueWithDefault_dataSource(fallback, LXDataSource(source));
}

// A direct message's visibility reads the player's own properties ("level >= 3").
bool playerExpressionHolds(const std::string& text)
{
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(text);
    if (!expression)
        return false;
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    return expression->boolValueWithDefault_dataSource(false, player ? LXDataSource(player) : LXDataSource());
}

} // namespace

QVIsoStateStartup::QVIsoStateStartup() = default;

QVIsoStateStartup::~QVIsoStateStartup()
{
    stopBeingAdDelegate();
}

void QVIsoStateStartup::onEnterState()
{
    QVIsoState::onEnterState();
    m_startupState = -1;
    executeNextStartupState();
}

void QVIsoStateStartup::onExitState()
{
    if (QVTownViewController* town = QVTownViewController::townVC())
        town->popAllIsoStateMenus();
    m_engagementVC = nullptr;
    if (m_netPromoter) {
        m_netPromoter->setNetPromoterDelegate<QVIsoStateStartup>(nullptr);
        m_netPromoter = nullptr;
    }
    stopBeingAdDelegate();
    QVIsoState::onExitState();
}

void QVIsoStateStartup::executeNextStartupState()
{
    Ref<QVIsoStateStartup> protect(this);
    while (m_startupState < 5) {
        ++m_startupState;
        bool showing = false;
        switch (m_startupState) {
        case 0:
            showing = executeNetPromoter();
            break;
        case 1:
            showing = executeChartBoost();
            break;
        case 2:
            showing = executeReengagement();
            break;
        case 3:
            showing = executeApplyGifts();
            break;
        case 4:
            showing = executeDirectMessage();
            break;
        default:
            if (QVTownViewController* town = QVTownViewController::townVC())
                town->switchToDefaultState();
            return;
        }
        if (showing)
            return;
    }
}

bool QVIsoStateStartup::executeNetPromoter()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    if (!player || !gameplay.proxy()->hasValidGameDefinition() || player->level() < gameplay->netPromoterLevel())
        return false;
    m_netPromoter = QVNetPromoter::runNetPromoter();
    if (!m_netPromoter)
        return false;
    m_netPromoter->setNetPromoterDelegate(this);
    return true;
}

void QVIsoStateStartup::netPromoterClosed()
{
    if (m_netPromoter) {
        m_netPromoter->setNetPromoterDelegate<QVIsoStateStartup>(nullptr);
        m_netPromoter = nullptr;
    }
    executeNextStartupState();
}

bool QVIsoStateStartup::isChartBoostEnabled()
{
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    if (!gameplay.proxy()->hasValidGameDefinition())
        return false;
    std::string text = gameplay->chartBoostEnableExpression();
    return !text.empty() && expressionHolds(text, false);
}

bool QVIsoStateStartup::executeChartBoost()
{
    if (!isChartBoostEnabled())
        return false;
    Weak<QVIsoStateStartup> weakSelf(this);
    AdService::Delegate delegate;
    delegate.didFail = [weakSelf](const std::string& location) {
        if (Ref<QVIsoStateStartup> self = weakSelf.lock())
            self->didFailToLoadInterstitial(location);
    };
    delegate.didClose = [weakSelf](const std::string& location) {
        if (Ref<QVIsoStateStartup> self = weakSelf.lock())
            self->didDismissInterstitial(location);
    };
    AdService::shared()->setDelegate(std::move(delegate));
    m_adDelegate = true;
    AdService::shared()->showInterstitial(kAdLocation);
    return true;
}

void QVIsoStateStartup::stopBeingAdDelegate()
{
    if (!m_adDelegate)
        return;
    m_adDelegate = false;
    AdService::shared()->setDelegate({});
}

void QVIsoStateStartup::didFailToLoadInterstitial(const std::string& location)
{
    LLOG_INFO(LogGroup::Startup, "Interstitial for %@ failed to load", location);
    stopBeingAdDelegate();
    executeNextStartupState();
}

void QVIsoStateStartup::didNotShowInterstitial(const std::string& location)
{
    LLOG_INFO(LogGroup::Startup, "No interstitial to show for %@", location);
    stopBeingAdDelegate();
    executeNextStartupState();
}

void QVIsoStateStartup::didDismissInterstitial(const std::string& location)
{
    LLOG_INFO(LogGroup::Startup, "Interstitial for %@ dismissed", location);
    stopBeingAdDelegate();
    executeNextStartupState();
}

void QVIsoStateStartup::didCloseInterstitial(const std::string& location)
{
    LLOG_INFO(LogGroup::Startup, "Interstitial for %@ closed", location);
}

void QVIsoStateStartup::didClickInterstitial(const std::string& location)
{
    LLOG_INFO(LogGroup::Startup, "Interstitial for %@ clicked", location);
}

std::optional<QVEngagementOption> QVIsoStateStartup::checkForReengagementReward()
{
    if (!introTutorialComplete())
        return std::nullopt;
    Ref<QVStartupPopupServices> services = QVStartupPopupServices::shared();
    const double leftAt = services->inactiveTime();
    if (!(leftAt > 0))
        return std::nullopt;
    const double now = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    const double away = now - leftAt;

    std::optional<QVEngagementOption> answer;
    std::vector<QVEngagementOption> options = services->engagementOptions();
    for (auto option = options.rbegin(); option != options.rend(); ++option) {
        if (option->engagementSeconds > away)
            continue;
        const bool expired = option->expirationBufferSeconds > 0
            && away >= option->engagementSeconds + option->expirationBufferSeconds;
        if (!expired)
            answer = *option;
        break;
    }
    // One absence is rewarded at most once.
    services->setInactiveTime(now);
    services->synchronize();
    return answer;
}

bool QVIsoStateStartup::executeReengagement()
{
    std::optional<QVEngagementOption> option = checkForReengagementReward();
    if (!option)
        return false;
    Weak<QVIsoStateStartup> weakSelf(this);
    m_engagementVC = QVHostedScreenServices::shared()->screenFor({ "QVReengagementRewardVC", { "exitedReengagementVC" },
        [weakSelf](const std::string&) {
            if (Ref<QVIsoStateStartup> self = weakSelf.lock())
                self->exitedReengagementVC();
        },
        Value::dictionary({ { "engagement", option->identifier } }) });
    pushIsoStateMenu(m_engagementVC);
    return true;
}

void QVIsoStateStartup::exitedReengagementVC()
{
    if (!m_engagementVC)
        return;
    if (QVTownViewController* town = QVTownViewController::townVC())
        town->popAllIsoStateMenus();
    m_engagementVC = nullptr;
    executeNextStartupState();
}

bool QVIsoStateStartup::executeApplyGifts()
{
    if (!introTutorialComplete() || !QVStartupPopupServices::shared()->hasGiftsToApply())
        return false;
    Weak<QVIsoStateStartup> weakSelf(this);
    m_applyGiftsVC = QVHostedScreenServices::shared()->screenFor(
        { "QVApplyGiftsViewController", { "teardownApplyGiftsVC" }, [weakSelf](const std::string&) {
             if (Ref<QVIsoStateStartup> self = weakSelf.lock())
                 self->teardownApplyGiftsVC();
         } });
    pushIsoStateMenu(m_applyGiftsVC);
    return true;
}

void QVIsoStateStartup::teardownApplyGiftsVC()
{
    if (!m_applyGiftsVC)
        return;
    Ref<LViewController> screen = m_applyGiftsVC;
    if (LViewController* host = screen->menuStackVc())
        host->popMenuViewController();
    m_applyGiftsVC = nullptr;
    executeNextStartupState();
}

std::optional<QVDirectMessageInfo> QVIsoStateStartup::getVisibleDirectMessageDef()
{
    if (!introTutorialComplete())
        return std::nullopt;
    const double now = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    for (const QVDirectMessageInfo& message : QVStartupPopupServices::shared()->directMessages()) {
        if (!message.enabled)
            continue;
        if (message.startDate && message.startDate->secondsSince1970 > now)
            continue;
        if (message.expirationDate && !(message.expirationDate->secondsSince1970 > now))
            continue;
        if (!message.visibilityExpression.empty() && !playerExpressionHolds(message.visibilityExpression))
            continue;
        return message;
    }
    return std::nullopt;
}

bool QVIsoStateStartup::executeDirectMessage()
{
    std::optional<QVDirectMessageInfo> message = getVisibleDirectMessageDef();
    if (!message)
        return false;
    // The message's own delegate returns the town to the default state when it closes.
    Ref<LViewController> screen = QVHostedScreenServices::shared()->screenFor({ "LDirectMessageVC", { "closeClicked" },
        [](const std::string&) {
            if (QVTownViewController* town = QVTownViewController::townVC())
                town->switchToDefaultState();
        },
        Value::dictionary({ { "message", message->identifier } }) });
    pushIsoStateMenu(screen);
    return true;
}
