#pragma once

// A scroll view of rows in sections (plain style). The data source tells how many
// rows each section has and makes the cell for a row; only the rows in sight have
// cells, and a cell that scrolls away waits in a pool by its reuse identifier, so a
// table of ten thousand rows holds about a screenful of cells. Row heights come from
// the delegate or rowHeight. Row insertion and deletion inside begin/end updates
// check the data source's new counts, keep the selection on its row and animate on
// the platform clock: rows that stay slide to their places, new ones fade in, gone
// ones fade out.

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TableView;

struct IndexPath {
    int32_t section = 0;
    int32_t row = 0;
    static IndexPath indexPathForRow_inSection(int32_t row, int32_t section) { return { section, row }; }
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewScrollPosition : int32_t { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation : int32_t { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6 };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int32_t numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int32_t tableView_numberOfRowsInSection(TableView& tableView, int32_t section) = 0;
    // Never none for a row the table asked about (a programming error otherwise).
    virtual Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& tableView, IndexPath indexPath) = 0;
    virtual std::string tableView_titleForHeaderInSection(TableView&, int32_t) { return {}; }
};

// Every call has a neutral default; the scroll view's calls come with it.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Negative: the table's rowHeight.
    virtual float tableView_heightForRowAtIndexPath(TableView&, IndexPath) { return -1; }
    // Negative: the table's sectionHeaderHeight when the section has a title, else 0.
    virtual float tableView_heightForHeaderInSection(TableView&, int32_t) { return -1; }
    // The row to select instead, or none to select nothing.
    virtual std::optional<IndexPath> tableView_willSelectRowAtIndexPath(TableView&, IndexPath indexPath)
    {
        return indexPath;
    }
    virtual void tableView_didSelectRowAtIndexPath(TableView&, IndexPath) { }
    virtual void tableView_didDeselectRowAtIndexPath(TableView&, IndexPath) { }
    virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView&, TableViewCell&, IndexPath) { }
};

class TableView : public ScrollView {
    QV_DECLARE_CLASS(TableView)
public:
    static constexpr double kRowAnimationDuration = 0.3;

    TableView();
    explicit TableView(const Rect& frame);
    ~TableView() override;

    TableViewDataSource* dataSource() const;
    void setDataSource(Object* dataSource);
    // The delegate is the scroll view's: set it with setDelegate.
    TableViewDelegate* tableDelegate() const;

    float rowHeight() const { return m_rowHeight; }
    void setRowHeight(float height);
    float sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(float height);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    const Color& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color& color);
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    // Data
    void reloadData();
    int32_t numberOfSections() const { return int32_t(m_sections.size()); }
    int32_t numberOfRowsInSection(int32_t section) const;
    Ref<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // Updates: changes between begin and end are checked and shown together at the end.
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths_withRowAnimation(const std::vector<IndexPath>& rows, TableViewRowAnimation animation);

    // Geometry and cells in sight
    Rect rectForRowAtIndexPath(IndexPath indexPath) const;
    Rect rectForHeaderInSection(int32_t section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    TableViewCell* cellForRowAtIndexPath(IndexPath indexPath) const;
    std::vector<Ref<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    void scrollToRowAtIndexPath_atScrollPosition_animated(
        IndexPath indexPath, TableViewScrollPosition position, bool animated);

    // Selection
    std::optional<IndexPath> indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath_animated_scrollPosition(
        std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath_animated(IndexPath indexPath, bool animated);

    // Cells made since the table was created (the pool's effect shows here).
    uint64_t cellsCreatedCount() const { return m_cellsCreated; }
    size_t reusableCellCount() const;

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;
    void contentTouchBegan(View* content, Point point) override;
    void contentTapped(View* content, Point point) override;
    void contentTouchCancelled(View* content) override;

private:
    struct SectionGeometry {
        float top = 0; // the header's top
        float headerHeight = 0;
        std::vector<float> rowTops; // one past the last row: the section's end
        std::string title;
    };
    struct PendingUpdate {
        std::vector<IndexPath> inserted;
        std::vector<IndexPath> deleted;
        std::vector<IndexPath> reloaded;
        TableViewRowAnimation animation = TableViewRowAnimation::None;
    };

    bool validIndexPath(IndexPath indexPath) const;
    void rebuildGeometry();
    void tileCells();
    void recycleCell(Ref<TableViewCell> cell);
    Ref<TableViewCell> makeCell(IndexPath indexPath);
    void placeCell(TableViewCell& cell, IndexPath indexPath);
    void updateHeaders();
    void applyUpdates(PendingUpdate update);
    TableViewCell* cellForTouchedView(View* content) const;
    // Rows that stay slide to their new places, new rows fade (or slide) in, and rows
    // that went fade out before their cells return to the pool.
    void animateRowChanges(const std::vector<Ref<TableViewCell>>& leaving,
        const std::vector<std::pair<Ref<TableViewCell>, Rect>>& shifted,
        const std::vector<Ref<TableViewCell>>& arriving, TableViewRowAnimation animation);

    Weak<Object> m_dataSource;
    float m_rowHeight = 44;
    float m_sectionHeaderHeight = 22;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    Color m_separatorColor { 0.88f, 0.88f, 0.88f, 1 };
    bool m_allowsSelection = true;

    std::vector<SectionGeometry> m_sections;
    bool m_loaded = false;
    std::map<IndexPath, Ref<TableViewCell>> m_visible;
    std::map<std::string, std::vector<Ref<TableViewCell>>> m_pool;
    std::vector<Ref<Label>> m_headers;
    std::optional<IndexPath> m_selected;
    Ref<TableViewCell> m_highlightedCell;
    int32_t m_updateDepth = 0;
    PendingUpdate m_pending;
    uint64_t m_cellsCreated = 0;
    bool m_tiling = false;
};

} // namespace platform
