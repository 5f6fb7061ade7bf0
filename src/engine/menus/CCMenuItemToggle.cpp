/*
 * A menu item that holds several sub-items and shows one at a time, moving to the next on each
 * activation. The shown sub-item is the child tagged kCCCurrentItemTag and selectedIndex_ is its
 * place in subItems_; setSelectedIndex changes both together. Presses go to the shown sub-item
 * alone, while enabled state, colour and opacity go to the whole list, so a sub-item shown later
 * already matches.
 */
#include "engine/menus/CCMenuItemToggle.h"

Ref<CCMenuItemToggle> CCMenuItemToggle::itemWithTarget_selector_items(
    platform::Object* target, CCSelector<platform::Object*> selector, std::vector<Ref<CCMenuItem>> items)
{
    return itemWithBlock_items(blockWithTarget_selector(target, selector), std::move(items));
}

Ref<CCMenuItemToggle> CCMenuItemToggle::itemWithBlock_items(Block block, std::vector<Ref<CCMenuItem>> items)
{
    Ref<CCMenuItemToggle> toggle = makeRef<CCMenuItemToggle>();
    toggle->initWithBlock_items(std::move(block), std::move(items));
    return toggle;
}

void CCMenuItemToggle::initWithBlock_items(Block block, std::vector<Ref<CCMenuItem>> items)
{
    initWithBlock(std::move(block));
    subItems_ = std::move(items);
    // Clears the old choice, so that setSelectedIndex(0) does not take 0 as already selected and
    // return before adding a child.
    selectedIndex_ = kNoIndex;
    setSelectedIndex(0);
}

void CCMenuItemToggle::setSelectedIndex(uint32_t index)
{
    if (index == selectedIndex_ || index >= subItems_.size())
        return;
    selectedIndex_ = index;
    // The old child goes before the new one takes the same tag. No cleanup is asked for, as the
    // sub-item stays in subItems_ and can be shown again.
    if (CCNode* shown = getChildByTag(kCCCurrentItemTag))
        removeChild_cleanup(Ref<CCNode>(*shown), false);
    const Ref<CCMenuItem>& item = subItems_[index];
    addChild_z_tag(item, 0, kCCCurrentItemTag);
    // The toggle takes the shown sub-item's size and centres it: 40 by 20 puts it at (20, 10).
    CGSize size = item->contentSize();
    setContentSize(size);
    item->setPosition(ccp(size.width / 2, size.height / 2));
}

CCMenuItem* CCMenuItemToggle::selectedItem() const
{
    return selectedIndex_ < subItems_.size() ? subItems_[selectedIndex_].get() : nullptr;
}

void CCMenuItemToggle::selected()
{
    CCMenuItem::selected();
    if (CCMenuItem* item = selectedItem())
        item->selected();
}

void CCMenuItemToggle::unselected()
{
    CCMenuItem::unselected();
    if (CCMenuItem* item = selectedItem())
        item->unselected();
}

void CCMenuItemToggle::activate()
{
    if (!isEnabled_ || subItems_.empty())
        return;
    // Steps before the base class activates, so the block sees the new choice. With three
    // sub-items, index 2 wraps to (2 + 1) % 3 = 0; the empty check above keeps the divisor from
    // being 0.
    setSelectedIndex(uint32_t((selectedIndex_ + 1) % subItems_.size()));
    CCMenuItem::activate();
}

void CCMenuItemToggle::setIsEnabled(bool enabled)
{
    CCMenuItem::setIsEnabled(enabled);
    for (const Ref<CCMenuItem>& item : subItems_)
        item->setIsEnabled(enabled);
}

void CCMenuItemToggle::setColor(ccColor3B color)
{
    color_ = color;
    for (const Ref<CCMenuItem>& item : subItems_) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(item.get()))
            rgba->setColor(color);
    }
}

void CCMenuItemToggle::setOpacity(uint8_t opacity)
{
    opacity_ = opacity;
    for (const Ref<CCMenuItem>& item : subItems_) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(item.get()))
            rgba->setOpacity(opacity);
    }
}
