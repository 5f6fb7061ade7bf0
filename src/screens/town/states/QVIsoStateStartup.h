#pragma once

// Every appearance of the town offers the start-up popups one after the other: the
// net-promoter survey, an interstitial advertisement, the reward for coming back after
// an absence, the received gifts and a direct message from the game's team. Each step
// shows its popup and waits for it to finish, or passes on at once; after the last the
// town goes to its default state. The town stays playable behind the popups.

#include "screens/town/QVStartupPopupServices.h"
#include "screens/town/states/QVIsoState.h"

#include "game/model/analytics/QVNetPromoter.h"

#include <optional>
#include <string>

class QVIsoStateStartup : public QVIsoState, public QVNetPromoterDelegate {
public:
    static constexpr const char* kAdLocation = "TownVC";

    QVIsoStateStartup();
    ~QVIsoStateStartup() override;

    void onEnterState() override;
    void onExitState() override;

    // Starts the next step that shows something; after the last, the default state.
    void executeNextStartupState();
    int32_t startupState() const { return m_startupState; }

    // The steps: true when the step's popup is showing.
    bool executeNetPromoter();
    bool executeChartBoost();
    bool executeReengagement();
    bool executeApplyGifts();
    bool executeDirectMessage();

    bool isChartBoostEnabled();
    // The offer earned by the absence since the game was last left, if any. Once the
    // intro tutorial is done, asking resets the absence, so one absence pays once.
    std::optional<QVEngagementOption> checkForReengagementReward();
    std::optional<QVDirectMessageInfo> getVisibleDirectMessageDef();

    // Delegate calls of the popups
    void netPromoterClosed() override;
    void exitedReengagementVC();
    void teardownApplyGiftsVC();
    // The interstitial-ads service
    bool shouldRequestInterstitial(const std::string&) { return true; }
    bool shouldDisplayInterstitial(const std::string&) { return true; }
    void didFailToLoadInterstitial(const std::string& location);
    void didNotShowInterstitial(const std::string& location);
    void didDismissInterstitial(const std::string& location);
    void didCloseInterstitial(const std::string& location);
    void didClickInterstitial(const std::string& location);

    LViewController* engagementVC() const { return m_engagementVC.get(); }
    LViewController* applyGiftsVC() const { return m_applyGiftsVC.get(); }
    QVNetPromoter* netPromoter() const { return m_netPromoter.get(); }

private:
    void stopBeingAdDelegate();

    int32_t m_startupState = -1;
    Ref<QVNetPromoter> m_netPromoter;
    Ref<LViewController> m_engagementVC;
    Ref<LViewController> m_applyGiftsVC;
    bool m_adDelegate = false;
};
