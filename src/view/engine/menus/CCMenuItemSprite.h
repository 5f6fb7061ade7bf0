#pragma once

// A menu item showing an image node for each state: normal, selected (optional) and
// disabled (optional). The images are its children.

#include "view/engine/menus/CCMenuItem.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

class CCMenuItemSprite : public CCMenuItem, public CCRGBAProtocol {
public:
    CCMenuItemSprite() = default;
    // Image nodes must be CCRGBAProtocol nodes (sprites); any but the normal one may be none.
    static Ref<CCMenuItemSprite> itemFromNormalSprite_selectedSprite(
        const Ref<CCNode>& normal, const Ref<CCNode>& selected);
    static Ref<CCMenuItemSprite> itemFromNormalSprite_selectedSprite_target_selector(const Ref<CCNode>& normal,
        const Ref<CCNode>& selected, platform::Object* target, CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemSprite> itemFromNormalSprite_selectedSprite_disabledSprite_target_selector(
        const Ref<CCNode>& normal, const Ref<CCNode>& selected, const Ref<CCNode>& disabled, platform::Object* target,
        CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemSprite> itemFromNormalSprite_selectedSprite_block(
        const Ref<CCNode>& normal, const Ref<CCNode>& selected, Block block);
    static Ref<CCMenuItemSprite> itemFromNormalSprite_selectedSprite_disabledSprite_block(
        const Ref<CCNode>& normal, const Ref<CCNode>& selected, const Ref<CCNode>& disabled, Block block);
    void initFromNormalSprite_selectedSprite_disabledSprite_block(
        const Ref<CCNode>& normal, const Ref<CCNode>& selected, const Ref<CCNode>& disabled, Block block);

    // Images
    CCNode* normalImage() const { return m_normalImage.get(); }
    CCNode* selectedImage() const { return m_selectedImage.get(); }
    CCNode* disabledImage() const { return m_disabledImage.get(); }
    void setNormalImage(const Ref<CCNode>& image);
    void setSelectedImage(const Ref<CCNode>& image);
    void setDisabledImage(const Ref<CCNode>& image);

    // States
    void selected() override;
    bool ownDrawingBox(CGRect& box) override { return ccDrawsNothingOfItsOwn(*this, box); }
    void unselected() override;
    void setIsEnabled(bool enabled) override;

    // Colour and opacity, of all three images (read from the normal one)
    void setColor(ccColor3B color) override;
    ccColor3B color() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override;

private:
    void replaceImage(Ref<CCNode>& slot, const Ref<CCNode>& image, bool visible);
    void showStates(bool normal, bool selected, bool disabled);

    Ref<CCNode> m_normalImage;
    Ref<CCNode> m_selectedImage;
    Ref<CCNode> m_disabledImage;
};
