// qv-social's screen scenes: the gifting, settings and developer screens of a device drawn
// headless into PNGs beside the record. A gift sent from the friend list and received and
// applied from the received-gifts screen; the settings toggled and kept after a restart,
// then seen on a second device of the same player through the shared cloud folder; on a
// QA server the developer menu switching a flag and the language picker loading French.
//
// Device verbs (each one launch): "gift-screen FRIEND" opens the friend list and taps the
// friend's row; "gifts-screen" opens the received gifts and presses OK; "settings-screen
// ACTION..." opens the settings and plays the actions in order: music, sound, notify:KIND,
// close, debug (the developer row), flag:N, language:CODE. Driver verbs: "environment
// NAME" points the next launches at that server environment ("QA"), "shared-cloud" gives
// the devices one cloud folder (two devices of one player). PNGs are written into the
// output folder as "<scene>-<device>-<n>-<what>.png".

#include "SocialProbe.h"

#include "base/core/LGameTimer.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/social/notifications/QVAppleNotificationService.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Services.h"
#include "platform/gl/GLContext.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/Notifications.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/panels/debug/QVDebugSettings.h"
#include "screens/panels/debug/QVDebugSettingsViewController.h"
#include "screens/panels/debug/QVDebugToolsServices.h"
#include "screens/panels/settings/QVGameSettingsVC.h"
#include "screens/panels/social/QVGiftingViewController.h"
#include "screens/panels/social/QVSocialScreens.h"
#include "view/uilib/LViewController.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The drawing of one device's screens: a landscape window with a host controller.
class ScreenStage {
public:
    // Everything is derived from the data root, so the launch must have its home set to
    // "<out>/<scene>/<device>". With "<out>/gift-screens/b" the output folder is "<out>", the
    // prefix is "gift-screens-b" and the first friend list picture becomes
    // "gift-screens-b-1-friends.png".
    explicit ScreenStage(SocialDevice& device)
        : m_device(device)
    {
        // The device's data root is "<out>/<scene>/<device>"; the bundle and the PNGs are in <out>.
        fs::path home = Paths::dataRoot();
        // The first parent drops the device, the second drops the scene.
        m_outDir = home.parent_path().parent_path();
        // Each launch of the device numbers its pictures on from the last one's.
        m_counterFile = home / "Library" / "probe-png-count";
        // With no count file yet, m_count stays 0 and the first picture is number 1. Text that is
        // not a number also reads as 0.
        if (Expected<std::string> count = readTextFile(m_counterFile.string()))
            m_count = std::atoi(count->c_str());
        m_prefix = home.parent_path().filename().string() + "-" + device.name;
        ::setenv("QUILLVALE_BUNDLE", (m_outDir / "bundle").c_str(), 1);
        // The UI assets come from the pack, as the downloaded resources do.
        Ref<LResourceCache> cache = LResourceCache::initWithDiskPath((home / "Library" / "ProbeCache").string());
        // The driver fills the pack before it launches any device. The cache is loaded first and
        // only then made the shared one, all before the verb builds its screen.
        cache->addResourcesFromBundle((m_outDir / "pack").string());
        cache->updateCacheContents();
        LResourceCache::setSharedCache(cache);
        QVSocialScreens::registerLayoutClasses();
        const Rect screen = Screen::mainScreen().landscapeBounds();
        m_scale = Screen::mainScreen().scale();
        m_window = makeRef<Window>(screen);
        m_window->setBackgroundColor(Color { 0.35f, 0.6f, 0.35f, 1 });
        m_window->makeKeyAndVisible();
        m_host = makeRef<LViewController>();
        m_host->view()->setFrame(screen);
        m_host->view()->setBackgroundColor(Color { 0.35f, 0.6f, 0.35f, 1 });
        m_window->addSubview(*m_host->view());
        // The context and the compositor are both sized in pixels, the window in points. A 480 by
        // 320 point screen at scale 2 would need 960 by 640 for both, so the two sizes must be
        // changed together.
        Expected<Ref<GLContext>> context
            = GLContext::createHeadless(uint32_t(screen.size.width * m_scale), uint32_t(screen.size.height * m_scale));
        // A missing context does not stop the launch: m_context stays null, png() then returns
        // false, and the verb still plays its actions and prints its lines.
        if (context)
            m_context = *context;
        else
            std::fprintf(stderr, "qv-social: no GL context: %s\n", context.error().description().c_str());
        m_compositor = makeRef<Compositor>(
            uint32_t(screen.size.width * m_scale), uint32_t(screen.size.height * m_scale), m_scale);
    }

