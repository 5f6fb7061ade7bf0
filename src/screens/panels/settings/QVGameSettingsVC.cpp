/*
 * Holds the game's settings as one shared dictionary and runs the table screen that edits them.
 * initializeSettings has to come first: it lays the device's copy or the iCloud copy, whichever is
 * newer, over the defaults. A toggle flips one key, stamps the time, saves the dictionary to the
 * device and to iCloud, then reloads the table so that the switches are drawn anew from the shared
 * values. Sound and music change at the toggle; notification choices are passed on when the screen
 * is closed, which is also when changed ones are reported to analytics.
 */
#include "screens/panels/settings/QVGameSettingsVC.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "base/core/QVGameUtilities.h"
#include "base/core/QVGameUtilitiesProvider.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVAppleNotificationService.h"
#include "game/social/notifications/QVNotificationDef.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/CloudStore.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Colors.h"
#include "screens/panels/debug/QVDebugSettingsViewController.h"
#include "screens/panels/social/QVSocialScreens.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LTableCells.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVTableHelpers.h"

#include <algorithm>
#include <optional>

namespace {

// One dictionary for the whole game, returned by reference so that callers change the shared value
// itself. It is null until initializeSettings or the first write fills it.
platform::Value& currentSettings()
{
    static platform::SharedSlot<platform::Value> slot;
    return slot.value();
}

double lastUpdatedAt(const platform::Value& copy)
{
    return copy[QVGameSettingsVC::kLastUpdatedAtKey].doubleValue();
}

} // namespace

// These keys name the notification definitions, form the setting keys and give the order of the
// rows. Renaming one loses the player's saved choice, because initializeSettings drops keys it
// does not find in the defaults.
const std::vector<std::string>& QVGameSettingsVC::getAllNotifications()
{
    static const std::vector<std::string> keys = { "engagement", "pet_arrival", "checkins_full", "building_appointment",
        "building_construction", "pet_courier_mission" };
    return keys;
}

std::string QVGameSettingsVC::settingsKeyForNotificationKey(const std::string& notificationKey)
{
    return "notifications." + notificationKey;
}

// A switch takes its start value from its definition; with no valid definition it starts on. The
// default record is checked before getKey, so that no key is looked up in a missing record.
platform::Value QVGameSettingsVC::getNotificationDefaults()
{
    platform::Value defaults = platform::Value::dictionary();
    bool haveDefaults = QVNotificationDefaultDef::getDefault().hasValidGameDefinition();
    for (const std::string& key : getAllNotifications()) {
        LDefinitionProxy<QVNotificationDef> definition
            = haveDefaults ? QVNotificationDefaultDef::getKey(key) : LDefinitionProxy<QVNotificationDef>();
        bool enabled = true;
        if (definition.hasValidGameDefinition())
            enabled = definition->enabledByDefault();
        else
            LLOG_ERROR(LogGroup::QVGameSettingsVC, "No notification definition for \"%@\": its switch starts on", key);
        defaults.set(settingsKeyForNotificationKey(key), enabled);
    }
    return defaults;
}

// Besides giving start values this is the list of accepted keys: the merge in initializeSettings
// keeps only what appears here. A new setting must therefore be added here, or its saved value is
// lost at the next load.
platform::Value QVGameSettingsVC::getDefaultSettings()
{
    platform::Value defaults = getNotificationDefaults();
    defaults.set(kSoundFxKey, true);
    defaults.set(kMusicKey, true);
    defaults.set(kPublicViewKey, true);
    // Zero marks settings that were not saved yet. The key must be present so that the merge
    // carries over the stamp of the chosen copy.
    defaults.set(kLastUpdatedAtKey, 0.0);
    return defaults;
}

std::string QVGameSettingsVC::cloudSettingsKey()
{
    return std::string(QVUserDefaults::kGameKeyPrefix) + ".qv.settings";
}

