/*
 * Provides three table cells, holding a framed panel, a spinner and a text field, and a view that
 * draws a gradient between two border lines. Each cell creates its subviews in build, which both
 * of its constructors call, and gives them their frames in layoutSubviews from the content view's
 * bounds. The gradient view observes its own properties instead: a change marks it for redrawing,
 * and drawRect makes the gradient when none is held.
 */
#include "view/uilib/LTableCells.h"

#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LColorProperty.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/UITableViewNotificationCells.h"

#include "platform/graphics/TextEngine.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"

#include <algorithm>

using platform::Color;
using platform::Rect;

// ---- LFrameTableViewCell

QV_DEFINE_CLASS(LFrameTableViewCell, platform::TableViewCell, builder)
{
}

LFrameTableViewCell::LFrameTableViewCell()
{
    build();
}

LFrameTableViewCell::LFrameTableViewCell(platform::TableViewCellStyle style, const std::string& identifier)
    : platform::TableViewCell(style, identifier)
{
    build();
}

LFrameTableViewCell::~LFrameTableViewCell() = default;

// Must run in each constructor, since layoutSubviews uses m_contentFrame without a check. The
// origin set here is provisional; layoutSubviews moves the frame to its insets.
void LFrameTableViewCell::build()
{
    m_contentFrame = makeRef<LFrame>(Rect::make(0, 0, m_frameSize.width, m_frameSize.height));
    contentView().addSubview(*m_contentFrame);
}

void LFrameTableViewCell::setFrameSize(platform::Size size)
{
    if (size == m_frameSize)
        return;
    m_frameSize = size;
    setNeedsLayout();
}

void LFrameTableViewCell::setFrameHorizontalInset(float inset)
{
    if (inset == m_frameHorizontalInset)
        return;
    m_frameHorizontalInset = inset;
    setNeedsLayout();
}

void LFrameTableViewCell::setFrameVerticalInset(float inset)
{
    if (inset == m_frameVerticalInset)
        return;
    m_frameVerticalInset = inset;
    setNeedsLayout();
}

// The base runs first, so the content view's bounds are read after its layout. kCentredVertically
// asks for a computed position: content 100 high and a frame 40 high give y = 50 - 20 = 30. Any
// other value is used directly as y.
void LFrameTableViewCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    float y = m_frameVerticalInset;
    if (m_frameVerticalInset == kCentredVertically)
        y = midY(contentView().bounds()) - m_frameSize.height / 2;
    m_contentFrame->setFrame(Rect::make(m_frameHorizontalInset, y, m_frameSize.width, m_frameSize.height));
}

// ---- LLoadingCell

QV_DEFINE_CLASS(LLoadingCell, platform::TableViewCell, builder)
{
}

LLoadingCell::LLoadingCell()
{
    build();
}

LLoadingCell::LLoadingCell(platform::TableViewCellStyle style, const std::string& identifier)
    : platform::TableViewCell(style, identifier)
{
    build();
}

// The panel and the spinner are found again through the tags set here, so other views in the cell
// must not use the same tags.
void LLoadingCell::build()
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto panel = makeRef<LFrame>(Rect::make(0, 0, 0, 0));
    panel->setFrameBackgroundColor(Color { 1, 1, 1, 1 });
    panel->setBackgroundColor(platform::clearColor());
    panel->setCornerRadius(10);
    panel->setTag(kBackgroundTag);
    auto spinner = makeRef<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    spinner->setTag(kIndicatorTag);
    spinner->startAnimating();
    panel->addSubview(*spinner);
    contentView().addSubview(*panel);
}

// Null means that no panel with the tag was found, and the callers check for it. The const_cast is
// there to reach contentView() from a const method.
LFrame* LLoadingCell::loadingBackground() const
{
    return dynamic_cast<LFrame*>(const_cast<LLoadingCell*>(this)->contentView().viewWithTag(kBackgroundTag));
}

