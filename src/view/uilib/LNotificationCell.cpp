/*
 * Builds table cells that show one picture with a message label inside it, for kinds that supply
 * the picture name and the default text through virtual methods. The factory first asks the table
 * for a waiting cell and otherwise creates and initialises one. Neither view is kept in a field:
 * the tags set during initialisation are how the accessors, the message setter and the layout pass
 * find them again.
 */
#include "view/uilib/LNotificationCell.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"

#include <cmath>

using platform::Color;
using platform::Rect;

// A name without a file and a file that fails to load both end in an empty Ref.
Ref<platform::Image> LNotificationCell::bundlePicture(const std::string& name)
{
    std::string path = platform::Bundle::pathForResource_ofType(name, "png");
    if (path.empty())
        return {};
    auto image = platform::Images::imageWithContentsOfFile(path);
    return image ? *image : Ref<platform::Image>();
}

QV_DEFINE_CLASS(LNotificationCell, platform::TableViewCell, builder)
{
}

LNotificationCell::LNotificationCell() = default;

LNotificationCell::~LNotificationCell() = default;

// Kept out of the constructor because imageName and defaultMessage are virtual, and a call from a
// base constructor would not reach the subclass.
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
    // As a child of the picture, the label has its rectangle in picture coordinates and moves
    // along when layout moves the picture.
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

// Null until initialisation has added the picture. The lookup goes by tag, so a kind that adds
// views must not give them this tag.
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
    // Only the origin changes; the picture keeps its size. A 250 by 200 picture in 320 by 460
    // content lands at (35, 130).
    const Rect content = contentView().bounds();
    const Rect f = picture->frame();
    picture->setFrame(
        Rect::make(midX(content) - f.size.width / 2, midY(content) - f.size.height / 2, f.size.width, f.size.height));
}

void LNotificationCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    // Otherwise a reused cell would show the message of its previous row until someone set a new
    // one.
    setMessage(defaultMessage());
}

Ref<LNotificationCell> LNotificationCell::tableView_notificationCellWithClass_identifier(
    platform::TableView& table, const platform::Class& kind, const std::string& identifier)
{
    const platform::Class& base = *LNotificationCell::staticClass();
    if (&kind == &base || !kind.isSubclassOf(base))
        throw LNotificationCellException("LNotificationCellInvalidClassException",
            platform::stringWithFormat("The provided class (%@) is not a valid LNotificationCell class", kind.name()));
    // The identifier alone selects the waiting cell, so kinds that share one identifier could
    // receive each other's cells.
    if (Ref<LNotificationCell> waiting
        = platform::dynamicRefCast<LNotificationCell>(table.dequeueReusableCellWithIdentifier(identifier)))
        return waiting;
    Ref<LNotificationCell> cell = platform::dynamicRefCast<LNotificationCell>(kind.create());
    QV_ASSERT(cell, "%s makes no cell", kind.name().c_str());
    cell->initWithFrame_reuseIdentifier(Rect::make(0, 0, 0, 0), identifier);
    return cell;
}