// Chooses one whole copy rather than mixing the two, then lays it over the defaults, so a setting
// added since that copy was saved gets its default. With both copies missing the defaults stand
// alone.
void QVGameSettingsVC::initializeSettings()
{
    currentSettings() = platform::Value();
    platform::Value defaults = getDefaultSettings();
    platform::Value stored = QVUserDefaults::settingsInfo();
    platform::Value cloud = fetchSettingsFromICloud();
    if (!stored.isDictionary())
        stored = platform::Value();
    if (!cloud.isDictionary())
        cloud = platform::Value();

    // The later stamp wins and a tie keeps the device's copy: 100 on the device against 250 in
    // iCloud takes iCloud, 100 against 100 takes the device. With only one copy, that one is taken
    // whatever its stamp.
    platform::Value chosen;
    if (!stored.isNull() && !cloud.isNull())
        chosen = lastUpdatedAt(stored) < lastUpdatedAt(cloud) ? cloud : stored;
    else
        chosen = stored.isNull() ? cloud : stored;

    platform::Value merged = defaults;
    if (chosen.isDictionary()) {
        for (const auto& entry : chosen.dictionaryEntries())
            if (defaults.contains(entry.key))
                merged.set(entry.key, entry.value);
    }
    currentSettings() = merged;
}

// Gives null where iCloud is not supported. A failed synchronize is only logged, and the store is
// still asked for whatever value it holds. The handler is set before synchronizing so that a
// change arriving from then on is reported.
platform::Value QVGameSettingsVC::fetchSettingsFromICloud()
{
    if (!QVGameUtilities::osSupportsICloud())
        return {};
    Ref<platform::CloudStore> store = platform::CloudStore::shared();
    store->setChangeHandler([](const std::vector<std::string>& changedKeys) { iCloudSettingsDidChange(changedKeys); });
    if (!store->synchronize())
        LLOG_ERROR(LogGroup::QVGameSettingsVC, "Error synchronizing with iCoud");
    return store->objectForKey(cloudSettingsKey());
}

// Only logs: the settings in use stay as they are, so a switch does not change while the player is
// looking at it. The next initializeSettings compares the stamps.
void QVGameSettingsVC::iCloudSettingsDidChange(const std::vector<std::string>& changedKeys)
{
    bool settingsChanged = std::find(changedKeys.begin(), changedKeys.end(), cloudSettingsKey()) != changedKeys.end();
    LLOG_INFO(LogGroup::QVGameSettingsVC, "Cloud store changed on another device (settings %@); taken at the next load",
        settingsChanged ? "changed" : "unchanged");
}

// The stamp is written before either save, so both copies carry the same time and
// initializeSettings then keeps the device's. The device is saved first and does not depend on
// iCloud being there.
void QVGameSettingsVC::synchronizeSettings()
{
    platform::Value& settings = currentSettings();
    if (!settings.isDictionary())
        settings = getDefaultSettings();
    settings.set(kLastUpdatedAtKey, QVUserDefaults::deviceAbsoluteTime());
    QVUserDefaults::setSettingsInfo(settings);
    platform::UserDefaults::standardUserDefaults()->synchronize();
    if (!QVGameUtilities::osSupportsICloud())
        return;
    Ref<platform::CloudStore> store = platform::CloudStore::shared();
    store->setObject(cloudSettingsKey(), settings);
    if (!store->synchronize())
        LLOG_ERROR(LogGroup::QVGameSettingsVC, "Error synchronizing with iCoud");
}

platform::Value QVGameSettingsVC::settings()
{
    return currentSettings();
}

bool QVGameSettingsVC::getBooleanSettingForKey(const std::string& key)
{
    return currentSettings()[key].boolValue();
}

// If nothing was loaded yet the defaults are put in first, so that the other settings have their
// values beside this one. Each call saves at once.
void QVGameSettingsVC::setBooleanValue_forKey(bool value, const std::string& key)
{
    platform::Value& settings = currentSettings();
    if (!settings.isDictionary())
        settings = getDefaultSettings();
    settings.set(key, value);
    synchronizeSettings();
}

