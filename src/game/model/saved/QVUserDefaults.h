#pragma once

// The one place that knows the keys under which the game keeps values in the user
// defaults. Game keys are "org.example.quillvale.QV.<name>"; per-user keys add
// "?userId=<id>" with the logged-in user (0 before any login), so two players on one
// device keep their own inactive time, last login date and manual location.
//
//   QVUserDefaults::setInactiveTime(LSynchronizedDate::sharedDate().timeIntervalSince1970());
//   if (QVUserDefaults::haveLastManualLocation()) ...

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QVUserDefaults {
public:
    QVUserDefaults() = delete;

    // The reverse-domain prefix of the game's keys (also of its cloud store keys).
    static constexpr const char* kGameKeyPrefix = "org.example.quillvale";
    // The game key of a name: "org.example.quillvale.QV.inactiveTime".
    static std::string gameKey(std::string_view name);
    // The per-user form of a game key, for the user logged in now.
    static std::string userSpecificKey(std::string_view key);

    // Values under the per-user form of a key.
    static void setDefaultsValue_forKey(const platform::Value& value, std::string_view key);
    static platform::Value getDefaultsValueForKey(std::string_view key);
    static void removeDefaultsValueforKey(std::string_view key);

    // Seconds since 1970 (synchronised clock) when the game last resigned active; 0 removes it.
    static void setInactiveTime(double secondsSince1970);
    static double inactiveTime();

    static void setLastLoginDate(platform::Date date);
    static std::optional<platform::Date> getLastLoginDate();

    static bool haveLastManualLocation();
    // Latitude and longitude.
    static std::pair<double, double> lastManualLocation();
    static void setManualLocation(double latitude, double longitude);

    // The setters below save the user defaults at once.
    static platform::Value loadingImagesInfo();
    static void setLoadingImagesInfo(const platform::Value& info);
    static platform::Value settingsInfo();
    static void setSettingsInfo(const platform::Value& settings);
    static bool showIntroMovie();
    static void setShowIntroMovie(bool show);
    // Device absolute time (seconds since 2001) of the last accepted upload of the saved
    // game; a time after the present (the clock was set back) reads, and is stored, as now.
    static double lastServerSynchTime();
    static void setLastServerSynchTime(double absoluteTime);
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);

    // The device's present absolute time (seconds since 2001).
    static double deviceAbsoluteTime();

    // Plain keys that other parts read or write directly, gathered here.
    static constexpr const char* kUserIdKey = "user_id";
    static constexpr const char* kTestGroupKey = "test_group";
    static constexpr const char* kBuildIdKey = "build_id";
    static constexpr const char* kForceRelogonKey = "force_relogon";
    static constexpr const char* kResetUserAlwaysKey = "reset_user_always";
    static constexpr const char* kResetUserOneShotKey = "reset_user_one_shot";
    static constexpr const char* kDataOverrideKey = "data_override";
    static constexpr const char* kDisableTutorialsKey = "disable_tutorials";
    static constexpr const char* kDebugIsoGridKey = "debug_iso_grid";
    static constexpr const char* kApnsUserInfoKey = "apnsUserInfo";
};
