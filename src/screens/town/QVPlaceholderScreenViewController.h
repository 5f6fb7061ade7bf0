#pragma once

// Stands for a screen that is not built yet: a card with the screen's name and one
// button for each delegate call the real screen would make. A button (or `press`)
// writes a log line and passes the call to the asker. Touches beside the card go through.
// Used through QVHostedScreenServices.
// The operations its host asks of it are logged and kept in order.

#include "screens/town/QVHostedScreenServices.h"

#include "view/uilib/LViewController.h"

#include <string>
#include <vector>

class QVPlaceholderScreenViewController : public LViewController, public QVHostedScreenOperations {
    QV_DECLARE_CLASS(QVPlaceholderScreenViewController)
public:
    QVPlaceholderScreenViewController() = default;
    explicit QVPlaceholderScreenViewController(QVHostedScreenServices::Request request);

    void loadView() override;

    const std::string& screenName() const { return m_request.name; }
    const std::vector<std::string>& calls() const { return m_request.calls; }
    const platform::Value& arguments() const { return m_request.arguments; }
    // Makes the delegate call as its button would; false when the screen has no such call.
    bool press(const std::string& call);
    // The same with what the call carries.
    bool press(const std::string& call, const platform::Value& argument);

    void performHostedOperation(const std::string& operation, const platform::Value& argument) override;
    // The operations asked of it, in order.
    const std::vector<std::string>& performedOperations() const { return m_operations; }

private:
    QVHostedScreenServices::Request m_request;
    std::vector<std::string> m_operations;
};
