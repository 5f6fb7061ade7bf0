/*
 * Builds and lays out the parts of a table row and switches them between a plain and a lit look.
 * The constructors lead to buildSubviews, which makes the parts once; later setters store a value
 * and then ask for a layout, call lookChanged, or both. lookChanged turns the selected and
 * highlighted flags and the selection style into one lit state and passes it to the labels, image,
 * accessory mark and selected background. layoutSubviews shares out the width, and drawRect paints
 * the lit gradient when no selected background view was given.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>

namespace platform {

namespace {

// The chevron or check mark of a cell, drawn in its own small view so that a plain
// cell has no backing of its own to draw and composite.
class TableCellAccessoryGlyph final : public View {
public:
    TableCellAccessoryGlyph()
    {
        setOpaque(false);
        setUserInteractionEnabled(false);
    }
    // lookChanged calls this at every change of state, so an unchanged look returns early and
    // costs no redraw.
    void setLook(TableViewCellAccessoryType type, bool lit)
    {
        if (type == m_type && lit == m_lit)
            return;
        m_type = type;
        m_lit = lit;
        setNeedsDisplay();
    }
    // Strokes the mark around the middle of the view. At 30 by 44 the centre is (15, 22): a check
    // mark runs (9, 22), (13, 27), (21, 16), and a chevron (12, 16), (18, 22), (12, 28). Types
    // other than None and Checkmark share the chevron.
    void drawRect(const Rect&) override
    {
        GraphicsContext* context = currentGraphicsContext();
        if (!context || m_type == TableViewCellAccessoryType::None)
            return;
        Rect b = bounds();
        float cx = b.size.width / 2, cy = b.size.height / 2;
        context->saveGState();
        context->setStrokeColor(m_lit ? Color { 1, 1, 1, 1 } : Color { 0.5f, 0.5f, 0.5f, 1 });
        context->setLineWidth(2.5f);
        context->setLineCap(LineCap::Round);
        if (m_type == TableViewCellAccessoryType::Checkmark) {
            context->moveToPoint({ cx - 6, cy });
            context->addLineToPoint({ cx - 2, cy + 5 });
            context->addLineToPoint({ cx + 6, cy - 6 });
        } else {
            context->moveToPoint({ cx - 3, cy - 6 });
            context->addLineToPoint({ cx + 3, cy });
            context->addLineToPoint({ cx - 3, cy + 6 });
        }
        context->strokePath();
        context->restoreGState();
    }

private:
    TableViewCellAccessoryType m_type = TableViewCellAccessoryType::None;
    bool m_lit = false;
};

} // namespace

QV_DEFINE_CLASS(TableViewCell, View, builder)
{
    builder.property("reuseIdentifier", &TableViewCell::reuseIdentifier, &TableViewCell::setReuseIdentifier);
    builder.property("selectionStyle", &TableViewCell::selectionStyleValue, &TableViewCell::setSelectionStyleValue);
}

TableViewCell::TableViewCell()
    : TableViewCell(TableViewCellStyle::Default, {})
{
}

// m_style keeps its Default initializer on this path, so a cell made from a frame has no detail
// label and an empty identifier until setReuseIdentifier is called.
TableViewCell::TableViewCell(const Rect& frame)
    : View(frame)
{
    buildSubviews();
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect::make(0, 0, 320, 44))
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
    // buildSubviews reads m_style to decide on the detail label, so the style has to be set before
    // this call.
    buildSubviews();
}

void TableViewCell::buildSubviews()
{
    // Clear: the table's own white shows through, and a screen of overdraw is saved.
    setOpaque(false);
    setClipsToBounds(true);
    m_contentView = makeRef<View>(bounds());
    m_contentView->setOpaque(false);
    // The order of adding is the stacking order: content first, then the separator, then the
    // accessory mark on top.
    addSubview(*m_contentView);
    m_imageView = makeRef<ImageView>();
    m_contentView->addSubview(*m_imageView);
    m_textLabel = makeRef<Label>();
    m_textLabel->setFont(Label::boldSystemFontOfSize(18));
    m_textLabel->setHighlightedTextColor(Color { 1, 1, 1, 1 });
    m_contentView->addSubview(*m_textLabel);
    // In the default style m_detailTextLabel stays null, so code that uses it has to test it
    // first.
    if (m_style != TableViewCellStyle::Default) {
        m_detailTextLabel = makeRef<Label>();
        m_detailTextLabel->setFont(Label::systemFontOfSize(14));
        m_detailTextLabel->setTextColor({ 0.5f, 0.5f, 0.5f, 1 });
        m_detailTextLabel->setHighlightedTextColor(Color { 1, 1, 1, 1 });
        m_contentView->addSubview(*m_detailTextLabel);
    }
    m_separator = makeRef<View>();
    // The default colour has to be applied here, because setSeparator returns early when the table
    // passes the values the cell already holds.
    m_separator->setBackgroundColor(m_separatorColor);
    m_separator->setUserInteractionEnabled(false);
    addSubview(*m_separator);
    m_accessoryGlyph = makeRef<TableCellAccessoryGlyph>();
    m_accessoryGlyph->setHidden(true);
    addSubview(*m_accessoryGlyph);
}

void TableViewCell::setBackgroundView(Ref<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    // Index 0 puts the view behind the content and behind a selected background. Passing null just
    // removes the old view.
    if (m_backgroundView)
        insertSubview_atIndex(*m_backgroundView, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(Ref<View> view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    // The new view is only stored here; lookChanged inserts it if the cell is lit now, or later
    // when it becomes lit.
    m_selectedBackgroundView = std::move(view);
    lookChanged();
}

void TableViewCell::setAccessoryView(Ref<View> view)
{
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(*m_accessoryView);
    // The next layout centres the view in the accessory column and takes that column's width from
    // the content view.
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    lookChanged();
}

void TableViewCell::setSelectionStyleValue(int32_t style)
{
    // Out-of-range numbers are pulled to the nearest style: -1 becomes None and 7 becomes Gray.
    setSelectionStyle(TableViewCellSelectionStyle(std::clamp(style, 0, 2)));
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    // The layout is needed because the content width depends on whether there is an accessory;
    // lookChanged then updates the mark itself.
    setNeedsLayout();
    lookChanged();
}

void TableViewCell::setSelected_animated(bool selected, bool)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    lookChanged();
}

void TableViewCell::setHighlighted_animated(bool highlighted, bool)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    lookChanged();
}

// Brings every part in line with the current flags. It can be called at any time after
// buildSubviews, and calling it twice changes nothing more.
void TableViewCell::lookChanged()
{
    bool lit = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    m_textLabel->setHighlighted(lit);
    if (m_detailTextLabel)
        m_detailTextLabel->setHighlighted(lit);
    m_imageView->setHighlighted(lit);
    if (m_selectedBackgroundView) {
        // The superview test keeps a view already in place from being inserted again while the
        // cell goes from highlighted to selected. Below the content view means above the ordinary
        // background view.
        if (lit && !m_selectedBackgroundView->superview()) {
            m_selectedBackgroundView->setFrame(bounds());
            insertSubview_belowSubview(*m_selectedBackgroundView, *m_contentView);
        } else if (!lit) {
            m_selectedBackgroundView->removeFromSuperview();
        }
    }
    // The cast relies on buildSubviews being the one place that fills m_accessoryGlyph.
    static_cast<TableCellAccessoryGlyph&>(*m_accessoryGlyph).setLook(m_accessoryType, lit);
    // A custom accessory view takes precedence over the drawn type.
    m_accessoryGlyph->setHidden(m_accessoryView || m_accessoryType == TableViewCellAccessoryType::None);
    setNeedsDisplay();
}

void TableViewCell::prepareForReuse()
{
    // The flags are cleared directly, so the look is refreshed once for both and overrides of the
    // animated setters don't run. Texts, image and accessories are left as they were, so whoever
    // fills the cell for its next row has to set them again.
    m_selected = false;
    m_highlighted = false;
    lookChanged();
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, const Color& color)
{
    if (m_separatorStyle == style && m_separatorColor == color)
        return;
    m_separatorStyle = style;
    m_separatorColor = color;
    m_separator->setBackgroundColor(color);
    m_separator->setHidden(style == TableViewCellSeparatorStyle::None);
}

void TableViewCell::layoutSubviews()
{
    Rect b = bounds();
    // The accessory column is taken off the content width. A 320 wide cell with an accessory
    // leaves 290; a 30 wide image then sits at 10, the text starts at 50 and gets 290 - 50 - 10 =
    // 230.
    float accessory = (m_accessoryView || m_accessoryType != TableViewCellAccessoryType::None) ? kAccessoryWidth : 0;
    if (m_accessoryView) {
        Size s = m_accessoryView->bounds().size;
        // Centred in the column at its own size: a 20 wide view in a 320 wide cell starts at 320 -
        // 30 + 5 = 295.
        m_accessoryView->setFrame(Rect::make(
            b.size.width - accessory + (accessory - s.width) / 2, (b.size.height - s.height) / 2, s.width, s.height));
    }
    m_accessoryGlyph->setFrame(Rect::make(b.size.width - kAccessoryWidth, 0, kAccessoryWidth, b.size.height));
    m_separator->setFrame(Rect::make(0, b.size.height - 1, b.size.width, 1));
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(b);
    m_contentView->setFrame(Rect::make(0, 0, b.size.width - accessory, b.size.height));
    Rect content = m_contentView->bounds();
    float x = 10;
    if (Ref<Image> image = m_imageView->displayedImage()) {
        Size s = image->size();
        m_imageView->setFrame(Rect::make(x, (content.size.height - s.height) / 2, s.width, s.height));
        x += s.width + 10;
    } else {
        // An empty frame takes no room, and x stays at 10 for the text.
        m_imageView->setFrame({});
    }
    // Held at zero so that a narrow cell or a wide image can't give the labels a negative width.
    float width = std::max(content.size.width - x - 10, 0.0f);
    if (m_detailTextLabel && m_style == TableViewCellStyle::Subtitle) {
        // At a height of 44 the text covers 2 to 22 and the detail 22 to 42.
        float half = content.size.height / 2;
        m_textLabel->setFrame(Rect::make(x, 2, width, half - 2));
        m_detailTextLabel->setFrame(Rect::make(x, half, width, half - 2));
    } else if (m_detailTextLabel) {
        // Both value styles come here and split the width evenly, with the detail against the
        // right edge.
        m_textLabel->setFrame(Rect::make(x, 0, width / 2, content.size.height));
        m_detailTextLabel->setFrame(Rect::make(x + width / 2, 0, width / 2, content.size.height));
        m_detailTextLabel->setTextAlignment(TextAlignment::Right);
    } else {
        m_textLabel->setFrame(Rect::make(x, 0, width, content.size.height));
    }
}

void TableViewCell::drawRect(const Rect& rect)
{
    GraphicsContext* context = currentGraphicsContext();
    // This has to stay the same test as in lookChanged, or the white highlighted text and the
    // gradient behind it would come apart.
    bool lit = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    if (!context || !lit || m_selectedBackgroundView) {
        View::drawRect(rect); // nothing of its own: no backing to composite
        return;
    }
    Rect b = bounds();
    Color top = m_selectionStyle == TableViewCellSelectionStyle::Blue ? Color { 0.02f, 0.55f, 0.96f, 1 }
                                                                      : Color { 0.73f, 0.73f, 0.73f, 1 };
    Color bottom = m_selectionStyle == TableViewCellSelectionStyle::Blue ? Color { 0.01f, 0.37f, 0.9f, 1 }
                                                                         : Color { 0.55f, 0.55f, 0.55f, 1 };
    auto gradient = Gradient::gradientWithColors({ top, bottom });
    context->saveGState();
    context->clipToRect(b);
    // The line runs straight down from the top edge to the bottom, so the colour changes with
    // height alone.
    context->drawLinearGradient(*gradient, b.origin, { b.origin.x, b.maxY() }, 0);
    context->restoreGState();
}

} // namespace platform