    LViewController& host() { return *m_host; }

    // Pushes without animation onto the host's menu stack. The screen stays there until it is
    // popped, so a second show() stacks on top of the first.
    void show(LViewController& screen)
    {
        m_host->pushMenuViewController_animated(screen, false);
        settle();
    }
    void settle()
    {
        // The condition is never true, so the time limit ends the wait: the device runs for 0.3
        // seconds, which lets pending layout and pushes finish before a picture or a look at the
        // menu stack.
        runDeviceUntil([] { return false; }, 0.3);
    }

    // Draws the window as it stands after settling. False means that no picture was written; the
    // verbs here do not fail because of it.
    bool png(const std::string& what)
    {
        if (!m_context)
            return false;
        settle();
        // The number goes up before the write, so within one launch a failed picture still uses
        // one up.
        std::string path = (m_outDir / stringWithFormat("%@-%d-%@.png", m_prefix, ++m_count, what)).string();
        m_context->bindFramebuffer();
        m_compositor->renderWindow(*m_window);
        if (Expected<void> written = m_context->writePNG(path); !written) {
            std::fprintf(stderr, "qv-social: cannot write %s\n", path.c_str());
            return false;
        }
        m_device.say("png " + fs::path(path).filename().string());
        // Saved after each written picture rather than at the end, so a verb that returns early
        // still leaves the right count for the next launch.
        writeFileAtomically(m_counterFile, std::string_view(std::to_string(m_count)));
        return true;
    }

private:
    // Held by reference, so the stage must not outlive the device; the verbs keep it as a local.
    SocialDevice& m_device;
    fs::path m_outDir;
    fs::path m_counterFile;
    std::string m_prefix;
    float m_scale = 1;
    int m_count = 0;
    Ref<Window> m_window;
    Ref<LViewController> m_host;
    // Null when no headless context could be made.
    Ref<GLContext> m_context;
    Ref<Compositor> m_compositor;
};

// The message type whose unapplied gifts are counted in the "waiting" figure of gifts-screen.
constexpr const char* kGiftType = "GrantFriendGift";

// Splits on any run of white space, so empty or blank text gives an empty list. For
// settings-screen that means the screen is only opened and drawn.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string word; in >> word;)
        list.push_back(word);
    return list;
}

// Scripts and friend rows carry the player id as text, while the gift tracker is asked with a
// numeric id. The local player's own friends list translates one into the other.
int64_t localSocialFriendId(const std::string& playerId)
{
    return QVPlayerModel::localPlayer()->social()->friendsList()->lorvexUserIdForGameCenterUserId(playerId);
}

// "gift-screen FRIEND_PLAYER_ID": the friend list, the friend's row tapped, the reply awaited.
bool giftScreenVerb(SocialDevice& device, const std::string& text)
{
    // The stage comes before the screen because its constructor sets the bundle path, the shared
    // cache and the layout classes.
    ScreenStage stage(device);
    Ref<QVGiftingViewController> screen = QVGiftingViewController::init();
    stage.show(*screen);
    std::string rows;
    for (const GamePlayer& player : screen->gameCenterFriends())
        rows += " " + player.alias;
    device.say(stringWithFormat("friend list:%@; slots %@; blurb \"%@\"", rows.empty() ? " no friends" : rows,
        screen->availableGiftsFrame->text(), screen->blurbLabel->text()));
    stage.png("friends");
    const std::vector<GamePlayer>& friends = screen->gameCenterFriends();
    // The text is a player id, not a device name: runScene swaps a device name for its identity's
    // id first. In the gift-screens scene "gift-screen b a" reaches device b as "gift-screen
    // G:101101". The match's index in the list then serves as the table row, and -1 means no
    // match.
    int32_t row = -1;
    for (size_t i = 0; i < friends.size(); ++i)
        if (friends[i].playerID == text)
            row = int32_t(i);
    // Returning false makes the launch exit with 1, which stops the scene.
    if (row < 0) {
        device.say("no row for " + text);
        return false;
    }
    screen->tableView_didSelectRowAtIndexPath(*screen->friendsTableView, { 0, row });
    device.say(
        stringWithFormat("tapped %@: sending %@", friends[size_t(row)].alias, screen->sendingGift() ? "yes" : "no"));
    // Waits up to 30 seconds for the reply. If the tap started no sending, the condition already
    // holds, and the lines printed around this call show it.
    if (!runDeviceUntil([&] { return !screen->sendingGift(); }, 30))
        return false;
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    device.say(
        stringWithFormat("gift sent: slots %@; blurb \"%@\"; gifted already: %@", screen->availableGiftsFrame->text(),
            screen->blurbLabel->text(), tracker->hasGivenGiftToFriend(localSocialFriendId(text)) ? "yes" : "no"));
    // Drawn before the second tap, so the picture shows the result of the first one alone.
    stage.png("gift-sent");
    // A second tap on the same friend does nothing.
    screen->tableView_didSelectRowAtIndexPath(*screen->friendsTableView, { 0, row });
    // This line only reports; the verb succeeds whatever it says, so the answer has to be read in
    // the output.
    device.say(stringWithFormat("tapped again: sending %@", screen->sendingGift() ? "yes" : "no"));
    screen->closeClicked();
    return true;
}

