#pragma once

// A screen whose view is a table sized to where the screen will be shown: its stack's
// view port, else the application frame (the whole screen when the controller wants a
// full-screen layout). The controller is the table's delegate and data source;
// subclasses supply the rows. A layout name, when given, makes the view instead.

#include "platform/ui/TableView.h"
#include "view/uilib/LViewController.h"

class LTableViewController : public LViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
    QV_DECLARE_CLASS(LTableViewController)
public:
    LTableViewController();
    explicit LTableViewController(int32_t style);
    explicit LTableViewController(std::string nibName);
    ~LTableViewController() override;

    void loadView() override;
    // Deselects the selected row when clearsSelectionOnViewWillAppear is on.
    void viewWillAppear(bool animated) override;

    int32_t tableView_numberOfRowsInSection(platform::TableView&, int32_t) override { return 0; }
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override
    {
        return {};
    }

    platform::TableView* tableView() const { return m_tableView.get(); }
    void setTableView(Ref<platform::TableView> table);
    // The platform's table style (0 plain) of the table loadView makes.
    int32_t tableViewStyle() const { return m_tableViewStyle; }
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelectionOnViewWillAppear = clears; }

    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

private:
    void releaseTable();

    Ref<platform::TableView> m_tableView;
    int32_t m_tableViewStyle = 0;
    bool m_clearsSelectionOnViewWillAppear = true;
};
