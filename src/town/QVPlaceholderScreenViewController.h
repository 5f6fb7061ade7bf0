#pragma once

// Stands for a screen that is not built yet: a card with the screen's name and one
// button for each delegate call the real screen would make. A button (or `press`)
// writes a log line and passes the call to the asker. Used through QVHostedScreenServices.

#include "town/QVHostedScreenServices.h"

#include "uilib/LViewController.h"

#include <string>
#include <vector>

class QVPlaceholderScreenViewController : public LViewController {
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

private:
    QVHostedScreenServices::Request m_request;
};
