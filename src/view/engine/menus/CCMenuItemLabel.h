#pragma once

// A menu item showing a label (a CCLabelProtocol and CCRGBAProtocol node) that zooms
// to 1.2 times its size while selected and greys out while disabled.

#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/menus/CCMenuItem.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

#include <string>

inline constexpr int32_t kCCZoomActionTag = int32_t(0xc0c05002);

class CCMenuItemLabel : public CCMenuItem, public CCRGBAProtocol {
public:
    CCMenuItemLabel() = default;
    static Ref<CCMenuItemLabel> itemWithLabel(const Ref<CCNode>& label);
    static Ref<CCMenuItemLabel> itemWithLabel_target_selector(
        const Ref<CCNode>& label, platform::Object* target, CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemLabel> itemWithLabel_block(const Ref<CCNode>& label, Block block);
    void initWithLabel_block(const Ref<CCNode>& label, Block block);

    // Label
    CCNode* label() const { return m_label.get(); }
    void setLabel(const Ref<CCNode>& label);
    void setString(const std::string& text);

    // States
    void selected() override;
    void unselected() override;
    void activate() override;
    void setIsEnabled(bool enabled) override;
    ccColor3B disabledColor() const { return m_disabledColor; }
    void setDisabledColor(ccColor3B color) { m_disabledColor = color; }
    float originalScale() const { return m_originalScale; }

    // Colour and opacity of the label
    void setColor(ccColor3B color) override;
    ccColor3B color() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override;

private:
    CCRGBAProtocol* labelColor() const;

    Ref<CCNode> m_label;
    ccColor3B m_colorBackup = ccWHITE;
    ccColor3B m_disabledColor = ccc3(126, 126, 126);
    float m_originalScale = 1.0f;
};
