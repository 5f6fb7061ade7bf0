/*
 * Builds a table view in code for a controller and manages the link between the two. loadView
 * makes the table, names this controller as its delegate and data source, and keeps it both as
 * m_tableView and as the controller's view. The destructor and both outlet methods go through
 * releaseTable, which undoes that link before dropping the reference.
 */
#include "view/uilib/LTableViewController.h"

#include "view/uilib/LStackViewController.h"

#include "platform/ui/Screen.h"

QV_DEFINE_CLASS(LTableViewController, LViewController, builder)
{
}

LTableViewController::LTableViewController()
    : LTableViewController(int32_t(0))
{
}

LTableViewController::LTableViewController(int32_t style)
    : LTableViewController(std::string())
{
    // The string constructor has just set the style to 0, so the requested one must be stored
    // after it. Its empty layout name makes loadView build the table itself.
    m_tableViewStyle = style;
}

LTableViewController::LTableViewController(std::string nibName)
    : LViewController(std::move(nibName))
{
    m_tableViewStyle = 0;
    m_clearsSelectionOnViewWillAppear = true;
}

LTableViewController::~LTableViewController()
{
    releaseTable();
}

void LTableViewController::releaseTable()
{
    // Another owner, such as the view hierarchy, may keep the table alive longer than this
    // controller, so the table's pointers back to it are cleared first.
    if (m_tableView) {
        m_tableView->setDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
    }
    m_tableView = nullptr;
}

void LTableViewController::setTableView(Ref<platform::TableView> table)
{
    // Only stores the table; its delegate and data source are left as they are.
    m_tableView = std::move(table);
}

void LTableViewController::loadView()
{
    if (!nibName().empty()) {
        LViewController::loadView();
        return;
    }
    platform::Rect frame = platform::Screen::mainScreen().applicationFrame();
    if (auto* stack = dynamic_cast<LStackViewController*>(stackController()); stack && stack->viewPort())
        frame = stack->viewPort()->bounds();
    // Tested last, so that a full-screen layout overrides the stack's view port too.
    if (wantsFullScreenLayout())
        frame = platform::Screen::mainScreen().bounds();
    auto table = makeRef<platform::TableView>(frame);
    table->setDelegate(this);
    table->setDataSource(this);
    table->setBackgroundColor(platform::Color { 206 / 255.0f, 237 / 255.0f, 224 / 255.0f, 1 });
    m_tableView = table;
    setView(table.get());
}

void LTableViewController::viewWillAppear(bool animated)
{
    LViewController::viewWillAppear(animated);
    if (!m_clearsSelectionOnViewWillAppear || !m_tableView)
        return;
    if (std::optional<platform::IndexPath> selected = m_tableView->indexPathForSelectedRow())
        m_tableView->deselectRowAtIndexPath_animated(*selected, animated);
}

void LTableViewController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    releaseTable();
}

void LTableViewController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    releaseTable();
}

void LTableViewController::resetProperties()
{
    LViewController::resetProperties();
    m_clearsSelectionOnViewWillAppear = false;
}
