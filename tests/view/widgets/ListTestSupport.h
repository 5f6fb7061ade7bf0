#pragma once

// What the paging and list tests share: a bundle of their own holding small cell
// layouts, and paging and list delegates that record what they are told.

#include "support/ScopedEnvironment.h"

#include "platform/ui/Layout.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVPagingView.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace liststest {

// A bundle whose layouts folder holds "Cell80" (80 x 40), "Cell80Tall" (40 x 80) and
// "CellTiny" (0.5 x 10, too short to be placed).
class CellBundle {
public:
    CellBundle()
        : m_bundle("widgets-list-cells")
    {
        std::filesystem::create_directories(m_bundle.path() / "layouts");
        write("Cell80", 80, 40);
        write("Cell80Tall", 40, 80);
        write("CellTiny", 0.5f, 10);
    }

    // A layout whose root is of the given registered view class.
    void writeRoot(const std::string& name, const std::string& className, float width, float height)
    {
        std::ofstream(m_bundle.path() / "layouts" / (name + ".json"))
            << R"({ "root": { "class": ")" << className << R"(", "frame": [0, 0, )" << width << ", " << height
            << "] } }";
    }

    void write(const std::string& name, float width, float height)
    {
        std::ofstream(m_bundle.path() / "layouts" / (name + ".json"))
            << R"({ "root": { "class": "View", "frame": [0, 0, )" << width << ", " << height
            << R"(], "subviews": [ { "class": "View", "frame": [4, 4, 8, 8], "tag": 2001 } ] } })";
    }

private:
    testsupport::ScopedBundle m_bundle;
};

// Plain pages of a given size; records every call.
class RecordingPagingDelegate : public platform::Object, public QVPagingViewDelegate {
public:
    int32_t pages = 10;
    platform::Size pageSize { 100, 50 };
    int32_t generated = 0;
    std::vector<std::pair<int32_t, platform::View*>> configured;
    std::vector<std::pair<int32_t, platform::View*>> removed;
    int32_t tiles = 0;

    int32_t getNumPages(QVPagingView&) override { return pages; }
    Ref<platform::View> generatePageView(QVPagingView&) override
    {
        ++generated;
        return makeRef<platform::View>(platform::Rect { {}, pageSize });
    }
    void configurePageView_view_forIndex(QVPagingView&, platform::View& page, int32_t index) override
    {
        configured.emplace_back(index, &page);
    }
    bool respondsToDidTilePages() const override { return true; }
    void didTilePages(QVPagingView&) override { ++tiles; }
    bool respondsToRemovedPage() const override { return true; }
    void removedPage_page_atIndex(QVPagingView&, platform::View& page, int32_t index) override
    {
        removed.emplace_back(index, &page);
    }
};

// A list of `count` elements of the "Cell80" layout; each cell is told its element by tag.
class RecordingListDelegate : public platform::Object, public QVItemListViewDelegate {
public:
    int32_t count = 7;
    std::string nib = "Cell80";
    bool centre = false;
    std::vector<int32_t> configured;
    std::vector<std::pair<int32_t, int32_t>> disabled; // page index, position
    int32_t tiles = 0;

    int32_t numElements(QVItemListView&) override { return count; }
    std::string cellNibName(QVItemListView&) override { return nib; }
    bool centerElementsIfSinglePage(QVItemListView&) override { return centre; }
    void configureCell_cell_atIndex_inPage(QVItemListView&, platform::View&, int32_t index, QVSimplePageView&) override
    {
        configured.push_back(index);
    }
    bool respondsToDidTileItemListPages() const override { return true; }
    void didTileItemListPages(QVItemListView&) override { ++tiles; }
    bool respondsToDisablingCell() const override { return true; }
    void disablingCell_cell_atIndex_inPage(
        QVItemListView&, platform::View&, int32_t index, QVSimplePageView& page) override
    {
        disabled.emplace_back(page.pageIndex(), index);
    }
};

} // namespace liststest
