/*
 * Stores typed game values in the platform's user defaults under two kinds of key. Inactive time,
 * last login date and manual location pass through the three per-user helpers, which add the user
 * id to the game key; the other values use the game key alone and are shared by all users of the
 * device. The setters of the shared values synchronise at once, while the per-user ones leave that
 * out.
 */
#include "game/model/saved/QVUserDefaults.h"

#include "base/network/QVUserConnection.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"

namespace {

Ref<platform::UserDefaults> defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

const std::string& inactiveTimeKey()
{
    // Can be cached for the whole run because it holds no user id; that part is added at each
    // access.
    static const std::string key = QVUserDefaults::gameKey("inactiveTime");
    return key;
}

} // namespace

std::string QVUserDefaults::gameKey(std::string_view name)
{
    return platform::stringWithFormat("%@.QV.%@", kGameKeyPrefix, std::string(name));
}

std::string QVUserDefaults::userSpecificKey(std::string_view key)
{
    // The id is read at every call, so a change of user switches to other entries. A time stored
    // for user 42 ends in "?userId=42" and is not found by user 43.
    return platform::stringWithFormat("%@?userId=%qi", std::string(key), QVUserConnection::instance()->userId());
}

void QVUserDefaults::setDefaultsValue_forKey(const platform::Value& value, std::string_view key)
{
    defaults()->setObject_forKey(value, userSpecificKey(key));
}

platform::Value QVUserDefaults::getDefaultsValueForKey(std::string_view key)
{
    return defaults()->objectForKey(userSpecificKey(key));
}

void QVUserDefaults::removeDefaultsValueforKey(std::string_view key)
{
    defaults()->removeObjectForKey(userSpecificKey(key));
}

void QVUserDefaults::setInactiveTime(double secondsSince1970)
{
    if (secondsSince1970 == 0)
        removeDefaultsValueforKey(inactiveTimeKey());
    else
        setDefaultsValue_forKey(secondsSince1970, inactiveTimeKey());
}

double QVUserDefaults::inactiveTime()
{
    return getDefaultsValueForKey(inactiveTimeKey()).doubleValue();
}

void QVUserDefaults::setLastLoginDate(platform::Date date)
{
    setDefaultsValue_forKey(date, gameKey("lastLoginDate"));
}

std::optional<platform::Date> QVUserDefaults::getLastLoginDate()
{
    platform::Value stored = getDefaultsValueForKey(gameKey("lastLoginDate"));
    // An entry that is absent or of another type gives no date, so callers can tell a first login
    // from a stored one.
    if (!stored.isDate())
        return std::nullopt;
    return stored.dateValue();
}

bool QVUserDefaults::haveLastManualLocation()
{
    // Both halves must be numbers, since the two coordinates are separate entries and one alone is
    // no location.
    return getDefaultsValueForKey(gameKey("lastManualLat")).isNumber()
        && getDefaultsValueForKey(gameKey("lastManualLng")).isNumber();
}

std::pair<double, double> QVUserDefaults::lastManualLocation()
{
    // Nothing is checked here; ask haveLastManualLocation first to tell a stored location from
    // none.
    return { getDefaultsValueForKey(gameKey("lastManualLat")).doubleValue(),
        getDefaultsValueForKey(gameKey("lastManualLng")).doubleValue() };
}

void QVUserDefaults::setManualLocation(double latitude, double longitude)
{
    setDefaultsValue_forKey(latitude, gameKey("lastManualLat"));
    setDefaultsValue_forKey(longitude, gameKey("lastManualLng"));
}

platform::Value QVUserDefaults::loadingImagesInfo()
{
    return defaults()->objectForKey(gameKey("loadingImgsInfo"));
}

void QVUserDefaults::setLoadingImagesInfo(const platform::Value& info)
{
    defaults()->setObject_forKey(info, gameKey("loadingImgsInfo"));
    defaults()->synchronize();
}

platform::Value QVUserDefaults::settingsInfo()
{
    return defaults()->objectForKey(gameKey("settings"));
}

void QVUserDefaults::setSettingsInfo(const platform::Value& settings)
{
    defaults()->setObject_forKey(settings, gameKey("settings"));
    defaults()->synchronize();
}

bool QVUserDefaults::showIntroMovie()
{
    return defaults()->boolForKey(gameKey("showIntroMovie"));
}

void QVUserDefaults::setShowIntroMovie(bool show)
{
    defaults()->setBool_forKey(show, gameKey("showIntroMovie"));
    defaults()->synchronize();
}

double QVUserDefaults::lastServerSynchTime()
{
    const double stored = defaults()->doubleForKey(gameKey("lastServerSynch"));
    const double now = deviceAbsoluteTime();
    // Reading may also write. With 1000 stored and a present time of 900, 900 is saved and
    // returned; with 800 stored, 800 comes back unchanged. The result is therefore never later
    // than the time taken here.
    if (stored > now) {
        setLastServerSynchTime(now);
        return now;
    }
    return stored;
}

void QVUserDefaults::setLastServerSynchTime(double absoluteTime)
{
    defaults()->setDouble_forKey(absoluteTime, gameKey("lastServerSynch"));
    defaults()->synchronize();
}

bool QVUserDefaults::locationServicesEnabled()
{
    return defaults()->boolForKey(gameKey("locSvcEnabled"));
}

void QVUserDefaults::setLocationServicesEnabled(bool enabled)
{
    defaults()->setBool_forKey(enabled, gameKey("locSvcEnabled"));
    defaults()->synchronize();
}

double QVUserDefaults::deviceAbsoluteTime()
{
    // lastServerSynchTime compares stored times with this clock, so values given to
    // setLastServerSynchTime must count from the same reference date, not from 1970 as
    // setInactiveTime does.
    return platform::wallTimeSinceReferenceDate();
}