// "gifts-screen": the received gifts listed, OK pressed; the town's part (paying each
// grant-reward event) is played here.
bool giftsScreenVerb(SocialDevice& device, const std::string&)
{
    ScreenStage stage(device);
    QVPlayerModel& player = *QVPlayerModel::localPlayer();
    // The balance before anything is applied. Only the difference is printed at the end, so the
    // line does not depend on what the player already owned.
    const int64_t soft = player.softCash();
    // Registered before the screen exists, so that no grant posted by the OK button is missed. The
    // block holds the device by reference, so each way out of the verb must remove the observer.
    Ref<Object> observer = NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kGrantReward, nullptr, [&device](Notification& event) {
            Ref<QVGrantRewardNotificationData> grant = dynamicRefCast<QVGrantRewardNotificationData>(event.object());
            if (!grant)
                return;
            // An unresolved reward is printed as "?", but the grant is still asked to pay.
            Ref<LRewardDef> reward = LRewardDef::resolve(grant->rewardDef());
            device.say("grant-reward " + (reward ? reward->definitionIdentifier() : std::string("?")));
            // Paying here, between the two readings of the balance, is what puts the reward into
            // the printed difference.
            grant->grantImmediateReward();
        });
    // Null means that there is nothing to apply. That is a normal outcome and the verb succeeds;
    // the gift-screens scene launches this verb twice on the same device.
    Ref<QVApplyGiftsViewController> screen = QVApplyGiftsViewController::createApplyVC();
    if (!screen) {
        device.say("no gifts to apply: no screen");
        NotificationCenter::defaultCenter().removeObserver(*observer);
        return true;
    }
    bool tornDown = false;
    screen->setTeardownBlock([&tornDown] { tornDown = true; });
    stage.show(*screen);
    std::string senders;
    for (const Ref<QVCachedMessage>& gift : screen->giftMsgs())
        senders += " " + gift->payload()["als"].stringValue();
    device.say(stringWithFormat("received gifts:%@; title \"%@\"", senders, screen->blurbLabel->text()));
    stage.png("received-gifts");
    // Pressed twice on purpose, to show that a gift is applied once. If one press pays 50, the
    // line should read "soft +50", and a second payment would turn it into "soft +100".
    screen->buttonClicked(*screen->closeButtonFrame);
    screen->buttonClicked(*screen->closeButtonFrame);
    // Removed right after the presses with no settling between, so only grants posted by then are
    // paid.
    NotificationCenter::defaultCenter().removeObserver(*observer);
    device.say(stringWithFormat("OK pressed twice: soft %+lld; torn down %@; waiting %d",
        (long long)(player.softCash() - soft), tornDown ? "yes" : "no",
        QVPlayerGiftTracker::giftTracker()->numCachedGiftsToApply(kGiftType)));
    return true;
}