platform::ActivityIndicatorView* LLoadingCell::activityIndicator() const
{
    LFrame* panel = loadingBackground();
    return panel ? dynamic_cast<platform::ActivityIndicatorView*>(panel->viewWithTag(kIndicatorTag)) : nullptr;
}

// The spinner is centred in the panel's own bounds, so the panel must be sized first: at 320 by 44
// the centre is (160, 22).
void LLoadingCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    LFrame* panel = loadingBackground();
    if (!panel)
        return;
    panel->setFrame(contentView().bounds());
    if (platform::ActivityIndicatorView* spinner = activityIndicator()) {
        const Rect b = panel->bounds();
        spinner->setCenter({ midX(b), midY(b) });
    }
}

namespace UITableView {

// Reuses a waiting cell when the table has one. The identifier given to a new cell must equal the
// one asked for, or it would not be found again. The table's background colour is applied only
// when a cell is made; a reused one is returned as it is.
Ref<platform::TableViewCell> loadingCell(platform::TableView& table)
{
    if (Ref<platform::TableViewCell> waiting = table.dequeueReusableCellWithIdentifier("LoadingCell"))
        return waiting;
    auto cell = makeRef<LLoadingCell>(platform::TableViewCellStyle::Default, "LoadingCell");
    if (LFrame* panel = cell->loadingBackground()) {
        panel->setFrameBackgroundColor(table.backgroundColor());
        panel->setNeedsDisplay();
    }
    return cell;
}

} // namespace UITableView

// ---- LTextFieldCell

QV_DEFINE_CLASS(LTextFieldCell, platform::TableViewCell, builder)
{
}

LTextFieldCell::LTextFieldCell()
{
    build();
}

// The requested style is ignored, and the cell is created as Default.
LTextFieldCell::LTextFieldCell(platform::TableViewCellStyle, const std::string& identifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, identifier)
{
    build();
}

void LTextFieldCell::build()
{
    m_textField = makeRef<platform::TextField>(Rect::make(0, 0, 0, 0));
    m_textField->setBorderStyle(platform::TextBorderStyle::Bezel);
    contentView().addSubview(*m_textField);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

// Measures the label's text within the content width less 10. No text or no font gives an empty
// size, which leaves the row to the field.
platform::Size LTextFieldCell::labelSize()
{
    const std::string& text = textLabel().text();
    if (text.empty())
        return {};
    Ref<platform::Font> font = textLabel().fontForDrawing();
    if (!font)
        return {};
    return platform::TextEngine::sizeOfText(
        text, *font, { contentView().bounds().size.width - 10, 0 }, platform::LineBreakMode::TailTruncation);
}

// Puts the label at the left and the field in what remains. For 320 by 44 and a label of 80 by 20:
// label (5, 12, 80, 20) and field (90, 5, 225, 34), which ends at 315.
void LTextFieldCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    const platform::Size label = labelSize();
    const Rect inner = Rect::make(5, b.origin.y, b.size.width - 10, b.size.height);
    textLabel().setFrame(Rect::make(5, midY(inner) - label.height / 2, label.width, label.height));
    m_textField->setFrame(
        Rect::make(5 + label.width + 5, 5, b.size.width - 10 - (5 + label.width), b.size.height - 10));
}

// ---- LEmbossGradientCellView

QV_DEFINE_CLASS(LEmbossGradientCellView, platform::View, builder)
{
    builder.property("topColor", &LEmbossGradientCellView::topColor, &LEmbossGradientCellView::setTopColor);
    builder.property("bottomColor", &LEmbossGradientCellView::bottomColor, &LEmbossGradientCellView::setBottomColor);
    builder.property(
        "topBorderColor", &LEmbossGradientCellView::topBorderColor, &LEmbossGradientCellView::setTopBorderColor);
    builder.property("bottomBorderColor", &LEmbossGradientCellView::bottomBorderColor,
        &LEmbossGradientCellView::setBottomBorderColor);
    builder.property("borderWidth", &LEmbossGradientCellView::borderWidth, &LEmbossGradientCellView::setBorderWidth);
}

LEmbossGradientCellView::LEmbossGradientCellView()
{
    listen();
}

