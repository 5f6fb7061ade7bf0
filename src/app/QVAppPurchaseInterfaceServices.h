#pragma once

// The purchase's activity indicator and alerts, shown by the application: the
// indicator is the application delegate's, the alerts go through the shell's alert
// presenter.

#include "game/model/saved/QVAppStoreServices.h"

class QVAppDelegate;

class QVAppPurchaseInterfaceServices final : public QVPurchaseInterfaceServices {
public:
    static void registerServices(QVAppDelegate& delegate);
    explicit QVAppPurchaseInterfaceServices(QVAppDelegate& delegate);

    void showActivityIndicatorWithMessage(const std::string& text) override;
    void hideActivityIndicator() override;
    bool isActivityIndicatorShowing() const override;
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
        const std::string& button) override;

private:
    Weak<QVAppDelegate> m_delegate;
};