// Passes the stored choices on to the sound system and the notification service. It needs
// initializeSettings or a write before it, as the assertion says. Sounds and music are only muted
// here; the toggle methods set both directions.
void QVGameSettingsVC::applyUserGameSettings()
{
    const platform::Value& settings = currentSettings();
    QV_ASSERT(settings.isDictionary(), "USER SETTINGS NIL!");
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    if (!getBooleanSettingForKey(kSoundFxKey))
        audio->setSoundsMuted(true);
    if (!getBooleanSettingForKey(kMusicKey))
        audio->setBackgroundMusicMuted(true);
    Ref<QVAppleNotificationService> notifications = QVAppleNotificationService::instance();
    for (const std::string& key : getAllNotifications())
        notifications->enableType_enable(QVAppleNotificationService::notificationTypeForKey(key),
            getBooleanSettingForKey(settingsKeyForNotificationKey(key)));
}

// ---- the screen

namespace {

using platform::Color;
using platform::Rect;

constexpr QVUISound kClickSound = 2;
constexpr const char* kCellIdentifier = "Cell";

Color settingsRgb(int r, int g, int b, int a = 255)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
}

void playClick()
{
    LAudioSystem::sharedSystem()->playUISound(kClickSound);
}

// Serves as the key of m_switchMap. Going through an Object reference gives the same address for a
// switch whether it comes in as a Button or as a Control.
std::string addressOf(const platform::Object& object)
{
    return platform::stringWithFormat("%p", static_cast<const void*>(&object));
}

bool showsDebugRow()
{
    return QVGameUtilities::provider()->isRunningQAServer();
}

void showTextAlert(const std::string& titleKey, const std::string& messageKey)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    Ref<platform::AlertView> alert
        = makeRef<platform::AlertView>(strings->stringForKey(titleKey), strings->stringForKey(messageKey), nullptr,
            strings->stringForKey("global.okButton"), std::vector<std::string> {});
    alert->show();
}

template <typename T>
void settingsOutlet(
    platform::ClassBuilder<QVGameSettingsVC>& builder, const char* name, Ref<T> QVGameSettingsVC::*member)
{
    builder.property(
        name, [member](QVGameSettingsVC& vc) { return vc.*member; },
        [member](QVGameSettingsVC& vc, Ref<T> value) { vc.*member = std::move(value); });
}

} // namespace

QV_DEFINE_CLASS(QVGameSettingsVC, QVSimpleDisplayViewController, builder)
{
    settingsOutlet(builder, "contentFrame", &QVGameSettingsVC::contentFrame);
    settingsOutlet(builder, "closeButtonFrame", &QVGameSettingsVC::closeButtonFrame);
    settingsOutlet(builder, "closeButton", &QVGameSettingsVC::closeButton);
    settingsOutlet(builder, "tableView", &QVGameSettingsVC::tableView);
}

// The snapshot records the notification switches as they stand when the screen is made, for
// closeClicked to compare with. Settings have to be loaded by then, or the comparison would start
// from the wrong values.
QVGameSettingsVC::QVGameSettingsVC()
    : QVSimpleDisplayViewController(kNibName)
{
    QVSocialScreens::registerLayoutClasses();
    setMenuPushTransition(1);
    setMenuPopTransition(2);
    declareLayoutAction("closeClicked", &QVGameSettingsVC::closeClicked);
    for (const std::string& key : getAllNotifications()) {
        const std::string settingKey = settingsKeyForNotificationKey(key);
        m_snapshot.set(settingKey, getBooleanSettingForKey(settingKey));
    }
}

// The table was given this screen as its data source and delegate; clearing both keeps a table
// that outlives the screen from calling into it.
QVGameSettingsVC::~QVGameSettingsVC()
{
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

void QVGameSettingsVC::resetIBOutlets()
{
    QVSimpleDisplayViewController::resetIBOutlets();
    contentFrame = closeButtonFrame = nullptr;
    closeButton = nullptr;
    tableView = nullptr;
}

void QVGameSettingsVC::viewDidLoad()
{
    QVSimpleDisplayViewController::viewDidLoad();
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
    }
}

