/*
 * Shows the rows of a data source in a scroll view, keeping cells just for the rows in sight.
 * reloadData asks the source for counts, titles and heights and stores them as running tops for
 * each section; tileCells then finds the rows that cross the visible band, recycles cells that
 * left it and asks the source for the missing ones. Row updates gather in a pending batch, are
 * checked against the source's new counts, and move kept cells to their new index paths before the
 * geometry is rebuilt and the change animated. A tap goes from highlight through the delegate to
 * the single selected row.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Control.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace platform {

QV_DEFINE_CLASS(TableView, ScrollView, builder)
{
    builder.property("rowHeight", &TableView::rowHeight, &TableView::setRowHeight);
    builder.property("sectionHeaderHeight", &TableView::sectionHeaderHeight, &TableView::setSectionHeaderHeight);
    builder.property("allowsSelection", &TableView::allowsSelection, &TableView::setAllowsSelection);
}

TableView::TableView()
    : TableView(Rect {})
{
}

TableView::TableView(const Rect& frame)
    : ScrollView(frame)
{
    setBackgroundColor(Color { 1, 1, 1, 1 });
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

TableViewDataSource* TableView::dataSource() const
{
    return dynamic_cast<TableViewDataSource*>(m_dataSource.lock().get());
}

void TableView::setDataSource(Object* dataSource)
{
    m_dataSource = Weak<Object>(dataSource);
    // Puts the reload off until the next layout, so the new source is not questioned from inside
    // this setter.
    m_loaded = false;
    setNeedsLayout();
}

TableViewDelegate* TableView::tableDelegate() const
{
    // The table shares the scroll view's one delegate; the result is null when that object does
    // not implement TableViewDelegate.
    return dynamic_cast<TableViewDelegate*>(delegate());
}

void TableView::setRowHeight(float height)
{
    // A NaN or infinite height would spoil each row top summed after it, so it becomes 44, and a
    // negative one becomes 0. Before the first load the value is just stored, since loading reads
    // it.
    m_rowHeight = std::isfinite(height) ? std::max(height, 0.0f) : 44.0f;
    if (m_loaded)
        reloadData();
}

void TableView::setSectionHeaderHeight(float height)
{
    // This height serves sections that have a title and get no usable height from the delegate.
    m_sectionHeaderHeight = std::isfinite(height) ? std::max(height, 0.0f) : 22.0f;
    if (m_loaded)
        reloadData();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style)
{
    m_separatorStyle = style;
    // Cells on screen change at once; others take the current style in placeCell when they come
    // into view.
    for (auto& [path, cell] : m_visible)
        cell->setSeparator(m_separatorStyle, m_separatorColor);
}

void TableView::setSeparatorColor(const Color& color)
{
    m_separatorColor = color;
    for (auto& [path, cell] : m_visible)
        cell->setSeparator(m_separatorStyle, m_separatorColor);
}

int32_t TableView::numberOfRowsInSection(int32_t section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    // rowTops has one entry more than there are rows, the last being the bottom of the section:
    // three rows make four entries.
    return int32_t(m_sections[size_t(section)].rowTops.size()) - 1;
}

bool TableView::validIndexPath(IndexPath p) const
{
    return p.section >= 0 && p.section < numberOfSections() && p.row >= 0 && p.row < numberOfRowsInSection(p.section);
}

size_t TableView::reusableCellCount() const
{
    size_t n = 0;
    for (const auto& [identifier, cells] : m_pool)
        n += cells.size();
    return n;
}

Ref<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto found = m_pool.find(identifier);
    // A null result tells the data source that it has to create a cell itself.
    if (found == m_pool.end() || found->second.empty())
        return nullptr;
    Ref<TableViewCell> cell = found->second.back();
    found->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::recycleCell(Ref<TableViewCell> cell)
{
    // A recycled cell must not stay the pressed one, or the end of the touch could select the row
    // it serves next.
    if (m_highlightedCell.get() == cell.get())
        m_highlightedCell = nullptr;
    // A row animation still moving the cell would move it in its next row too.
    if (cell->layer().hasRunningAnimations())
        cell->layer().removeAllAnimations();
    cell->removeFromSuperview();
    // Undoes the fade of a deleted row, which would otherwise leave the cell invisible in its next
    // row.
    cell->setAlpha(1);
    // A cell without an identifier cannot be asked for again: let it go.
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(std::move(cell));
}

// Geometry

void TableView::rebuildGeometry()
{
    // Both objects are held for the whole rebuild, because they are called again and again and
    // either could be released from within a call.
    Ref<Object> keepSource = m_dataSource.lock();
    auto* source = dynamic_cast<TableViewDataSource*>(keepSource.get());
    Ref<Object> keepDelegate = delegateObject();
    TableViewDelegate* d = tableDelegate();
    m_sections.clear();
    float y = 0;
    // No source, or a negative count, gives an empty table.
    int32_t sections = source ? std::max(source->numberOfSectionsInTableView(*this), 0) : 0;
    for (int32_t s = 0; s < sections; ++s) {
        SectionGeometry g;
        g.top = y;
        g.title = source->tableView_titleForHeaderInSection(*this, s);
        // A negative or non-finite answer means "use the default", which is also what -1 stands
        // for when there is no delegate. The default is 0 for a section without a title.
        float header = d ? d->tableView_heightForHeaderInSection(*this, s) : -1;
        g.headerHeight = header >= 0 && std::isfinite(header) ? header : (g.title.empty() ? 0 : m_sectionHeaderHeight);
        y += g.headerHeight;
        int32_t rows = std::max(source->tableView_numberOfRowsInSection(*this, s), 0);
        g.rowTops.reserve(size_t(rows) + 1);
        for (int32_t r = 0; r < rows; ++r) {
            // With a header of 22 and three rows of 44, the entries are 22, 66, 110 and finally
            // 154.
            g.rowTops.push_back(y);
            float h = d ? d->tableView_heightForRowAtIndexPath(*this, { s, r }) : -1;
            y += h >= 0 && std::isfinite(h) ? h : m_rowHeight;
        }
        // The closing entry lets a row's height be read as the next top minus its own, for the
        // last row too. An empty section has this entry alone.
        g.rowTops.push_back(y);
        m_sections.push_back(std::move(g));
    }
    setContentSize({ bounds().size.width, y });
    updateHeaders();
}

void TableView::updateHeaders()
{
    // Headers are built anew each time, as titles, heights and the number of sections may all have
    // changed.
    for (const Ref<Label>& header : m_headers)
        header->removeFromSuperview();
    m_headers.clear();
    for (const SectionGeometry& g : m_sections) {
        // A section without a title can still have a height from the delegate; it then keeps the
        // space but gets no label.
        if (g.title.empty() || g.headerHeight <= 0)
            continue;
        auto header = makeRef<Label>(Rect::make(0, g.top, bounds().size.width, g.headerHeight));
        header->setText("  " + g.title);
        // The font follows the header height within 8 to 17: a header of 16 gets size 12, one of
        // 22 gets 17.
        header->setFont(Label::boldSystemFontOfSize(std::min(17.0f, std::max(g.headerHeight - 4, 8.0f))));
        header->setTextColor({ 1, 1, 1, 1 });
        header->setBackgroundColor(Color { 0.55f, 0.6f, 0.65f, 0.9f });
        addSubview(*header);
        // Kept in the order they were added, so the front one is the lowest header, which
        // tileCells relies on to put rows beneath them.
        m_headers.push_back(header);
    }
}

Rect TableView::rectForRowAtIndexPath(IndexPath p) const
{
    if (!validIndexPath(p))
        return {};
    const SectionGeometry& g = m_sections[size_t(p.section)];
    float top = g.rowTops[size_t(p.row)];
    return Rect::make(0, top, bounds().size.width, g.rowTops[size_t(p.row) + 1] - top);
}

Rect TableView::rectForHeaderInSection(int32_t section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const SectionGeometry& g = m_sections[size_t(section)];
    return Rect::make(0, g.top, bounds().size.width, g.headerHeight);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const
{
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const std::vector<float>& tops = m_sections[s].rowTops;
        // Passes over sections without rows and points in a header. The bottom edge belongs to
        // what follows, so a point on a border matches one row.
        if (tops.size() < 2 || point.y < tops.front() || point.y >= tops.back())
            continue;
        // Finds the first top beyond the point; the row before it is the one hit. With tops 22,
        // 66, 110 and 154, y = 70 stops at index 2 and gives row 1. Rows of height 0 are passed
        // over.
        auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
        return IndexPath { int32_t(s), int32_t(it - tops.begin()) - 1 };
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    for (const auto& [path, visible] : m_visible) {
        // Matches by identity among the visible cells, so a cell in the pool, or one still
        // animating out after a deletion, has no index path.
        if (visible.get() == &cell)
            return path;
    }
    return std::nullopt;
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath indexPath) const
{
    auto found = m_visible.find(indexPath);
    // Null for a valid row too when it is out of sight; callers have to allow for that.
    return found == m_visible.end() ? nullptr : found->second.get();
}

std::vector<Ref<TableViewCell>> TableView::visibleCells() const
{
    std::vector<Ref<TableViewCell>> cells;
    for (const auto& [path, cell] : m_visible)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : m_visible)
        paths.push_back(path);
    return paths;
}

// Cells

Ref<TableViewCell> TableView::makeCell(IndexPath indexPath)
{
    Ref<Object> keep = m_dataSource.lock();
    auto* source = dynamic_cast<TableViewDataSource*>(keep.get());
    QV_ASSERT(source, "a table view lays out rows without a data source");
    // The source may call dequeueReusableCellWithIdentifier during the request, so a smaller pool
    // afterwards shows that a cell was reused.
    size_t pooledBefore = reusableCellCount();
    Ref<TableViewCell> cell = source->tableView_cellForRowAtIndexPath(*this, indexPath);
    QV_ASSERT(cell, "the data source gave no cell for a row");
    // A cell the pool did not give is a new one.
    bool fromPool = reusableCellCount() < pooledBefore;
    if (!fromPool)
        ++m_cellsCreated;
    return cell;
}

void TableView::placeCell(TableViewCell& cell, IndexPath indexPath)
{
    cell.setFrame(rectForRowAtIndexPath(indexPath));
    cell.setSeparator(m_separatorStyle, m_separatorColor);
    // Selection is stored as an index path and not in the cell, so a reused cell takes the state
    // of its new row here.
    cell.setSelected(m_selected == indexPath);
}

void TableView::tileCells()
{
    // The source and delegate are called below and may move the content, which leads back here
    // through contentOffsetDidChange. A nested run would change m_visible while this one is
    // walking it.
    if (m_tiling)
        return;
    m_tiling = true;
    // Keeps the table alive if one of those calls drops the last outside reference to it.
    Ref<TableView> protect { *this };
    float y0 = contentOffset().y, y1 = y0 + bounds().size.height;
    std::vector<IndexPath> needed;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const std::vector<float>& tops = m_sections[s].rowTops;
        if (tops.size() < 2 || tops.back() <= y0 || tops.front() >= y1)
            continue;
        // Starts at the row that contains y0, or at row 0 if the section begins below it. With
        // tops 22, 66, 110 and 154 and a band from 70 to 130, rows 1 and 2 are needed.
        auto first = std::upper_bound(tops.begin(), tops.end(), y0);
        size_t row = first == tops.begin() ? 0 : size_t(first - tops.begin()) - 1;
        // Stops before the closing entry, which is no row. Paths are added by rising section and
        // row, the order the binary search below depends on.
        for (; row + 1 < tops.size() && tops[row] < y1; ++row)
            needed.push_back({ int32_t(s), int32_t(row) });
    }
    // Out of sight first, so their cells can serve the rows coming in.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!std::binary_search(needed.begin(), needed.end(), it->first)) {
            // Takes a reference before the entry is erased, because the map may hold the last one.
            Ref<TableViewCell> cell = it->second;
            it = m_visible.erase(it);
            recycleCell(std::move(cell));
        } else {
            ++it;
        }
    }
    Ref<Object> keepDelegate = delegateObject();
    for (IndexPath path : needed) {
        auto found = m_visible.find(path);
        if (found != m_visible.end()) {
            // Rows already shown are placed again, since the width, geometry or selection may have
            // changed since the last pass.
            placeCell(*found->second, path);
            continue;
        }
        Ref<TableViewCell> cell = makeCell(path);
        placeCell(*cell, path);
        // Called after the cell has its frame, separator and selection but before it joins the
        // table's subviews, so the delegate can still adjust it before it shows.
        if (TableViewDelegate* d = tableDelegate())
            d->tableView_willDisplayCell_forRowAtIndexPath(*this, *cell, path);
        // Below the headers, which stay on top of the rows.
        if (!m_headers.empty())
            insertSubview_belowSubview(*cell, *m_headers.front());
        else
            addSubview(*cell);
        m_visible.emplace(path, std::move(cell));
    }
    m_tiling = false;
}

void TableView::reloadData()
{
    QV_ASSERT_MAIN_THREAD();
    Ref<TableView> protect { *this };
    // recycleCell takes its own reference to each cell and leaves the map alone, so the map can be
    // cleared after the loop.
    for (auto& [path, cell] : m_visible)
        recycleCell(cell);
    m_visible.clear();
    // After a reload the old path may name a different row, so the selection is dropped.
    m_selected.reset();
    m_loaded = true;
    rebuildGeometry();
    Point offset = contentOffset();
    Point hi = maximumContentOffset(), lo = minimumContentOffset();
    // The content may have become shorter, so the offset is brought back into range, except while
    // a drag or a running scroll is in charge of it.
    if (!isTracking() && !isMoving())
        setContentOffset({ std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y) });
    tileCells();
}

void TableView::layoutSubviews()
{
    // The first layout after creation or a change of source does the loading; reloadData tiles the
    // cells itself.
    if (!m_loaded) {
        reloadData();
        return;
    }
    // A new width changes the content width alone: heights are not asked for again, and tileCells
    // gives the visible cells their new frames.
    if (contentSize().width != bounds().size.width)
        setContentSize({ bounds().size.width, contentSize().height });
    tileCells();
}

void TableView::contentOffsetDidChange()
{
    if (m_loaded)
        tileCells();
}

// Updates

void TableView::beginUpdates()
{
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    QV_ASSERT(m_updateDepth > 0, "endUpdates without beginUpdates");
    // Pairs may be nested; the batch is applied when the outermost one closes.
    if (--m_updateDepth > 0)
        return;
    // Empties the pending batch before applying it, so updates requested from callbacks meanwhile
    // start a new one.
    applyUpdates(std::exchange(m_pending, PendingUpdate {}));
}

void TableView::insertRowsAtIndexPaths_withRowAnimation(
    const std::vector<IndexPath>& rows, TableViewRowAnimation animation)
{
    m_pending.inserted.insert(m_pending.inserted.end(), rows.begin(), rows.end());
    // A batch has one animation, so the last call in it decides for the rows of the earlier calls
    // too.
    m_pending.animation = animation;
    if (m_updateDepth == 0)
        applyUpdates(std::exchange(m_pending, PendingUpdate {}));
}

void TableView::deleteRowsAtIndexPaths_withRowAnimation(
    const std::vector<IndexPath>& rows, TableViewRowAnimation animation)
{
    // Deleted paths use the numbering from before the batch, inserted ones the numbering after it.
    m_pending.deleted.insert(m_pending.deleted.end(), rows.begin(), rows.end());
    m_pending.animation = animation;
    if (m_updateDepth == 0)
        applyUpdates(std::exchange(m_pending, PendingUpdate {}));
}

void TableView::reloadRowsAtIndexPaths_withRowAnimation(
    const std::vector<IndexPath>& rows, TableViewRowAnimation animation)
{
    // Reloaded paths also use the old numbering, as they are matched against the cells visible
    // before the update.
    m_pending.reloaded.insert(m_pending.reloaded.end(), rows.begin(), rows.end());
    m_pending.animation = animation;
    if (m_updateDepth == 0)
        applyUpdates(std::exchange(m_pending, PendingUpdate {}));
}

void TableView::applyUpdates(PendingUpdate update)
{
    Ref<TableView> protect { *this };
    // A full load reads the source's current state, which already contains the changes, so the
    // batch itself is not needed.
    if (!m_loaded) {
        reloadData();
        return;
    }
    std::vector<int32_t> oldCounts;
    for (int32_t s = 0; s < numberOfSections(); ++s)
        oldCounts.push_back(numberOfRowsInSection(s));
    // Sets drop repeated paths, so a row named twice counts once in the check of row counts.
    std::set<IndexPath> deleted(update.deleted.begin(), update.deleted.end());
    std::set<IndexPath> inserted(update.inserted.begin(), update.inserted.end());
    std::set<IndexPath> reloaded(update.reloaded.begin(), update.reloaded.end());
    for (IndexPath p : deleted)
        QV_ASSERT(validIndexPath(p), "a deleted row that the table does not have");
    Ref<Object> keep = m_dataSource.lock();
    auto* source = dynamic_cast<TableViewDataSource*>(keep.get());
    QV_ASSERT(source, "row updates without a data source");
    // The source must already have changed its data when the update is applied, and batches cover
    // rows, not sections.
    QV_ASSERT(
        source->numberOfSectionsInTableView(*this) == numberOfSections(), "row updates changed the number of sections");
    // Old rows that stay, in order, become the new rows that were not inserted.
    std::map<IndexPath, IndexPath> moved;
    for (int32_t s = 0; s < numberOfSections(); ++s) {
        int32_t newCount = source->tableView_numberOfRowsInSection(*this, s);
        int32_t removedHere
            = int32_t(std::count_if(deleted.begin(), deleted.end(), [s](IndexPath p) { return p.section == s; }));
        int32_t addedHere
            = int32_t(std::count_if(inserted.begin(), inserted.end(), [s](IndexPath p) { return p.section == s; }));
        QV_ASSERT(newCount == oldCounts[size_t(s)] - removedHere + addedHere,
            "the data source's row count does not match the rows inserted and deleted");
        // Numbers the surviving rows in order, stepping over the places taken by inserted ones.
        // With four rows, deleting 1 and inserting 0 sends old 0 to 1, 2 to 2 and 3 to 3.
        int32_t next = 0;
        for (int32_t old = 0; old < oldCounts[size_t(s)]; ++old) {
            if (deleted.contains({ s, old }))
                continue;
            while (inserted.contains({ s, next }))
                ++next;
            moved[{ s, old }] = { s, next++ };
        }
    }
    std::vector<Ref<TableViewCell>> leaving;
    std::map<IndexPath, Ref<TableViewCell>> kept;
    std::vector<std::pair<Ref<TableViewCell>, Rect>> shifted; // kept cells and where they were
    for (auto& [path, cell] : m_visible) {
        auto to = moved.find(path);
        // A deleted row's cell stays in the view tree to animate out. This test comes first, so a
        // row both deleted and reloaded counts as deleted.
        if (to == moved.end()) {
            leaving.push_back(cell);
        } else if (reloaded.contains(path)) {
            // With its cell recycled, the row has none under its new path, so tileCells asks the
            // source for fresh content.
            recycleCell(cell);
        } else {
            kept.emplace(to->second, cell);
            shifted.emplace_back(cell, cell->frame());
        }
    }
    // The selection follows its row to the new path and is cleared if that row was deleted.
    if (m_selected) {
        auto to = moved.find(*m_selected);
        m_selected = to == moved.end() ? std::nullopt : std::optional<IndexPath>(to->second);
    }
    // Has to be in place before tiling, so that kept cells are found under their new paths instead
    // of being requested again. Leaving cells are no longer listed, so tiling cannot recycle them
    // too early.
    m_visible = std::move(kept);
    rebuildGeometry();
    tileCells();
    std::vector<Ref<TableViewCell>> arriving;
    for (IndexPath p : inserted) {
        // Inserted rows outside the visible band have no cell and need no animation.
        if (TableViewCell* cell = cellForRowAtIndexPath(p))
            arriving.emplace_back(cell);
    }
    animateRowChanges(leaving, shifted, arriving, update.animation);
}

void TableView::animateRowChanges(const std::vector<Ref<TableViewCell>>& leaving,
    const std::vector<std::pair<Ref<TableViewCell>, Rect>>& shifted, const std::vector<Ref<TableViewCell>>& arriving,
    TableViewRowAnimation animation)
{
    // Kept and new cells are already in their final places here, so just the deleted ones remain
    // to be put away.
    if (animation == TableViewRowAnimation::None || !ViewAnimation::areAnimationsEnabled()) {
        for (const Ref<TableViewCell>& cell : leaving)
            recycleCell(cell);
        return;
    }
    float width = bounds().size.width;
    // How far a row slides as it comes or goes.
    Point slide;
    // Other styles leave the slide at zero, so rows fade where they are.
    if (animation == TableViewRowAnimation::Left)
        slide = { -width, 0 };
    else if (animation == TableViewRowAnimation::Right)
        slide = { width, 0 };
    auto moved = [](const Rect& r, Point by) { return Rect { { r.origin.x + by.x, r.origin.y + by.y }, r.size }; };
    // Start values, set without animation: cells that stay from where they were, new ones faded out.
    std::vector<std::pair<Ref<TableViewCell>, Rect>> targets;
    ViewAnimation::performWithoutAnimation([&] {
        for (const auto& [cell, from] : shifted) {
            // tileCells has already set the final frame, so it is saved as the target before the
            // cell is put back at its starting point.
            targets.emplace_back(cell, cell->frame());
            cell->setFrame(from);
        }
        for (const Ref<TableViewCell>& cell : arriving) {
            targets.emplace_back(cell, cell->frame());
            cell->setAlpha(0);
            cell->setFrame(moved(cell->frame(), slide));
        }
    });
    // The completion block holds the leaving cells strongly, so they last until the animation
    // ends, but the table weakly, so the animation does not prolong its life. If the table is
    // gone, the cells are just taken out of their superview.
    Weak<TableView> weakTable(this);
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        kRowAnimationDuration, 0, ViewAnimationOptionAllowUserInteraction | ViewAnimationOptionBeginFromCurrentState,
        [&] {
            for (const auto& [cell, to] : targets) {
                cell->setFrame(to);
                cell->setAlpha(1);
            }
            for (const Ref<TableViewCell>& cell : leaving) {
                cell->setAlpha(0);
                cell->setFrame(moved(cell->frame(), slide));
            }
        },
        [weakTable, leaving](bool) {
            Ref<TableView> table = weakTable.lock();
            for (const Ref<TableViewCell>& cell : leaving) {
                if (table)
                    table->recycleCell(cell);
                else
                    cell->removeFromSuperview();
            }
        });
}

// Selection

void TableView::scrollToRowAtIndexPath_atScrollPosition_animated(
    IndexPath indexPath, TableViewScrollPosition position, bool animated)
{
    // Row positions exist only after a load, and a caller may ask before the first layout.
    if (!m_loaded)
        reloadData();
    if (!validIndexPath(indexPath))
        return;
    Rect row = rectForRowAtIndexPath(indexPath);
    float visible = bounds().size.height;
    Point offset = contentOffset();
    switch (position) {
    case TableViewScrollPosition::None:
        scrollRectToVisible_animated(row, animated);
        return;
    case TableViewScrollPosition::Top:
        offset.y = row.origin.y;
        break;
    case TableViewScrollPosition::Middle:
        // A row at 440 with height 44 in a view 480 high gives 222 here, and 4 for the Bottom
        // case.
        offset.y = row.origin.y + row.size.height / 2 - visible / 2;
        break;
    case TableViewScrollPosition::Bottom:
        offset.y = row.origin.y + row.size.height - visible;
        break;
    }
    // Rows near either end cannot reach the requested position; Bottom for the first row, for
    // example, may give a negative offset, which is raised to the minimum.
    offset.y = std::clamp(offset.y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset_animated(offset, animated);
}

void TableView::selectRowAtIndexPath_animated_scrollPosition(
    std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position)
{
    if (!m_loaded)
        reloadData();
    // An invalid path leaves the selection as it was, while an empty optional clears it.
    if (indexPath && !validIndexPath(*indexPath))
        return;
    if (m_selected) {
        // The old row may be out of sight and without a cell; updating m_selected is then enough,
        // as placeCell applies it later. The delegate is not told here: contentTapped does that
        // for taps.
        if (TableViewCell* old = cellForRowAtIndexPath(*m_selected))
            old->setSelected_animated(false, animated);
    }
    m_selected = indexPath;
    if (!indexPath)
        return;
    if (TableViewCell* cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelected_animated(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath_atScrollPosition_animated(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath_animated(IndexPath indexPath, bool animated)
{
    // Does nothing unless the given row is the selected one.
    if (m_selected != indexPath)
        return;
    m_selected.reset();
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected_animated(false, animated);
}

TableViewCell* TableView::cellForTouchedView(View* content) const
{
    for (View* v = content; v && v != this; v = v->superview()) {
        // A control inside a cell keeps its touches to itself.
        if (dynamic_cast<Control*>(v))
            return nullptr;
        // The cell must be a direct subview of this table, so a cell belonging to a table nested
        // inside a row is passed over on the way up.
        if (auto* cell = dynamic_cast<TableViewCell*>(v); cell && v->superview() == this)
            return cell;
    }
    return nullptr;
}

void TableView::contentTouchBegan(View* content, Point)
{
    if (!m_allowsSelection)
        return;
    TableViewCell* cell = cellForTouchedView(content);
    // A cell that is animating out can still be touched but has no index path, so it is not
    // highlighted.
    if (!cell || !indexPathForCell(*cell))
        return;
    m_highlightedCell = Ref<TableViewCell>(cell);
    cell->setHighlighted(true);
}

void TableView::contentTouchCancelled(View*)
{
    if (Ref<TableViewCell> cell = std::exchange(m_highlightedCell, nullptr))
        cell->setHighlighted(false);
}

void TableView::contentTapped(View* content, Point)
{
    // Cleared before the checks below, so the highlight goes away even when the tap selects
    // nothing.
    Ref<TableViewCell> highlighted = std::exchange(m_highlightedCell, nullptr);
    if (highlighted)
        highlighted->setHighlighted(false);
    if (!m_allowsSelection)
        return;
    TableViewCell* cell = cellForTouchedView(content);
    // The tap counts when it ends on the cell that was highlighted at its start; if that cell was
    // recycled meanwhile, nothing is selected.
    if (!cell || cell != highlighted.get())
        return;
    std::optional<IndexPath> path = indexPathForCell(*cell);
    if (!path)
        return;
    Ref<Object> keep = delegateObject();
    TableViewDelegate* d = dynamic_cast<TableViewDelegate*>(keep.get());
    // The delegate may return another row to select, or none to refuse. Its answer is checked
    // again because it may name a row the table lacks.
    if (d)
        path = d->tableView_willSelectRowAtIndexPath(*this, *path);
    if (!path || !validIndexPath(*path))
        return;
    std::optional<IndexPath> previous = m_selected;
    // The old row is deselected and reported before the new one is selected. Tapping the selected
    // row again skips this step but still reports didSelect.
    if (previous && previous != path) {
        deselectRowAtIndexPath_animated(*previous, false);
        if (d)
            d->tableView_didDeselectRowAtIndexPath(*this, *previous);
    }
    // Selecting by tap does not scroll the table.
    selectRowAtIndexPath_animated_scrollPosition(*path, false, TableViewScrollPosition::None);
    if (d)
        d->tableView_didSelectRowAtIndexPath(*this, *path);
}

} // namespace platform
