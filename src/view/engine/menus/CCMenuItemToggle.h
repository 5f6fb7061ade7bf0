/*
 * Holds the sub-items by reference together with an index into them; the item shown is also a
 * child of the toggle under kCCCurrentItemTag. The colour and opacity getters return the last
 * values set on the toggle and do not ask the sub-items.
 */
#pragma once

// A menu item that shows one of its sub-items and moves to the next on each activation.

#include "view/engine/menus/CCMenuItem.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

#include <vector>

// Looked up among the toggle's children on each switch, so another child must not carry this tag,
// or it could be removed in place of the shown item.
inline constexpr int32_t kCCCurrentItemTag = int32_t(0xc0c05001);

class CCMenuItemToggle : public CCMenuItem, public CCRGBAProtocol {
public:
    // The largest uint32_t, so it fails the range test in selectedItem(), which then returns null.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFF;

    CCMenuItemToggle() = default;
    static Ref<CCMenuItemToggle> itemWithTarget_selector_items(
        platform::Object* target, CCSelector<platform::Object*> selector, std::vector<Ref<CCMenuItem>> items);
    static Ref<CCMenuItemToggle> itemWithBlock_items(Block block, std::vector<Ref<CCMenuItem>> items);
    void initWithBlock_items(Block block, std::vector<Ref<CCMenuItem>> items);

    uint32_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(uint32_t index);
    CCMenuItem* selectedItem() const;
    const std::vector<Ref<CCMenuItem>>& subItems() const { return m_subItems; }
    void setSubItems(std::vector<Ref<CCMenuItem>> items) { m_subItems = std::move(items); }

    void selected() override;
    void unselected() override;
    void activate() override;
    void setIsEnabled(bool enabled) override;

    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }

private:
    std::vector<Ref<CCMenuItem>> m_subItems;
    uint32_t m_selectedIndex = kNoIndex;
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE;
};
