/*
 * Runs one callback for a tappable node, whichever way it was given. A target and selector are
 * first wrapped into a block, so initWithBlock is the one place that resets the item's state and
 * activate has a single kind of callback to run.
 */
#include "view/engine/menus/CCMenuItem.h"

CCMenuItem::CCMenuItem()
{
    setAnchorPoint(ccp(0.5f, 0.5f));
}

Ref<CCMenuItem> CCMenuItem::itemWithTarget_selector(platform::Object* target, CCSelector<platform::Object*> selector)
{
    Ref<CCMenuItem> item = makeRef<CCMenuItem>();
    item->initWithTarget_selector(target, selector);
    return item;
}

Ref<CCMenuItem> CCMenuItem::itemWithBlock(Block block)
{
    Ref<CCMenuItem> item = makeRef<CCMenuItem>();
    item->initWithBlock(std::move(block));
    return item;
}

void CCMenuItem::initWithTarget_selector(platform::Object* target, CCSelector<platform::Object*> selector)
{
    initWithBlock(blockWithTarget_selector(target, selector));
}

void CCMenuItem::initWithBlock(Block block)
{
    setAnchorPoint(ccp(0.5f, 0.5f));
    m_block = std::move(block);
    m_isEnabled = true;
    m_isSelected = false;
}

CCMenuItem::Block CCMenuItem::blockWithTarget_selector(platform::Object* target, CCSelector<platform::Object*> selector)
{
    // An empty block is a valid result: activate then does nothing.
    if (!target || !selector)
        return {};
    // The item does not keep its target alive: menus usually belong to their target.
    return [weakTarget = Weak<platform::Object>(target), selector](platform::Object* sender) {
        // The locked Ref keeps the target alive for the length of the call; once the target is
        // gone the call is skipped.
        if (Ref<platform::Object> alive = weakTarget.lock())
            selector.invoke(*alive, sender);
    };
}

void CCMenuItem::activate()
{
    if (!m_isEnabled || !m_block)
        return;
    Ref<CCMenuItem> protect { *this }; // the callback may remove the item
    // The copy stays whole even if the callback gives the item a new block.
    Block block = m_block;
    block(this);
}

// With position (100, 50), size 40 x 20 and anchor (0.5, 0.5) the origin is (80, 40). The node's
// scale plays no part.
CGRect CCMenuItem::rect() const
{
    CGSize size = contentSize();
    CGPoint anchor = anchorPoint();
    return CGRectMake(
        position().x - size.width * anchor.x, position().y - size.height * anchor.y, size.width, size.height);
}