// Reads the stored settings through the class, not the screen, so it can be printed before and
// after the actions. Comparing the first line of one launch with the last line of the one before
// shows what was kept.
std::string settingsLine()
{
    std::string line = "settings:";
    for (const char* key : { "music", "soundfx", "publicView" })
        line += stringWithFormat(" %@=%@", key, QVGameSettingsVC::getBooleanSettingForKey(key) ? "on" : "off");
    // Each kind has its own settings key; the line prints the kind and looks up the key.
    for (const std::string& kind : QVGameSettingsVC::getAllNotifications())
        line += stringWithFormat(" %@=%@", kind,
            QVGameSettingsVC::getBooleanSettingForKey(QVGameSettingsVC::settingsKeyForNotificationKey(kind)) ? "on"
                                                                                                             : "off");
    return line;
}

// The developer language picker's reset, as far as this probe plays it: the strings of the
// language the game now answers are loaded from the pack, as a new login would.
class ProbeReset final : public QVDebugToolsServices {
public:
    explicit ProbeReset(SocialDevice& device)
        : m_device(device)
    {
    }
    // Called when the game wants a new login. It swaps only the shared strings and does not touch
    // screens already built, which is why the language action makes a new settings screen
    // afterwards.
    void forceRelogon() override
    {
        // Counted before the strings are loaded, so the wait in the language action ends even when
        // the file is missing.
        ++resets;
        const std::string language = QVGameUtilities::language();
        fs::path strings
            = fs::path(Paths::dataRoot()).parent_path().parent_path() / "pack" / ("strings_" + language + ".json.gz");
        // If the file cannot be read, the strings in use stay as they are and the line says
        // "missing".
        Expected<Value> loaded = LStringTable::readStringsFile(strings.string());
        if (loaded)
            LStringTable::setSharedStrings(LStringTable::initWithStrings(*loaded));
        m_device.say(stringWithFormat("game reset: language %@, strings %@", language,
            loaded ? strings.filename().string() : std::string("missing")));
    }
    // Read by settingsScreenVerb to learn that the reset has happened.
    int resets = 0;

private:
    SocialDevice& m_device;
};

// Gives the developer menu only while it is on top of the settings screen's own menu stack. An
// empty stack or another kind of screen on top gives null.
Ref<QVDebugSettingsViewController> topDebugMenu(LViewController& settings)
{
    if (settings.menuStackVcArray().empty())
        return {};
    return dynamicRefCast<QVDebugSettingsViewController>(settings.menuStackVcArray().back());
}