void QVGameSettingsVC::viewWillAppear(bool animated)
{
    QVSimpleDisplayViewController::viewWillAppear(animated);
    setupFrames();
    if (tableView)
        tableView->reloadData();
}

void QVGameSettingsVC::viewDidDisappear(bool animated)
{
    QVSimpleDisplayViewController::viewDidDisappear(animated);
    // Nothing of this screen stays over the root controller (the achievements screen).
    achievementViewControllerDidFinish();
}

void QVGameSettingsVC::setupFrames()
{
    if (contentFrame) {
        // The lines below must follow the preset, which would otherwise set its own look over
        // them. Clearing the gradient and both background colours leaves the panel picture as the
        // ground behind the title.
        QVFramePresets::setupAsBlueMenuBGFrame(*contentFrame);
        contentFrame->setImage(UIImage::assetImageNamed("Quests_WoodPanel"));
        contentFrame->imageJustification = 1;
        contentFrame->setText(LStringTable::sharedStrings()->stringForKey("settings.settingsSectionTitle"));
        contentFrame->textColor = platform::whiteColor();
        contentFrame->textStyle = 22;
        contentFrame->textOutlineColor = settingsRgb(3, 83, 132);
        contentFrame->textVerticalInset = 14;
        contentFrame->setBackgroundColor(platform::clearColor());
        contentFrame->setFrameBackgroundColor(platform::clearColor());
        contentFrame->clearGradient();
        contentFrame->setNeedsDisplay();
    }
    if (closeButtonFrame) {
        QVFramePresets::setupAsRQMenuCloseButton(*closeButtonFrame);
        closeButtonFrame->setNeedsDisplay();
    }
    if (tableView) {
        tableView->setScrollEnabled(true);
        tableView->setBackgroundColor(platform::clearColor());
        tableView->setSeparatorColor(platform::clearColor());
        tableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    }
}

// Applies first, then reports, then closes. A switch flipped twice equals its snapshot and is not
// reported; pet_arrival going from on to off is sent once, as a decline.
void QVGameSettingsVC::closeClicked()
{
    Ref<QVGameSettingsVC> protect(this);
    playClick();
    applyUserGameSettings();
    for (const std::string& key : getAllNotifications()) {
        const std::string settingKey = settingsKeyForNotificationKey(key);
        const bool now = getBooleanSettingForKey(settingKey);
        if (now == m_snapshot[settingKey].boolValue())
            continue;
        QVAnalyticsManager::getInstance()->addEvent_action_name_status(
            "LocalNotification", "Set", platform::Value(settingKey), platform::Value(now ? "accept" : "decline"));
    }
    // The next close reports only what changes after this one.
    for (const std::string& key : getAllNotifications()) {
        const std::string settingKey = settingsKeyForNotificationKey(key);
        m_snapshot.set(settingKey, getBooleanSettingForKey(settingKey));
    }
    // Read before the base class closes the screen, so that the choice rests on the delegate as it
    // was at the click. The block stands in for a delegate and does not run beside one.
    const bool hasDelegate = simpleDisplayVCDelegate() != nullptr;
    QVSimpleDisplayViewController::closeClicked();
    if (!hasDelegate && m_closeBlock)
        m_closeBlock();
}

void QVGameSettingsVC::musicToggled()
{
    Ref<QVGameSettingsVC> protect(this);
    playClick();
    handleToggleForSettingKey(kMusicKey);
    LAudioSystem::sharedSystem()->setBackgroundMusicMuted(!getBooleanSettingForKey(kMusicKey));
}

