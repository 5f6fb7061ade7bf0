#pragma once

// A label menu item whose label is a TrueType text label of its own font name and
// size, taken at creation from class-wide defaults (32, "Marker Felt").

#include "view/engine/menus/CCMenuItemLabel.h"

class CCMenuItemFont : public CCMenuItemLabel {
public:
    CCMenuItemFont() = default;
    static Ref<CCMenuItemFont> itemFromString(const std::string& value);
    static Ref<CCMenuItemFont> itemFromString_target_selector(
        const std::string& value, platform::Object* target, CCSelector<platform::Object*> selector);
    static Ref<CCMenuItemFont> itemFromString_block(const std::string& value, Block block);
    void initFromString_block(const std::string& value, Block block);

    // Defaults for later items
    static void setFontSize(uint32_t size);
    static uint32_t fontSize();
    static void setFontName(const std::string& name);
    static const std::string& fontName();

    // This item's font; the label is made again with the same text
    void setFontSizeObj(uint32_t size);
    uint32_t fontSizeObj() const { return m_fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& fontNameObj() const { return m_fontName; }

private:
    void recreateLabel();

    uint32_t m_fontSize = 0;
    std::string m_fontName;
};
