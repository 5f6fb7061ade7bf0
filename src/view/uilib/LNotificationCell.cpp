#include "view/uilib/LNotificationCell.h"

#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"

#include <cmath>

using platform::Color;
using platform::Rect;

namespace {

Color cellRGB(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

// A bundle picture of type "png", read from its file as it stands.
Ref<platform::Image> bundlePicture(const std::string& name)
{
    std::string path = platform::Bundle::pathForResource_ofType(name, "png");
    if (path.empty())
        return {};
    auto image = platform::Images::imageWithContentsOfFile(path);
    return image ? *image : Ref<platform::Image>();
}

template <typename Cell> Ref<Cell> reusedCell(platform::TableView& table, const std::string& identifier)
{
    Ref<platform::TableViewCell> waiting = table.dequeueReusableCellWithIdentifier(identifier);
    return Ref<Cell>(dynamic_cast<Cell*>(waiting.get()));
}

} // namespace

// ---- LNotificationCell

QV_DEFINE_CLASS(LNotificationCell, platform::TableViewCell, builder)
{
}

LNotificationCell::LNotificationCell() = default;

LNotificationCell::~LNotificationCell() = default;

void LNotificationCell::initWithFrame_reuseIdentifier(const Rect& frame, const std::string& identifier)
{
    setReuseIdentifier(identifier);
    setFrame(frame);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto picture = makeRef<platform::ImageView>(bundlePicture(imageName()));
    picture->setTag(kImageViewTag);
    auto label = makeRef<QVFontLabel>(Rect::make(40, 124, 169, 77));
    label->setBackgroundColor(Color { 1, 1, 1, 1 });
    label->setOpaque(true);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(platform::Label::boldSystemFontOfSize(14));
    label->setTextColor(Color { 0, 0, 0, 1 });
    label->setNumberOfLines(0);
    label->setTag(kMessageLabelTag);
    label->setText(defaultMessage());
    picture->addSubview(*label);
    contentView().addSubview(*picture);
}

std::string LNotificationCell::imageName() const
{
    QV_ASSERT(false, "%s does not implement imageName", objectClass()->name().c_str());
    return {};
}

std::string LNotificationCell::defaultMessage() const
{
    QV_ASSERT(false, "%s does not implement defaultMessage", objectClass()->name().c_str());
    return {};
}

platform::ImageView* LNotificationCell::imageView() const
{
    return dynamic_cast<platform::ImageView*>(
        const_cast<LNotificationCell*>(this)->contentView().viewWithTag(kImageViewTag));
}

QVFontLabel* LNotificationCell::messageLabel() const
{
    platform::ImageView* picture = imageView();
    return picture ? dynamic_cast<QVFontLabel*>(picture->viewWithTag(kMessageLabelTag)) : nullptr;
}

std::string LNotificationCell::message() const
{
    QVFontLabel* label = messageLabel();
    return label ? label->text() : std::string();
}

void LNotificationCell::setMessage(const std::string& message)
{
    if (QVFontLabel* label = messageLabel())
        label->setText(message);
}

void LNotificationCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    platform::ImageView* picture = imageView();
    if (!picture)
        return;
    const Rect content = contentView().bounds();
    const Rect f = picture->frame();
    picture->setFrame(
        Rect::make(midX(content) - f.size.width / 2, midY(content) - f.size.height / 2, f.size.width, f.size.height));
}

void LNotificationCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    setMessage(defaultMessage());
}

Ref<LNotificationCell> LNotificationCell::tableView_notificationCellWithClass_identifier(
    platform::TableView& table, const platform::Class& kind, const std::string& identifier)
{
    const platform::Class& base = *LNotificationCell::staticClass();
    if (&kind == &base || !kind.isSubclassOf(base))
        throw LNotificationCellException("LNotificationCellInvalidClassException",
            platform::stringWithFormat("The provided class (%@) is not a valid LNotificationCell class", kind.name()));
    if (Ref<LNotificationCell> waiting = reusedCell<LNotificationCell>(table, identifier))
        return waiting;
    Ref<LNotificationCell> cell = platform::dynamicRefCast<LNotificationCell>(kind.create());
    QV_ASSERT(cell, "%s makes no cell", kind.name().c_str());
    cell->initWithFrame_reuseIdentifier(Rect::make(0, 0, 0, 0), identifier);
    return cell;
}

QV_DEFINE_CLASS(LDontPanicCell, LNotificationCell, builder)
{
}

QV_DEFINE_CLASS(LErrorCell, LNotificationCell, builder)
{
}

// ---- LButtonNotificationCell

QV_DEFINE_CLASS(LButtonNotificationCell, LNotificationCell, builder)
{
}

LButtonNotificationCell::~LButtonNotificationCell() = default;

