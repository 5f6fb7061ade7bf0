#include "support/LayoutFiles.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "view/widgets/QVSimplePageView.h"

#include <gtest/gtest.h>

// The sample cell and page layouts of the lists load as the lists load them (no owner),
// with the tagged parts their screens look up.
TEST(ListLayouts, SampleCellsAndPagesLoadWithTheirTaggedParts)
{
    QVCellNib::registerCellClasses();
    struct Case {
        const char* name;
        float width;
        float height;
        int64_t labelTag;
    };
    for (Case c : { Case { "QVSampleItemCell", 90, 100, 3 }, Case { "QVSampleItemRow", 220, 44, 3 },
             Case { "QVSamplePagingPage", 200, 120, 1 }, Case { "QVSampleTableCell", 320, 44, 1 } }) {
        SCOPED_TRACE(c.name);
        platform::LoadedLayout layout;
        ASSERT_TRUE(testsupport::layoutLoads(c.name, nullptr, &layout));
        EXPECT_EQ(layout.root->frame().size, (platform::Size { c.width, c.height }));
        EXPECT_NE(dynamic_cast<platform::Label*>(layout.root->viewWithTag(c.labelTag)), nullptr);
    }
    platform::LoadedLayout table;
    ASSERT_TRUE(testsupport::layoutLoads("QVSampleTableCell", nullptr, &table));
    auto* cell = dynamic_cast<platform::TableViewCell*>(table.root.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "QVSampleTableCell");
}
