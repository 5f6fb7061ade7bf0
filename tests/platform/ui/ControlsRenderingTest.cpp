#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewRendering.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

class ColouredRows : public Object, public TableViewDataSource {
public:
    int32_t tableView_numberOfRowsInSection(TableView&, int32_t) override { return 20; }
    Ref<TableViewCell> tableView_cellForRowAtIndexPath(TableView& table, IndexPath p) override
    {
        Ref<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = makeRef<TableViewCell>(TableViewCellStyle::Default, "Row");
        cell->textLabel().setText("Row " + std::to_string(p.row));
        return cell;
    }
};

int darkPixelsIn(GraphicsContext& context, Rect r)
{
    int dark = 0;
    for (auto y = uint32_t(r.origin.y); y < uint32_t(r.maxY()); ++y) {
        for (auto x = uint32_t(r.origin.x); x < uint32_t(r.maxX()); ++x) {
            Color4B p = context.pixelAt(x, y);
            dark += p.a > 200 && p.r < 100 && p.g < 100 && p.b < 100;
        }
    }
    return dark;
}

TEST(Controls_Rendering, AScrolledTableDrawsItsRowsWhereTheOffsetPutsThemAndTheSelectionLit)
{
    auto source = makeRef<ColouredRows>();
    auto table = makeRef<TableView>(Rect::make(0, 0, 200, 88));
    table->setDataSource(source.get());
    table->layoutIfNeeded();
    table->selectRowAtIndexPath_animated_scrollPosition(IndexPath { 0, 3 }, false, TableViewScrollPosition::Top);
    table->layoutIfNeeded();
    auto context = GraphicsContext::bitmapContext(200, 88);
    renderViewInContext(*table, *context);
    Color4B selected = context->pixelAt(190, 20); // the selected row, now on top
    EXPECT_GT(selected.b, 200);
    EXPECT_LT(selected.r, 60);
    EXPECT_EQ(context->pixelAt(190, 60), (Color4B { 255, 255, 255, 255 })); // row 4, plain
    EXPECT_GT(darkPixelsIn(*context, Rect::make(0, 44, 120, 44)), 20) << "row 4's title is drawn";
}

TEST(Controls_Rendering, ARoundedButtonDrawsItsPanelAndTitle)
{
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame(Rect::make(0, 0, 120, 40));
    button->setTitle_forState("Feed", ControlStateNormal);
    button->setTitleColor_forState({ 0, 0, 0, 1 }, ControlStateNormal);
    button->layoutIfNeeded();
    auto context = GraphicsContext::bitmapContext(120, 40);
    renderViewInContext(*button, *context);
    EXPECT_EQ(context->pixelAt(10, 20), (Color4B { 255, 255, 255, 255 }));
    EXPECT_EQ(context->pixelAt(0, 0).a, 0) << "the corner is rounded off";
    EXPECT_GT(darkPixelsIn(*context, Rect::make(30, 5, 60, 30)), 20);
}

} // namespace