void LButtonNotificationCell::initWithFrame_reuseIdentifier(const Rect& frame, const std::string& identifier)
{
    LNotificationCell::initWithFrame_reuseIdentifier(frame, identifier);
    auto button = platform::Button::buttonWithType(platform::ButtonType::Custom);
    button->setFrame(Rect::make(0, 0, 0, 0));
    button->setTag(kButtonTag);
    button->addTarget_action_forControlEvents(
        *this, &LButtonNotificationCell::handleTouchUpInside, platform::ControlEventTouchUpInside);
    button->addTarget_action_forControlEvents(
        *this, &LButtonNotificationCell::handleTouchDownInside, platform::ControlEventTouchDown);
    // The picture passes touches on to its button.
    imageView()->setUserInteractionEnabled(true);
    imageView()->addSubview(*button);
}

platform::Button* LButtonNotificationCell::button() const
{
    platform::ImageView* picture = imageView();
    return picture ? dynamic_cast<platform::Button*>(picture->viewWithTag(kButtonTag)) : nullptr;
}

void LButtonNotificationCell::handleTouchDownInside()
{
    if (Ref<LButtonNotificationCellDelegate> told = m_delegate)
        told->notificationCellButtonPressStarted(*this);
}

void LButtonNotificationCell::handleTouchUpInside()
{
    if (Ref<LButtonNotificationCellDelegate> told = m_delegate)
        told->notificationCellButtonPressFinished(*this);
}

void LButtonNotificationCell::layoutSubviews()
{
    LNotificationCell::layoutSubviews();
    if (platform::Button* b = button())
        b->setFrame(imageView()->bounds());
}

void LButtonNotificationCell::prepareForReuse()
{
    LNotificationCell::prepareForReuse();
    m_delegate = nullptr;
}

// ---- LFacebookCellView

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
    Ref<platform::Image> icon = bundlePicture("FacebookCellIcon");
    const platform::Size iconSize = icon ? icon->size() : platform::Size {};
    if (icon)
        context->drawImage(Rect::make(x + (w - iconSize.width) / 2, y + 25, iconSize.width, iconSize.height), *icon);
    const Rect box = Rect::make(x + 15, y + 25 + iconSize.height + 10, w - 30, h - 25 - iconSize.height - 10 - 25);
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
    Rect textArea = Rect::make(inner.origin.x + 5, inner.origin.y, inner.size.width - 10, inner.size.height - 47);
    Ref<platform::Font> font = platform::Label::boldSystemFontOfSize(24);
    platform::Size needed
        = platform::TextEngine::sizeOfText(m_message, *font, textArea.size, platform::LineBreakMode::TailTruncation);
    textArea.origin.y += std::max(0.0f, textArea.size.height - needed.height) / 2;
    context->setFillColor(Color { 0, 0, 0, 1 });
    context->drawText(
        m_message, *font, textArea, platform::TextAlignment::Center, platform::LineBreakMode::TailTruncation);
}

// ---- LFacebookCell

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
    Ref<platform::Image> picture = bundlePicture("Connect_with_facebook_iphone");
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
        button->setFrame(Rect::make(midX(content) - size.width / 2,
            content.origin.y + content.size.height - 35 - size.height, size.width, size.height));
    }
}

void LFacebookCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    m_delegate = nullptr;
}

// ---- cells asked of a table

namespace UITableView {

Ref<LNotificationCell> dontPanicCell(platform::TableView& table)
{
    return LNotificationCell::tableView_notificationCellWithClass_identifier(
        table, *LDontPanicCell::staticClass(), "DontPanicCell");
}

Ref<LNotificationCell> dontPanicCellWithMessage(platform::TableView& table, const std::string& message)
{
    Ref<LNotificationCell> cell = dontPanicCell(table);
    cell->setMessage(message);
    return cell;
}

Ref<LNotificationCell> errorCell(platform::TableView& table)
{
    return LNotificationCell::tableView_notificationCellWithClass_identifier(
        table, *LErrorCell::staticClass(), "ErrorCell");
}

Ref<LNotificationCell> errorCellWithMessage(platform::TableView& table, const std::string& message)
{
    Ref<LNotificationCell> cell = errorCell(table);
    cell->setMessage(message);
    return cell;
}

Ref<LFacebookCell> facebookCell(platform::TableView& table)
{
    if (Ref<LFacebookCell> waiting = reusedCell<LFacebookCell>(table, "FacebookCell"))
        return waiting;
    return makeRef<LFacebookCell>(Rect::make(0, 0, 0, 0), "FacebookCell");
}

Ref<LFacebookCell> facebookCellWithMessage_delegate(
    platform::TableView& table, const std::string& message, LFacebookCellDelegate* delegate)
{
    Ref<LFacebookCell> cell = facebookCell(table);
    cell->setMessage(message);
    cell->setDelegate(delegate);
    return cell;
}

Ref<LFacebookCell> facebookCellWithMessage(platform::TableView& table, const std::string& message)
{
    return facebookCellWithMessage_delegate(table, message, nullptr);
}

} // namespace UITableView
