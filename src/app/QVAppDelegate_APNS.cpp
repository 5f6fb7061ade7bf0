// The application delegate's push registration: the device token kept in the keychain.

#include "app/QVAppDelegate.h"

#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LLogMacro.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/Notifications.h"
#include "platform/ui/Bundle.h"

#include <cctype>

namespace {

constexpr const char* kApnsTokenKey = "apnsToken";

// The stand-in hands its token over as hex text; the phone hands over the bytes.
std::vector<uint8_t> bytesOfHex(const std::string& hex)
{
    // Reads two digits at a time, so "0AfF" gives {10, 255}. A lone last digit is dropped, and a
    // pair with a character that is not hex ends the loop, keeping the bytes read before it.
    std::vector<uint8_t> bytes;
    auto digit = [](char c) -> int {
        // The cast matters: passing a negative char to std::isdigit or std::tolower is undefined.
        if (std::isdigit(static_cast<unsigned char>(c)))
            return c - '0';
        c = char(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            break;
        bytes.push_back(uint8_t(high * 16 + low));
    }
    return bytes;
}

} // namespace

void QVAppDelegate::registerForRemoteNotificationsWithApplication()
{
    // Badges and alerts, no sound.
    Weak<QVAppDelegate> weakSelf { this };
    // Only a weak reference is captured, so a pending registration does not keep the delegate
    // alive; a token that arrives after it has gone is dropped.
    platform::Notifications::shared()->registerForRemoteNotifications([weakSelf](const std::string& token) {
        if (Ref<QVAppDelegate> self = weakSelf.lock())
            self->application_didRegisterForRemoteNotificationsWithDeviceToken(bytesOfHex(token));
    });
}

void QVAppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<uint8_t>& deviceToken)
{
    std::string text;
    // Two uppercase digits a byte, zero-padded: {10, 255} becomes "0AFF". updateAPNSToken()
    // compares text, so another format here would make an unchanged token look new.
    for (uint8_t byte : deviceToken)
        text += platform::stringWithFormat("%02X", int(byte));
    updateAPNSToken(text);
}

void QVAppDelegate::application_didFailToRegisterForRemoteNotificationsWithError(const platform::Error& error)
{
    LLOG_ERROR(LogGroup::QVAppDelegate,
        "WARNING: failed to register for remote notifications with error: %@.  This likely means a provisioning "
        "profile mismatch, or you are running on the simulator",
        error.localizedDescription());
    updateAPNSToken("");
}

std::string QVAppDelegate::apnsAppKey()
{
    // The name becomes part of the keychain identifier: an executable called "Game" gives "Game
    // APNS". Renaming the executable therefore leads to a different item, and the token stored
    // under the old name is no longer found.
    return platform::Bundle::infoDictionary()["CFBundleExecutable"].stringValue();
}

Ref<LKeychainItemWrapper> QVAppDelegate::apnsKeychainItemWrapper()
{
    // Process scope, because the item belongs to the installed app and not to one game; the
    // wrapper is built on the first call and shared by later ones.
    static platform::SharedSlot<Ref<LKeychainItemWrapper>> slot(platform::SharedSlotScope::Process);
    Ref<LKeychainItemWrapper>& item = slot.value();
    if (!item)
        item = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            platform::stringWithFormat("%@ APNS", apnsAppKey()), std::nullopt, std::nullopt);
    return item;
}

platform::Value QVAppDelegate::apnsDict()
{
    return apnsKeychainItemWrapper()->getValue();
}

std::optional<std::string> QVAppDelegate::apnsToken()
{
    const platform::Value& token = apnsDict()[kApnsTokenKey];
    if (!token.isString())
        return std::nullopt;
    return token.stringValue();
}

bool QVAppDelegate::updateAPNSToken(const std::string& token)
{
    // With nothing stored the comparison is skipped and the token is written. An equal token
    // returns false without touching the keychain, so true means that a new value was handed over.
    std::optional<std::string> stored = apnsToken();
    if (stored && *stored == token)
        return false;
    // The value set is a dictionary with this one key, so a second key kept in the same item would
    // have to be merged in here.
    apnsKeychainItemWrapper()->setValue(platform::Value::dictionary({ { kApnsTokenKey, token } }));
    return true;
}
