/*
 * Drives two developer table screens: one with action rows and flag switches, the other a picker
 * for the debug language. Row texts and tap handling both work from section and row numbers, so
 * the two must keep the same order. A flag tap toggles the shared QVDebugSettings and redraws the
 * table, while an action tap works at once on the player, store or notification center, and
 * several then close the screen. The language row pushes the picker, which stores the choice
 * through QVGameUtilities and then queues a game reset on the main run loop.
 */
#include "screens/panels/debug/QVDebugSettingsViewController.h"

#include "base/core/LLogMacro.h"
#include "base/core/LObjectPool.h"
#include "base/core/QVGameUtilities.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreLock.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "screens/panels/debug/QVDebugSettings.h"
#include "screens/panels/debug/QVDebugToolsServices.h"
#include "screens/panels/social/QVSocialScreens.h"
#include "view/widgets/QVTableHelpers.h"

using namespace platform;

namespace {

// Indexed directly by row number, so the order must match the row constants below LanguageRow. The
// language row has no entry because textForRow builds its text from the current language.
const char* const kActionTexts[]
    = { "Exit this mofo debug view", "Grant 10K soft and hard cash", "Grant me a level, please", "Grant me massive XP",
          "UNLOCK *", "Reset gift count", "Simulate Memory Warning", "Crash (Assert)" };

Ref<TableViewCell> basicCell(TableView& table, const std::string& text)
{
    Ref<TableViewCell> cell = UITableView::getOrCreateReusableBasicCell(table);
    cell->textLabel().setText(text);
    return cell;
}

} // namespace

// ---- the application's reset

Ref<QVDebugToolsServices> QVDebugToolsServices::shared()
{
    return Services::get<QVDebugToolsServices>();
}

// This body only logs. The picker has already stored or cleared the override by the time it calls
// here.
void QVDebugToolsServices::forceRelogon()
{
    LLOG_ERROR(LogGroup::Debug, "No application to reset: the language takes effect at the next start");
}

// ---- developer settings

QV_DEFINE_CLASS(QVDebugSettingsViewController, QVViewController, builder)
{
    // Lets the layout code fill the table in by property name. The pointer is null before that and
    // again after resetIBOutlets, which is why the destructor and viewDidLoad test it.
    builder.property(
        "tableView", [](QVDebugSettingsViewController& vc) { return vc.tableView; },
        [](QVDebugSettingsViewController& vc, Ref<TableView> value) { vc.tableView = std::move(value); });
}

QVDebugSettingsViewController::QVDebugSettingsViewController()
    : QVViewController(kNibName)
{
    QVSocialScreens::registerLayoutClasses();
    setMenuPopTransition(3);
    setMenuPushTransition(4);
}

QVDebugSettingsViewController::~QVDebugSettingsViewController()
{
    // The table is reference counted and can outlive this controller, so it must not keep calling
    // back into a destroyed object.
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

void QVDebugSettingsViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    tableView = nullptr;
}

void QVDebugSettingsViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        tableView->reloadData();
    }
}

// A row in the flag section is itself the flag number: row 2 with its flag on reads "Do short test
// pet checkins (~3 minutes long): 1". Rows outside the known ranges give an empty text, which also
// keeps the array lookup in bounds.
std::string QVDebugSettingsViewController::textForRow(IndexPath indexPath)
{
    if (indexPath.section == kActionSection) {
        if (indexPath.row == LanguageRow)
            return stringWithFormat("Debug language (current: %@)", QVGameUtilities::language());
        if (indexPath.row >= 0 && indexPath.row < LanguageRow)
            return kActionTexts[indexPath.row];
        return {};
    }
    if (indexPath.section == kFlagSection && indexPath.row >= 0 && indexPath.row < kFlagCount)
        return stringWithFormat("%@: %d", QVDebugSettings::displayNameForFlag(indexPath.row).value_or(""),
            QVDebugSettings::instance()->test(indexPath.row) ? 1 : 0);
    return {};
}

int32_t QVDebugSettingsViewController::tableView_numberOfRowsInSection(TableView&, int32_t section)
{
    return section == kActionSection ? int32_t(ActionRowCount) : section == kFlagSection ? kFlagCount : 0;
}

Ref<TableViewCell> QVDebugSettingsViewController::tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    return basicCell(table, textForRow(indexPath));
}

void QVDebugSettingsViewController::popSelf()
{
    // Without a menu stack around this screen there is nothing to pop, and the call does nothing.
    if (LViewController* host = menuStackVc())
        host->popMenuViewController();
}