// "settings-screen ACTION...": the settings screen, each action played, PNGs on the way.
bool settingsScreenVerb(SocialDevice& device, const std::string& text)
{
    // The device offers the cloud store, as the shell registers it.
    if (!Class::named("NSUbiquitousKeyValueStore"))
        Class::registerClass("NSUbiquitousKeyValueStore", "NSObject", nullptr);
    // Kept in a local as well as in the services, because the language action reads its counter.
    Ref<ProbeReset> reset = makeRef<ProbeReset>(device);
    Services::set<QVDebugToolsServices>(reset);
    // Done before the first settings line, so that line shows the settings this launch starts
    // with. The settings-screens scene relies on it for its second launch and its second device.
    QVGameSettingsVC::initializeSettings();
    QVGameSettingsVC::applyUserGameSettings();
    ScreenStage stage(device);
    Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
    // Shared by the close blocks of the first screen and of the one made after a language change.
    bool closed = false;
    screen->setCloseBlock([&closed] { closed = true; });
    stage.show(*screen);
    // The mute states are printed from the audio system, not from the settings, to show that a
    // toggle took effect there too.
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    device.say(stringWithFormat("settings screen: %d sections; server %@", screen->tableView->numberOfSections(),
        QVGameUtilities::provider()->isRunningQAServer() ? "QA" : "Production"));
    device.say(settingsLine());
    stage.png("settings");
    // A branch that falls through gets the picture at the end of the loop. Those that continue
    // have drawn their own, or, after closing, want none.
    for (const std::string& action : words(text)) {
        // Looked up anew for each action, since the language action replaces the settings screen.
        // When it is null, "flag:" and "language:" end up as unknown actions, so "debug" has to
        // come before them.
        Ref<QVDebugSettingsViewController> debug = topDebugMenu(*screen);
        if (action == "music") {
            screen->musicToggled();
            device.say(stringWithFormat("music toggled: music muted %@", audio->backgroundMusicMuted() ? "yes" : "no"));
        } else if (action == "sound") {
            screen->soundToggled();
            device.say(
                stringWithFormat("sound toggled: interface sounds muted %@", audio->soundsMuted() ? "yes" : "no"));
        } else if (action.starts_with("notify:")) {
            // Skips the 7 characters of "notify:", so "notify:engagement" asks for the key of
            // "engagement".
            const std::string key = QVGameSettingsVC::settingsKeyForNotificationKey(action.substr(7));
            screen->handleToggleForSettingKey(key);
            device.say(stringWithFormat("%@ toggled", key));
        } else if (action == "close") {
            screen->closeClicked();
            device.say(stringWithFormat("closed: %@", closed ? "yes" : "no"));
            continue;
        } else if (action == "debug") {
            platform::TableView& table = *screen->tableView;
            // Sections count from 0, so the debug section exists only when the count is greater
            // than its index. Scrolling is skipped otherwise.
            if (table.numberOfSections() > QVGameSettingsVC::kDebugSection) {
                table.scrollToRowAtIndexPath_atScrollPosition_animated(
                    { QVGameSettingsVC::kDebugSection, 0 }, TableViewScrollPosition::Bottom, false);
                stage.png("debug-row");
            }
            // Sent even when the table has no such section, to show whether the screen itself
            // refuses to open the menu. The debug-screens scene ends with this action on
            // Production.
            screen->tableView_didSelectRowAtIndexPath(*screen->tableView, { QVGameSettingsVC::kDebugSection, 0 });
            stage.settle();
            debug = topDebugMenu(*screen);
            device.say(debug ? "debug menu opened" : "no debug menu");
            if (debug)
                stage.png("debug-menu");
            continue;
        } else if (action.starts_with("flag:") && debug) {
            // "flag:7" selects row 7 of the flag section. Text that is not a number becomes row 0.
            const int32_t flag = std::atoi(action.substr(5).c_str());
            debug->tableView_didSelectRowAtIndexPath(
                *debug->tableView, { QVDebugSettingsViewController::kFlagSection, flag });
            debug->tableView->scrollToRowAtIndexPath_atScrollPosition_animated(
                { QVDebugSettingsViewController::kFlagSection, flag }, TableViewScrollPosition::Middle, false);
            device.say("flag row: " + QVDebugSettingsViewController::textForRow({ 1, flag }));
            stage.png("debug-flag");
            continue;
        } else if (action.starts_with("language:") && debug) {
            debug->tableView_didSelectRowAtIndexPath(*debug->tableView,
                { QVDebugSettingsViewController::kActionSection, QVDebugSettingsViewController::LanguageRow });
            stage.settle();
            // The picker sits on the developer menu's stack, not on that of the settings screen.
            auto picker = debug->menuStackVcArray().empty()
                ? Ref<QVDebugPickLanguageViewController>()
                : dynamicRefCast<QVDebugPickLanguageViewController>(debug->menuStackVcArray().back());
            if (!picker) {
                device.say("no language picker");
                return false;
            }
            stage.png("language-picker");
            const std::vector<std::string> languages = QVGameUtilities::allSupportedLanguages();
            // The code must match a supported language exactly, including case. Its position in
            // this list is used as the picker's row, so both must keep the same order.
            const auto found = std::find(languages.begin(), languages.end(), action.substr(9));
            if (found == languages.end())
                return false;
            picker->tableView_didSelectRowAtIndexPath(*picker->tableView(), { 0, int32_t(found - languages.begin()) });
            // Waits at most 2 seconds for forceRelogon. The result is not used: without a reset
            // the verb goes on, and the language line below shows what is in force.
            runDeviceUntil([&reset] { return reset->resets > 0; }, 2);
            // After the reset the game starts over: a new settings screen in the new language.
            debug->menuStackVc()->popMenuViewControllerAnimated(false);
            // Takes the old settings screen off the host, so that the new one is not stacked over
            // it.
            stage.host().popMenuViewControllerAnimated(false);
            stage.settle();
            // Made only after the strings were swapped, so the title printed below is looked up in
            // the new language. The close block has to be set again because it belonged to the old
            // screen.
            screen = QVGameSettingsVC::init();
            screen->setCloseBlock([&closed] { closed = true; });
            stage.show(*screen);
            device.say(stringWithFormat("language %@ (override %@): title \"%@\"", QVGameUtilities::language(),
                QVGameUtilities::debugLanguageOverride().value_or("none"), screen->contentFrame->text()));
            stage.png("settings-" + QVGameUtilities::language());
            continue;
        } else {
            device.say("unknown action " + action);
            return false;
        }
        // The picture is named by the part before the colon: "notify:engagement" gives "notify".
        // Without a colon the whole action is the name.
        stage.png(action.substr(0, action.find(':')));
    }
    device.say(settingsLine());
    return true;
}

