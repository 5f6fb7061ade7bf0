/*
 * Styles the currency bar's outlets once, then keeps its two amounts in step with the local
 * player. The set-up registers the bar as an observer of the player model; each change comes in
 * through playerChanged and ends in updateStats, which reads the amounts afresh. The destructor
 * undoes the registration. The outlets must be connected before the set-up runs, as it skips
 * missing ones and does not run twice.
 */
#include "view/widgets/QVMoneyView.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Screen.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewExtensions.h"

#include <cinttypes>
#include <cstdio>

using namespace platform;

QV_DEFINE_CLASS(QVMoneyView, LFrame, builder)
{
    builder.property("moneyFrame", &QVMoneyView::moneyFrame, &QVMoneyView::setMoneyFrame);
    builder.property("addMoneyButton", &QVMoneyView::addMoneyButton, &QVMoneyView::setAddMoneyButton);
    builder.property("softCurrencyImage", &QVMoneyView::softCurrencyImage, &QVMoneyView::setSoftCurrencyImage);
    builder.property("softCurrencyLabel", &QVMoneyView::softCurrencyLabel, &QVMoneyView::setSoftCurrencyLabel);
    builder.property("hardCurrencyImage", &QVMoneyView::hardCurrencyImage, &QVMoneyView::setHardCurrencyImage);
    builder.property("hardCurrencyLabel", &QVMoneyView::hardCurrencyLabel, &QVMoneyView::setHardCurrencyLabel);
}

QVMoneyView::~QVMoneyView()
{
    // Unregisters from the player the bar registered with, which need not be the present local
    // player. The weak reference gives null if that player is already gone. The cast holds because
    // the set-up stores nothing but a QVPlayerModel here.
    if (Ref<Object> player = m_observedPlayer.lock())
        static_cast<QVPlayerModel&>(*player).removeModelObserver(*this);
}

void QVMoneyView::doOneTimeInit_useHdOnIPad(bool storeHeaderStyle, bool useHdOnIPad)
{
    // A second run would register the observer again and, on a high-resolution screen, move the
    // labels up another point.
    if (flags & 1u)
        return;
    flags |= 1u;
    bool hdPad = useHdOnIPad && QVViewExtensions::isForIPad();
    // Scales the margins below to the larger art: 8 becomes 16 and 6 becomes 12.
    float k = hdPad ? 2 : 1;

    if (m_moneyFrame) {
        QVFramePresets::setCompletelyTransparent(*m_moneyFrame);
        Ref<Image> bar = UIImage::assetImageNamed_useHdOnIPad("Store_Bar_Currency", useHdOnIPad);
        m_moneyFrame->setImage(bar);
        // The frame keeps its origin and takes the image's size, so the bar is drawn unstretched.
        // Without an image the size stays as laid out.
        if (bar) {
            Rect f = m_moneyFrame->frame();
            f.size = bar->size();
            m_moneyFrame->setFrame(f);
        }
    }
    // The look belongs to the frame around the button, so a button without a parent frame gets no
    // styling. The preset goes first, because the lines after it replace some of what it may set.
    if (LFrame* add = m_addMoneyButton ? m_addMoneyButton->parentFrame() : nullptr) {
        QVFramePresets::setupAsRQHudAddMoneyButton(*add);
        add->textColor = whiteColor();
        add->textStyle = hdPad ? 15 : 9;
        add->setText(LStringTable::sharedStrings()->stringForKey("store.moneyView.add"));
        if (storeHeaderStyle) {
            add->textVerticalInset = 0;
            add->textHorizontalMargin = int32_t(8 * k);
            add->textJustification = 36;
        } else {
            add->textVerticalMargin = int32_t(6 * k);
            add->isShadowed = true;
            add->setCornerRadius(6);
        }
        add->setNeedsDisplay();
    }
    setBackgroundColor(clearColor());
    Ref<ZFont> font = LFrame::fontForStyle(hdPad ? 7 : 2);
    struct Side {
        ImageView* image;
        QVFontLabel* label;
        bool soft;
    };
    // The pointers are borrowed from the outlets, which keep the views alive through the loop.
    for (Side side : { Side { m_softCurrencyImage.get(), m_softCurrencyLabel.get(), true },
             Side { m_hardCurrencyImage.get(), m_hardCurrencyLabel.get(), false } }) {
        if (side.image)
            side.image->setImage(LStoreAmountDisplay::currencyImage_useHdOnIPad(side.soft, useHdOnIPad));
        if (side.label) {
            side.label->setZFont(font);
            side.label->setTextColor(
                QVColorDefaultDef::uiColor(side.soft ? "softPurchasableColor" : "hardPurchasableColor"));
            side.label->setTextAlignment(TextAlignment::Left);
        }
    }
    // The local player should exist by now: the bit set above keeps a later call from registering.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->addModelObserver_selector(*this, &QVMoneyView::playerChanged);
        // Held weakly, so the bar doesn't prolong the player's life; the destructor needs it to
        // unregister.
        m_observedPlayer = Weak<Object>(player.get());
    }
    // Fills the labels now rather than at the player's first change.
    updateStats();
    if (Screen::mainScreen().scale() > 1) {
        for (QVFontLabel* label : { m_softCurrencyLabel.get(), m_hardCurrencyLabel.get() })
            if (label) {
                Point c = label->center();
                label->setCenter({ c.x, c.y - 1 });
            }
    }
}

void QVMoneyView::updateStats()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player)
        return;
    auto show = [](QVFontLabel* label, int64_t amount) {
        if (!label)
            return;
        // The longest 64-bit value takes 20 characters with its sign, so 32 bytes leave room for
        // the terminator.
        char text[32];
        std::snprintf(text, sizeof text, "%" PRId64, amount);
        // Only a changed amount redraws its label.
        if (label->text() != text)
            label->setText(text);
    };
    show(m_hardCurrencyLabel.get(), player->hardCash());
    show(m_softCurrencyLabel.get(), player->softCash());
}

void QVMoneyView::playerChanged()
{
    updateStats();
}

View* QVMoneyView::hitTest_withEvent(Point point, Event* event)
{
    View* hit = LFrame::hitTest_withEvent(point, event);
    // A hit on the bar itself is turned into a miss, so touches between the subviews can reach
    // what lies behind.
    return hit == this ? nullptr : hit;
}
