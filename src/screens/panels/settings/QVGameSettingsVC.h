#pragma once

// The player's settings and their screen. The settings are music, sound effects, the
// public view and one switch per kind of local notification (the pet check-in kind has
// none), kept as one dictionary for the process, saved in the user defaults and, where the
// device offers one, in the cloud key-value store so that the player's devices share them.
// When both copies exist the more recently changed one wins (equal times: the device's
// own). The Definitions load step builds the dictionary and the Finalize step applies it.
//
//   QVGameSettingsVC::initializeSettings();
//   QVGameSettingsVC::setBooleanValue_forKey(false, "music");
//   QVGameSettingsVC::applyUserGameSettings();
//
// The screen (the town's settings state shows it) lists the two sound switches, a switch
// per notification kind, the privacy policy and terms buttons, the support address, the
// build, and on a QA server a seventh row opening the developer menu. A switch changes its
// setting at once (both copies); the notification service learns the notification
// switches when the screen closes. Main thread only.

#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "view/widgets/QVAlertView.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class LButton;
class LFrame;

class QVGameSettingsVC : public QVSimpleDisplayViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
    QV_DECLARE_CLASS(QVGameSettingsVC)
public:
    static constexpr const char* kNibName = "QVGameSettingsView";
    static constexpr const char* kMusicKey = "music";
    static constexpr const char* kSoundFxKey = "soundfx";
    static constexpr const char* kPublicViewKey = "publicView";
    static constexpr const char* kLastUpdatedAtKey = "lastUpdatedAt";

    // ---- the settings store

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

    // ---- the screen

    // Row heights by section; the seventh section (the developer menu) only on a QA server.
    static constexpr int32_t kGeneralSection = 0, kNotificationTitleSection = 1, kNotificationSection = 2,
                             kLegalSection = 3, kSupportSection = 4, kVersionSection = 5, kDebugSection = 6;

    QVGameSettingsVC();
    ~QVGameSettingsVC() override;
    static Ref<QVGameSettingsVC> init() { return makeRef<QVGameSettingsVC>(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setupFrames();
    void resetIBOutlets() override;

    void closeClicked();
    // Told after the screen closed itself (the town's hosted-screen seam).
    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }

    void musicToggled();
    void soundToggled();
    void publicViewToggled();
    void handleNotificationToggled(platform::Control* switchButton);
    void handleToggleForSettingKey(const std::string& key);
    void privacyPolicyClicked();
    void serviceClicked();
    void openGameCenter();
    void achievementViewControllerDidFinish();

    // The table
    int32_t numberOfSectionsInTableView(platform::TableView& tableView) override;
    int32_t tableView_numberOfRowsInSection(platform::TableView& tableView, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView& tableView, platform::IndexPath indexPath) override;
    float tableView_heightForHeaderInSection(platform::TableView&, int32_t) override { return 0; }
    void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // The notification switches as the screen was made, for the change analytics.
    const platform::Value& snapshot() const { return m_snapshot; }
    // The setting key of a notification switch shown now, by the button's address.
    const std::map<std::string, std::string>& switchMap() const { return m_switchMap; }
    float leftTextInset() const { return m_leftTextInset; }

    Ref<LFrame> contentFrame;
    Ref<LFrame> closeButtonFrame;
    Ref<LButton> closeButton;
    Ref<platform::TableView> tableView;

private:
    Ref<platform::Button> makeSwitch(
        const platform::Rect& frame, bool on, const std::string& onImage, const std::string& offImage);

    platform::Value m_snapshot = platform::Value::dictionary();
    std::map<std::string, std::string> m_switchMap;
    float m_leftTextInset = 0;
    std::function<void()> m_closeBlock;
};
