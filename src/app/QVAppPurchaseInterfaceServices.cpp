/*
 * Lets the purchase code show progress and alerts without knowing the application delegate:
 * indicator calls are passed to the delegate, alerts to the alert presenter service. The delegate
 * is held weakly, so once it is gone the indicator calls do nothing.
 */
#include "app/QVAppPurchaseInterfaceServices.h"

#include "app/QVAppDelegate.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "platform/foundation/Services.h"

void QVAppPurchaseInterfaceServices::registerServices(QVAppDelegate& delegate)
{
    platform::Services::set<QVPurchaseInterfaceServices>(makeRef<QVAppPurchaseInterfaceServices>(delegate));
}

QVAppPurchaseInterfaceServices::QVAppPurchaseInterfaceServices(QVAppDelegate& delegate)
    : m_delegate(&delegate)
{
}

void QVAppPurchaseInterfaceServices::showActivityIndicatorWithMessage(const std::string& text)
{
    if (Ref<QVAppDelegate> delegate = m_delegate.lock())
        delegate->showActivityIndicatorWithMessage(text);
}

void QVAppPurchaseInterfaceServices::hideActivityIndicator()
{
    if (Ref<QVAppDelegate> delegate = m_delegate.lock())
        delegate->hideActivityIndicator();
}

bool QVAppPurchaseInterfaceServices::isActivityIndicatorShowing() const
{
    Ref<QVAppDelegate> delegate = m_delegate.lock();
    // With the delegate gone, the answer is false: no indicator can be showing.
    return delegate && !delegate->isActivityIndicatorHidden();
}

void QVAppPurchaseInterfaceServices::showAlert(
    const std::optional<std::string>& title, const std::optional<std::string>& message, const std::string& button)
{
    QVAlertPresenterServices::Alert alert;
    alert.title = title;
    // A missing message becomes empty text, while a missing title stays missing. The pressed
    // button's index is ignored, so callers learn nothing of the dismissal.
    alert.message = message.value_or("");
    alert.cancelButtonTitle = button;
    platform::Services::get<QVAlertPresenterServices>()->showAlert(alert, [](int) {});
}
