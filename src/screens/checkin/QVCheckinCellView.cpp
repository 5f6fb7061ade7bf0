/*
 * Dresses a reusable list cell for one place. Each configuration restyles the parts it finds by
 * tag, sets the name and starts fetching the category's picture, which may arrive after the cell
 * has moved on to another place. The button is set up once and passes its taps to whatever handler
 * the cell holds at that moment.
 */
#include "screens/checkin/QVCheckinCellView.h"

#include "model/definitions/LGameDefinitionProxy.h"
#include "model/definitions/LStringTable.h"
#include "model/definitions/QVPlaceCategoryDef.h"
#include "model/definitions/QVSkinDef.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "social/places/QVPlace.h"
#include "uilib/QVFontLabel.h"
#include "widgets/QVButtonFrame.h"
#include "widgets/QVFramePresets.h"

using namespace platform;

QV_DEFINE_CLASS(QVCheckinCellView, LFrame, builder)
{
}

QVCheckinCellView::QVCheckinCellView() = default;

QVCheckinCellView::QVCheckinCellView(const Rect& frame)
    : LFrame(frame)
{
}

QVButtonFrame* QVCheckinCellView::buyButtonFrame() const
{
    // Null if the tag is absent or belongs to another kind of view; configureForPlace then leaves
    // the button out.
    return dynamic_cast<QVButtonFrame*>(const_cast<QVCheckinCellView*>(this)->viewWithTag(kButtonTag));
}

void QVCheckinCellView::configureForPlace(QVPlace& place)
{
    // Numbers this configuration for the picture callback. If the cell is set for one place as 1
    // and for the next as 2 before the first picture comes, the callback carrying 1 no longer
    // matches and drops its icon.
    const uint64_t configuration = ++m_configuration;
    m_placeName = place.name();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    setBackgroundColor(clearColor());
    setFrameBackgroundColor(clearColor());
    if (auto* card = dynamic_cast<LFrame*>(viewWithTag(kCardTag))) {
        card->setBackgroundColor(clearColor());
        card->setFrameBackgroundColor(Color { 4 / 255.0f, 125 / 255.0f, 178 / 255.0f, 0.9f });
        card->borderColor = whiteColor();
        card->borderWidth = 2;
        card->setCornerRadius(10);
        card->setUserInteractionEnabled(false);
    }
    if (auto* name = dynamic_cast<QVFontLabel*>(viewWithTag(kNameTag))) {
        name->setZFont(LFrame::fontForStyle(2));
        name->setTextColor(whiteColor());
        name->setTextAlignment(TextAlignment::Center);
        name->setNumberOfLines(2);
        name->setText(m_placeName);
    }
    if (auto* image = dynamic_cast<ImageView*>(viewWithTag(kImageTag))) {
        // Cleared at once, because the new picture may come late or, for a category without a
        // skin, not at all; the previous place's would stay up.
        image->setImage(nullptr);
        // The category may be the definition itself or a proxy that leads to it, so both forms are
        // tried.
        Ref<QVSkinDef> skin;
        if (auto* category = dynamic_cast<QVPlaceCategoryDef*>(place.categoryDef().get()))
            if (category->skinDef())
                skin = dynamicRefCast<QVSkinDef>(category->skinDef()->definition());
        if (auto* proxy = dynamic_cast<LGameDefinitionProxy*>(place.categoryDef().get()))
            if (auto* category = dynamic_cast<QVPlaceCategoryDef*>(proxy->definition().get());
                category && category->skinDef())
                skin = dynamicRefCast<QVSkinDef>(category->skinDef()->definition());
        if (skin) {
            // Weak, so a slow fetch does not keep a discarded cell or its image view alive.
            Weak<QVCheckinCellView> weakSelf(this);
            Weak<ImageView> weakImage(image);
            skin->fetchMenuIconImage([weakSelf, weakImage, configuration](Ref<Image> icon) {
                Ref<QVCheckinCellView> self = weakSelf.lock();
                Ref<ImageView> view = weakImage.lock();
                // A recycled cell shows only its latest place's picture.
                if (self && view && self->m_configuration == configuration)
                    view->setImage(std::move(icon));
            });
        }
    }
    if (QVButtonFrame* button = buyButtonFrame()) {
        // Reused cells come through here again, and the block must be added only once. It reads
        // m_buyClicked at the tap, so setBuyClicked may be called before or after this and may
        // replace the handler.
        if (!button->didOneTimeInit()) {
            QVFramePresets::setupAsRQMenuButtonFrame(*button);
            button->oneTimeInit();
            Weak<QVCheckinCellView> weakSelf(this);
            button->addBlock([weakSelf](Control&, Event*) {
                if (Ref<QVCheckinCellView> self = weakSelf.lock(); self && self->m_buyClicked)
                    self->m_buyClicked();
            });
        }
        button->setText(strings ? strings->stringForKey("checkins.checkinButton.title") : "Check in");
    }
}
