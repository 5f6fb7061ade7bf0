/*
 * Shows the survey alert, then records the player's vote. runNetPromoter builds the alert and
 * passes it to QVAlertPresenterServices; the answer returns to alertView_clickedButtonAtIndex,
 * which marks the survey as done, reports the vote and tells the delegate. The caller must keep
 * the returned object until then, as the alert's callback holds it only weakly.
 */
#include "game/model/analytics/QVNetPromoter.h"

#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Without a string table the key itself is shown.
std::string text(const Ref<LStringTable>& strings, std::string_view key)
{
    return strings ? strings->stringForKey(key) : std::string(key);
}

} // namespace

Ref<QVNetPromoter> QVNetPromoter::runNetPromoter()
{
    // The flag is set by an answer, not by showing the alert, so an unanswered survey can appear
    // again.
    if (platform::UserDefaults::standardUserDefaults()->boolForKey(kRanDefaultsKey))
        return {};
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    QVAlertPresenterServices::Alert alert;
    std::optional<std::string> title = strings ? strings->stringForBaseKey("netPromoter.title") : std::nullopt;
    if (title && !title->empty())
        alert.title = *title;
    alert.message = text(strings, "netPromoter.message");
    alert.cancelButtonTitle = text(strings, "netPromoter.no");
    alert.otherButtonTitle = text(strings, "netPromoter.yes");

    Ref<QVNetPromoter> promoter = makeRef<QVNetPromoter>(std::move(alert));
    Weak<QVNetPromoter> shown = promoter;
    platform::Services::get<QVAlertPresenterServices>()->showAlert(promoter->alert(), [shown](int buttonIndex) {
        if (Ref<QVNetPromoter> alive = shown.lock())
            alive->alertView_clickedButtonAtIndex(buttonIndex);
    });
    return promoter;
}

QVNetPromoter::QVNetPromoter(QVAlertPresenterServices::Alert alert)
    : m_alert(std::move(alert))
{
}

QVNetPromoterDelegate* QVNetPromoter::netPromoterDelegate() const
{
    // The weak owner tells whether the raw m_delegate pointer still has a living object behind it.
    return m_delegateOwner.lock() ? m_delegate : nullptr;
}

void QVNetPromoter::alertView_clickedButtonAtIndex(int buttonIndex)
{
    // Keeps this object alive should the delegate drop its last reference while being told.
    Ref<QVNetPromoter> protect(this);
    // Stored first, so the survey never shows again even when reporting fails.
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setBool_forKey(true, kRanDefaultsKey);
    defaults->synchronize();
    // An index other than 0 or 1 is reported as an empty vote and still counts as answered.
    std::string vote = buttonIndex == 1 ? "YES" : buttonIndex == 0 ? "NO" : "";
    QVAnalyticsManager::getInstance()->addEvent_action_name_value("NetPromoter", "Vote", {}, vote);
    // Holding the owner keeps the delegate alive during the call.
    Ref<platform::Object> owner = m_delegateOwner.lock();
    if (owner && m_delegate)
        m_delegate->netPromoterClosed();
}
