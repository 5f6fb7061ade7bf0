/*
 * Makes a menu item out of a label node, which is its child and gives it its size. Selecting zooms
 * the item up, unselecting zooms it back, and activating restores the scale before the callback
 * runs. Colour and opacity calls are passed to the label, whose colour is also swapped while the
 * item is disabled.
 */
#include "engine/menus/CCMenuItemLabel.h"

#include "engine/actions/CCScaleTo.h"
#include "platform/foundation/Assert.h"

Ref<CCMenuItemLabel> CCMenuItemLabel::itemWithLabel(const Ref<CCNode>& label)
{
    return itemWithLabel_block(label, {});
}

Ref<CCMenuItemLabel> CCMenuItemLabel::itemWithLabel_target_selector(
    const Ref<CCNode>& label, platform::Object* target, CCSelector<platform::Object*> selector)
{
    return itemWithLabel_block(label, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemLabel> CCMenuItemLabel::itemWithLabel_block(const Ref<CCNode>& label, Block block)
{
    Ref<CCMenuItemLabel> item = makeRef<CCMenuItemLabel>();
    item->initWithLabel_block(label, std::move(block));
    return item;
}

void CCMenuItemLabel::initWithLabel_block(const Ref<CCNode>& label, Block block)
{
    initWithBlock(std::move(block));
    originalScale_ = 1.0f;
    colorBackup = ccWHITE;
    disabledColor_ = ccc3(126, 126, 126);
    setLabel(label);
}

// Null is allowed and leaves the item without a label; setting the same label again changes
// nothing.
void CCMenuItemLabel::setLabel(const Ref<CCNode>& label)
{
    if (label.get() == label_.get())
        return;
    QV_ASSERT(!label || (dynamic_cast<CCLabelProtocol*>(label.get()) && dynamic_cast<CCRGBAProtocol*>(label.get())),
        "a menu item's label shows a text and has a colour");
    if (label_)
        removeChild_cleanup(label_, true);
    label_ = label;
    if (!label_)
        return;
    addChild(label_);
    // With its anchor at the bottom left, the label covers the item's own rectangle, whose size is
    // taken from it next.
    label_->setAnchorPoint(ccp(0, 0));
    setContentSize(label_->contentSize());
}

void CCMenuItemLabel::setString(const std::string& text)
{
    if (auto* text_ = dynamic_cast<CCLabelProtocol*>(label_.get()))
        text_->setString(text);
    // A new text can change the label's size, so the item's size is taken again.
    if (label_)
        setContentSize(label_->contentSize());
}

void CCMenuItemLabel::selected()
{
    if (!isEnabled_)
        return;
    CCMenuItem::selected();
    // A zoom still running means scale() is somewhere in between, say 1.1. Taking that as the
    // original would make the item grow with each quick tap, so the scale is recorded just when no
    // zoom is found.
    if (CCAction* zoom = getActionByTag(kCCZoomActionTag))
        stopAction(Ref<CCAction>(*zoom));
    else
        originalScale_ = scale();
    Ref<CCAction> zoomIn = CCScaleTo::actionWithDuration_scale(0.1f, originalScale_ * 1.2f);
    zoomIn->setTag(kCCZoomActionTag);
    runAction(zoomIn);
}

void CCMenuItemLabel::unselected()
{
    if (!isEnabled_)
        return;
    CCMenuItem::unselected();
    stopActionByTag(kCCZoomActionTag);
    Ref<CCAction> zoomOut = CCScaleTo::actionWithDuration_scale(0.1f, originalScale_);
    // Zooming out carries the same tag as zooming in, so selected() and unselected() can each find
    // and stop the other's zoom.
    zoomOut->setTag(kCCZoomActionTag);
    runAction(zoomOut);
}

void CCMenuItemLabel::activate()
{
    if (!isEnabled_)
        return;
    // Stops every action on the item, not just the zoom, then sets the scale at once, so the
    // callback finds the item at its original size.
    stopAllActions();
    setScale(originalScale_);
    CCMenuItem::activate();
}

void CCMenuItemLabel::setIsEnabled(bool enabled)
{
    // Acts on a real change alone: disabling twice would otherwise store the disabled colour as
    // the backup. The base call comes last because this test needs the old state.
    if (isEnabled_ != enabled && labelColor()) {
        if (!enabled) {
            colorBackup = labelColor()->color();
            labelColor()->setColor(disabledColor_);
        } else {
            labelColor()->setColor(colorBackup);
        }
    }
    CCMenuItem::setIsEnabled(enabled);
}

// Null when there is no label, which the colour and opacity methods check for.
CCRGBAProtocol* CCMenuItemLabel::labelColor() const
{
    return dynamic_cast<CCRGBAProtocol*>(label_.get());
}

void CCMenuItemLabel::setColor(ccColor3B color)
{
    if (CCRGBAProtocol* label = labelColor())
        label->setColor(color);
}

ccColor3B CCMenuItemLabel::color() const
{
    CCRGBAProtocol* label = labelColor();
    // Without a label the item reports white, and opacity() likewise reports 255.
    return label ? label->color() : ccWHITE;
}

void CCMenuItemLabel::setOpacity(uint8_t opacity)
{
    if (CCRGBAProtocol* label = labelColor())
        label->setOpacity(opacity);
}

uint8_t CCMenuItemLabel::opacity() const
{
    CCRGBAProtocol* label = labelColor();
    return label ? label->opacity() : 255;
}
