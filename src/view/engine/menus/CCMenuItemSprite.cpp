/*
 * Shows a menu item's state by switching the visibility of up to three child nodes. Every image
 * stays a child for as long as it is set; a state change only hides and shows, through showStates.
 * The setters go through replaceImage, which keeps each slot and the child list in step. Colour
 * and opacity are written to all images, hidden ones too, so a later state change shows the same
 * tint.
 */
#include "view/engine/menus/CCMenuItemSprite.h"

namespace {

// Null for an empty slot as well as for a node without colour, so callers need one check only.
CCRGBAProtocol* rgba(const Ref<CCNode>& node)
{
    return dynamic_cast<CCRGBAProtocol*>(node.get());
}

} // namespace

Ref<CCMenuItemSprite> CCMenuItemSprite::itemFromNormalSprite_selectedSprite(
    const Ref<CCNode>& normal, const Ref<CCNode>& selected)
{
    return itemFromNormalSprite_selectedSprite_disabledSprite_block(normal, selected, nullptr, {});
}

Ref<CCMenuItemSprite> CCMenuItemSprite::itemFromNormalSprite_selectedSprite_target_selector(const Ref<CCNode>& normal,
    const Ref<CCNode>& selected, platform::Object* target, CCSelector<platform::Object*> selector)
{
    return itemFromNormalSprite_selectedSprite_disabledSprite_block(
        normal, selected, nullptr, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemSprite> CCMenuItemSprite::itemFromNormalSprite_selectedSprite_disabledSprite_target_selector(
    const Ref<CCNode>& normal, const Ref<CCNode>& selected, const Ref<CCNode>& disabled, platform::Object* target,
    CCSelector<platform::Object*> selector)
{
    return itemFromNormalSprite_selectedSprite_disabledSprite_block(
        normal, selected, disabled, blockWithTarget_selector(target, selector));
}

Ref<CCMenuItemSprite> CCMenuItemSprite::itemFromNormalSprite_selectedSprite_block(
    const Ref<CCNode>& normal, const Ref<CCNode>& selected, Block block)
{
    return itemFromNormalSprite_selectedSprite_disabledSprite_block(normal, selected, nullptr, std::move(block));
}

Ref<CCMenuItemSprite> CCMenuItemSprite::itemFromNormalSprite_selectedSprite_disabledSprite_block(
    const Ref<CCNode>& normal, const Ref<CCNode>& selected, const Ref<CCNode>& disabled, Block block)
{
    Ref<CCMenuItemSprite> item = makeRef<CCMenuItemSprite>();
    item->initFromNormalSprite_selectedSprite_disabledSprite_block(normal, selected, disabled, std::move(block));
    return item;
}

void CCMenuItemSprite::initFromNormalSprite_selectedSprite_disabledSprite_block(
    const Ref<CCNode>& normal, const Ref<CCNode>& selected, const Ref<CCNode>& disabled, Block block)
{
    // Resets the enabled and selected flags first, to match the visibility the setters below give:
    // normal shown, the other two hidden.
    initWithBlock(std::move(block));
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    // The size is taken from the normal image here only; the image setters leave the content size
    // alone.
    if (m_normalImage)
        setContentSize(m_normalImage->contentSize());
}

// Puts a node into one of the three slots; a null image just empties the slot. The visible flag is
// what the image shows until the next state change.
void CCMenuItemSprite::replaceImage(Ref<CCNode>& slot, const Ref<CCNode>& image, bool visible)
{
    // Without this check, setting the current image again would remove it with cleanup and add it
    // back.
    if (image.get() == slot.get())
        return;
    if (image) {
        // All images share the item's lower left corner, so they lie on top of each other when
        // switched.
        image->setAnchorPoint(ccp(0, 0));
        image->setVisible(visible);
    }
    // The slot still holds the old node during the removal and lets go of it only at the
    // assignment below.
    if (slot)
        removeChild_cleanup(slot, true);
    if (image)
        addChild(image);
    slot = image;
}

void CCMenuItemSprite::setNormalImage(const Ref<CCNode>& image)
{
    replaceImage(m_normalImage, image, true);
}

void CCMenuItemSprite::setSelectedImage(const Ref<CCNode>& image)
{
    replaceImage(m_selectedImage, image, false);
}

void CCMenuItemSprite::setDisabledImage(const Ref<CCNode>& image)
{
    replaceImage(m_disabledImage, image, false);
}

// Empty slots are skipped, so callers have to see to it that at least one existing image is shown.
void CCMenuItemSprite::showStates(bool normal, bool selected, bool disabled)
{
    if (m_normalImage)
        m_normalImage->setVisible(normal);
    if (m_selectedImage)
        m_selectedImage->setVisible(selected);
    if (m_disabledImage)
        m_disabledImage->setVisible(disabled);
}

void CCMenuItemSprite::selected()
{
    CCMenuItem::selected();
    // The normal image is hidden only if a selected one replaces it. Without one the flags are
    // (true, true, false), and the item goes on showing its normal image.
    showStates(!m_selectedImage, true, false);
}

void CCMenuItemSprite::unselected()
{
    CCMenuItem::unselected();
    showStates(true, false, false);
}

void CCMenuItemSprite::setIsEnabled(bool enabled)
{
    CCMenuItem::setIsEnabled(enabled);
    // Disabling without a disabled image falls back to the normal one, so the item does not
    // vanish.
    if (enabled || !m_disabledImage)
        showStates(true, false, false);
    else
        showStates(false, false, true);
}

void CCMenuItemSprite::setColor(ccColor3B color)
{
    // The list holds pointers to the slots, which avoids copying the Refs; slots that are empty or
    // have no colour are passed over.
    for (const Ref<CCNode>* image : { &m_normalImage, &m_selectedImage, &m_disabledImage }) {
        if (CCRGBAProtocol* node = rgba(*image))
            node->setColor(color);
    }
}

ccColor3B CCMenuItemSprite::color() const
{
    // The normal image speaks for all three; without it the answer is white, whatever the others
    // have.
    CCRGBAProtocol* node = rgba(m_normalImage);
    return node ? node->color() : ccWHITE;
}

void CCMenuItemSprite::setOpacity(uint8_t opacity)
{
    for (const Ref<CCNode>* image : { &m_normalImage, &m_selectedImage, &m_disabledImage }) {
        if (CCRGBAProtocol* node = rgba(*image))
            node->setOpacity(opacity);
    }
}

uint8_t CCMenuItemSprite::opacity() const
{
    CCRGBAProtocol* node = rgba(m_normalImage);
    // Fully opaque is the answer when there is no normal image to ask.
    return node ? node->opacity() : 255;
}
