/*
 * Takes a push payload to an opened address by two paths. Both get the address from
 * redirectUrlFromUserInfo, which completes it and then checks it. The launch path hands the result
 * straight to openRedirect. The running path first needs a usable alert, then stores the address
 * in the shared delegate and shows the alert; the button callback later takes the address from
 * there and opens it.
 */
#include "app/LXPromo.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/OutsideKits.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowerScheme(const std::string& url)
{
    size_t colon = url.find(':');
    std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return scheme;
}

void openRedirect(const std::string& url)
{
    platform::URLOpener::shared()->openURL(url);
}

} // namespace

Ref<LXPromo> LXPromo::sharedLXPromo()
{
    static platform::SharedSlot<Ref<LXPromo>> slot(platform::SharedSlotScope::Process);
    Ref<LXPromo>& shared = slot.value();
    if (!shared)
        shared = makeRef<LXPromo>();
    return shared;
}

bool LXPromo::isAllowedRedirect(const std::string& url)
{
    // Refuses spaces, control characters and DEL anywhere in the address, before the scheme is
    // looked at. Bytes above 0x7F pass, as they are compared unsigned.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; }))
        return false;
    std::string scheme = lowerScheme(url);
    return scheme == "http" || scheme == "https" || scheme == platform::URLOpener::kGameScheme;
}

std::optional<std::string> LXPromo::redirectUrlFromUserInfo(const platform::Value& payload)
{
    if (payload.isNull())
        return std::nullopt;
    LLOG_INFO(LogGroup::LXPromo, "[LXPromo] Received Remote Notification: %@", payload.description());
    const platform::Value& value = payload["lxp_url"];
    if (!value.isString())
        return std::nullopt;
    std::string url = value.stringValue();
    if (url.find("://") == std::string::npos)
        url = "http://" + url;
    if (!isAllowedRedirect(url)) {
        LLOG_ERROR(
            LogGroup::LXPromo, "[LXPromo] Refused to open \"%@\": only web pages and the game's own links open", url);
        return std::nullopt;
    }
    return url;
}

platform::Value LXPromo::getAlertDict(const platform::Value& payload)
{
    const platform::Value& alert = payload["aps"]["alert"];
    if (alert.isString())
        return platform::Value::dictionary({ { "body", alert.stringValue() }, { "action-loc-key", "View" } });
    // A dictionary is passed on as it came, so a key it lacks is not filled in here.
    if (alert.isDictionary())
        return alert;
    return {};
}

void LXPromo::application_didFinishLaunchingWithOptions(platform::Application&, const platform::Value& options)
{
    const platform::Value& payload = options["UIApplicationLaunchOptionsRemoteNotificationKey"];
    if (!payload.isDictionary())
        return;
    if (std::optional<std::string> url = redirectUrlFromUserInfo(payload))
        openRedirect(*url);
}

void LXPromo::application_didReceiveRemoteNotification(platform::Application&, const platform::Value& payload)
{
    LLOG_INFO(LogGroup::LXPromo, "[LXPromo] Received Remote Notification: %@", payload.description());
    std::optional<std::string> url = redirectUrlFromUserInfo(payload);
    if (!url)
        return;
    platform::Value alert = getAlertDict(payload);
    if (!alert.isDictionary())
        return;
    Ref<LXPromoRedirectDelegate> delegate = LXPromoRedirectDelegate::sharedDelegate();
    // The address must be in the delegate before the alert shows, because the click callback
    // receives only a button index.
    delegate->setUrl(url);
    auto view = makeRef<platform::AlertView>(std::string(), alert["body"].stringValue(), delegate.get(), "Cancel",
        std::vector<std::string> { alert["action-loc-key"].stringValue() });
    view->show();
}

Ref<LXPromoRedirectDelegate> LXPromoRedirectDelegate::sharedDelegate()
{
    static platform::SharedSlot<Ref<LXPromoRedirectDelegate>> slot(platform::SharedSlotScope::Process);
    Ref<LXPromoRedirectDelegate>& shared = slot.value();
    if (!shared)
        shared = makeRef<LXPromoRedirectDelegate>();
    return shared;
}

void LXPromoRedirectDelegate::alertView_clickedButtonAtIndex(platform::AlertView&, int32_t index)
{
    if (index != 1 || !m_url)
        return;
    std::string url = *m_url;
    // Cleared before opening, so a further click finds no address and returns early.
    m_url.reset();
    openRedirect(url);
}