// The seconds are those left at the moment of printing, rounded to whole ones. A notification
// whose time has passed shows zero or a negative number.
std::string notificationLine(const LocalNotification& notification)
{
    return stringWithFormat("%@ in %.0f s: type %@ (%@) \"%@\"", notification.identifier,
        notification.fireDate - Clock::shared().wallTime(), notification.userInfo["type"].stringValue(),
        notification.userInfo["definitionIdentifier"].stringValue(), notification.body);
}

// "notifications": the game goes to the background and schedules its local notifications
// (on a QA server with the developer flags that make the reminders due in seconds), they are
// listed, the first one due is delivered while the game is away and opened from the
// notification centre, and coming back cancels the rest.
bool notificationsVerb(SocialDevice& device, const std::string&)
{
    Ref<QVDebugSettings> flags = QVDebugSettings::instance();
    // Both flags are set before anything is scheduled, so that they are in force when the service
    // works out the times.
    flags->set(QVDebugFlagDisableNotificationThreshold);
    flags->set(QVDebugFlagEarlyReengagementNotifications);
    Ref<Notifications> centre = Notifications::shared();
    Ref<QVAppleNotificationService> service = QVAppleNotificationService::instance();
    int handled = 0;
    centre->setHandlers(
        [&device, &handled, service](const LocalNotification& notification, bool opened) {
            // Counts both ways of arriving, opened or fired while active, so either one ends the
            // wait further down.
            ++handled;
            device.say(std::string(opened ? "opened " : "fired while active ") + notificationLine(notification));
            service->handleLocalNotificationInfo_withApplication(notification.userInfo);
        },
        nullptr);
    // The handlers go with this verb (they hold its locals).
    struct Unset {
        // Declared after the counter that the handler refers to, so it is destroyed first, and the
        // handlers are gone before that counter is. It works on the early return as well.
        Ref<Notifications> centre;
        ~Unset() { centre->setHandlers(nullptr, nullptr); }
    } unset { centre };
    auto lifecycle = [](const char* verb) {
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::Lifecycle;
        event.verb = verb;
        DeviceQueue::shared()->postNow(event);
    };
    // What the application does on entering the background.
    lifecycle("background");
    service->scheduleAllLocalNotifications();
    // A copy, so the count and the list agree even if a notification becomes due while they are
    // printed.
    std::vector<LocalNotification> scheduled = centre->scheduled();
    device.say(stringWithFormat("background: %d scheduled", int(scheduled.size())));
    for (const LocalNotification& notification : scheduled)
        device.say("scheduled " + notificationLine(notification));
    // Waits up to 30 seconds. Past this point the delivered list is not empty, which taking its
    // front below depends on.
    if (!runDeviceUntil([&] { return !centre->delivered().empty(); }, 30)) {
        device.say("nothing delivered");
        return false;
    }
    for (const LocalNotification& notification : centre->delivered())
        device.say("delivered " + notification.identifier);
    DeviceEvent open;
    open.kind = DeviceEvent::Kind::OpenNotification;
    open.verb = "open-notification";
    open.text = centre->delivered().front().identifier;
    DeviceQueue::shared()->postNow(open);
    // The "opened" line comes from the handler. If nothing arrives within 5 seconds the verb still
    // goes on to the foreground step.
    runDeviceUntil([&handled] { return handled > 0; }, 5);
    // What the application does on becoming active again.
    lifecycle("foreground");
    service->cancelAllLocalNotifications();
    // Counted after the cancel, so the line shows what it left in both lists.
    device.say(stringWithFormat("foreground: %d scheduled, %d waiting in the notification centre",
        int(centre->scheduled().size()), int(centre->delivered().size())));
    return true;
}