LEmbossGradientCellView::LEmbossGradientCellView(const Rect& frame)
    : platform::View(frame)
{
    listen();
}

LEmbossGradientCellView::~LEmbossGradientCellView()
{
    platform::KeyValueObserving::removeObserver(*this, *this);
    m_gradient = nullptr;
}

// Registers the view as an observer of itself; the destructor takes the registration back.
void LEmbossGradientCellView::listen()
{
    for (const std::string& key : propertiesToListenTo())
        platform::KeyValueObserving::addObserver_forKeyPath_options_context(
            *this, *this, key, platform::KeyValueObservingOptionNew, nullptr);
}

const std::vector<std::string>& LEmbossGradientCellView::propertiesRequiringRedraw()
{
    static const std::vector<std::string> names { "topColor", "bottomColor", "topBorderColor", "bottomBorderColor",
        "borderWidth" };
    return names;
}

// The border colours and width are left out, so changing them redraws with the gradient already
// held.
const std::vector<std::string>& LEmbossGradientCellView::propertiesInvalidatingGradient()
{
    static const std::vector<std::string> names { "topColor", "bottomColor" };
    return names;
}

// Joins the two lists without repeats. topColor is in both, and registering it twice could bring
// two calls for one change.
std::vector<std::string> LEmbossGradientCellView::propertiesToListenTo()
{
    std::vector<std::string> all = propertiesRequiringRedraw();
    for (const std::string& name : propertiesInvalidatingGradient())
        if (std::find(all.begin(), all.end(), name) == all.end())
            all.push_back(name);
    return all;
}

// Nothing is built here: the gradient is made in drawRect, so several colour changes before the
// next draw need only one new gradient.
void LEmbossGradientCellView::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath, platform::Object&, const platform::KeyValueChange&, void*)
{
    const auto& invalidating = propertiesInvalidatingGradient();
    if (std::find(invalidating.begin(), invalidating.end(), keyPath) != invalidating.end())
        invalidateGradient();
    const auto& redraw = propertiesRequiringRedraw();
    if (std::find(redraw.begin(), redraw.end(), keyPath) != redraw.end())
        setNeedsDisplay();
}

void LEmbossGradientCellView::createGradient()
{
    if (!m_gradient)
        m_gradient = createGradientWithColors({ m_topColor, m_bottomColor });
}

void LEmbossGradientCellView::drawRect(const Rect&)
{
    // Not the base's drawRect: it marks the view as drawing nothing, and the compositor
    // would then drop what is drawn here.
    platform::GraphicsContext* context = platform::currentGraphicsContext();
    if (!context)
        return;
    createGradient();
    const Rect b = bounds();
    const float bottom = b.origin.y + b.size.height;
    context->saveGState();
    // The gradient covers the bottom 30 units, and the flag extends its start colour upwards: in a
    // view 80 high it runs from 50 to 80, with the plain start colour above 50.
    if (m_gradient)
        context->drawLinearGradient(*m_gradient, { b.origin.x, bottom - 30 }, { b.origin.x, bottom },
            platform::GradientDrawsBeforeStartLocation);
    // A stroke is centred on its path, which lies on the edge, so half of it falls outside the
    // bounds. Doubling leaves the full border width inside: a width of 1 gives a line of 2, of
    // which 1 is inside.
    context->setLineWidth(2 * m_borderWidth);
    const float left = b.origin.x, right = b.origin.x + b.size.width;
    // An unset border colour is drawn as black.
    context->setStrokeColor(m_bottomBorderColor.value_or(Color { 0, 0, 0, 1 }));
    context->beginPath();
    context->moveToPoint({ left, bottom });
    context->addLineToPoint({ right, bottom });
    context->strokePath();
    context->setStrokeColor(m_topBorderColor.value_or(Color { 0, 0, 0, 1 }));
    context->beginPath();
    context->moveToPoint({ left, b.origin.y });
    context->addLineToPoint({ right, b.origin.y });
    context->strokePath();
    context->restoreGState();
}
