#pragma once

// A layer of menu items. It takes touches as a swallowing targeted delegate of
// priority -128, follows one touch at a time, shows the item under it as selected
// and activates that item when the touch ends on it. It also lays its items out in
// a column, a row, or rows and columns of given sizes.

#include "view/engine/layers/CCLayer.h"
#include "view/engine/menus/CCMenuItem.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

#include <vector>

enum tCCMenuState : int32_t {
    kCCMenuStateWaiting = 0,
    kCCMenuStateTrackingTouch = 1,
};

inline constexpr int kCCMenuTouchPriority = -128;

class CCMenu : public CCLayer, public CCRGBAProtocol {
public:
    // Creation: the items become children with z 0, 1, 2, ... in order.
    CCMenu() = default;
    static Ref<CCMenu> menuWithItems(std::vector<Ref<CCMenuItem>> items);
    void initWithItems(std::vector<Ref<CCMenuItem>> items);

    // Children must be menu items.
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }

    // Touches
    void registerWithTouchDispatcher() override;
    CCMenuItem* itemForTouch(const CCTouch& touch);
    bool ccTouchBegan_withEvent(CCTouch& touch, platform::Object* event) override;
    void ccTouchMoved_withEvent(CCTouch& touch, platform::Object* event) override;
    void ccTouchEnded_withEvent(CCTouch& touch, platform::Object* event) override;
    void ccTouchCancelled_withEvent(CCTouch& touch, platform::Object* event) override;
    int32_t state() const { return m_state; }
    CCMenuItem* selectedItem() const { return m_selectedItem.lock().get(); }

    void onExit() override;

    // Layouts (positions relative to the menu's centre)
    void alignItemsVertically();
    void alignItemsHorizontally();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontallyWithPadding(float padding);
    // Items per row, top row first.
    void alignItemsInColumns(const std::vector<uint32_t>& columns);
    // Items per column, left column first.
    void alignItemsInRows(const std::vector<uint32_t>& rows);

    // Colour and opacity, given to every item
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }

protected:
    // For menus that follow touches their own way (the game's tap menu).
    void setState(int32_t state) { m_state = state; }
    void setSelectedItem(CCMenuItem* item) { m_selectedItem = item; }

private:
    std::vector<Ref<CCMenuItem>> items() const;
    void select(CCMenuItem* item);

    int32_t m_state = kCCMenuStateWaiting;
    Weak<CCMenuItem> m_selectedItem; // a child; it may be removed while selected
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE;
};
