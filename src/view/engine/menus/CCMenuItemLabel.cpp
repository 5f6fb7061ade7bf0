/*
 * Wraps a label node as a menu item and shows the item's state on it. The label is a child that
 * gives the item its content size, so each change of label or text measures it again. Selection
 * scales the whole item with a tagged action, and m_originalScale remembers where to return to.
 * Disabling swaps the label's colour for the disabled one and keeps the old colour in
 * m_colorBackup until the item is enabled again.
 */
#include "view/engine/menus/CCMenuItemLabel.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCScaleTo.h"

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
    m_originalScale = 1.0f;
    m_colorBackup = ccWHITE;
    m_disabledColor = ccc3(126, 126, 126);
    setLabel(label);
}

void CCMenuItemLabel::setLabel(const Ref<CCNode>& label)
{
    // Setting the same node again must not remove and clean up a label that is still in use.
    if (label.get() == m_label.get())
        return;
    QV_ASSERT(!label || (dynamic_cast<CCLabelProtocol*>(label.get()) && dynamic_cast<CCRGBAProtocol*>(label.get())),
        "a menu item's label shows a text and has a colour");
    if (m_label)
        removeChild_cleanup(m_label, true);
    m_label = label;
    if (!m_label)
        return;
    addChild(m_label);
    // With its anchor at the lower left corner the label fills the item's box exactly, as the box
    // takes the label's size.
    m_label->setAnchorPoint(ccp(0, 0));
    setContentSize(m_label->contentSize());
}

void CCMenuItemLabel::setString(const std::string& text)
{
    if (auto* m_text = dynamic_cast<CCLabelProtocol*>(m_label.get()))
        m_text->setString(text);
    if (m_label)
        setContentSize(m_label->contentSize());
}

void CCMenuItemLabel::selected()
{
    if (!m_isEnabled)
        return;
    CCMenuItem::selected();
    // A zoom still running means the current scale is in between, so the remembered scale is kept.
    // Reselected at 1.1 on the way back to 1.0, the item grows to 1.2 again; reading the scale
    // there would give 1.32.
    if (CCAction* zoom = getActionByTag(kCCZoomActionTag))
        stopAction(Ref<CCAction>(*zoom));
    else
        m_originalScale = scale();
    Ref<CCAction> zoomIn = CCScaleTo::actionWithDuration_scale(0.1f, m_originalScale * 1.2f);
    zoomIn->setTag(kCCZoomActionTag);
    runAction(zoomIn);
}

void CCMenuItemLabel::unselected()
{
    if (!m_isEnabled)
        return;
    CCMenuItem::unselected();
    // The zoom in must end first, or two actions would set the scale at once. The zoom out has the
    // same tag, so selected can find it.
    stopActionByTag(kCCZoomActionTag);
    Ref<CCAction> zoomOut = CCScaleTo::actionWithDuration_scale(0.1f, m_originalScale);
    zoomOut->setTag(kCCZoomActionTag);
    runAction(zoomOut);
}

void CCMenuItemLabel::activate()
{
    if (!m_isEnabled)
        return;
    // Stops every action on the item, not just the zoom, and restores the size at once, before the
    // callback runs.
    stopAllActions();
    setScale(m_originalScale);
    CCMenuItem::activate();
}

void CCMenuItemLabel::setIsEnabled(bool enabled)
{
    // Only a real change counts: disabling twice would otherwise store the disabled colour as the
    // backup and lose the label's own. The base call that updates m_isEnabled therefore comes
    // last.
    if (m_isEnabled != enabled && labelColor()) {
        if (!enabled) {
            m_colorBackup = labelColor()->color();
            labelColor()->setColor(m_disabledColor);
        } else {
            labelColor()->setColor(m_colorBackup);
        }
    }
    CCMenuItem::setIsEnabled(enabled);
}

CCRGBAProtocol* CCMenuItemLabel::labelColor() const
{
    // Gives null when there is no label, as a dynamic_cast of null is null; the callers check for
    // it.
    return dynamic_cast<CCRGBAProtocol*>(m_label.get());
}

void CCMenuItemLabel::setColor(ccColor3B color)
{
    if (CCRGBAProtocol* label = labelColor())
        label->setColor(color);
}

ccColor3B CCMenuItemLabel::color() const
{
    CCRGBAProtocol* label = labelColor();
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