void QVGameSettingsVC::soundToggled()
{
    Ref<QVGameSettingsVC> protect(this);
    handleToggleForSettingKey(kSoundFxKey);
    LAudioSystem::sharedSystem()->setSoundsMuted(!getBooleanSettingForKey(kSoundFxKey));
    // After the change, so that the click is heard when sound comes back on.
    playClick();
}

void QVGameSettingsVC::publicViewToggled()
{
    Ref<QVGameSettingsVC> protect(this);
    playClick();
    handleToggleForSettingKey(kPublicViewKey);
}

// The control alone does not say which kind it belongs to, so its address is looked up in
// m_switchMap, filled as the rows are built. A null or unknown control changes nothing.
void QVGameSettingsVC::handleNotificationToggled(platform::Control* switchButton)
{
    Ref<QVGameSettingsVC> protect(this);
    playClick();
    auto found = switchButton ? m_switchMap.find(addressOf(*switchButton)) : m_switchMap.end();
    if (found == m_switchMap.end()) {
        LLOG_ERROR(LogGroup::QVGameSettingsVC, "A notification switch that is not on the screen was toggled");
        return;
    }
    const std::string key = found->second;
    handleToggleForSettingKey(key);
}

// Flips, saves, then reloads. The reload is what changes the picture on the switch, since
// makeSwitch gives a button one image, chosen when its cell is built.
void QVGameSettingsVC::handleToggleForSettingKey(const std::string& key)
{
    setBooleanValue_forKey(!getBooleanSettingForKey(key), key);
    if (tableView)
        tableView->reloadData();
}

void QVGameSettingsVC::privacyPolicyClicked()
{
    playClick();
    showTextAlert("settings.privacyPolicyTitle", "settings.privacyPolicy.policy");
}

void QVGameSettingsVC::serviceClicked()
{
    playClick();
    showTextAlert("settings.tosTitle", "settings.privacyPolicy.service");
}

void QVGameSettingsVC::openGameCenter()
{
    // This device has no achievements screen: the click is all there is.
    playClick();
    LLOG_INFO(LogGroup::QVGameSettingsVC, "No achievements screen on this device");
}

// There is nothing to dismiss, as openGameCenter presents no screen; viewDidDisappear still calls
// this.
void QVGameSettingsVC::achievementViewControllerDidFinish()
{
}

// The count drops by one away from a QA server, which works only while kDebugSection is the last
// section.
int32_t QVGameSettingsVC::numberOfSectionsInTableView(platform::TableView&)
{
    return showsDebugRow() ? 7 : 6;
}

int32_t QVGameSettingsVC::tableView_numberOfRowsInSection(platform::TableView&, int32_t section)
{
    if (section == kNotificationSection)
        return int32_t(getAllNotifications().size());
    return section >= 0 && section <= kDebugSection ? 1 : 0;
}

float QVGameSettingsVC::tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath)
{
    switch (indexPath.section) {
    case kGeneralSection:
        return 40;
    case kNotificationTitleSection:
        return 32;
    case kSupportSection:
        return 36;
    default:
        return 30;
    }
}

Ref<platform::Button> QVGameSettingsVC::makeSwitch(
    const Rect& frame, bool on, const std::string& onImage, const std::string& offImage)
{
    Ref<LButton> button = makeRef<LButton>(frame);
    button->setImage_forState(UIImage::assetImageNamed(on ? onImage : offImage), platform::ControlStateNormal);
    return button;
}

