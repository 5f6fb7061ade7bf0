/*
 * Draws a message box over a gradient and puts a connect button at its foot. The cell's
 * constructor builds the drawn view and the button, and later calls look them up by tag. A new
 * message passes through the cell to the view, which then asks to be redrawn; layoutSubviews fits
 * the view to the content and places the button. Drawing and layout share fixed distances from the
 * bottom edge, so a change to one may need a change to the other.
 */
#include "view/uilib/LFacebookCell.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/QVFontLabel.h"

#include <cmath>

using platform::Color;
using platform::Rect;

namespace {

// Takes channels from 0 to 255 but alpha from 0 to 1, so cellRGB(51, 102, 255) is { 0.2, 0.4, 1, 1
// }.
Color cellRGB(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

} // namespace

QV_DEFINE_CLASS(LFacebookCellView, platform::View, builder)
{
}

LFacebookCellView::LFacebookCellView()
    : LFacebookCellView(Rect::make(0, 0, 0, 0))
{
}

LFacebookCellView::LFacebookCellView(const Rect& frame)
    : platform::View(frame)
{
    // The picture is laid out from the bounds, so a resize has to draw it anew and not stretch the
    // old one.
    setContentMode(platform::ViewContentMode::Redraw);
    setBackgroundColor(Color { 1, 1, 1, 1 });
    setOpaque(true);
}

void LFacebookCellView::setMessage(const std::string& message)
{
    if (message == m_message)
        return;
    m_message = message;
    setNeedsDisplay();
}

void LFacebookCellView::drawRect(const Rect&)
{
    // Not the base's drawRect: it marks the view as drawing nothing, and the compositor
    // would then drop what is drawn here.
    platform::GraphicsContext* context = platform::currentGraphicsContext();
    if (!context)
        return;
    const Rect b = bounds();
    const float x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    auto gradient = createGradientWithTwoColors(Color { 1, 1, 1, 1 }, cellRGB(54, 93, 159));
    if (gradient)
        context->drawLinearGradient(*gradient, { x, y }, { x, y + h }, 0);
    Ref<platform::Image> icon = LNotificationCell::bundlePicture("FacebookCellIcon");
    const platform::Size iconSize = icon ? icon->size() : platform::Size {};
    if (icon)
        context->drawImage(Rect::make(x + (w - iconSize.width) / 2, y + 25, iconSize.width, iconSize.height), *icon);
    // The box keeps 15 free at each side, 10 below the icon and 25 at the bottom. For bounds of
    // 320 by 400 and an icon 50 high it lies at (15, 85) and measures 290 by 290.
    const Rect box = Rect::make(x + 15, y + 25 + iconSize.height + 10, w - 30, h - 25 - iconSize.height - 10 - 25);
    // Confines the shadow to the blue box; without the restore the inner box and the text would
    // cast one too.
    context->saveGState();
    context->setShadowWithColor({ 0, 0 }, 10, Color { 0, 0, 0, 128.0f / 255 });
    context->setFillColor(cellRGB(31, 52, 110));
    context->beginPath();
    addRoundedRectToContext(*context, box, 5);
    context->fillPath();
    context->restoreGState();
    const Rect inner = Rect::make(box.origin.x + 2, box.origin.y + 2, box.size.width - 4, box.size.height - 4);
    context->setFillColor(Color { 1, 1, 1, 1 });
    context->beginPath();
    addRoundedRectToContext(*context, inner, 5);
    context->fillPath();
    if (m_message.empty())
        return;
    // The lowest 47 of the inner box stay free for the button. In the same example the inner box
    // is 286 by 286 at (17, 87), and the text area 276 by 239 at (22, 87).
    Rect textArea = Rect::make(inner.origin.x + 5, inner.origin.y, inner.size.width - 10, inner.size.height - 47);
    Ref<platform::Font> font = platform::Label::boldSystemFontOfSize(24);
    platform::Size needed
        = platform::TextEngine::sizeOfText(m_message, *font, textArea.size, platform::LineBreakMode::TailTruncation);
    // Centres the text vertically: with 239 available and 59 needed it moves down by 90. Text that
    // needs more than the area is not pushed up out of it.
    textArea.origin.y += std::max(0.0f, textArea.size.height - needed.height) / 2;
    context->setFillColor(Color { 0, 0, 0, 1 });
    context->drawText(
        m_message, *font, textArea, platform::TextAlignment::Center, platform::LineBreakMode::TailTruncation);
}

QV_DEFINE_CLASS(LFacebookCell, platform::TableViewCell, builder)
{
}

LFacebookCell::LFacebookCell()
    : LFacebookCell(Rect::make(0, 0, 0, 0), "FacebookCell")
{
}

LFacebookCell::LFacebookCell(const Rect& frame, const std::string& identifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, identifier)
{
    setFrame(frame);
    build(frame);
}

LFacebookCell::~LFacebookCell() = default;

void LFacebookCell::build(const Rect& frame)
{
    auto view = makeRef<LFacebookCellView>(frame);
    view->setTag(kCellViewTag);
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    Ref<platform::Image> picture = LNotificationCell::bundlePicture("Connect_with_facebook_iphone");
    button->setImage_forState(picture, platform::ControlStateNormal);
    const platform::Size size = picture ? picture->size() : platform::Size {};
    button->setFrame(Rect::make(0, 0, size.width, size.height));
    button->setTag(kButtonTag);
    button->addTarget_action_forControlEvents(
        *this, &LFacebookCell::handleTouchUpInside, platform::ControlEventTouchUpInside);
    button->addTarget_action_forControlEvents(
        *this, &LFacebookCell::handleTouchDownInside, platform::ControlEventTouchDown);
    view->addSubview(*button);
    contentView().addSubview(*view);
}

LFacebookCellView* LFacebookCell::cellView() const
{
    // A missing view, or one of another type under this tag, gives null, so callers check the
    // result.
    return dynamic_cast<LFacebookCellView*>(const_cast<LFacebookCell*>(this)->contentView().viewWithTag(kCellViewTag));
}

platform::Button* LFacebookCell::connectButton() const
{
    LFacebookCellView* view = cellView();
    return view ? dynamic_cast<platform::Button*>(view->viewWithTag(kButtonTag)) : nullptr;
}

std::string LFacebookCell::message() const
{
    LFacebookCellView* view = cellView();
    return view ? view->message() : std::string();
}

void LFacebookCell::setMessage(const std::string& message)
{
    if (LFacebookCellView* view = cellView())
        view->setMessage(message);
}

void LFacebookCell::handleTouchDownInside()
{
    // The locked reference keeps the delegate alive during the call; a delegate that is already
    // gone is skipped.
    if (Ref<LFacebookCellDelegate> told = m_delegate.lock())
        told->facebookCellButtonPressStarted(*this);
}

void LFacebookCell::handleTouchUpInside()
{
    if (Ref<LFacebookCellDelegate> told = m_delegate.lock())
        told->facebookCellButtonPressFinished(*this);
}

void LFacebookCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    LFacebookCellView* view = cellView();
    if (!view)
        return;
    const Rect content = contentView().bounds();
    view->setFrame(content);
    if (platform::Button* button = connectButton()) {
        const platform::Size size = button->frame().size;
        // The button ends 35 above the content's bottom edge. The text area ends 74 above it (25 +
        // 2 + 47), so a button up to 39 high does not touch the text.
        button->setFrame(Rect::make(midX(content) - size.width / 2,
            content.origin.y + content.size.height - 35 - size.height, size.width, size.height));
    }
}

void LFacebookCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    // A reused cell must not report presses to the delegate of its former row, so the owner has to
    // set one again. The message stays until it is replaced.
    m_delegate = nullptr;
}