void QVDebugSettingsViewController::tableView_didSelectRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    // Popping the screen can drop the last outside reference to it while this method is still
    // running, so a local one holds it until return.
    Ref<QVDebugSettingsViewController> protect(this);
    table.deselectRowAtIndexPath_animated(indexPath, true);
    if (indexPath.section == kFlagSection) {
        QVDebugSettings::instance()->toggle(indexPath.row);
        // The state is part of the row text, so the cells have to be rebuilt to show the new 0 or
        // 1.
        table.reloadData();
        return;
    }
    if (indexPath.section != kActionSection)
        return;
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    switch (indexPath.row) {
    case ExitRow:
        popSelf();
        break;
    case GrantCashRow:
        if (player) {
            player->modifyHardCash(10000);
            player->modifySoftCash(100000);
        }
        popSelf();
        break;
    case GrantLevelRow:
        // Both XP rows leave the screen open, so they can be tapped several times in a row.
        if (player)
            player->grantXP(int32_t(player->xpForNextLevel()));
        break;
    case GrantMassiveXPRow:
        if (player)
            player->grantXP(600000);
        break;
    case UnlockAllRow:
        // Adds the identifier of each lock in the store to the local inventory. If either object
        // is missing nothing is added, but the screen still closes.
        if (Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory())
            if (Ref<LStore> store = LStore::sharedStore())
                for (const Ref<LStoreLock>& lock : store->locks())
                    inventory->addStoreLock(lock->identifier());
        popSelf();
        break;
    case ResetGiftCountRow:
        if (Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker())
            tracker->debugResetGiftCount();
        popSelf();
        break;
    case MemoryWarningRow:
        // Only observers of this notification react; no memory is actually used up.
        NotificationCenter::defaultCenter().postNotificationName_object(LObjectPool::kMemoryWarningNotification, {});
        popSelf();
        break;
    case CrashRow:
        QV_ASSERT(false, "Test Assertion Crash");
        break;
    case LanguageRow: {
        View* own = view();
        // The picker builds its view in code and needs a size up front. It takes this screen's
        // size, or 480 by 320 when there is no view yet.
        const Size size = own ? own->bounds().size : Size { 480, 320 };
        Ref<QVDebugPickLanguageViewController> picker
            = QVDebugPickLanguageViewController::init(size.width, size.height);
        pushMenuViewController(*picker);
        break;
    }
    default:
        break;
    }
}

// ---- the language picker

QV_DEFINE_CLASS(QVDebugPickLanguageViewController, QVViewController, builder)
{
}

// Only stores the size; the views are made from it in loadView.
QVDebugPickLanguageViewController::QVDebugPickLanguageViewController(float width, float height)
    : m_width(width)
    , m_height(height)
{
}

QVDebugPickLanguageViewController::~QVDebugPickLanguageViewController()
{
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

void QVDebugPickLanguageViewController::loadView()
{
    const Rect frame { { 0, 0 }, { m_width, m_height } };
    Ref<View> root = makeRef<View>(frame);
    m_tableView = makeRef<TableView>(frame);
    // Source and delegate are set before the reload below, which needs them to ask for rows.
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->addSubview(*m_tableView);
    setView(root.get());
    m_tableView->reloadData();
}

// The order is a contract with the tap handler: languages first, then the clear row, then the exit
// row. With 5 languages that makes 7 rows, where row 5 clears and row 6 exits. The list is built
// anew on each call, so the clear row shows the override in force.
std::vector<std::string> QVDebugPickLanguageViewController::rowTexts()
{
    std::vector<std::string> rows = QVGameUtilities::allSupportedLanguages();
    rows.push_back(
        stringWithFormat("Clear override (current: %@)", QVGameUtilities::debugLanguageOverride().value_or("none")));
    rows.push_back("Exit these shenanigans!");
    return rows;
}

int32_t QVDebugPickLanguageViewController::tableView_numberOfRowsInSection(TableView&, int32_t section)
{
    return section == 0 ? int32_t(rowTexts().size()) : 0;
}

Ref<TableViewCell> QVDebugPickLanguageViewController::tableView_cellForRowAtIndexPath(
    TableView& table, IndexPath indexPath)
{
    std::vector<std::string> rows = rowTexts();
    return basicCell(
        table, indexPath.row >= 0 && size_t(indexPath.row) < rows.size() ? rows[size_t(indexPath.row)] : std::string());
}

void QVDebugPickLanguageViewController::tableView_didSelectRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    // Holds the screen through the handler, since the exit row pops it.
    Ref<QVDebugPickLanguageViewController> protect(this);
    table.deselectRowAtIndexPath_animated(indexPath, true);
    const std::vector<std::string> languages = QVGameUtilities::allSupportedLanguages();
    const int32_t languageCount = int32_t(languages.size());
    // The last valid row is languageCount + 1, the exit row; with 5 languages, rows 0 to 6 pass.
    if (indexPath.row < 0 || indexPath.row > languageCount + 1)
        return;
    // Leaves before the override is touched, so exiting neither changes the language nor resets
    // the game.
    if (indexPath.row == languageCount + 1) {
        if (LViewController* host = menuStackVc())
            host->popMenuViewController();
        return;
    }
    // The only row left besides the languages is the clear row, at index languageCount, which
    // removes the override. Both branches go on to the reset, even when the chosen language is
    // already set.
    if (indexPath.row < languageCount)
        QVGameUtilities::setDebugLanguageOverride(languages[size_t(indexPath.row)]);
    else
        QVGameUtilities::setDebugLanguageOverride(std::nullopt);
    LLOG_INFO(LogGroup::Debug, "Debug language %@: resetting the game",
        QVGameUtilities::debugLanguageOverride().value_or("cleared"));
    // After this tap has been handled: the reset takes this screen away.
    RunLoop::main().perform([] { QVDebugToolsServices::shared()->forceRelogon(); });
}
