#pragma once

// A row of a table view: a content view holding an image view and one or two labels
// (default and subtitle styles), an accessory at the right, and a selection look.
// Cells are reused by their identifier: a cell scrolled out of sight waits in its
// table's pool, and prepareForReuse readies it for another row.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <string>

namespace platform {

enum class TableViewCellStyle : int32_t { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle : int32_t { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellAccessoryType : int32_t {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3,
};
enum class TableViewCellSeparatorStyle : int32_t { None = 0, SingleLine = 1 };

class TableViewCell : public View {
    QV_DECLARE_CLASS(TableViewCell)
public:
    static constexpr float kAccessoryWidth = 30;

    TableViewCell();
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    explicit TableViewCell(const Rect& frame);

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Cells made from layout files take their identifier from the file.
    void setReuseIdentifier(const std::string& identifier) { m_reuseIdentifier = identifier; }

    View& contentView() { return *m_contentView; }
    Label& textLabel() { return *m_textLabel; }
    // None in the default style.
    Label* detailTextLabel() { return m_detailTextLabel.get(); }
    ImageView& imageView() { return *m_imageView; }
    View* backgroundView() const { return m_backgroundView.get(); }
    void setBackgroundView(Ref<View> view);
    View* selectedBackgroundView() const { return m_selectedBackgroundView.get(); }
    void setSelectedBackgroundView(Ref<View> view);
    View* accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(Ref<View> view);

    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    int32_t selectionStyleValue() const { return int32_t(m_selectionStyle); }
    void setSelectionStyleValue(int32_t style);
    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType type);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { setSelected_animated(selected, false); }
    virtual void setSelected_animated(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted_animated(highlighted, false); }
    virtual void setHighlighted_animated(bool highlighted, bool animated);

    // Called before the table hands the cell out again; clears the selection look.
    virtual void prepareForReuse();

    // The table's separator look, set as it places the cell.
    void setSeparator(TableViewCellSeparatorStyle style, const Color& color);

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

private:
    void buildSubviews();
    void lookChanged();

    TableViewCellStyle m_style = TableViewCellStyle::Default;
    std::string m_reuseIdentifier;
    Ref<View> m_contentView;
    Ref<Label> m_textLabel;
    Ref<Label> m_detailTextLabel;
    Ref<ImageView> m_imageView;
    Ref<View> m_backgroundView;
    Ref<View> m_selectedBackgroundView;
    Ref<View> m_accessoryView;
    Ref<View> m_accessoryGlyph; // the drawn accessory types
    Ref<View> m_separator;
    TableViewCellSelectionStyle m_selectionStyle = TableViewCellSelectionStyle::Blue;
    TableViewCellAccessoryType m_accessoryType = TableViewCellAccessoryType::None;
    TableViewCellSeparatorStyle m_separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    Color m_separatorColor { 0.88f, 0.88f, 0.88f, 1 };
    bool m_selected = false;
    bool m_highlighted = false;
};

} // namespace platform
