/*
 * Keeps a list of menu items and shows the selected one as a child, found again through a fixed
 * tag. Both factories end in initWithBlock_items, which stores the list and selects index 0;
 * setSelectedIndex then swaps the child and takes over its size. Presses go to the selected
 * sub-item alone, while enabling, colour and opacity go through the whole list, so that hidden
 * items already match when their turn comes.
 */
#include "view/engine/menus/CCMenuItemToggle.h"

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
    m_subItems = std::move(items);
    // kNoIndex differs from 0, so the call below gets past the same-index check. With an empty
    // list the range check stops it and the index stays kNoIndex.
    m_selectedIndex = kNoIndex;
    setSelectedIndex(0);
}

void CCMenuItemToggle::setSelectedIndex(uint32_t index)
{
    if (index == m_selectedIndex || index >= m_subItems.size())
        return;
    m_selectedIndex = index;
    // The old item is detached without cleanup, so its actions and scheduled selectors are still
    // there when it is shown again.
    if (CCNode* shown = getChildByTag(kCCCurrentItemTag))
        removeChild_cleanup(Ref<CCNode>(*shown), false);
    const Ref<CCMenuItem>& item = m_subItems[index];
    addChild_z_tag(item, 0, kCCCurrentItemTag);
    CGSize size = item->contentSize();
    setContentSize(size);
    item->setPosition(ccp(size.width / 2, size.height / 2));
}

CCMenuItem* CCMenuItemToggle::selectedItem() const
{
    return m_selectedIndex < m_subItems.size() ? m_subItems[m_selectedIndex].get() : nullptr;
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
    if (!m_isEnabled || m_subItems.empty())
        return;
    // The index moves before the base activation, so code run from there already sees the new
    // selection. With three items, index 2 goes to (2 + 1) % 3 = 0; the check for an empty list
    // above keeps the divisor from being 0.
    setSelectedIndex(uint32_t((m_selectedIndex + 1) % m_subItems.size()));
    CCMenuItem::activate();
}

void CCMenuItemToggle::setIsEnabled(bool enabled)
{
    CCMenuItem::setIsEnabled(enabled);
    for (const Ref<CCMenuItem>& item : m_subItems)
        item->setIsEnabled(enabled);
}

void CCMenuItemToggle::setColor(ccColor3B color)
{
    m_color = color;
    for (const Ref<CCMenuItem>& item : m_subItems) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(item.get()))
            rgba->setColor(color);
    }
}

void CCMenuItemToggle::setOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    for (const Ref<CCMenuItem>& item : m_subItems) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(item.get()))
            rgba->setOpacity(opacity);
    }
}
