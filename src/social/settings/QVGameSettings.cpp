/*
 * Builds, changes, saves and applies the player's settings, all held in one process-wide
 * dictionary. initializeSettings picks between the device's copy and the cloud's by their time
 * stamps and lays the winner over the defaults. A change made through setBooleanValue_forKey is
 * stamped and saved at once, but audio and notifications follow only when applyUserGameSettings
 * runs. That call needs the dictionary to exist, so initialization or a first change has to come
 * before it.
 */
#include "social/settings/QVGameSettings.h"

#include "core/LAudioSystem.h"
#include "core/LLogMacro.h"
#include "core/QVGameUtilities.h"
#include "model/saved/QVUserDefaults.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/CloudStore.h"
#include "social/notifications/QVAppleNotificationService.h"
#include "social/notifications/QVNotificationDefaultDef.h"

#include <algorithm>
#include <optional>

namespace {

constexpr const char* kSettingsLogGroup = "QVGameSettings";

// Returns a reference to the one shared value, so a caller that sets a key on it changes the
// settings for everyone.
platform::Value& currentSettings()
{
    static platform::SharedSlot<platform::Value> slot;
    return slot.value();
}

double lastUpdatedAt(const platform::Value& copy)
{
    return copy[QVGameSettings::kLastUpdatedAtKey].doubleValue();
}

} // namespace

const std::vector<std::string>& QVGameSettings::getAllNotifications()
{
    static const std::vector<std::string> keys = { "engagement", "pet_arrival", "checkins_full", "building_appointment",
        "building_construction", "pet_courier_mission" };
    return keys;
}

std::string QVGameSettings::settingsKeyForNotificationKey(const std::string& notificationKey)
{
    return "notifications." + notificationKey;
}

platform::Value QVGameSettings::getNotificationDefaults()
{
    platform::Value defaults = platform::Value::dictionary();
    // Without a valid default definition no kind is looked up, and each one takes the path below:
    // an error is logged and its switch starts on.
    bool haveDefaults = QVNotificationDefaultDef::getDefault().hasValidGameDefinition();
    for (const std::string& key : getAllNotifications()) {
        LDefinitionProxy<QVNotificationDef> definition
            = haveDefaults ? QVNotificationDefaultDef::getKey(key) : LDefinitionProxy<QVNotificationDef>();
        bool enabled = true;
        if (definition.hasValidGameDefinition())
            enabled = definition->enabledByDefault();
        else
            LLOG_ERROR(kSettingsLogGroup, "No notification definition for \"%@\": its switch starts on", key);
        defaults.set(settingsKeyForNotificationKey(key), enabled);
    }
    return defaults;
}

platform::Value QVGameSettings::getDefaultSettings()
{
    platform::Value defaults = getNotificationDefaults();
    defaults.set(kSoundFxKey, true);
    defaults.set(kMusicKey, true);
    defaults.set(kPublicViewKey, true);
    // This key must be among the defaults: initializeSettings keeps only keys found here, and the
    // time stamp would otherwise be dropped from the chosen copy.
    defaults.set(kLastUpdatedAtKey, 0.0);
    return defaults;
}

std::string QVGameSettings::cloudSettingsKey()
{
    return std::string(QVUserDefaults::kGameKeyPrefix) + ".qv.settings";
}

void QVGameSettings::initializeSettings()
{
    currentSettings() = platform::Value();
    platform::Value defaults = getDefaultSettings();
    platform::Value stored = QVUserDefaults::settingsInfo();
    platform::Value cloud = fetchSettingsFromICloud();
    // A copy of the wrong type is treated as absent, so it can neither win the comparison nor
    // reach the merge.
    if (!stored.isDictionary())
        stored = platform::Value();
    if (!cloud.isDictionary())
        cloud = platform::Value();

    platform::Value chosen;
    // With stored at 100 and cloud at 250 the cloud copy wins; at 250 each, the strict comparison
    // keeps the stored one. If just one copy exists it is taken whatever its time, and with
    // neither the defaults stand alone.
    if (!stored.isNull() && !cloud.isNull())
        chosen = lastUpdatedAt(stored) < lastUpdatedAt(cloud) ? cloud : stored;
    else
        chosen = stored.isNull() ? cloud : stored;

    platform::Value merged = defaults;
    if (chosen.isDictionary()) {
        // A copy holding "music" false and an unknown key "x" turns music off and loses "x"; a
        // switch missing from the copy keeps its default.
        for (const auto& entry : chosen.dictionaryEntries())
            if (defaults.contains(entry.key))
                merged.set(entry.key, entry.value);
    }
    currentSettings() = merged;
}

