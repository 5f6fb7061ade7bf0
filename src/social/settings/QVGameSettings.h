#pragma once

// The player's settings: music, sound effects, the public view and one switch per kind of
// local notification (the pet check-in kind has none), kept as one dictionary for the
// process, saved in the user defaults and, where the device offers one, in the cloud
// key-value store so that the player's devices share them. When both copies exist the
// more recently changed one wins (equal times: the device's own). The Definitions load step
// builds the dictionary and the Finalize step applies it; the settings screen
// (`QVGameSettingsVC`) takes these operations as its own.
//
//   QVGameSettings::initializeSettings();
//   QVGameSettings::setBooleanValue_forKey(false, "music");
//   QVGameSettings::applyUserGameSettings();
//
// Main thread only.

#include "platform/foundation/Value.h"

#include <string>
#include <vector>

class QVGameSettings {
public:
    QVGameSettings() = delete;

    static constexpr const char* kMusicKey = "music";
    static constexpr const char* kSoundFxKey = "soundfx";
    static constexpr const char* kPublicViewKey = "publicView";
    static constexpr const char* kLastUpdatedAtKey = "lastUpdatedAt";

    // The six kinds with a switch, in the screen's order.
    static const std::vector<std::string>& getAllNotifications();
    // "notifications.<key>".
    static std::string settingsKeyForNotificationKey(const std::string& notificationKey);
    // Each switch's default: the kind's definition's enabledByDefault.
    static platform::Value getNotificationDefaults();
    // Music, sound effects and the public view on, "lastUpdatedAt" 0, the notification defaults.
    static platform::Value getDefaultSettings();
    // The key of the settings in the cloud store.
    static std::string cloudSettingsKey();

    // Rebuilds the dictionary: the defaults overlaid with the winning copy, keys the
    // defaults do not know dropped. Nothing is written back.
    static void initializeSettings();
    // The cloud copy (null without a cloud store or without a copy there); starts observing
    // the store's external changes.
    static platform::Value fetchSettingsFromICloud();
    // Another device changed the cloud copy: it takes effect at the next initializeSettings.
    static void iCloudSettingsDidChange(const std::vector<std::string>& changedKeys);
    // Stamps "lastUpdatedAt" and writes the dictionary to both copies.
    static void synchronizeSettings();

    // The dictionary (null before initializeSettings).
    static platform::Value settings();
    static bool getBooleanSettingForKey(const std::string& key);
    static void setBooleanValue_forKey(bool value, const std::string& key);

    // Sound effects and music muted where switched off; each notification kind switched in the
    // notification service. Asserts that the dictionary was built ("USER SETTINGS NIL!").
    static void applyUserGameSettings();
};
