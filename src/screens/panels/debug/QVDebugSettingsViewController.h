#pragma once

// The developer screens of a build talking to the QA server (the settings screen's
// "DEBUG MENU" row opens them): one-tap cheats and tests, the eight debug flags, and the
// language picker that forces the game's language and logs in anew. Pushed as menus over
// the settings screen.

#include "platform/ui/TableView.h"
#include "view/widgets/QVViewController.h"

#include <string>
#include <vector>

class QVDebugSettingsViewController : public QVViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
    QV_DECLARE_CLASS(QVDebugSettingsViewController)
public:
    static constexpr const char* kNibName = "QVDebugSettings";
    static constexpr int32_t kActionSection = 0;
    static constexpr int32_t kFlagSection = 1;
    enum ActionRow : int32_t {
        ExitRow = 0,
        GrantCashRow,
        GrantLevelRow,
        GrantMassiveXPRow,
        UnlockAllRow,
        ResetGiftCountRow,
        MemoryWarningRow,
        CrashRow,
        LanguageRow,
        ActionRowCount
    };
    static constexpr int32_t kFlagCount = 8;

    QVDebugSettingsViewController();
    ~QVDebugSettingsViewController() override;
    static Ref<QVDebugSettingsViewController> init() { return makeRef<QVDebugSettingsViewController>(); }

    void viewDidLoad() override;
    void resetIBOutlets() override;

    // The row's text as the table shows it.
    static std::string textForRow(platform::IndexPath indexPath);

    int32_t numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int32_t tableView_numberOfRowsInSection(platform::TableView& tableView, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return 45; }
    void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath indexPath) override;

    Ref<platform::TableView> tableView;

private:
    void popSelf();
};

class QVDebugPickLanguageViewController : public QVViewController,
                                          public platform::TableViewDataSource,
                                          public platform::TableViewDelegate {
    QV_DECLARE_CLASS(QVDebugPickLanguageViewController)
public:
    QVDebugPickLanguageViewController() = default;
    QVDebugPickLanguageViewController(float width, float height);
    ~QVDebugPickLanguageViewController() override;
    static Ref<QVDebugPickLanguageViewController> init(float width, float height)
    {
        return makeRef<QVDebugPickLanguageViewController>(width, height);
    }

    void loadView() override;

    // The languages, then the clear-override row, then the exit row.
    static std::vector<std::string> rowTexts();

    int32_t tableView_numberOfRowsInSection(platform::TableView& tableView, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return 45; }
    void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath indexPath) override;

    platform::TableView* tableView() const { return m_tableView.get(); }

private:
    float m_width = 480;
    float m_height = 320;
    Ref<platform::TableView> m_tableView;
};