platform::Value QVGameSettings::fetchSettingsFromICloud()
{
    if (!QVGameUtilities::osSupportsICloud())
        return {};
    Ref<platform::CloudStore> store = platform::CloudStore::shared();
    // The handler is set before synchronizing, so it is in place for changes that this call brings
    // in.
    store->setChangeHandler([](const std::vector<std::string>& changedKeys) { iCloudSettingsDidChange(changedKeys); });
    // A failed synchronization is only logged; the store is still asked for the copy it has.
    if (!store->synchronize())
        LLOG_ERROR(kSettingsLogGroup, "Error synchronizing with iCoud");
    return store->objectForKey(cloudSettingsKey());
}

void QVGameSettings::iCloudSettingsDidChange(const std::vector<std::string>& changedKeys)
{
    // The answer only goes into the log line; the settings in memory stay as they are, so switches
    // do not change while the game runs.
    bool settingsChanged = std::find(changedKeys.begin(), changedKeys.end(), cloudSettingsKey()) != changedKeys.end();
    LLOG_INFO(kSettingsLogGroup, "Cloud store changed on another device (settings %@); taken at the next load",
        settingsChanged ? "changed" : "unchanged");
}

void QVGameSettings::synchronizeSettings()
{
    platform::Value& settings = currentSettings();
    if (!settings.isDictionary())
        settings = getDefaultSettings();
    // Stamped before either write, so both copies carry the same time and the next load treats
    // them as equal.
    settings.set(kLastUpdatedAtKey, QVUserDefaults::deviceAbsoluteTime());
    QVUserDefaults::setSettingsInfo(settings);
    platform::UserDefaults::standardUserDefaults()->synchronize();
    // The device's copy is already saved by now, so a system without iCloud loses nothing but the
    // sharing.
    if (!QVGameUtilities::osSupportsICloud())
        return;
    Ref<platform::CloudStore> store = platform::CloudStore::shared();
    store->setObject(cloudSettingsKey(), settings);
    if (!store->synchronize())
        LLOG_ERROR(kSettingsLogGroup, "Error synchronizing with iCoud");
}

platform::Value QVGameSettings::settings()
{
    return currentSettings();
}

bool QVGameSettings::getBooleanSettingForKey(const std::string& key)
{
    return currentSettings()[key].boolValue();
}

void QVGameSettings::setBooleanValue_forKey(bool value, const std::string& key)
{
    platform::Value& settings = currentSettings();
    // A change made before initializeSettings starts from the defaults, so a full set of switches
    // is saved and not a single key.
    if (!settings.isDictionary())
        settings = getDefaultSettings();
    settings.set(key, value);
    synchronizeSettings();
}

void QVGameSettings::applyUserGameSettings()
{
    const platform::Value& settings = currentSettings();
    QV_ASSERT(settings.isDictionary(), "USER SETTINGS NIL!");
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    // Only muting is done here: a switch that is on makes no call, and the audio system keeps the
    // state it has.
    if (!getBooleanSettingForKey(kSoundFxKey))
        audio->setSoundsMuted(true);
    if (!getBooleanSettingForKey(kMusicKey))
        audio->setBackgroundMusicMuted(true);
    Ref<QVAppleNotificationService> notifications = QVAppleNotificationService::instance();
    // Unlike the audio switches, each notification kind is passed on whether on or off.
    for (const std::string& key : getAllNotifications())
        notifications->enableType_enable(QVAppleNotificationService::notificationTypeForKey(key),
            getBooleanSettingForKey(settingsKeyForNotificationKey(key)));
}
