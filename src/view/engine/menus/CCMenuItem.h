#pragma once

// A tappable node of a menu: it runs its callback when a touch that began on it ends
// on it. The callback is a target's operation (not keeping the target alive) or a
// block; either gets the item as its argument.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCSelector.h"

#include <functional>

class CCMenuItem : public CCNode {
public:
    using Block = std::function<void(platform::Object* sender)>;

    // Creation
    CCMenuItem();
    static Ref<CCMenuItem> itemWithTarget_selector(platform::Object* target, CCSelector<platform::Object*> selector);
    static Ref<CCMenuItem> itemWithBlock(Block block);
    void initWithTarget_selector(platform::Object* target, CCSelector<platform::Object*> selector);
    void initWithBlock(Block block);
    // The call of `selector` on `target` as a block (none when either is missing).
    static Block blockWithTarget_selector(platform::Object* target, CCSelector<platform::Object*> selector);

    // Selection and activation
    virtual void selected() { m_isSelected = true; }
    virtual void unselected() { m_isSelected = false; }
    // Runs the callback when enabled.
    virtual void activate();
    bool isEnabled() const { return m_isEnabled; }
    virtual void setIsEnabled(bool enabled) { m_isEnabled = enabled; }
    bool isSelected() const { return m_isSelected; }
    bool isSwitch() const { return m_isSwitch; }
    void setIsSwitch(bool isSwitch) { m_isSwitch = isSwitch; }

    // The item's rectangle in its parent's space (points).
    CGRect rect() const;

protected:
    Block m_block;
    bool m_isEnabled = true;
    bool m_isSelected = false;
    bool m_isSwitch = false;
};
