#pragma once

// The cross-promotion redirect: a push that carries "lxp_url" opens that address, at once
// when the push launched the game, after an alert when the game was running (the alert's
// text from the push's "aps" "alert"; "Cancel" and the push's action button). An address
// without "://" is taken as "http://" followed by it. The address comes from outside the
// game, so only web pages (http, https) and the game's own scheme are opened; anything else
// is refused with a log line.
//
//   LXPromo::sharedLXPromo()->application_didReceiveRemoteNotification(application, payload);

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"

#include <optional>
#include <string>

namespace platform {
class Application;
}

class LXPromo : public platform::Object {
public:
    static Ref<LXPromo> sharedLXPromo();

    // Opens the launching push's redirect at once.
    void application_didFinishLaunchingWithOptions(platform::Application& application, const platform::Value& options);
    // Asks first, in an alert, whether to open the redirect of a push received while running.
    void application_didReceiveRemoteNotification(platform::Application& application, const platform::Value& payload);

    // The payload's redirect address, or none (no payload, no "lxp_url", or an address the
    // game does not open).
    static std::optional<std::string> redirectUrlFromUserInfo(const platform::Value& payload);
    // {"body", "action-loc-key"} from "aps" "alert": a plain text gets the action "View";
    // anything but a text or a dictionary gives none (null).
    static platform::Value getAlertDict(const platform::Value& payload);
    // Whether an address from a push may be opened: http, https or the game's own scheme.
    static bool isAllowedRedirect(const std::string& url);
};

// The redirect alert's delegate: its second button opens the kept address, "Cancel" does
// nothing.
class LXPromoRedirectDelegate : public platform::Object, public platform::AlertViewDelegate {
public:
    static Ref<LXPromoRedirectDelegate> sharedDelegate();

    const std::optional<std::string>& url() const { return m_url; }
    void setUrl(std::optional<std::string> url) { m_url = std::move(url); }
    void alertView_clickedButtonAtIndex(platform::AlertView& alertView, int32_t index) override;

private:
    std::optional<std::string> m_url;
};