// Rebuilds the whole cell each time: the shared identifier means a cell may come from any section,
// so old values and subviews go before the section adds its own. Two results outlive the call: the
// left text inset and the entries of the switch map.
Ref<platform::TableViewCell> QVGameSettingsVC::tableView_cellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath)
{
    Ref<LFrameTableViewCell> cell
        = UITableView::getOrCreateReusableTableCell_key<LFrameTableViewCell>(table, kCellIdentifier);
    const float height = tableView_heightForRowAtIndexPath(table, indexPath);
    const float width = table.bounds().size.width;
    cell->setFrame(Rect { { 0, 0 }, { width, height } });
    cell->setFrameSize({ width, height });
    cell->setFrameHorizontalInset(0);
    cell->setFrameVerticalInset(0);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(platform::clearColor());
    cell->contentView().setBackgroundColor(platform::clearColor());
    LFrame& frame = *cell->contentFrame();
    frame.setFrame(Rect { { 0, 0 }, { width, height } });
    // Every cell starts from the same look: reuse must not carry a row's look to another.
    frame.textStyle = 10;
    frame.textJustification = 2;
    frame.textColor = settingsRgb(9, 53, 83);
    frame.textOutlineColor.reset();
    frame.setText("");
    frame.textHorizontalInset = 0;
    frame.setBackgroundColor(platform::clearColor());
    frame.setFrameBackgroundColor(platform::clearColor());
    frame.borderInset = 0;
    frame.borderWidth = 0;
    frame.setCornerRadius(0);
    frame.mutableCornersRounded().clear();
    frame.drawButtonHighlight = false;
    // Loops over a copy, because removing a subview changes the list being walked.
    for (const Ref<platform::View>& subview : std::vector<Ref<platform::View>>(frame.subviews()))
        subview->removeFromSuperview();
    Ref<LStringTable> strings = LStringTable::sharedStrings();

    switch (indexPath.section) {
    case kGeneralSection: {
        const float y = height / 2;
        // The buttons are 32 wide and centred on a third and two thirds of the width: in a row 320
        // wide and 40 high the music button starts at about x 90.7 and y 4.
        Ref<platform::Button> music = makeSwitch(Rect { { width * 0.3333f - 16, y - 16 }, { 32, 32 } },
            getBooleanSettingForKey(kMusicKey), "Icon_MusicOn", "Icon_MusicOff");
        music->addTarget_action_forControlEvents(
            *this, &QVGameSettingsVC::musicToggled, platform::ControlEventTouchUpInside);
        Ref<platform::Button> sound = makeSwitch(Rect { { width * 0.6666f - 16, y - 16 }, { 32, 32 } },
            getBooleanSettingForKey(kSoundFxKey), "Icon_SoundOn", "Icon_SoundOff");
        sound->addTarget_action_forControlEvents(
            *this, &QVGameSettingsVC::soundToggled, platform::ControlEventTouchUpInside);
        frame.addSubview(*music);
        frame.addSubview(*sound);
        // Cut to whole points, 90.7 becoming 90. The notification rows use it to line their text
        // up with the music button, so they get this value only once this row has been built.
        m_leftTextInset = float(int32_t(music->frame().origin.x));
        break;
    }
    case kNotificationTitleSection:
        frame.setBackgroundColor(platform::clearColor());
        frame.textColor = platform::whiteColor();
        frame.textStyle = 20;
        frame.textOutlineColor = settingsRgb(3, 83, 132);
        frame.textJustification = 33;
        frame.setText(strings->stringForKey("settings.notificationsSectionTitle"));
        break;
    case kNotificationSection: {
        const std::vector<std::string>& kinds = getAllNotifications();
        if (indexPath.row < 0 || size_t(indexPath.row) >= kinds.size())
            break;
        const std::string& kind = kinds[size_t(indexPath.row)];
        const std::string settingKey = settingsKeyForNotificationKey(kind);
        LDefinitionProxy<QVNotificationDef> definition = QVNotificationDefaultDef::getDefault().hasValidGameDefinition()
            ? QVNotificationDefaultDef::getKey(kind)
            : LDefinitionProxy<QVNotificationDef>();
        // Without a valid definition the row shows the raw key as its text and the switch can
        // still be used.
        Ref<QVNotificationDef> record = definition.hasValidGameDefinition() ? definition.get() : nullptr;
        const QVNotificationDefProtocol* texts = record.get();
        frame.setText(texts ? texts->settingName() : kind);
        frame.textColor = platform::whiteColor();
        frame.textHorizontalInset = int32_t(m_leftTextInset);
        frame.setFrameBackgroundColor(settingsRgb(0, 0, 0, 128));
        frame.borderInset = 50;
        // Only the ends of the block are rounded, so the rows read as one panel. With six rows,
        // row 0 gets its top corners and row 5 its bottom ones; a single row would get all four.
        const bool first = indexPath.row == 0;
        const bool last = size_t(indexPath.row) + 1 == kinds.size();
        if (first || last) {
            frame.setCornerRadius(5);
            // Corners clockwise from the top left.
            frame.mutableCornersRounded() = { first, first, last, last };
        }
        // In a row 320 wide and 30 high the switch starts at x 218 and y 5, so its 40 by 20
        // picture is centred on 238 and 15.
        Ref<platform::Button> toggle = makeSwitch(Rect { { width * 0.75f - 2 - 20, height / 2 - 10 }, { 40, 20 } },
            getBooleanSettingForKey(settingKey), "Settings_On", "Settings_Off");
        toggle->addTarget_action_forControlEvents(
            *this, &QVGameSettingsVC::handleNotificationToggled, platform::ControlEventTouchUpInside);
        frame.addSubview(*toggle);
        // Written each time a switch is built, so an address used again by a new button gets the
        // new key.
        m_switchMap[addressOf(*toggle)] = settingKey;
        break;
    }
    case kLegalSection: {
        struct LegalButton {
            const char* textKey;
            float centre;
            void (QVGameSettingsVC::*action)();
        };
        // centre is a fraction of the width: at 320 wide the two buttons, each 120 wide, start at
        // 20 and 180. They sit against the bottom edge of the row.
        for (const LegalButton& legal :
            { LegalButton { "settings.privacyPolicyButton", 0.25f, &QVGameSettingsVC::privacyPolicyClicked },
                LegalButton { "settings.serviceButton", 0.75f, &QVGameSettingsVC::serviceClicked } }) {
            Ref<LFrame> buttonFrame = makeRef<LFrame>(Rect { { width * legal.centre - 60, height - 22 }, { 120, 22 } });
            QVFramePresets::setupAsRQMenuButtonFrame(*buttonFrame);
            buttonFrame->clearGradient();
            buttonFrame->setFrameBackgroundColor(settingsRgb(24, 146, 214));
            buttonFrame->shineVerticalOffset = 0;
            buttonFrame->textSize = 14;
            buttonFrame->setText(strings->stringForKey(legal.textKey));
            Ref<LButton> button = makeRef<LButton>(buttonFrame->bounds());
            button->setParentFrame(buttonFrame.get());
            button->addTarget_action_forControlEvents(*this, legal.action, platform::ControlEventTouchUpInside);
            buttonFrame->addSubview(*button);
            frame.addSubview(*buttonFrame);
        }
        break;
    }
    case kSupportSection:
        frame.textStyle = 1;
        frame.textJustification = 17;
        frame.setText(strings->stringForKey("settings.supportURL"));
        break;
    case kVersionSection:
        frame.textJustification = 1;
        frame.setText("v" + platform::UserDefaults::standardUserDefaults()->stringForKey(QVUserDefaults::kBuildIdKey));
        break;
    case kDebugSection:
        frame.textJustification = 1;
        frame.setText("DEBUG MENU");
        break;
    default:
        break;
    }
    frame.setNeedsDisplay();
    return cell;
}

// The row is deselected first, whichever it is, so that no highlight stays. Only the debug row
// leads anywhere; the buttons inside other rows have their own actions.
void QVGameSettingsVC::tableView_didSelectRowAtIndexPath(platform::TableView& table, platform::IndexPath indexPath)
{
    table.deselectRowAtIndexPath_animated(indexPath, false);
    // The developer menu exists only on a QA server, whatever row a caller names.
    if (indexPath.section != kDebugSection || !showsDebugRow())
        return;
    Ref<QVDebugSettingsViewController> debug = QVDebugSettingsViewController::init();
    pushMenuViewController(*debug);
}
