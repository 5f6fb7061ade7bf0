#pragma once

// A tappable node of a menu: it runs its callback when a touch that began on it ends
// on it. The callback is a target's operation (not keeping the target alive) or a
// block; either gets the item as its argument.

#include "engine/CCNode.h"
#include "engine/CCSelector.h"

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
    virtual void selected() { isSelected_ = true; }
    virtual void unselected() { isSelected_ = false; }
    // Runs the callback when enabled.
    virtual void activate();
    bool isEnabled() const { return isEnabled_; }
    virtual void setIsEnabled(bool enabled) { isEnabled_ = enabled; }
    bool isSelected() const { return isSelected_; }
    bool isSwitch() const { return isSwitch_; }
    void setIsSwitch(bool isSwitch) { isSwitch_ = isSwitch; }

    // The item's rectangle in its parent's space (points).
    CGRect rect() const;

protected:
    Block block_;
    bool isEnabled_ = true;
    bool isSelected_ = false;
    bool isSwitch_ = false;
};