// "environment NAME": the server environment of the next launches.
bool environmentVerb(SocialProbe&, const std::string& text)
{
    ::setenv("QUILLVALE_SERVER_ENVIRONMENT", text.c_str(), 1);
    // The variable is set in the driver's own process and inherited by each launch it starts. It
    // lasts beyond the scene, so the scenes that choose QA set Production again.
    std::printf("server environment %s\n", text.c_str());
    return true;
}

// "shared-cloud": the devices of this scene share one cloud folder (one player's two devices).
bool sharedCloudVerb(SocialProbe& probe, const std::string&)
{
    // The folder lies beside the devices' data roots in the scene's folder, so no device of such a
    // scene can be called "cloud".
    std::string folder = probe.outDir + "/" + probe.scene + "/cloud";
    // A folder that already exists is fine; any other failure throws.
    fs::create_directories(folder);
    ::setenv("QUILLVALE_CLOUD", folder.c_str(), 1);
    // Prints only the last part of the path, so the output is the same whatever the output folder.
    std::printf("shared cloud folder %s\n", fs::path(folder).filename().c_str());
    return true;
}

// The registry's lists are created on first use inside its functions, so registering from here
// does not depend on the order in which files are initialised. Driver and device launches are the
// same program, so both know these verbs.
SocialRegistrar screenScenes([] {
    SocialRegistry::deviceVerbs()["gift-screen"] = giftScreenVerb;
    SocialRegistry::deviceVerbs()["gifts-screen"] = giftsScreenVerb;
    SocialRegistry::deviceVerbs()["settings-screen"] = settingsScreenVerb;
    SocialRegistry::deviceVerbs()["notifications"] = notificationsVerb;
    // Probe verbs run inside the driver and get the whole rest of the line. For a device verb the
    // first word after it names the device to launch.
    SocialRegistry::probeVerbs()["environment"] = environmentVerb;
    SocialRegistry::probeVerbs()["shared-cloud"] = sharedCloudVerb;

    // Two players who list each other as friends. The prefix keeps the scenes' players apart:
    // "G:1011" gives "G:101101" for Mira and "G:101102" for Pip.
    auto friends = [](const std::string& prefix) {
        return std::map<std::string, Value> {
            { "a", socialIdentity(prefix + "01", "Mira", { { prefix + "02", "Pip" } }) },
            { "b", socialIdentity(prefix + "02", "Pip", { { prefix + "01", "Mira" } }) },
        };
    };
    std::vector<SocialScene>& scenes = SocialRegistry::scenes();
    scenes.push_back({ "gift-screens", "b sends a a gift from the friend list; a applies it from the received gifts",
        "0 launch a\n"
        "1 launch b\n"
        "2 gift-screen b a\n"
        "3 poll a\n"
        "4 gifts-screen a\n"
        "5 gifts-screen a\n"
        "6 end\n",
        friends("G:1011") });
    // Both devices carry the same player id, which makes them one player, yet each has its own
    // data root. The shared cloud folder must be set before the first launch, since a launch takes
    // its environment when it starts.
    scenes.push_back({ "settings-screens",
        "a's settings toggled and kept after a restart; b, the same player's other device, sees them",
        "0 environment Production\n"
        "0 shared-cloud\n"
        "1 settings-screen a music sound notify:engagement close\n"
        "2 settings-screen a sound close\n"
        "3 settings-screen b\n"
        "4 end\n",
        { { "a", socialIdentity("G:101201", "Mira", {}) }, { "b", socialIdentity("G:101201", "Mira", {}) } } });
    scenes.push_back({ "notifications",
        "going to the background schedules the local notifications; the first is delivered and opened",
        "0 environment QA\n"
        "1 notifications a\n"
        "2 environment Production\n"
        "3 end\n",
        friends("G:1014") });
    // "debug" is played first because the flag and language actions need the open menu. The last
    // launch repeats it on Production for comparison.
    scenes.push_back({ "debug-screens",
        "on a QA server the settings' debug row opens the developer menu: a flag switched, French picked",
        "0 environment QA\n"
        "1 settings-screen a debug flag:7 language:FR\n"
        "2 environment Production\n"
        "3 settings-screen a debug\n"
        "4 end\n",
        friends("G:1013") });
});

} // namespace
